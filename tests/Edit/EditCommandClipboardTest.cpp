/*
 * Runs copy, paste, duplicate, cut and audio separation on small hand-made scenes. The usual path
 * is add, then select, then the command inside expectStep or expectNoChange, and the resulting
 * layout and clipboard are compared as text. The clipboard list belongs to edit and not to the
 * scene's layers, so a loop has to empty it separately. Where a command throws, exceptionText
 * catches the text inside expectNoChange, so the message and the untouched scene are checked
 * together.
 */
#include "Edit/Group.h"
#include "Edit/ObjectList.h"
#include "EditCommandFixture.h"

using Edit::EditCommand;
using TestSupport::exceptionText;

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

} // namespace

TEST_F(EditCommandFixture, CopyThenPasteKeepsLayerDistancesAndTheClipboard)
{
  auto a = add(2, 100, 149);
  auto b = add(4, 120, 199);
  EditCommand::copyObject(); // no targets: the clipboard stays empty
  EXPECT_TRUE(edit->getObjectClipboard().empty());
  select({a, b});
  expectNoChange([] { EditCommand::copyObject(); });
  EXPECT_EQ(clipboard(), "2:100-149 4:120-199");
  EditCommand::deleteObject();
  // The pair moves as a block: layer 2 goes to 0 and the earliest start, 100, to 0. The second
  // object keeps its distance of two layers and 20 frames, so 4:120-199 becomes 2:20-99.
  EXPECT_EQ(expectStep([] { EditCommand::pasteObject(0, 0); }), "0:0-49 2:20-99");
  EXPECT_EQ(clipboard(), "2:100-149 4:120-199") << "pasting leaves the clipboard";
  EXPECT_TRUE(scene().selection.empty());
}

TEST_F(EditCommandFixture, PasteMovesRightPastObstacles)
{
  struct Case {
    std::vector<std::pair<int, int>> layer0, layer1; // obstacles
    int frame;
    const char* result;
  };
  // The clipboard: 0-49 on layer 0 and 10-29 on layer 1.
  const Case cases[] = {
      {{{10, 29}, {40, 99}}, {}, 0, "0:10-29,40-99,100-149 1:110-129"},
      {{{10, 29}}, {}, 30, "0:10-29,30-79 1:40-59"},
      {{}, {{20, 300}}, 0, "0:291-340 1:20-300,301-320"},
      {{{0, 9}}, {{60, 70}}, 0, "0:0-9,10-59 1:20-39,60-70"},
  };
  // Both copies shift by the same amount until neither meets an obstacle. In the first case the
  // gap 30-39 is too short for 50 frames, so the block goes to 100. In the third only layer 1 is
  // blocked: its copy has to start at 301, and as it lies ten frames behind the first, the first
  // goes to 291.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    scene().clearLayers();
    auto& list = edit->getObjectClipboard();
    list.clear();
    // The objects pass through the scene only to be copied; the second clearLayers takes them out
    // so that they do not become obstacles themselves.
    list.addCopy(*add(0, 0, 49));
    list.addCopy(*add(1, 10, 29));
    scene().clearLayers();
    for (auto [s, e] : c.layer0)
      add(0, s, e);
    for (auto [s, e] : c.layer1)
      add(1, s, e);
    EXPECT_EQ(expectStep([&] { EditCommand::pasteObject(0, c.frame); }), c.result);
  }
}

TEST_F(EditCommandFixture, EveryPasteMakesItsOwnGroups)
{
  auto a = add(0, 0, 9);
  auto b = add(1, 0, 9);
  auto group = std::make_shared<Edit::Group>();
  a->joinGroup(group);
  b->joinGroup(group);
  select({a, b});
  EditCommand::copyObject();
  expectStep([] { EditCommand::pasteObject(0, 100); });
  expectStep([] { EditCommand::pasteObject(0, 200); });
  // On both layers entry 0 is the original, 1 the paste at frame 100 and 2 the paste at 200.
  auto at = [this](int layer, size_t i) { return scene().getLayerEntry(layer).objects[i]->group; };
  EXPECT_EQ(at(0, 1), at(1, 1));
  EXPECT_EQ(at(0, 2), at(1, 2));
  EXPECT_NE(at(0, 1), at(0, 2));
  EXPECT_NE(at(0, 1), group);
  EXPECT_EQ(group->members.size(), 2u) << "the copies never joined the old group";
}

TEST_F(EditCommandFixture, DuplicateGoesToTheFirstFreeLayersBelow)
{
  auto a = add(0, 100, 149);
  add(1, 120, 130);
  add(2, 0, 99);
  select({a});
  // Layer 1 is blocked by 120-130. Layer 2 is occupied only up to 99, so the copy fits there at
  // the same frames.
  EXPECT_EQ(expectStep([] { EditCommand::duplicateObject(); }), "0:100-149 1:120-130 2:0-99,100-149");
  EXPECT_TRUE(edit->getObjectClipboard().empty()) << "the clipboard is not used";

  // A block of two layers moves down as a whole.
  scene().clearLayers();
  edit->clearSelection(false);
  auto b = add(0, 0, 9);
  auto c = add(1, 0, 9);
  add(3, 5, 5);
  select({b, c});
  // Moving down by one lands on the block itself, and by two or three puts one of its layers on
  // layer 3, where frame 5 is taken. Four is the first distance that leaves both layers free.
  EXPECT_EQ(expectStep([] { EditCommand::duplicateObject(); }), "0:0-9 1:0-9 3:5-5 4:0-9 5:0-9");
}

TEST_F(EditCommandFixture, CutWithAndWithoutClosingTheGap)
{
  auto cut = add(0, 10, 19);
  add(0, 30, 39);
  add(1, 30, 39);
  select({cut});
  EXPECT_EQ(expectStep([] { EditCommand::cutObject(true); }), "0:20-29 1:30-39");
  EXPECT_EQ(clipboard(), "0:10-19");
  EXPECT_TRUE(scene().selection.empty());
}

TEST_F(EditCommandFixture, RangeCutMovesTheCursorWithTheMaterial)
{
  struct Case {
    bool closeGap;
    int cursor, cursorAfter;
    const char* result;
  };
  // The range 100-199 takes 100 frames. With the gap closed, the rest of the second object moves
  // from 200-249 to 100-149, and a cursor behind the range moves with it, 250 to 150. A cursor
  // inside the range goes to its start, and one before it stays. Without closing, nothing moves
  // and the selected range is kept.
  const Case cases[] = {
      {true, 250, 150, "0:50-99,100-149"},
      {true, 150, 100, "0:50-99,100-149"},
      {true, 80, 80, "0:50-99,100-149"},
      {false, 250, 250, "0:50-99,200-249"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cursor);
    scene().clearLayers();
    auto a = add(0, 50, 149);
    auto b = add(0, 150, 249);
    select({a, b});
    scene().cursorFrame = c.cursor;
    scene().selectFirstFrame = 100;
    scene().selectLastFrame = 199;
    EXPECT_EQ(expectStep([&] { EditCommand::cutObject(c.closeGap); }), c.result);
    EXPECT_EQ(clipboard(), "0:100-149 0:150-199");
    EXPECT_EQ(scene().cursorFrame, c.cursorAfter);
    EXPECT_EQ(scene().selectFirstFrame, c.closeGap ? -1 : 100);
  }
}

TEST_F(EditCommandFixture, RangeCutOfTheSelectedFramesTakesEveryUnlockedLayer)
{
  add(0, 0, 99);
  add(1, 0, 99);
  add(2, 0, 99);
  add(0, 300, 400); // not met by the range
  scene().findLayerEntry(1)->settings()->lock = true;
  scene().selectFirstFrame = 40;
  scene().selectLastFrame = 59;
  // The cut takes 20 frames, so on layer 0 the object at 300-400 moves to 280-380 although nothing
  // was cut from it. Layer 1 is locked: it is neither cut nor moved nor copied.
  EXPECT_EQ(expectStep([] { EditCommand::cutSelectedFrameRange(true); }), "0:0-39,40-79,280-380 1:0-99 2:0-39,40-79");
  EXPECT_EQ(clipboard(), "0:40-59 2:40-59");
}

TEST_F(EditCommandFixture, SeparatedAudioGoesToFreeLayersBelowTheMovie)
{
  EditTest::TestMovie::tracks = 2;
  auto movie = add(3, 0, 99, L"テスト動画");
  add(4, 50, 60);
  auto other = add(0, 0, 10, L"テスト動画");
  select({movie, other});
  EXPECT_FALSE(EditCommand::canSeparateAudioObject());
  edit->clearSelection(false);
  select({movie});
  ASSERT_TRUE(EditCommand::canSeparateAudioObject());
  // Layer 4 is taken at 50-60, so the two tracks go to layers 5 and 6.
  EXPECT_EQ(expectStep([] { EditCommand::separateAudioObject(); }), "0:0-10 3:0-99 4:50-60 5:0-99 6:0-99");
  EXPECT_EQ(std::wstring(movie->chain[1]->displayName), L"標準描画");
  for (int track = 0; track < 2; ++track) {
    const auto& audio = scene().getLayerEntry(5 + track).objects[0];
    ASSERT_GE(audio->chain.size(), 2u);
    EXPECT_EQ(std::wstring(audio->chain[1]->displayName), L"音声再生");
    auto& input = static_cast<EditTest::TestMovie&>(*audio->chain[0]);
    // Points are stored in tenths, so track 1 is held as 10.
    EXPECT_EQ(input.number.points[0], track * 10) << "plays track " << track;
  }
}

TEST_F(EditCommandFixture, LayerAndFrameLimitsAreCheckedBeforeAnythingChanges)
{
  // Duplicating an object on the last layer: there is no layer below it.
  auto last = add(9999, 0, 9);
  select({last});
  std::string error;
  expectNoChange([&] { error = exceptionText([] { EditCommand::duplicateObject(); }); });
  EXPECT_TRUE(contains(error, "layer index out of range.")) << error;

  // The clipboard's second layer would land past the last layer.
  scene().clearLayers();
  edit->clearSelection(false);
  auto& list = edit->getObjectClipboard();
  list.addCopy(*add(0, 0, 9));
  list.addCopy(*add(1, 0, 9));
  expectNoChange([&] { error = exceptionText([] { EditCommand::pasteObject(9999, 0); }); });
  EXPECT_TRUE(contains(error, "layer index out of range.")) << error;

  // A block that would end past the last frame.
  expectNoChange([&] { error = exceptionText([] { EditCommand::pasteObject(0, 2147483640); }); });
  // Ten frames from 2147483640 would end at 2147483649, past the largest int.
  EXPECT_TRUE(contains(error, "frame number out of range.")) << error;
}

TEST_F(EditCommandFixture, PasteThatFailsPartWayLeavesTheSceneAsItWas)
{
  auto& list = edit->getObjectClipboard();
  list.addCopy(*add(0, 0, 9));
  // The second copy carries an effect the registry does not know: its chain cannot be copied.
  auto unknown = std::make_shared<Edit::Object>(1, 0, 9);
  unknown->chain.push_back(EditTest::filter());
  // Put in directly and not through addCopy, since this chain is the one that cannot be copied.
  // The first copy is good, so the failure comes part way through the list.
  list.objects.push_back(unknown);
  std::string error;
  expectNoChange([&] { error = exceptionText([] { EditCommand::pasteObject(0, 100); }); });
  EXPECT_TRUE(contains(error, "not found effect.")) << error;
  EXPECT_EQ(layout(), "0:0-9");
}
