// Menus run their callbacks; keys run the commands of the shortcut table; keyboard.ini keeps
// only what differs from the defaults and round-trips.
#include <gtest/gtest.h>

#include <fstream>

#include "LogCapture.h"
#include "Window/PopupMenu.h"
#include "Window/WindowMenuManager.h"
#include "WindowTestSupport.h"

using namespace WindowTest;
using Window::Shortcut;

namespace {

// Returns the id that the menu stored as the action's data. When no text matches, the result is 0,
// which a chooser also returns to pick nothing.
int chooseText(QMenu& menu, const QString& text)
{
  for (QAction* a : menu.actions())
    if (a->text() == text)
      return a->data().toInt();
  return 0;
}

// Fills the stack below the caller with non-zero bytes, so that text read past the end of a
// buffer on it shows instead of stopping at a zero left there by chance.
[[gnu::noinline]] void dirtyStack()
{
  // The writes are volatile so that they really happen, and noinline gives the array a frame of
  // its own. That frame is given up on return, so the next calls of the caller reuse the filled
  // memory.
  volatile char pad[256 * 1024];
  for (size_t i = 0; i < sizeof pad; ++i)
    pad[i] = 'Z';
}

std::string readAll(const std::filesystem::path& p)
{
  // Binary mode keeps the \r\n pairs as they are on disk, since the caller compares the exact
  // text.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Menu, ContextMenusNumberFromFortyThousandAndCloseBeforeTheCommand)
{
  Services s;
  std::vector<std::string> order;
  Window::PopupMenu first;
  auto a = first.insertItem(L"A", [&] { order.push_back("A"); });
  // The callback notes whether popupActive was still set while the command ran.
  auto b = first.insertItem(L"B", [&] { order.push_back(Window::PopupMenu::popupActive ? "B active" : "B"); });
  Window::PopupMenu second;
  auto c = second.insertItem(L"C", [] {});
  // Ids are counted per menu: the first popup gives out 40000 and 40001, and the second starts at
  // 40000 again.
  EXPECT_EQ(a.id, 40000);
  EXPECT_EQ(b.id, 40001);
  EXPECT_EQ(c.id, 40000);
  // The chooser takes the place of the user: it gets the built menu and returns the id to run.
  Window::PopupMenu::chooser = [](QMenu& m) { return chooseText(m, "B"); };
  first.show([&] { order.push_back("closed"); });
  // Choosing 0 runs no command, but the close callback still fires, which gives the third entry in
  // the expected order.
  Window::PopupMenu::chooser = [](QMenu&) { return 0; };
  first.show([&] { order.push_back("closed"); });
  // The chooser is static and would otherwise carry over into later tests.
  Window::PopupMenu::chooser = nullptr;
  const std::vector<std::string> expected = {"closed", "B active", "closed"};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(Window::PopupMenu::popupActive);
}

TEST(Menu, BarRefreshesPredicatesTextsAndNumberedLists)
{
  Services s;
  auto& m = *s.service->menu;
  Window::WindowMenu& file = *m.menus[Window::WindowMenuManager::File];
  bool canSave = false, autoSave = true;
  int opened = -1, saved = 0;
  auto save = file.ref(file.insertItem(L"上書き保存", [&] { ++saved; }));
  // The predicates capture their flags by reference, so a changed flag shows when the menu next
  // opens.
  m.setEnablePredicate(save, [&] { return canSave; });
  auto toggle = file.ref(file.insertItem(L"自動保存", [] {}));
  m.setCheckPredicate(toggle, [&] { return autoSave; });
  Window::BaseMenu recent(file, L"最近使ったファイル");
  std::vector<std::wstring> files = {L"a.t2p", L"b.t2p"};
  // The last function supplies the captions and is asked again at each opening; the one before it
  // gets the zero-based index of the entry picked.
  auto& list = m.addItemList(
      recent, 4, [&](int i) { opened = i; }, [&] { return files; });
  // The shortcut text follows a tab in the caption. The text provider set next replaces just the
  // part before the tab.
  Window::WindowMenu::setShortcutText(save.menu, save.id, L"Ctrl+S");
  m.setTextProvider(save.id, [] { return std::wstring(L"保存"); });
  emit file.menu->aboutToShow(); // the menu opens: WM_INITMENUPOPUP
  QAction* saveAction = Window::findAction(file.menu, save.id);
  EXPECT_FALSE(saveAction->isEnabled());
  EXPECT_TRUE(Window::findAction(file.menu, toggle.id)->isChecked());
  EXPECT_EQ(saveAction->text(), QString("保存\tCtrl+S")); // the shortcut tail survives
  ASSERT_EQ(recent.menu->actions().size(), 2);
  EXPECT_EQ(recent.menu->actions()[0]->text(), QString("&1 a.t2p"));
  // Entries have consecutive ids from firstId, so the second one is firstId + 1 and reports index
  // 1 when triggered.
  EXPECT_EQ(recent.menu->actions()[1]->data().toInt(), list.firstId + 1);
  recent.menu->actions()[1]->trigger();
  EXPECT_EQ(opened, 1);
  files.clear();
  emit file.menu->aboutToShow();
  EXPECT_TRUE(recent.menu->actions().isEmpty());
  // The flag alone does not enable the action. The menu has to open again before trigger(),
  // because a disabled action ignores it.
  canSave = true;
  emit file.menu->aboutToShow();
  saveAction->trigger();
  EXPECT_EQ(saved, 1);
  // The path is the menu name, a colon and the current caption, including the provided text and
  // the shortcut tail.
  EXPECT_EQ(file.getItemPath(save), L"ファイル:保存\tCtrl+S");
  // An empty shortcut removes the tab as well as the key name.
  Window::WindowMenu::setShortcutText(save.menu, save.id, L"");
  EXPECT_EQ(saveAction->text(), QString("保存"));
}

TEST(Menu, ALongNumberedCaptionIsCutAtItsBuffer)
{
  Services s;
  auto& m = *s.service->menu;
  Window::WindowMenu& file = *m.menus[Window::WindowMenuManager::File];
  Window::BaseMenu recent(file, L"最近使ったファイル");
  // a deep path of 300 characters, then one that just fits
  std::wstring path = L"/home/user/";
  // Each folder name carries the length so far: the 11 characters of the start give folder11/,
  // then at length 20 comes folder20/. The loop may overshoot 300, so the next line trims to 296
  // and adds the 4 of the extension.
  while (path.size() < 300)
    path += L"folder" + std::to_wstring(path.size()) + L"/";
  path = path.substr(0, 296) + L".t2p";
  // The prefix "&2 " takes 3 characters, so 256 more make 259, the longest caption that is kept
  // whole.
  const std::wstring fits(256, L'x');
  const std::vector<std::wstring> texts = {path, fits};
  m.addItemList(
      recent, 2, [](int) {}, [&] { return texts; });
  // This has to come right before the menu opens, because the captions are built during that
  // signal.
  dirtyStack();
  emit file.menu->aboutToShow();
  ASSERT_EQ(recent.menu->actions().size(), 2);
  // The caption would be 303 characters long. The first 259 stay, which are the prefix and 256
  // characters of the path.
  EXPECT_EQ(recent.menu->actions()[0]->text().toStdWString(), (L"&1 " + path).substr(0, 259));
  EXPECT_EQ(recent.menu->actions()[1]->text().toStdWString(), L"&2 " + fits);
}

TEST(Shortcut, KeyNamesAndFallbacks)
{
  Services s;
  Shortcut& t = *s.shortcut;
  // A code holds the key in its low byte and the modifiers above it: 0x6053 is 0x4000 for Ctrl,
  // 0x2000 for Shift and 0x53 for S. Alt is 0x1000. A key without a name gives an empty text even
  // when a modifier is set, as 0x4000 | 255 shows.
  struct Case {
    int code;
    std::wstring name;
  } cases[] = {{0x6053, L"Ctrl+Shift+S"},
               {0x1000 | 112, L"Alt+F1"},
               {37, L"←"},
               {105, L"9 (NumPad)"},
               {0, L""},
               {0x4000 | 255, L""},
               {0xBC, L","},
               {0xBE, L"."},
               {0xDB, L"["},
               {0xDD, L"]"},
               {0xDC, L"\\"},
               {0xDE, L"'"},
               {0x40DE, L"Ctrl+'"},
               {0x40DC, L"Ctrl+\\"}};
  for (const auto& c : cases)
    EXPECT_EQ(t.getCodeName(c.code), c.name) << c.code;
  int x = 0;
  t.registerCommand(
      L"test:x", 'X', [&] { ++x; }, nullptr, 0);
  key(s.main(), Qt::Key_X, Qt::ControlModifier); // Ctrl+X with only X bound falls back to X
  EXPECT_EQ(x, 1);
  key(s.main(), Qt::Key_X, Qt::AltModifier); // Alt stays: not handled
  EXPECT_EQ(x, 1);
  bool undoOpen = true;
  // While this returns true, even an exact match of the key runs nothing.
  t.undoGroupOpen = [&] { return undoOpen; };
  key(s.main(), Qt::Key_X);
  EXPECT_EQ(x, 1); // not during an edit drag
}

TEST(Shortcut, MenuCommandRunsAndKeyboardFileRoundTrips)
{
  // The shortcut table reads the file when Services is made, so a leftover must be gone before
  // that.
  std::filesystem::remove(Shortcut::filePath());
  int saves = 0, opens = 0, other = 0;
  {
    Services s;
    auto& file = *s.service->menu->menus[Window::WindowMenuManager::File];
    // Both items ask for Ctrl+S. The first one bound gets it, and the second is left with code 0.
    auto save = file.bindShortcut(file.ref(file.insertItem(L"上書き保存", [&] { ++saves; })), 0x4000 | 'S');
    auto open = file.bindShortcut(file.ref(file.insertItem(L"開く", [&] { ++opens; })), 0x4000 | 'S');
    EXPECT_EQ(Window::findAction(file.menu, save.id)->text(), QString("上書き保存\tCtrl+S"));
    key(s.main(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(s.shortcut->commands[1].code, 0); // the first keeps a contested default key
    s.shortcut->registerCommand(
        L"その他:x", 'O', [&] { ++other; }, nullptr, 0);
    // Stands for a remapping by the user: 0x4000 + 0x4F is 16384 + 79 = 16463, the number expected
    // in the file.
    s.shortcut->commands[2].code = 0x4000 | 'O';
    EXPECT_TRUE(s.shortcut->save());
    (void)open;
  }
  const std::string text = readAll(Shortcut::filePath());
  // The save item still has its default and is left out. The open item is written because its 0
  // differs from the Ctrl+S it asked for. Sections are numbered by entries written, not by
  // position in the table, so command 1 becomes shortcut.0.
  EXPECT_EQ(text, "[shortcut.0]\r\nname=ファイル:開く\r\ncode=0\r\n[shortcut.1]\r\nname=その他:x\r\ncode=16463\r\n");
  Services s;
  ASSERT_EQ(s.shortcut->storedCodes.size(), 2u);
  auto& file = *s.service->menu->menus[Window::WindowMenuManager::File];
  // The same names are registered again with the same defaults, and the stored codes are matched
  // to them by name.
  file.bindShortcut(file.ref(file.insertItem(L"上書き保存", [] {})), 0x4000 | 'S');
  file.bindShortcut(file.ref(file.insertItem(L"開く", [] {})), 0x4000 | 'S');
  s.shortcut->registerCommand(
      L"その他:x", 'O', [] {}, nullptr, 0);
  EXPECT_EQ(s.shortcut->commands[0].code, 0x4000 | 'S');
  EXPECT_EQ(s.shortcut->commands[1].code, 0);
  EXPECT_EQ(s.shortcut->commands[2].code, 0x4000 | 'O');
  // Later tests would otherwise load these assignments.
  std::filesystem::remove(Shortcut::filePath());
}

TEST(Shortcut, StoredKeyTakesAnotherCommandsDefaultAndGapsEndLoading)
{
  // An output stream does not create missing directories.
  std::filesystem::create_directories(Shortcut::filePath().parent_path());
  {
    // The inner scope closes the stream, so the text is on disk before Services loads it.
    std::ofstream out(Shortcut::filePath(), std::ios::binary);
    // Section 1 is absent, so loading stops there and C in section 2 is not read.
    out << "[shortcut.0]\r\nname=B\r\ncode=65\r\n[shortcut.2]\r\nname=C\r\ncode=66\r\n";
  }
  Services s;
  EXPECT_EQ(s.shortcut->storedCodes.count(L"C"), 0u);
  s.shortcut->registerCommand(
      L"A", 'A', [] {}, nullptr, 0);
  // The stored 65 is 'A'. B gets that key instead of its default 'Z', although A was registered
  // first with 'A' as its own default.
  s.shortcut->registerCommand(
      L"B", 'Z', [] {}, nullptr, 0);
  EXPECT_EQ(s.shortcut->commands[0].code, 0); // A lost its key to the stored assignment
  EXPECT_EQ(s.shortcut->commands[1].code, 'A');
  std::filesystem::remove(Shortcut::filePath());
}

TEST(Shortcut, AnEntryThatDoesNotReadIsReportedWithItsLineAndEndsLoading)
{
  std::filesystem::create_directories(Shortcut::filePath().parent_path());
  {
    std::ofstream out(Shortcut::filePath(), std::ios::binary);
    // The bad value x66 is on the sixth line of the file, counting the section headers. D is well
    // formed but comes after it.
    out << "[shortcut.0]\r\nname=B\r\ncode=65\r\n[shortcut.1]\r\nname=C\r\ncode=x66\r\n"
           "[shortcut.2]\r\nname=D\r\ncode=67\r\n";
  }
  // The capture must exist before Services, because the file is read and the warning logged while
  // Services is made.
  TestSupport::LogCapture log;
  Services s;
  EXPECT_EQ(s.shortcut->storedCodes.count(L"B"), 1u);
  EXPECT_EQ(s.shortcut->storedCodes.count(L"C"), 0u);
  EXPECT_EQ(s.shortcut->storedCodes.count(L"D"), 0u);
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find("(line 6)"), std::string::npos) << warnings[0].text;
  std::filesystem::remove(Shortcut::filePath());
}

TEST(Menu, RebuildRunsTheBuildersAgainWithNewIdsAndShortcuts)
{
  Services s;
  auto& m = *s.service->menu;
  int runs = 0, builds = 0;
  std::vector<int> ids;
  // The builder runs once as it is added and once more in rebuild(), hence two builds in all.
  m.addMenuBuilder([&](Window::WindowMenuManager& mm) {
    ++builds;
    auto& file = *mm.menus[Window::WindowMenuManager::File];
    auto item = file.bindShortcut(file.ref(file.insertItem(L"新規", [&] { ++runs; })), 0x4000 | 'N');
    ids.push_back(item.id);
  });
  m.rebuild();
  EXPECT_EQ(builds, 2);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]); // the command map is kept: rebuilt items get new ids
  // One action and not two: the items of the first build are gone when the builder runs again.
  EXPECT_EQ(m.menus[0]->menu->actions().size(), 1);
  ASSERT_EQ(s.shortcut->commands.size(), 1u); // the old menu command was removed
  key(s.main(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(runs, 1);
}

TEST(Shortcut, DefaultCodeOfTheKeyTheUserBound)
{
  Services s;
  s.shortcut->registerCommand(
      L"編集:元に戻す", 0x4000 | 'Z', [] {}, nullptr, 0);
  s.shortcut->commands[0].code = 0x4000 | 'U'; // remapped by the user
  // The calls below pass just the key; the modifier comes from the key state held by the mouse
  // service.
  s.mouse->setKeyState(Window::VK_CONTROL, true);
  // Ctrl with U is the command's current code, so its default, Ctrl+Z, is returned. Ctrl+Z itself
  // is bound to nothing now and gives 0.
  EXPECT_EQ(s.shortcut->getDefaultCode('U'), 0x4000 | 'Z');
  EXPECT_EQ(s.shortcut->getDefaultCode('Z'), 0);
  s.mouse->setKeyState(Window::VK_CONTROL, false);
}
