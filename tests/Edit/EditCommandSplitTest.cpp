/*
 * Runs the edit commands on objects placed by frame range and compares the layout strings they
 * leave. Changes mostly go through expectStep, which also undoes and redoes the command, so one
 * expected string covers the result, the single history step and both directions. The targets are
 * the selection or, in one test, the focused object alone, so these are set before the command is
 * called. The tables reuse one scene and therefore clear its layers before each case. Both ends of
 * a frame range belong to it.
 */
#include "Edit/Group.h"
#include "Edit/UpdateSection.h"
#include "EditCommandFixture.h"
#include "LogCapture.h"

using Edit::EditCommand;

namespace {

// Keeps the lines whose place starts with the command class, so that logging by undo or the edit
// service does not disturb the checks. rfind with position 0 can match at the start only.
std::vector<std::string> commandLines(const TestSupport::LogCapture& log)
{
  std::vector<std::string> lines;
  for (const auto& line : log.lines())
    if (line.place.rfind("Edit::EditCommand::", 0) == 0)
      lines.push_back(line.text);
  return lines;
}

} // namespace

TEST_F(EditCommandFixture, CommandsWithoutTargetsDoNothing)
{
  add(0, 100, 199);
  // With a range set and frame 150 inside the object, the commands have frames to work on; what is
  // missing is a selected or focused object.
  scene().selectFirstFrame = 120;
  scene().selectLastFrame = 159;
  const std::vector<std::pair<const char*, std::function<void()>>> commands = {
      {"delete", [] { EditCommand::deleteObject(); }},
      {"split", [] { EditCommand::splitObject(150); }},
      {"trim", [] { EditCommand::trimObject(); }},
      {"copy", [] { EditCommand::copyObject(); }},
      {"cut", [] { EditCommand::cutObject(true); }},
      {"duplicate", [] { EditCommand::duplicateObject(); }},
      {"left gap", [] { EditCommand::removeObjectLeftGap(); }},
      {"section", [] { EditCommand::createSection(150); }},
      {"group", [] { EditCommand::setGroup(); }},
      {"separate audio", [] { EditCommand::separateAudioObject(); }},
  };
  for (const auto& [what, command] : commands) {
    TestSupport::LogCapture log;
    // An update section that changes nothing would leave the document and the history equal, so
    // the edit counter is compared too.
    const auto edits = Edit::EditService::getEditCounter();
    expectNoChange(command);
    EXPECT_TRUE(commandLines(log).empty()) << what;
    EXPECT_EQ(Edit::EditService::getEditCounter(), edits) << what << ": no update section";
    EXPECT_EQ(layout(), "0:100-199") << what;
  }
  EXPECT_TRUE(edit->getObjectClipboard().empty());
}

TEST_F(EditCommandFixture, FocusedObjectAloneIsTheTargetAndStopsBeingFocusedWhenDeleted)
{
  auto kept = add(0, 0, 49);
  auto focused = add(1, 0, 49);
  scene().focusObject = focused;
  int focusCalls = 0;
  // Starts as the object, so the nullptr expected at the end proves that the listener was told.
  std::shared_ptr<Edit::Object> told = focused;
  Event::EventService::Get()->focusObject.add(this, [&](const std::shared_ptr<Edit::Object>& o) {
    ++focusCalls;
    told = o;
  });
  TestSupport::LogCapture log;
  EXPECT_EQ(expectStep([] { EditCommand::deleteObject(); }), "0:0-49");
  EXPECT_EQ(commandLines(log).front(), "delete object num=1");
  // expectStep also undoes and redoes the deletion, so the number of focus events is not fixed at
  // one.
  EXPECT_GE(focusCalls, 1);
  // The listener holds references to locals of this test, so it must be off the hub before they go
  // out of scope.
  Event::EventService::Get()->removeListener(this);
  EXPECT_EQ(told, nullptr);
  EXPECT_EQ(scene().focusObject, nullptr);
}

TEST_F(EditCommandFixture, SplitAtEdgesAndInside)
{
  struct Case {
    int frame;
    std::vector<int> sections; // absolute frames
    const char* result;        // nullptr: nothing changes
  };
  // The split frame becomes the first frame of the right part. Frame 199 therefore leaves a part
  // of one frame, while 100 would leave nothing on the left and 200 lies past the end. A section
  // at the split frame disappears because the new part starts there: 120 and 150 split at 150
  // leave just 120.
  const Case cases[] = {
      {150, {}, "0:100-149,150-199"},
      {101, {}, "0:100-100,101-199"},
      {199, {}, "0:100-198,199-199"},
      {100, {}, nullptr},
      {200, {}, nullptr},
      {150, {120, 150}, "0:100-149[120],150-199"},
      {121, {120, 150}, "0:100-120,121-199[150]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    scene().clearLayers();
    // The earlier steps belong to objects that clearLayers has just taken away.
    undo->getCurrentHistory()->steps.clear();
    auto object = add(0, 100, 199);
    for (int f : c.sections)
      object->insertSection(f, nullptr);
    select({object});
    if (!c.result) {
      expectNoChange([&] { EditCommand::splitObject(c.frame); });
      continue;
    }
    EXPECT_EQ(expectStep([&] { EditCommand::splitObject(c.frame); }), c.result);
    edit->clearSelection(false);
  }
}

TEST_F(EditCommandFixture, SplitGroupsMakeTwoNewGroupsAndThePartsStaySelected)
{
  auto a = add(0, 100, 199);
  auto b = add(1, 100, 199);
  auto outside = add(2, 0, 50); // selected, not met by the frame
  auto group = std::make_shared<Edit::Group>();
  a->joinGroup(group);
  b->joinGroup(group);
  select({a, b, outside});
  scene().focusObject = a;
  std::shared_ptr<Edit::Object> focus;
  // The focus is read inside the command because expectStep undoes and redoes afterwards, and undo
  // does not bring the focus back.
  expectStep([&] {
    EditCommand::splitObject(150);
    focus = scene().focusObject;
  });

  const auto& layer0 = scene().getLayerEntry(0).objects;
  const auto& layer1 = scene().getLayerEntry(1).objects;
  ASSERT_EQ(layer0.size(), 2u);
  ASSERT_EQ(layer1.size(), 2u);
  EXPECT_EQ(layer0[0]->group, layer1[0]->group);
  EXPECT_EQ(layer0[1]->group, layer1[1]->group);
  EXPECT_NE(layer0[0]->group, layer0[1]->group);
  EXPECT_NE(layer0[0]->group, group);
  EXPECT_EQ(focus, layer0[1]) << "the second part of the focused object";
  // What the user sees selected: the four parts (in the targets' places) and the object not met.
  const std::vector<std::shared_ptr<Edit::Object>> parts = {layer0[0], layer0[1], layer1[0], layer1[1], outside};
  EXPECT_EQ(scene().selection.objects, parts);

  // A delete right after the split acts on the parts.
  expectStep([] { EditCommand::deleteObject(); });
  EXPECT_EQ(layout(), "");
  undo->undo(); // the delete
  undo->undo(); // the split
  EXPECT_EQ(layout(), "0:100-199 1:100-199 2:0-50");
  // After both undos the original objects are in their original group again, and the count of two
  // shows that no split part stayed in it.
  EXPECT_EQ(a->group, group);
  EXPECT_EQ(b->group, group);
  EXPECT_EQ(group->members.size(), 2u);
}

TEST_F(EditCommandFixture, PartsOfAMediaObjectHearTheyWereCut)
{
  auto movie = add(0, 0, 99, L"テスト動画");
  select({movie});
  EditCommand::splitObject(50);
  // The event list is static, so both parts report into it although each has its own effect
  // instance.
  EXPECT_EQ(EditTest::TestMovie::events, (std::vector<int>{Effect::kObjectSplit, Effect::kObjectSplit}));
}

TEST_F(EditCommandFixture, TrimKeepsTheFramesInsideTheRange)
{
  struct Case {
    int start, end;
    const char* result;
    const char* clipboard;
  };
  // The range is 120-159. From 100-199 the pieces 100-119 and 160-199 go to the clipboard, and the
  // 40 frames left move to the start of the removed piece, giving 100-139. An object wholly inside
  // the range or wholly outside it is left alone.
  const Case cases[] = {
      {100, 199, "0:100-139", "0:100-119 0:160-199"},
      {140, 199, "0:140-159", "0:160-199"},
      {100, 149, "0:100-129", "0:100-119"},
      {125, 150, nullptr, ""},
      {300, 400, nullptr, ""},
  };
  std::vector<std::pair<int, int>> told;
  Event::EventService::Get()->selectRange.add(this, [&](int first, int last) { told.emplace_back(first, last); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    scene().clearLayers();
    edit->getObjectClipboard().clear();
    auto object = add(0, c.start, c.end);
    select({object});
    scene().selectFirstFrame = 120;
    scene().selectLastFrame = 159;
    told.clear();
    if (c.result)
      EXPECT_EQ(expectStep([] { EditCommand::trimObject(); }), c.result);
    else
      expectNoChange([] { EditCommand::trimObject(); });
    EXPECT_EQ(clipboard(), c.clipboard);
    EXPECT_EQ(scene().selectFirstFrame, -1);
    // The range is dropped and announced exactly once, also when the object did not change, and
    // undo and redo do not announce it again.
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{-1, -1}}));
    edit->clearSelection(false);
  }
  Event::EventService::Get()->removeListener(this);

  // Without a selected frame range nothing happens, and the clipboard stays.
  auto object = add(1, 0, 50);
  select({object});
  // The last case of the table left the range at -1, so none is set here.
  expectNoChange([] { EditCommand::trimObject(); });
  EXPECT_EQ(clipboard(), "");
}

TEST_F(EditCommandFixture, ClosingGapsMovesLaterObjectsLeftByTheSpansBeforeThem)
{
  add(0, 0, 9);
  add(0, 20, 39);
  add(0, 50, 59);
  add(1, 30, 39); // another layer stays
  const std::string result = expectStep([this] {
    Edit::UpdateSection section(*edit);
    section.updateLayers = true;
    section.beginUndoStep();
    // The spans are given out of order on purpose of the check: 20-39 has one span of 10 before it
    // and moves to 10-29, while 50-59 has both and moves 20 frames to 30-39.
    EditCommand::SpansByLayer spans{{0, {{40, 49}, {10, 19}}}};
    EditCommand::closeGaps(section, spans);
  });
  EXPECT_EQ(result, "0:0-9,10-29,30-39 1:30-39");
}
