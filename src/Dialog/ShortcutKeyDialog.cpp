/*
 * Lets the user rebind commands by pressing keys in a table cell. The list holds a row per command
 * with its own copy of the code; the key cell acts as the row's editor, with loadEditor handing it
 * the code and storeEditor taking the new one back. Key events become codes through codeOfPress
 * and are displayed through nameOf. Commands and menu texts change only after OK, when show
 * compares the rows' copies with their commands.
 */
#include "Dialog/ShortcutKeyDialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "Dialog/DialogHost.h"
#include "Dialog/MessageBox.h"
#include "Window/KeyCode.h"
#include "Window/WindowMenuManager.h"

namespace Dialog {
namespace {

constexpr int kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

// The field of a key row: every key press becomes the row's value instead of reaching the dialog.
class KeyCaptureEdit : public QLineEdit {
public:
  KeyCaptureEdit(QWidget* parent, DialogItemKeyCode& row) : QLineEdit(parent), row_(row)
  {
    // With an input method active, keys could go into a composition instead of arriving as
    // presses.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setPlaceholderText(QString::fromStdWString(translateDialog(L"キーを入力してください")));
  }

protected:
  bool event(QEvent* e) override
  {
    switch (e->type()) {
    case QEvent::ShortcutOverride:
      e->accept(); // the dialog's own keys (Enter, Escape) come here as presses
      return true;
    case QEvent::KeyPress: {
      const auto* k = static_cast<QKeyEvent*>(e);
      const Window::Shortcut* table = Window::Shortcut::Get();
      const Qt::KeyboardModifiers m = k->modifiers();
      const int code = table ? DialogItemKeyCode::codeOfPress(Window::virtualKeyFromEvent(*k), m & Qt::ControlModifier,
                                                              m & Qt::ShiftModifier, m & Qt::AltModifier, *table)
                             : 0;
      // A modifier pressed on the way to a combination gives -1 and leaves the row alone, while 0
      // is stored and empties the field.
      if (code >= 0) {
        row_.value = code;
        setText(QString::fromStdWString(DialogItemKeyCode::nameOf(code)));
      }
      return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
      return true;
    // Only the text is cleared; row_.value stays, so leaving without a press brings the old name
    // back through update.
    case QEvent::FocusIn:
      clear(); // the cue shows until a key is pressed
      break;
    case QEvent::FocusOut:
      row_.update();
      break;
    default:
      break;
    }
    return QLineEdit::event(e);
  }

private:
  DialogItemKeyCode& row_;
};

} // namespace

int DialogItemKeyCode::codeOfPress(int vk, bool ctrl, bool shift, bool alt, const Window::Shortcut& table)
{
  if (vk == kVkShift || vk == kVkControl || vk == kVkMenu || vk <= 0)
    return -1;
  // The mask drops the bits above the low twelve before the name lookup. A named key 0x53 with
  // Ctrl and Shift held becomes 0x53 | kCtrl | kShift.
  if (!table.keyNames.count(vk & 0xFFF))
    return 0;
  return vk | (ctrl ? Window::kCtrl : 0) | (shift ? Window::kShift : 0) | (alt ? Window::kAlt : 0);
}

std::wstring DialogItemKeyCode::nameOf(int code)
{
  const Window::Shortcut* table = Window::Shortcut::Get();
  if (code == 0 || !table)
    return {};
  return table->getCodeName(code);
}

void DialogItemKeyCode::create(QWidget* parent, int x, int y, int w, int h)
{
  auto* e = new KeyCaptureEdit(parent, *this);
  e->setFont(parent->font());
  e->setGeometry(x, y, w, h);
  // Qt keeps a child hidden when it is added to a parent that is already visible, so it is shown
  // explicitly.
  e->show();
  control = e;
  hookControl();
  update();
}

void DialogItemKeyCode::update()
{
  if (auto* e = qobject_cast<QLineEdit*>(control))
    e->setText(QString::fromStdWString(nameOf(value)));
}

std::wstring ShortcutKeyDialog::ShortcutItem::getText(int column) const
{
  return column == 0 ? command.name : column == 1 ? codeText : std::wstring();
}

void ShortcutKeyDialog::ShortcutItem::loadEditor(int column, DialogItem& editor)
{
  if (auto* key = dynamic_cast<DialogItemKeyCode*>(&editor); key && column == 1)
    key->value = code;
}

void ShortcutKeyDialog::ShortcutItem::storeEditor(int column, DialogItem& editor)
{
  // Only the row's copy changes here, which is why cancelling leaves the command as it was.
  // codeText is refreshed with the code because getText returns it without a lookup.
  if (auto* key = dynamic_cast<DialogItemKeyCode*>(&editor); key && column == 1) {
    code = key->value;
    codeText = DialogItemKeyCode::nameOf(code);
  }
}

void ShortcutKeyDialog::resetItem(ShortcutItem& item)
{
  item.code = item.command.defaultCode;
  item.codeText = DialogItemKeyCode::nameOf(item.code);
  if (list)
    list->update();
}

void ShortcutKeyDialog::resetAll()
{
  if (!list)
    return;
  for (ShortcutItem* item : list->getItemList()) {
    item->code = item->command.defaultCode;
    item->codeText = DialogItemKeyCode::nameOf(item->code);
  }
  list->update();
}

bool ShortcutKeyDialog::show(Window::Shortcut& table)
{
  list = &addItem(std::make_unique<List>(600, false));
  list->addColumn(L"操作", 400);
  list->addColumn(L"ショートカットキー", 200, std::make_unique<DialogItemKeyCode>(L"", 0));
  // Rows keep references into table.commands, so its elements must not move or go away while the
  // rows are in use.
  for (Window::Shortcut::Command& c : table.commands)
    list->addItem(std::make_unique<ShortcutItem>(c));
  list->contextMenu.insertItem(L"ショートカットキーを標準に戻す", [this] {
    if (auto* item = dynamic_cast<ShortcutItem*>(list->contextItem))
      resetItem(*item);
  });
  list->contextMenu.insertSeparator();
  list->contextMenu.insertItem(L"全てのショートカットキーを標準に戻す", [this] { resetAll(); });
  if (!create(600, mainWindow()))
    return false;
  for (ShortcutItem* item : list->getItemViewList()) {
    if (item->code == item->command.code)
      continue;
    item->command.code = item->code;
    if (item->command.menu)
      Window::WindowMenu::setShortcutText(item->command.menu, item->command.menuId, item->codeText);
  }
  // A failed save is reported but not undone: the new keys stay in the table and the result is
  // still true.
  if (!table.save())
    postError(L"ショートカットキーの設定を保存できませんでした");
  return true;
}

} // namespace Dialog
