/*
 * Runs the commands that change what objects hold and not where they lie: groups, effect chains,
 * switches, movement settings and control ranges. The layer and view switches and the popup
 * entries are tested here too. Effect chains are compared through chainNames, and popups are
 * filled into a RecordingMenu whose entries can be read and run. Scene edits are undo steps, while
 * view switches go to the main settings and record none.
 */
#include "Dialog/DialogItemNumber.h"
#include "Edit/Group.h"
#include "EditCommandFixture.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "LogCapture.h"
#include "Setting/SettingService.h"
#include "Window/WindowMouseService.h"

using Edit::EditCommand;
using TestSupport::exceptionText;

namespace {

std::wstring chainNames(const Edit::Object& object)
{
  std::wstring names;
  for (const auto& e : object.chain)
    names += (names.empty() ? L"" : L",") + std::wstring(e->displayName);
  return names;
}

// A popup that records what the commands put into it.
struct RecordingMenu {
  // setEnabled changes the entry inserted last, so it has to be chained to its own insertItem
  // before the next entry follows.
  struct Item {
    RecordingMenu* menu;
    Item& setEnabled(bool on)
    {
      menu->enabled.back() = on;
      return *this;
    }
  };
  // Entries start enabled, so one that the command never greys reads as true. Caption, action and
  // enabled flag of an entry share one index.
  Item insertItem(const std::wstring& caption, std::function<void()> action)
  {
    captions.push_back(caption);
    actions.push_back(std::move(action));
    enabled.push_back(true);
    return {this};
  }
  std::vector<std::wstring> captions;
  std::vector<std::function<void()>> actions;
  std::vector<bool> enabled;
};

// Neither the cast nor the result of findItem is checked: the caller must name an existing number
// item of that effect.
Effect::EffectItemNumber& numberItem(Edit::Object& object, size_t effect, const wchar_t* name)
{
  return static_cast<Effect::EffectItemNumber&>(*object.chain[effect]->findItem(name));
}

} // namespace

TEST_F(EditCommandFixture, GroupingTheSelection)
{
  auto a = add(0, 0, 9), b = add(1, 0, 9), c = add(2, 0, 9);
  auto first = std::make_shared<Edit::Group>(), second = std::make_shared<Edit::Group>();
  a->joinGroup(first);
  b->joinGroup(first);
  c->joinGroup(second);

  scene().focusObject = a; // the focused object alone never counts
  expectNoChange([] { EditCommand::setGroup(); });
  select({a});
  expectNoChange([] { EditCommand::setGroup(); });
  select({b, c});
  // b brings its whole group along, so a joins although it is not selected, and the new group has
  // three members. Undo must bring back the very same group objects, with two members and one.
  expectStep([] { EditCommand::setGroup(); });
  EXPECT_EQ(a->group, b->group);
  EXPECT_EQ(b->group, c->group);
  EXPECT_EQ(a->group->members.size(), 3u);
  undo->undo();
  EXPECT_EQ(a->group, first);
  EXPECT_EQ(c->group, second);
  EXPECT_EQ(first->members.size(), 2u);
  EXPECT_EQ(second->members.size(), 1u);
  undo->redo();

  // Ungrouping with no targets still writes its line and records nothing.
  edit->clearSelection(false);
  scene().focusObject.reset();
  TestSupport::LogCapture log;
  expectNoChange([] { EditCommand::clearGroup(); });
  ASSERT_FALSE(log.at("INFO").empty());
  EXPECT_EQ(log.at("INFO").back().text, "clear group object");
}

TEST_F(EditCommandFixture, GroupMenuEntriesAreGreyedWhenTheyWouldDoNothing)
{
  auto a = add(0, 0, 9), b = add(1, 0, 9);
  auto menuOf = [] {
    RecordingMenu menu;
    EditCommand::appendGroupMenuItems(menu);
    return menu;
  };
  EXPECT_EQ(menuOf().captions, (std::vector<std::wstring>{L"グループ化", L"グループ解除"}));
  EXPECT_EQ(menuOf().enabled, (std::vector<bool>{false, false}));
  a->joinGroup(std::make_shared<Edit::Group>());
  select({a, b});
  EXPECT_EQ(menuOf().enabled, (std::vector<bool>{true, false})) << "one of the two has no group";
  edit->clearSelection(false);
  scene().focusObject = a;
  EXPECT_EQ(menuOf().enabled, (std::vector<bool>{false, true}));

  RecordingMenu edits;
  EditCommand::appendEditMenuItems(edits);
  EXPECT_EQ(edits.captions, (std::vector<std::wstring>{L"切り取り", L"コピー", L"貼り付け", L"削除", L"複製"}));
  EXPECT_EQ(edits.enabled, (std::vector<bool>{true, true, false, true, true}));
  // This runs on the focused object, as nothing is selected, and fills the clipboard, whose
  // emptiness had greyed the paste entry.
  edits.actions[1](); // copy
  RecordingMenu again;
  EditCommand::appendEditMenuItems(again);
  EXPECT_TRUE(again.enabled[2]) << "paste once the clipboard holds something";
}

TEST_F(EditCommandFixture, AnEffectGoesToEverySelectedObjectOfTheSameKind)
{
  auto a = add(0, 0, 9), b = add(1, 0, 9), c = add(2, 0, 9);
  auto sound = add(3, 0, 9, L"音声ファイル");
  select({a, b, c, sound});
  // With no effect given as the position, the new one goes to the end of the chain. b and c get it
  // because they are selected and have the same input as a.
  expectStep([&] { EditCommand::setEffect(a, L"座標", nullptr, false); });
  for (const auto& o : {a, b, c})
    EXPECT_EQ(chainNames(*o), L"画像ファイル,標準描画,座標");
  EXPECT_EQ(chainNames(*sound), L"音声ファイル,音声再生") << "another input class is not a companion";

  // Before and in place of an effect at the same position.
  expectStep([&] { EditCommand::setEffect(a, L"透明度", a->chain[2].get(), true); });
  for (const auto& o : {a, b, c})
    EXPECT_EQ(chainNames(*o), L"画像ファイル,標準描画,透明度");

  // Removing works on the one object only.
  expectStep([&] { EditCommand::removeEffect(b, b->chain[2].get()); });
  EXPECT_EQ(chainNames(*a), L"画像ファイル,標準描画,透明度");
  EXPECT_EQ(chainNames(*b), L"画像ファイル,標準描画");
}

TEST_F(EditCommandFixture, AnEffectRefusedByOneObjectChangesNoObject)
{
  auto a = add(0, 0, 9), b = add(1, 0, 9), sound = add(2, 0, 9, L"音声ファイル");
  for (const auto& o : {a, b, sound})
    o->initializeEffect(L"テスト効果", nullptr); // fits video and sound alike
  select({a, b, sound});
  std::string error;
  // A video filter before the shared effect: the sound object, third, refuses it.
  expectNoChange([&] { error = exceptionText([&] { EditCommand::setEffect(a, L"座標", a->chain[2].get(), false); }); });
  EXPECT_NE(error.find("different effect type."), std::string::npos) << error;
  // a and b could take the filter on their own, so they would still hold it if the command kept
  // the changes made before the refusal.
  EXPECT_EQ(chainNames(*a), L"画像ファイル,標準描画,テスト効果");
  EXPECT_EQ(chainNames(*b), L"画像ファイル,標準描画,テスト効果");
}

TEST_F(EditCommandFixture, AControlEffectInPlaceOfASceneChangeGovernsLayersUntilUndone)
{
  auto change = add(0, 0, 99, L"シーンチェンジ");
  EXPECT_FALSE(change->isControlObject());
  // Layer ranges are held by the layer entry, apart from the object's chain. A change of the chain
  // has to update them, and so does its undo, or the layer would keep a range that no object
  // stands for.
  expectStep([&] { EditCommand::setEffect(change, L"グループ制御", nullptr, false); });
  EXPECT_TRUE(change->isControlObject());
  EXPECT_EQ(scene().getLayerEntry(0).layerRanges.size(), 1u);
  undo->undo();
  EXPECT_FALSE(change->isControlObject());
  EXPECT_TRUE(scene().getLayerEntry(0).layerRanges.empty());
}

TEST_F(EditCommandFixture, EnableAndLockSwitches)
{
  auto movie = add(0, 0, 9);
  movie->initializeEffect(L"座標", nullptr);
  movie->initializeEffect(L"透明度", nullptr);
  auto filters = add(1, 0, 9, L"座標");
  filters->initializeEffect(L"透明度", nullptr);
  auto disabled = [](const Edit::Object& o) {
    std::vector<int> flags;
    for (const auto& e : o.chain)
      flags.push_back(e->disabled);
    return flags;
  };
  expectStep([&] { EditCommand::setEnableObject({movie, filters}, false); });
  // The order is input, output and the two filters; only the input is switched. The filter object
  // has no such input, so the switch goes to both of its effects.
  EXPECT_EQ(disabled(*movie), (std::vector<int>{1, 0, 0, 0})) << "a media object by its input";
  EXPECT_EQ(disabled(*filters), (std::vector<int>{1, 1})) << "a filter object by every effect";
  expectStep([&] { EditCommand::setLockObject({movie}, true); });
  for (const auto& e : movie->chain)
    EXPECT_EQ(e->locked, 1);
}

TEST_F(EditCommandFixture, CtrlSwitchesEveryTargetOnlyFromOneOfThem)
{
  auto& mouse = Window::WindowMouseService::acquire();
  auto a = add(0, 0, 9), b = add(1, 0, 9), alone = add(2, 0, 9);
  select({a, b});
  struct Case {
    bool ctrl;
    std::shared_ptr<Edit::Object> clicked;
    std::vector<int> disabled; // a, b, alone
  };
  // Ctrl widens the click to all targets only when the clicked object is one of them: alone is not
  // selected, so it switches by itself. Without Ctrl just b changes, although a is selected with
  // it.
  const Case cases[] = {
      {true, alone, {0, 0, 1}},
      {true, a, {1, 1, 0}},
      {false, b, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    // The expected lists start from all enabled, so the switches of the case before are cleared.
    for (const auto& o : {a, b, alone})
      o->chain[0]->disabled = 0;
    mouse.setKeyState(17, c.ctrl);
    EditCommand::setEnableTargetObject(c.clicked, false);
    EXPECT_EQ((std::vector<int>{a->chain[0]->disabled, b->chain[0]->disabled, alone->chain[0]->disabled}), c.disabled)
        << "ctrl " << c.ctrl;
  }
  // The key state lives in the mouse service and not in this test, so Ctrl is let go before the
  // service is released.
  mouse.setKeyState(17, false);
  Window::WindowMouseService::release();
}

TEST_F(EditCommandFixture, MovementSettingsOfALinkedGroup)
{
  auto object = add(0, 0, 99);
  auto& x = numberItem(*object, 1, L"X");
  auto& y = numberItem(*object, 1, L"Y");
  auto& z = numberItem(*object, 1, L"Z");
  // Set on x alone. y and z keep their own movement, which is why y still differs from x once the
  // link is taken away below.
  x.setMovement(effects().findMovement(L"ランダム移動").movement.get());
  ASSERT_TRUE(x.group && x.group->linked);

  Dialog::DialogSeam dialogs;
  dialogs.push([](Dialog::DialogTemplate& d) {
    DialogTest::type(*d.items[0], L"7");
    DialogTest::submit(d);
  });
  expectStep([&] { EditCommand::inputMovementSetting(object, x); });
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, L"ランダム移動");
  for (auto* item : {&x, &y, &z})
    EXPECT_EQ(item->parameters, std::vector<double>{7.0}) << "every member of the linked group";

  // Unlinking changes only the link; linking again gives the members the item's movement.
  Effect::EffectItemNumberGroup& group = *x.group;
  expectStep([&] { EditCommand::toggleMovementGroup(object, group, x); });
  EXPECT_FALSE(group.linked);
  EXPECT_NE(y.movement, x.movement);
  // The item passed decides whose movement counts: y and z take the one of x.
  expectStep([&] { EditCommand::toggleMovementGroup(object, group, x); });
  EXPECT_TRUE(group.linked);
  EXPECT_EQ(y.movement, x.movement);
  EXPECT_EQ(z.movement, x.movement);
}

TEST_F(EditCommandFixture, ControlObjectsReachDownToTheLowestSelectedLayer)
{
  auto control = add(1, 0, 99, L"グループ制御");
  auto a = add(2, 0, 9), b = add(5, 0, 9);
  select({control});
  expectNoChange([] { EditCommand::adjustLayerRange(); }); // fewer than two selected
  select({a, b});
  expectStep([] { EditCommand::adjustLayerRange(); });
  // The control object is on layer 1 and the lowest selected object on layer 5, so it governs 5 -
  // 1 = 4 layers. The value in the effect and the range kept by the layer must agree.
  EXPECT_EQ(control->getLayerRangeValue(), 4);
  ASSERT_EQ(scene().getLayerEntry(1).layerRanges.size(), 1u);
  EXPECT_EQ(scene().getLayerEntry(1).layerRanges[0].layerCount, 4);
}

TEST_F(EditCommandFixture, LayerSwitchesOfTheCursorLayerAreUndoneOneByOne)
{
  add(2, 0, 9);
  scene().cursorLayer = 2;
  // Held across commands and undos, so the settings have to be changed in place and not exchanged
  // for new ones.
  const auto& settings = *scene().getLayerEntry(2).settings();
  EditCommand::toggleLayerLock();
  EditCommand::toggleLayerLock();
  EditCommand::toggleLayerHide();
  // Two lock switches that cancel out still count as two steps. Undo therefore first shows the
  // layer again, then brings the lock back, then takes it off.
  EXPECT_EQ(stepCount(), 3u);
  EXPECT_FALSE(settings.lock);
  EXPECT_TRUE(settings.hide);
  undo->undo();
  EXPECT_FALSE(settings.hide);
  undo->undo();
  EXPECT_TRUE(settings.lock);
  undo->undo();
  EXPECT_FALSE(settings.lock);
}

TEST_F(EditCommandFixture, ViewSwitchesGoToTheRenderSettingsAndAreNotUndone)
{
  int edited = 0;
  // The listener counts into a local variable, so it has to be removed before the test ends; the
  // first argument is the key for that.
  Event::EventService::Get()->objectEdited.add(this, [&](const std::shared_ptr<Edit::Object>&) { ++edited; });
  TestSupport::LogCapture log;
  struct Case {
    std::function<void(bool)> command;
    const char* key;
    const char* line;
  };
  const Case cases[] = {
      {EditCommand::setGridXY, "GridXY", "set xy grid enable=1"},
      {EditCommand::setCameraGrid, "CameraGrid", "set camera grid enable=1"},
      {EditCommand::setCameraFreeView, "CameraFreeView", "set camera free view enable=1"},
      {EditCommand::setVisibleClippingObjectView, "VisibleClippingObject", "set visible clipping object enable=1"},
  };
  System::IniFile& settings = *Setting::SettingService::getMainSettings();
  for (const auto& c : cases) {
    expectNoChange([&] { c.command(true); });
    EXPECT_EQ(settings.findSection("Render.video").findValue(c.key).text, "1") << c.key;
    EXPECT_EQ(log.at("INFO").back().text, c.line);
    // The switch has left no step, so this undo must not turn the setting off.
    undo->undo();
    EXPECT_EQ(settings.findSection("Render.video").findValue(c.key).text, "1") << c.key;
    c.command(false);
    EXPECT_EQ(settings.findSection("Render.video").findValue(c.key).text, "0") << c.key;
  }
  // Four switches, each turned on and off once, make eight.
  EXPECT_EQ(edited, 8) << "the preview renders again after every switch";
  Event::EventService::Get()->removeListener(this);
}
