/*
 * Tests the commands that create objects, add and remove section points, close and open gaps, set
 * lengths and move the cursor. Commands that ask for a number open a dialog whose answer has to be
 * queued in a DialogSeam first; with no handler it counts as cancelled. Results are compared as
 * layout text, with section points in brackets. Refused commands run through exceptionText inside
 * expectNoChange, so both the message and the unchanged scene are checked.
 */
#include "Dialog/DialogItemNumber.h"
#include "EditCommandFixture.h"
#include "Effect/EffectService.h"
#include "LogCapture.h"

using Edit::EditCommand;
using TestSupport::exceptionText;

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

} // namespace

TEST_F(EditCommandFixture, NewObjectsFollowTheZoomAndFitBetweenNeighbours)
{
  struct Case {
    int zoom;
    std::vector<std::pair<int, int>> layer;
    const char* result;
  };
  // The length shrinks as the zoom grows: on an empty layer the end is the start plus 800000 /
  // zoom, so 10000 gives 100 + 80 = 180 and 20 gives 40100. In the fifth case the start 100 lies
  // inside 90-119 and moves to 120, and the end is cut at 149. One free frame is enough, as
  // 100-100 shows.
  const Case cases[] = {
      {10000, {}, "0:100-180"},
      {20000, {}, "0:100-140"},
      {100000, {}, "0:100-108"},
      {20, {}, "0:100-40100"},
      {10000, {{90, 119}, {150, 400}}, "0:90-119,120-149,150-400"},
      {10000, {{101, 200}}, "0:100-100,101-200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    scene().clearLayers();
    scene().zoom = c.zoom;
    for (auto [s, e] : c.layer)
      add(0, s, e);
    std::shared_ptr<Edit::Object> focus;
    EXPECT_EQ(expectStep([&] {
                EditCommand::createObject(L"画像ファイル", 0, 100);
                focus = scene().focusObject;
              }),
              c.result);
    ASSERT_TRUE(focus) << "the new object is focused";
    EXPECT_EQ(std::wstring(focus->chain[0]->displayName), L"画像ファイル");
  }
}

TEST_F(EditCommandFixture, NewObjectOnANewLayerTakesTheDroppedFile)
{
  // The last argument is work to do on the new object. The single step counted below shows that
  // creating the object and handing over the file are undone together.
  EditCommand::createObject(L"テスト動画", 3, 0, EditCommand::applyDroppedFile(L"/tmp/clip.avi"));
  EXPECT_EQ(layout(), "3:0-80");
  EXPECT_EQ(EditTest::TestMovie::events, std::vector<int>{Effect::kFileDropped});
  EXPECT_EQ(stepCount(), 1u);

  std::string error;
  expectNoChange([&] { error = exceptionText([] { EditCommand::createObject(L"無い効果", 3, 200); }); });
  EXPECT_TRUE(contains(error, "not found effect.")) << error;
}

TEST_F(EditCommandFixture, SectionPointsAreAddedAndRemovedOnTheTargetsThatHaveRoom)
{
  auto a = add(0, 100, 199);
  auto b = add(1, 160, 199);
  select({a, b});
  // Frame 150 lies before b, which starts at 160, so only a gets a point.
  EXPECT_EQ(expectStep([] { EditCommand::createSection(150); }), "0:100-199[150] 1:160-199");
  EXPECT_EQ(expectStep([] { EditCommand::createSection(160); }), "0:100-199[150,160] 1:160-199");
  // At 160: a point of a, the start frame of b: only a's point goes.
  EXPECT_EQ(expectStep([] { EditCommand::deleteSection(160); }), "0:100-199[150] 1:160-199");
  EXPECT_TRUE(EditCommand::canDeleteSectionAt(*a, 150));
  EXPECT_FALSE(EditCommand::canCreateSectionAt(*a, 150));

  // On one object: a frame at the start of a section moves to the frame after it.
  EXPECT_EQ(expectStep([&] { EditCommand::createSection(b, 160); }), "0:100-199[150] 1:160-199[161]");
  // The second argument here is a section index, not a frame: section 1 of a begins at 150, and
  // its point is the one that goes.
  EXPECT_EQ(expectStep([&] { EditCommand::deleteSection(a, 1); }), "0:100-199 1:160-199[161]");
}

TEST_F(EditCommandFixture, ANewSectionPointKeepsTheValueAtItsFrame)
{
  auto movie = add(0, 100, 200, L"テスト動画");
  auto& x = static_cast<EditTest::TestMovie&>(*movie->chain[0]).number;
  x.setMovement(effects().findMovement(L"直線移動").movement.get());
  // Frame 150 is halfway from 100 to 200, so the new point must be 500; copying a neighbouring
  // value instead would change the movement.
  x.points = {0, 1000}; // 0 to 100 over the object
  expectStep([&] { EditCommand::createSection(movie, 150); });
  EXPECT_EQ(x.points, (std::vector<int32_t>{0, 500, 1000}));
}

TEST_F(EditCommandFixture, LeftGapsCloseOnTheTargetsLayers)
{
  auto first = add(0, 50, 59);
  add(0, 70, 79);
  auto behind = add(1, 20, 29);
  auto close = add(1, 30, 39);
  select({first});
  // The gap before the target is 50 frames, and the object behind it shifts by the same 50, from
  // 70-79 to 20-29. Layer 1 has no target and keeps its gap.
  EXPECT_EQ(expectStep([] { EditCommand::removeObjectLeftGap(); }), "0:0-9,20-29 1:20-29,30-39");

  // Directly behind its neighbour: the line is written, nothing moves, no step.
  select({close});
  TestSupport::LogCapture log;
  expectNoChange([] { EditCommand::removeObjectLeftGap(); });
  EXPECT_FALSE(log.at("INFO").empty());
  EXPECT_EQ(log.at("INFO").back().text, "remove left gap num=1");
  (void)behind;
}

TEST_F(EditCommandFixture, EmptyFramesOpenRoomBehindObjectsThatReachTheFrame)
{
  Dialog::DialogSeam dialogs;
  add(0, 100, 149);
  add(1, 90, 120);
  answerLength(dialogs, L"30");
  // An object that starts before frame 100 is neither moved nor split, even though it covers that
  // frame.
  EXPECT_EQ(expectStep([] { EditCommand::insertNullFrame(100); }), "0:130-179 1:90-120");
  expectNoChange([] { EditCommand::insertNullFrame(100); }); // cancelled: no handler
  answerLength(dialogs, L"0");
  expectNoChange([] { EditCommand::insertNullFrame(100); });
  ASSERT_EQ(dialogs.calls.size(), 3u);
  EXPECT_EQ(dialogs.calls[0].title, L"空のフレームを挿入");

  // Two huge inserts: the second would carry the objects past the last frame and is refused.
  answerLength(dialogs, L"2000000000");
  EditCommand::insertNullFrame(0);
  EXPECT_EQ(layout(), "0:2000000130-2000000179 1:2000000090-2000000120");
  answerLength(dialogs, L"2000000000");
  std::string error;
  // Another 2000000000 on top of 2000000130 is more than an int can hold.
  expectNoChange([&] { error = exceptionText([] { EditCommand::insertNullFrame(0); }); });
  EXPECT_TRUE(contains(error, "frame number out of range.")) << error;
}

TEST_F(EditCommandFixture, ObjectLengthsFromTheDialog)
{
  Dialog::DialogSeam dialogs;
  auto a = add(0, 100, 199);
  auto b = add(1, 0, 9);
  add(1, 50, 59);
  select({a, b});
  int shown = -1;
  dialogs.push([&](Dialog::DialogTemplate& d) {
    auto& row = *static_cast<Dialog::FrameLengthDialog&>(d).framesRow;
    shown = row.edit()->text().toInt();
    // Zero is accepted but leaves one frame, so an object cannot vanish by its length.
    DialogTest::type(row, L"0");
    DialogTest::submit(d);
  });
  EXPECT_EQ(expectStep([] { EditCommand::changeObjectLength(); }), "0:100-100 1:0-0,50-59");
  EXPECT_EQ(shown, 100) << "starts at the first target's length";

  answerLength(dialogs, L"100");
  EXPECT_EQ(expectStep([] { EditCommand::changeObjectLength(); }), "0:100-199 1:0-49,50-59")
      << "a target growing into its neighbour stops before it";

  answerLength(dialogs, L"2000000000");
  scene().clearLayers();
  edit->clearSelection(false);
  // From 200000000, a length of 2000000000 would end at 2199999999, past the largest int.
  select({add(0, 200000000, 200000009)});
  std::string error;
  expectNoChange([&] { error = exceptionText([] { EditCommand::changeObjectLength(); }); });
  EXPECT_TRUE(contains(error, "frame number out of range.")) << error;
}

TEST_F(EditCommandFixture, SectionLengthFromTheDialog)
{
  Dialog::DialogSeam dialogs;
  auto object = add(0, 100, 199);
  object->insertSection(120, nullptr);
  object->insertSection(150, nullptr);
  int shown = -1;
  dialogs.push([&](Dialog::DialogTemplate& d) {
    auto& row = *static_cast<Dialog::FrameLengthDialog&>(d).framesRow;
    shown = row.edit()->text().toInt();
    DialogTest::type(row, L"40");
    DialogTest::submit(d);
  });
  // The sections are 100-119, 120-149 and 150-199, counted from 0. Section 1 grows from 30 to 40
  // frames, so the point at 150 and the end of the object move ten to the right.
  EXPECT_EQ(expectStep([&] { EditCommand::changeSectionLength(object, 1); }), "0:100-209[120,160]");
  EXPECT_EQ(shown, 30);
  expectNoChange([&] { EditCommand::changeSectionLength(object, 3); });
  expectNoChange([&] { EditCommand::changeSectionLength(object, -1); });
  EXPECT_EQ(dialogs.calls.size(), 1u) << "an index without a section asks nothing";
}

TEST_F(EditCommandFixture, CursorMovesBySectionsOfTheFocusedObject)
{
  auto object = add(0, 100, 199);
  object->insertSection(120, nullptr);
  object->insertSection(150, nullptr);
  add(1, 0, 300); // the scene reaches frame 300
  scene().focusObject = object;
  struct Case {
    int from, next, previous;
  };
  // The stops are the start, the two points and the last frame: 100, 120, 150, 199. From 160, next
  // goes to 199 and previous to 150. Outside the object both go to its nearer end, so from 250
  // even next goes back to 199.
  const Case cases[] = {
      {90, 100, 100},  {100, 120, 100}, {120, 150, 100}, {150, 199, 120},
      {160, 199, 150}, {199, 199, 150}, {250, 199, 199}, {50, 100, 100},
  };
  for (const auto& c : cases) {
    scene().cursorFrame = c.from;
    EditCommand::moveToNextSection();
    EXPECT_EQ(scene().cursorFrame, c.next) << "next from " << c.from;
    // Set again because the move forward has changed it.
    scene().cursorFrame = c.from;
    EditCommand::moveToPreviousSection();
    EXPECT_EQ(scene().cursorFrame, c.previous) << "previous from " << c.from;
  }

  Dialog::DialogSeam dialogs;
  scene().cursorFrame = 40;
  int shown = -1;
  dialogs.push([&](Dialog::DialogTemplate& d) {
    auto& row = *static_cast<Dialog::FrameLengthDialog&>(d).framesRow;
    shown = row.edit()->text().toInt();
    DialogTest::type(row, L"1000");
    DialogTest::submit(d);
  });
  EditCommand::moveToSpecifiedFrame();
  EXPECT_EQ(shown, 40);
  EXPECT_EQ(scene().cursorFrame, 300) << "clamped to the scene";
}
