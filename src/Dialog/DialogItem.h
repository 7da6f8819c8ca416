#pragma once
// One row of a run-time dialog: an optional label and one control bound to a value. The dialog
// kit (DialogTemplate) measures the rows, places them, calls create with each row's rectangle and
// asks every row to submit its value when the user confirms; a row that refuses shows its reason
// under its control and keeps the dialog open.
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace Dialog {

class DialogTemplate;

class DialogItem {
public:
  DialogItem() = default;
  explicit DialogItem(std::wstring l) : label(std::move(l)) {}
  virtual ~DialogItem();
  DialogItem(const DialogItem&) = delete;
  DialogItem& operator=(const DialogItem&) = delete;

  // Creates the row's control(s) in the rectangle and shows the value.
  virtual void create(QWidget* parent, int x, int y, int width, int height);
  // Takes the value from the control and checks it; false keeps the dialog open.
  virtual bool submit();
  // Shows the bound value in the control again.
  virtual void update();
  // Sets the width and height the row asks for before the layout (0 = no demand).
  virtual void measure(const QFontMetrics& metrics);

  // A child control with the style's dialog font, the caption translated through the "Dialog"
  // table, the command id kept in its "dialogId" property, at the rectangle, shown.
  template <class W>
  static W* createControl(QWidget* parent, const std::wstring& caption, int id, int x, int y, int width, int height);
  // The command id of a control made by createControl (0 when it has none).
  static int controlId(const QObject* control);

  // Refusal tips under a control (3000 ms): the message alone, or the message, a blank and the
  // detail. Both are recorded by an active DialogSeam.
  static void showTip(QWidget* control, const std::wstring& message);
  static void showTip(QWidget* control, const std::wstring& message, const std::wstring& detail);

  std::wstring label; // empty: the control takes the whole row
  int width = 0;
  int height = 0; // 0: one line (filled in by the layout)
  QPointer<QWidget> control;
  // Sees the control's events first when set; true consumes the event.
  std::function<bool(QWidget*, QEvent*)> messageHook;
  // The dialog holding the row while it is shown.
  DialogTemplate* dialog = nullptr;

protected:
  // Installs the message hook on the control (done by the rows after creating it).
  void hookControl();
  static void prepareControl(QWidget* control, const std::wstring& caption, int id, int x, int y, int width,
                             int height);

private:
  std::unique_ptr<QObject> hookFilter_;
};

// The fonts of native dialog controls: the style font "Control" at weight 400, and bold.
QFont dialogFont(bool bold = false);
// A built-in dialog text through the "Dialog" table while a language is active.
std::wstring translateDialog(const std::wstring& text);

template <class W>
W* DialogItem::createControl(QWidget* parent, const std::wstring& caption, int id, int x, int y, int width, int height)
{
  auto* w = new W(parent);
  prepareControl(w, caption, id, x, y, width, height);
  return w;
}

} // namespace Dialog
