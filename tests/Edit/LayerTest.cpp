/*
 * Covers the layer list of a scene and the groups of objects. Adding or moving an object only
 * appends it to a layer's list; updateLayers() then sorts the lists, drops objects that moved away
 * and refreshes the highest layer and last frame. The tests call it before they rely on those
 * results, or leave it out to look at the state in between. Lookups with a bad index share one
 * empty entry, which must never be written to.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Edit/Group.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"

using namespace Edit;

namespace {

// Every failed lookup returns this one entry, so a single stray write would show up for all
// missing layers. Its layer number of -1 marks it as no real layer.
void expectEmptyEntryUntouched()
{
  const LayerEntry& e = LayerEntry::empty();
  EXPECT_TRUE(e.objects.empty());
  EXPECT_FALSE(e.needsSorting || e.objectsMovedOut || e.rangeListStale);
  EXPECT_TRUE(e.layerRanges.empty());
  EXPECT_EQ(e.settings()->layer, -1);
  EXPECT_TRUE(e.settings()->isDefault());
}

// Start frames in list order, which makes the sorting visible.
std::vector<int> starts(const LayerEntry& entry)
{
  std::vector<int> list;
  for (auto& o : entry.objects)
    list.push_back(o->startFrame);
  return list;
}

} // namespace

// Reading a missing layer gives the shared entry or null, while writing to one throws or returns
// false. kLayerLimit is itself out of range.
TEST(LayerObjectManager, EmptySceneAndTheSharedEmptyEntry)
{
  LayerObjectManager layers;
  EXPECT_EQ(layers.getHighestLayer(), 0);
  EXPECT_EQ(layers.getLastFrame(), 0);
  EXPECT_EQ(&layers.getLayerEntry(-1), &LayerEntry::empty());
  EXPECT_EQ(&layers.getLayerEntry(100), &LayerEntry::empty());
  EXPECT_EQ(layers.findLayerEntry(100), nullptr);

  // Nothing that is handed a bad index reaches the empty entry.
  auto object = layers.addObject(0, 0, 9);
  EXPECT_THROW(layers.setObjectLayer(object, -1), std::runtime_error);
  EXPECT_THROW(layers.ensureLayer(-3), std::runtime_error);
  EXPECT_THROW(layers.addObject(-1, 0, 1), std::runtime_error);
  EXPECT_THROW(layers.ensureLayer(LayerObjectManager::kLayerLimit), std::runtime_error);
  EXPECT_FALSE(layers.moveLayer(0, 100));
  EXPECT_EQ(layers.getMediaObjectAtFrame(100, 0, 0), nullptr);
  // An object on no layer has the index -1. Marking or resizing it must not end up in the shared
  // entry.
  Object loose(-1, 0, 5);
  layers.markObjectChanged(loose);
  layers.changeObjectLength(loose, 10);
  expectEmptyEntryUntouched();
}

// Using layer 4 also creates 0 to 3, each with its own settings and number.
TEST(LayerObjectManager, LayersAreCreatedOnDemand)
{
  LayerObjectManager layers;
  layers.addObject(4, 10, 20);
  EXPECT_EQ(layers.getLayerCount(), 5);
  EXPECT_EQ(layers.getLayerEntry(3).settings()->layer, 3);
  layers.updateLayers();
  EXPECT_EQ(layers.getHighestLayer(), 4);
  EXPECT_EQ(layers.getLastFrame(), 20);
}

// The objects are added in the wrong order, and the searches rely on the sorting done by
// updateLayers(). Both ends of a range count, so 10 to 19 fits exactly into the gap between 9 and
// 20.
TEST(LayerEntry, FindsObjectsByFrame)
{
  LayerObjectManager layers;
  layers.addObject(0, 20, 29);
  layers.addObject(0, 0, 9);
  layers.updateLayers();
  const LayerEntry& entry = layers.getLayerEntry(0);
  EXPECT_EQ(starts(entry), (std::vector<int>{0, 20}));
  EXPECT_EQ(entry.findObjectAt(15), nullptr);
  EXPECT_EQ(entry.findObjectAt(20)->startFrame, 20);
  EXPECT_EQ(entry.findObjectAt(9)->startFrame, 0);
  EXPECT_EQ(entry.findObjectInRange(10, 19), nullptr);
  EXPECT_EQ(entry.findObjectInRange(5, 25)->startFrame, 20); // middle 15: 5 against 6
  // lowerBound gives the first object starting at or after the frame, upperBound the first one
  // starting after it; 2 is the end of the list.
  EXPECT_EQ(entry.lowerBound(10), 1u);
  EXPECT_EQ(entry.upperBound(20), 2u);

  LayerObjectManager tie;
  tie.addObject(0, 0, 9);
  tie.addObject(0, 19, 29);
  tie.updateLayers();
  // The middle of 5 to 23 is 14, with 9 on one side and 19 on the other.
  EXPECT_EQ(tie.getLayerEntry(0).findObjectInRange(5, 23)->startFrame, 0); // both 5 away: the first
}

// Settings and objects travel with their layer, and both are renumbered. By name the order goes
// from A, B, C to C, A, B after the move. With D added and layer 1 deleted it is C, B, D and a
// reset layer, and the insertion makes it C, new, B, D.
TEST(LayerObjectManager, MoveInsertAndDeleteLayers)
{
  LayerObjectManager layers;
  auto a = layers.addObject(0, 0, 1);
  auto b = layers.addObject(1, 0, 1);
  auto c = layers.addObject(2, 0, 1);
  layers.ensureLayer(0).settings()->name = L"A";
  layers.ensureLayer(1).settings()->name = L"B";
  layers.ensureLayer(2).settings()->name = L"C";
  layers.updateLayers();

  ASSERT_TRUE(layers.moveLayer(2, 0));
  EXPECT_EQ(layers.getLayerEntry(0).settings()->name, L"C");
  EXPECT_EQ(layers.getLayerEntry(1).settings()->name, L"A");
  EXPECT_EQ(layers.getLayerEntry(2).settings()->name, L"B");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(layers.getLayerEntry(i).settings()->layer, i);
  EXPECT_EQ(c->layerIndex, 0);
  EXPECT_EQ(a->layerIndex, 1);
  EXPECT_EQ(b->layerIndex, 2);
  EXPECT_FALSE(layers.moveLayer(1, 1));

  // Used layers 0..3; deleting 1 moves 2 and 3 up and leaves a reset layer at 3.
  auto d = layers.addObject(3, 0, 1);
  layers.ensureLayer(3).settings()->name = L"D";
  layers.updateLayers();
  auto reset = layers.deleteLayer(1);
  // After the move it is A that sits on layer 1, so its object is the one taken off the layers.
  EXPECT_EQ(a->layerIndex, -1);
  EXPECT_EQ(layers.getLayerEntry(1).settings()->name, L"B");
  EXPECT_EQ(layers.getLayerEntry(2).settings()->name, L"D");
  EXPECT_EQ(layers.getLayerEntry(3).settings(), reset);
  EXPECT_TRUE(reset->isDefault());
  EXPECT_EQ(reset->layer, 3);
  EXPECT_EQ(d->layerIndex, 2);
  layers.updateLayers();

  // Deleting an unused layer below the used ones moves nothing.
  layers.ensureLayer(6).settings()->name = L"spare";
  layers.deleteLayer(6);
  EXPECT_EQ(d->layerIndex, 2);
  EXPECT_EQ(layers.getLayerEntry(2).settings()->name, L"D");

  // Inserting at 1 pushes the used layers 1..2 down.
  auto inserted = layers.insertLayer(1, nullptr);
  EXPECT_EQ(inserted->layer, 1);
  EXPECT_EQ(layers.getLayerEntry(2).settings()->name, L"B");
  EXPECT_EQ(d->layerIndex, 3);
}

// The old layer's list keeps the object until updateLayers(), so code that walks the lists before
// that meets it twice.
TEST(LayerObjectManager, SetObjectLayerListsTheObjectInBothUntilUpdate)
{
  LayerObjectManager layers;
  auto object = layers.addObject(0, 0, 10);
  layers.updateLayers();
  layers.setObjectLayer(object, 2);
  EXPECT_EQ(layers.getLayerEntry(0).objects.size(), 1u);
  EXPECT_EQ(layers.getLayerEntry(2).objects.size(), 1u);
  layers.updateLayers();
  EXPECT_TRUE(layers.getLayerEntry(0).objects.empty());
  EXPECT_EQ(layers.getLayerEntry(2).objects.size(), 1u);
  EXPECT_EQ(layers.getHighestLayer(), 2);

  layers.clearLayers();
  // An object that is still held elsewhere learns that it has no layer, and one empty layer always
  // remains.
  EXPECT_EQ(object->layerIndex, -1);
  EXPECT_EQ(layers.getLayerCount(), 1);
}

// The result depends on each member's layerIndex: with -1, b is left out although it never left
// the group.
TEST(LayerObjectManager, GroupMembersAreLookedUpOnTheirLayers)
{
  LayerObjectManager layers;
  auto a = layers.addObject(0, 0, 9);
  auto b = layers.addObject(1, 5, 9);
  auto group = std::make_shared<Group>();
  a->joinGroup(group);
  b->joinGroup(group);
  layers.updateLayers();
  EXPECT_EQ(layers.getGroupObjectList(*group).size(), 2u);
  b->layerIndex = -1;
  EXPECT_EQ(layers.getGroupObjectList(*group).size(), 1u);
}

// Members are plain pointers that do not keep an object alive. An object must therefore leave its
// group when it is destroyed, or the group would point at freed memory.
TEST(Group, AnObjectThatDiesLeavesItsGroup)
{
  auto group = std::make_shared<Group>();
  auto keep = std::make_shared<Object>(0, 0, 1);
  keep->joinGroup(group);
  {
    auto gone = std::make_shared<Object>(0, 5, 6);
    gone->joinGroup(group);
    EXPECT_EQ(group->members.size(), 2u);
  }
  ASSERT_EQ(group->members.size(), 1u);
  EXPECT_EQ(*group->members.begin(), keep.get());

  auto other = std::make_shared<Group>();
  // An object is in one group at a time, so joining another removes it from the first.
  keep->joinGroup(other);
  EXPECT_TRUE(group->members.empty());
  EXPECT_EQ(other->members.size(), 1u);
}
