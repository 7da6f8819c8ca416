#pragma once
// The dialog "ショートカットキーの設定": every command of the shortcut table with its key. A key
// cell takes the next key combination pressed in it (Enter, Escape and Tab included); the context
// menu resets one or every key to its default. On OK the changed keys reach the table and the
// menu texts, and the table is saved.
#include <memory>
#include <string>

#include "Dialog/DialogItem.h"
#include "Dialog/DialogItemListView.h"
#include "Dialog/DialogTemplate.h"
#include "Window/Shortcut.h"

namespace Dialog {

// A row whose field records a key combination as a shortcut code (0: none).
class DialogItemKeyCode : public DialogItem {
public:
  DialogItemKeyCode(std::wstring label, int value) : DialogItem(std::move(label)), value(value) {}

  void create(QWidget* parent, int x, int y, int width, int height) override;
  bool submit() override { return true; }
  // The field shows the code's key name.
  void update() override;

  // The code a key press gives: the key with the modifiers held, 0 for a key without a name;
  // -1 for a modifier pressed alone (nothing changes).
  static int codeOfPress(int virtualKey, bool ctrl, bool shift, bool alt, const Window::Shortcut& table);
  static std::wstring nameOf(int code);

  int value;
};

class ShortcutKeyDialog : public DialogTemplate {
public:
  class ShortcutItem : public DialogItemListViewBase::Item {
  public:
    explicit ShortcutItem(Window::Shortcut::Command& c)
        : command(c), code(c.code), codeText(DialogItemKeyCode::nameOf(c.code))
    {}
    std::wstring getText(int column) const override;
    void loadEditor(int column, DialogItem& editor) override;
    void storeEditor(int column, DialogItem& editor) override;

    Window::Shortcut::Command& command;
    int code;
    std::wstring codeText;
  };
  using List = DialogItemListView<ShortcutItem>;

  using DialogTemplate::DialogTemplate;

  // True on OK, after the table took the changed keys and was saved.
  bool show(Window::Shortcut& table);

  void resetItem(ShortcutItem& item);
  void resetAll();

  List* list = nullptr;
};

} // namespace Dialog
