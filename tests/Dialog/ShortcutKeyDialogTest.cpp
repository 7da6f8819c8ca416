// The shortcut key dialog over a shortcut table with two commands bound to menu entries.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <fstream>
#include <sstream>

#include "../Window/WindowTestSupport.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/ShortcutKeyDialog.h"
#include "DialogTestSupport.h"
#include "Window/PopupMenu.h"
#include "Window/WindowMenuManager.h"

namespace {

using Dialog::DialogItemKeyCode;

// Reads in binary mode, so line ends arrive as they are in the file.
std::string readAll(const std::filesystem::path& p)
{
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sends the key straight to the widget, whether or not it has the focus, and returns once the
// event is handled.
void press(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
{
  QKeyEvent e(QEvent::KeyPress, key, m);
  QApplication::sendEvent(w, &e);
}

// Owns the services, the shortcut table and the dialog seam for one test. The members are built
// before the constructor body runs, so the menu is ready when the commands are bound. The shortcut
// file is removed at both ends, so that a test can tell by its existence whether the dialog saved.
struct ShortcutFixture {
  ShortcutFixture()
  {
    std::filesystem::remove(Window::Shortcut::filePath());
    auto& file = *s.service->menu->menus[Window::WindowMenuManager::File];
    // The order of binding sets the order of the table: this command is commands[0] and the first
    // row of the dialog's list, the next one is the second row.
    save = file.bindShortcut(file.ref(file.insertItem(L"上書き保存", [] {})), Window::kCtrl | 'S');
    file.bindShortcut(file.ref(file.insertItem(L"開く", [] {})), Window::kCtrl | 'O');
  }
  ~ShortcutFixture() { std::filesystem::remove(Window::Shortcut::filePath()); }
  Window::Shortcut& table() { return *s.shortcut; }
  WindowTest::Services s;
  Window::WindowMenu::ItemRef save;
  Dialog::DialogSeam seam;
};

} // namespace

TEST(ShortcutKeyDialog, AKeyCellRecordsTheCombinationPressedInIt)
{
  ShortcutFixture f;
  // The expected code is the key plus a bit for each modifier: Ctrl+Shift+S is 0x4000 + 0x2000 +
  // 0x53 = 0x6053. A modifier pressed alone gives -1, which means the cell goes on waiting.
  struct Case {
    int vk;
    bool ctrl, shift, alt;
    int code;
  } cases[] = {
      {'S', true, true, false, 0x4000 + 0x2000 + 'S'},
      {0x11, true, false, false, -1},
      {0x10, false, true, false, -1},
      {0x0D, false, false, false, 0x0D},
      {0x70, false, false, true, 0x1000 + 0x70},
      {0xFF, true, false, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DialogItemKeyCode::codeOfPress(c.vk, c.ctrl, c.shift, c.alt, f.table()), c.code) << c.vk;

  QWidget parent;
  DialogItemKeyCode row(L"", Window::kCtrl | 'S');
  row.create(&parent, 0, 0, 200, 24);
  auto* edit = qobject_cast<QLineEdit*>(row.control);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->text(), QString("Ctrl+S"));
  // The parent is never shown, so the focus events are sent by hand.
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(edit, &in);
  EXPECT_TRUE(edit->text().isEmpty()); // the cue shows
  EXPECT_EQ(edit->placeholderText(), QString("キーを入力してください"));
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->text(), QString("Ctrl+S")); // left without a key: the old one again
  // Ctrl alone is only the start of a combination and must not overwrite the recorded key.
  press(edit, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(row.value, Window::kCtrl | 'S');
  press(edit, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(row.value, 0x6053);
  EXPECT_EQ(edit->text(), QString("Ctrl+Shift+S"));
  press(edit, Qt::Key_Return);
  EXPECT_EQ(row.value, 0x0D); // Enter is recorded, not taken by the dialog
}

TEST(ShortcutKeyDialog, OkAppliesAndSavesTheChangedKeysAndCancelLeavesThem)
{
  ShortcutFixture f;
  // Cancel after a change: nothing reaches the table or the file.
  f.seam.push([](Dialog::DialogTemplate& d) {
    auto& dialog = static_cast<Dialog::ShortcutKeyDialog&>(d);
    dialog.list->getItemList()[0]->code = Window::kCtrl | 'Q';
    DialogTest::pressEscape(d);
  });
  EXPECT_FALSE(Dialog::ShortcutKeyDialog(L"ショートカットキーの設定").show(f.table()));
  EXPECT_EQ(f.table().commands[0].code, Window::kCtrl | 'S');
  // The fixture removed the file, so finding one here would mean that Cancel had saved.
  EXPECT_FALSE(std::filesystem::exists(Window::Shortcut::filePath()));

  f.seam.push([](Dialog::DialogTemplate& d) {
    auto& dialog = static_cast<Dialog::ShortcutKeyDialog&>(d);
    auto* item = dialog.list->getItemList()[0];
    item->code = Window::kCtrl | 'Q';
    // The script changes the item directly and not through a key cell, so the code and the text
    // shown for it have to be set together.
    item->codeText = DialogItemKeyCode::nameOf(item->code);
    EXPECT_EQ(dialog.list->getItemList()[1]->getText(1), L"Ctrl+O");
    DialogTest::pressOk(d);
  });
  EXPECT_TRUE(Dialog::ShortcutKeyDialog(L"ショートカットキーの設定").show(f.table()));
  EXPECT_EQ(f.table().commands[0].code, Window::kCtrl | 'Q');
  EXPECT_EQ(Window::findAction(f.save.menu, f.save.id)->text(), QString("上書き保存\tCtrl+Q"));
  // 16465 is 0x4000 + 'Q', that is 16384 + 81.
  EXPECT_NE(readAll(Window::Shortcut::filePath()).find("code=16465"), std::string::npos);

  // Every key back to its default: no section is left in the file.
  Window::PopupMenu::chooser = [](QMenu& m) {
    for (QAction* a : m.actions())
      if (a->text() == QString("全てのショートカットキーを標準に戻す"))
        return a->data().toInt();
    return 0;
  };
  f.seam.push([](Dialog::DialogTemplate& d) {
    auto& dialog = static_cast<Dialog::ShortcutKeyDialog&>(d);
    // The choice has been carried out by the time show() returns; the next line already sees the
    // default key.
    dialog.list->contextMenu.show();
    EXPECT_EQ(dialog.list->getItemList()[0]->getText(1), L"Ctrl+S");
    DialogTest::pressOk(d);
  });
  EXPECT_TRUE(Dialog::ShortcutKeyDialog(L"ショートカットキーの設定").show(f.table()));
  Window::PopupMenu::chooser = nullptr;
  EXPECT_EQ(f.table().commands[0].code, Window::kCtrl | 'S');
  EXPECT_EQ(readAll(Window::Shortcut::filePath()).find("[shortcut."), std::string::npos);
}
