/*
 * Checks how a block of copied objects finds room on a scene, moving later in frames or down in
 * layers, and how the object loader refuses a bad section. The overlap checks take their offset by
 * reference and update it, so each expectation builds on the calls before it.
 */
#include "Edit/ObjectList.h"
#include "EditCommandFixture.h"
#include "System/IniFile.h"

using TestSupport::exceptionText;

TEST_F(EditCommandFixture, OverlapTestsMoveTheBlockPastTheObjectItMeets)
{
  add(0, 105, 120);
  Edit::ObjectList list;
  list.addCopy(*add(1, 0, 9));
  list.objects[0]->layerIndex = 0; // the block's layer 0 spans 0..9
  Edit::LayerObjectManager::getObjectRange(list.range, list.objects);
  // Offset 100 puts the block at 100..109, which meets 105..120, so the offset becomes 120 + 1 =
  // 121 and the second call finds room.
  int64_t offset = 100;
  EXPECT_FALSE(list.checkOverlap(scene(), 0, offset));
  EXPECT_EQ(offset, 121);
  EXPECT_TRUE(list.checkOverlap(scene(), 0, offset));

  // Down a layer at a time: layer 1 holds the block's own frames, layer 2 is free.
  int layerOffset = 0;
  list.range.layers[0] = {0, 9};
  EXPECT_TRUE(list.range.checkOverlapByLayer(scene(), layerOffset));
  // 100..110 meets 105..120 on layer 0, so the offset grows to 1, where those frames are free.
  list.range.layers[0] = {100, 110};
  EXPECT_FALSE(list.range.checkOverlapByLayer(scene(), layerOffset));
  EXPECT_EQ(layerOffset, 1);
  list.range.layers[0] = {0, 9};
  EXPECT_FALSE(list.range.checkOverlapByLayer(scene(), layerOffset));
  EXPECT_EQ(layerOffset, 2);

  Edit::ObjectRange empty;
  Edit::LayerObjectManager::getObjectRange(empty, {});
  EXPECT_EQ(empty.lastFrame, 0);
  EXPECT_TRUE(empty.layers.empty());
}

TEST_F(EditCommandFixture, AListStopsAtItsFirstBadSection)
{
  System::IniFile ini;
  // Section 1 has no frame key, and the good object before it does not save the list.
  ini.loadMemory("[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name=画像ファイル\r\n"
                 "[1]\r\nlayer=1\r\n[1.0]\r\neffect.name=画像ファイル\r\n");
  EXPECT_NE(exceptionText([&] { Edit::LayerObjectManager::loadObjectList(ini); }).find("not enough frame number list."),
            std::string::npos);
  System::IniFile high;
  high.loadMemory("[0]\r\nlayer=10000\r\nframe=0,9\r\n[0.0]\r\neffect.name=画像ファイル\r\n");
  EXPECT_NE(exceptionText([&] { Edit::LayerObjectManager::loadObjectList(high); }).find("layer number out of range."),
            std::string::npos);
}
