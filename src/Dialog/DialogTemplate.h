#pragma once
// Base of every run-time dialog. A concrete dialog appends rows (DialogItem), calls create, and on
// a true result reads the values back from the rows it kept. The kit sizes the dialog from its
// rows, places it (centred on its owner, or at the cursor), creates the controls in a grid of
// label column and control column, and routes Enter (command 1), Escape and the close box (2),
// the OK button (6) and extra buttons (10000 + index). The dialog closes with OK only when every
// row accepts its value. It runs inside a Window::ModalScope.
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dialog/DialogItem.h"

class QEvent;

namespace Dialog {

class DialogItemText;
class DialogItemNameText;
class DialogItemMoveFrameText;
class DialogItemNameComboBox;
class DialogItemListBox;
class DialogItemStatic;
class DialogItemMargin;
class DialogItemConfirmButton;
class DialogItemNumber;
class DialogItemInteger;

// Command ids of the kit.
enum : int {
  kCommandEnter = 1,
  kCommandCancel = 2,
  kCommandOk = 6,
  kCommandButton = 10000,
};
// Notification of a text field whose text changed (also by the program).
constexpr int kEditUpdate = 0x400;

// What the message hook of a dialog sees: commands of its controls and events of its window.
struct DialogMessage {
  enum Type { Command, Event };
  Type type = Command;
  int id = 0;                 // command id of the control
  int code = 0;               // notification code (kEditUpdate)
  QWidget* control = nullptr; // the control that sent the command
  QEvent* event = nullptr;    // Event: the window's event
};

class DialogTemplate {
public:
  struct Button {
    std::optional<std::wstring> caption; // none: no visible button, the entry only handles its id
    std::function<void()> callback;
    int width = 0; // 0: four line heights
    int id = 0;
  };

  explicit DialogTemplate(std::wstring title = {});
  virtual ~DialogTemplate();
  DialogTemplate(const DialogTemplate&) = delete;
  DialogTemplate& operator=(const DialogTemplate&) = delete;

  // The hook that sees the dialog's commands and window events; true handled it.
  virtual bool procDialog(QWidget* window, const DialogMessage& message);
  // Runs once after every control exists.
  virtual void initDialog();

  // Shows the dialog modally; true when it was closed by submitting. A null owner means the
  // main window.
  bool create(int minimumWidth = 0, QWidget* owner = nullptr);

  // Row adders; the row is appended and returned (owned by the dialog).
  DialogItemText& addText(const std::wstring& value, bool required);
  DialogItemText& addLabeledText(const std::wstring& label, const std::wstring& value);
  DialogItemNameText& addNameText(const std::wstring& label, const std::wstring& value);
  DialogItemMoveFrameText& addMoveFrameText(const std::wstring& label, const std::wstring& value);
  DialogItemNameComboBox& addNameComboBox(const std::wstring& value);
  DialogItemListBox& addListBox(const std::wstring& label, int index);
  DialogItemStatic& addStatic(const std::wstring& text);
  DialogItemMargin& addMargin(int height);
  DialogItemConfirmButton& addConfirmButton(const std::wstring& caption);
  DialogItemNumber& addNumber(const std::wstring& label, double value, double minimum, double maximum);
  DialogItemNumber& addNumberFloatMin(const std::wstring& label, const float& value, double minimum, double maximum);
  DialogItemInteger& addInteger(const std::wstring& label, int value, int minimum, int maximum);
  template <class T>
  T& addItem(std::unique_ptr<T> item)
  {
    T& ref = *item;
    items.push_back(std::move(item));
    return ref;
  }
  // An extra button (or, without a caption, a handler of its command id); returns the id.
  int addButton(std::optional<std::wstring> caption, std::function<void()> callback, int width = 0);

  // Runs a command as the dialog window would: Enter, Escape, OK, buttons, then the hook.
  void command(int id, int code = 0, QWidget* control = nullptr);
  // Asks every row in order; the first refusal stops and keeps the dialog open.
  bool submitAll();
  // Closes the dialog with the result (1 submitted, 0 cancelled).
  void end(int result);

  QDialog* window() const { return window_; }
  QPushButton* okButton() const { return okButton_; }
  int lineHeight() const { return lineHeight_; }

  std::wstring title;
  std::optional<std::wstring> message; // one line at the left end of the button row
  int minimumWidth = 0;
  int minimumHeight = 0;
  bool showOk = false;
  bool enterNotSubmit = false;
  bool centered = false;
  int buttonMode = 0; // 0 automatic, 1 OK always, 2 no OK, 3 no OK + centred + Enter does not submit
  std::vector<std::unique_ptr<DialogItem>> items;
  std::vector<Button> buttons;

  // The title as shown: translated and cut to 63 characters.
  std::wstring shownTitle() const;

protected:
  void layout();
  // Where the window opens (outer size given): centred on the owner, else at the cursor or the
  // point where the last context menu opened, kept inside the owner's right and bottom edges
  // and inside the screen.
  QPoint placement(QSize outer) const;

private:
  friend class DialogWindow;
  bool run(QWidget* owner);

  QPointer<QDialog> window_;
  QPointer<QPushButton> okButton_;
  QPointer<QWidget> owner_;
  int lineHeight_ = 0;
  int result_ = -1;
};

// The "EnableEnterSubmit" setting of section "Edit" (0 without a settings service).
int enableEnterSubmit();

} // namespace Dialog
