/*
 * Runs a dialog from create to its result and routes its commands. create calls run, which makes
 * the window, lets layout build the controls and then either hands the dialog to a seam handler or
 * executes it modally. Keys, the close box and button clicks arrive in command, which submits,
 * cancels or runs a button callback, and passes what is not a button's command on to procDialog.
 * Submitting and cancelling both finish in end, which stores result_ and closes the window. run
 * then reads result_ and deletes the window, while the rows stay for the caller to read.
 */
#include "Dialog/DialogTemplate.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "Dialog/DialogHost.h"
#include "Dialog/DialogItemComboBox.h"
#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogItemStatic.h"
#include "Dialog/DialogItemText.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/MessageBox.h"
#include "Setting/SettingService.h"
#include "System/Exception.h"

namespace Dialog {

// The dialog window: keys, the close box and every event go through the template.
class DialogWindow : public QDialog {
public:
  DialogWindow(DialogTemplate& t, QWidget* owner) : QDialog(owner), t_(t) {}

  // Rejecting becomes the cancel command, so result_ is set and the hook sees it. end closes with
  // done, not reject, so this does not recurse.
  void reject() override { t_.command(kCommandCancel); }

protected:
  bool event(QEvent* e) override
  {
    // The setup calls in run and layout already send events, so the hook can be called before the
    // rows have controls.
    DialogMessage m;
    m.type = DialogMessage::Event;
    m.event = e;
    if (t_.procDialog(this, m))
      return true;
    return QDialog::event(e);
  }

  void keyPressEvent(QKeyEvent* e) override
  {
    // Combinations with Ctrl, Alt or Meta go to QWidget's handler, so Ctrl+Enter does not submit
    // here. QDialog's handler is bypassed because it acts on Enter and Escape itself.
    if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
      QWidget::keyPressEvent(e);
      return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on a focused button presses it, as a dialog box does.
      if (auto* b = qobject_cast<QPushButton*>(focusWidget()))
        b->click();
      else
        t_.command(kCommandEnter);
      return;
    case Qt::Key_Escape:
      t_.command(kCommandCancel);
      return;
    default:
      QWidget::keyPressEvent(e);
    }
  }

  void closeEvent(QCloseEvent* e) override
  {
    // The close box is turned into the cancel command: the event is ignored and end does the
    // closing. closing_ keeps a close event that arrives during that command from issuing it
    // again.
    if (result() == 0 && isVisible() && !closing_) {
      e->ignore();
      closing_ = true;
      t_.command(kCommandCancel);
      closing_ = false;
      return;
    }
    QDialog::closeEvent(e);
  }

private:
  DialogTemplate& t_;
  bool closing_ = false;
};

int enableEnterSubmit()
{
  Setting::SettingService* s = Setting::SettingService::Get();
  return s ? s->EnableEnterSubmit : 0;
}

DialogTemplate::DialogTemplate(std::wstring t) : title(std::move(t)) {}

DialogTemplate::~DialogTemplate()
{
  // The window goes first, because the slots of its controls call back into this template.
  delete window_.data();
  items.clear();
  buttons.clear();
}

bool DialogTemplate::procDialog(QWidget*, const DialogMessage&) { return false; }

void DialogTemplate::initDialog() {}

std::wstring DialogTemplate::shownTitle() const
{
  std::wstring t = translateDialog(title);
  if (t.size() > 63)
    t.resize(63);
  return t;
}

bool DialogTemplate::create(int minimumW, QWidget* owner)
{
  hideToolTip();
  // Held until create returns, so the modal scope also ends properly when run throws.
  std::shared_ptr<void> scope = openModalScope();
  // layout overwrites both minimums with the final size, so they are set afresh here; a
  // minimumHeight assigned before create is lost.
  minimumWidth = minimumW;
  minimumHeight = 0;
  return run(owner ? owner : mainWindow());
}

bool DialogTemplate::run(QWidget* owner)
{
  if (boxesClosed())
    throw BoxesClosed();
  owner_ = owner;
  // -1 means that nothing has ended the dialog yet, which tells a dialog left open from a
  // cancelled one (0).
  result_ = -1;
  auto* w = new DialogWindow(*this, owner);
  window_ = w;
  w->setWindowTitle(QString::fromStdWString(shownTitle()));
  w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  w->setModal(true);
  layout();
  // A dialog owned by a window the modal scope disabled would be disabled with it.
  w->setEnabled(true);

  int result = 0;
  if (DialogSeam* seam = DialogSeam::active()) {
    DialogSeam::Call call;
    call.title = shownTitle();
    seam->currentTitle = call.title;
    w->show();
    DialogSeam::Handler handler;
    // An empty handler is taken from the queue too and cancels the dialog.
    if (seam->takeHandler(handler) && handler)
      handler(*this);
    else
      command(kCommandCancel);
    call.leftOpen = result_ < 0;
    result = result_ > 0 ? 1 : 0;
    call.result = result != 0;
    seam->currentTitle.clear();
    seam->calls.push_back(call);
  } else {
    const WaitingDialog waiting(w);
    const int r = w->exec();
    // If the window closed without going through end, result_ is still -1 and the return value of
    // exec counts.
    result = result_ >= 0 ? result_ : r;
  }
  delete window_.data();
  if (boxesClosed())
    throw BoxesClosed(); // closed at a session end: not answered
  return result != 0;
}

void DialogTemplate::end(int result)
{
  result_ = result;
  if (window_)
    window_->done(result);
}

bool DialogTemplate::submitAll()
{
  // Rows before the refusing one may already have stored their new values, so after a refusal the
  // rows can hold a mix of new and old ones.
  for (auto& item : items)
    if (!item->submit())
      return false;
  end(1);
  return true;
}

void DialogTemplate::command(int id, int code, QWidget* control)
{
  // A non-zero code is a notification, such as kEditUpdate with id 0 from a text field, and goes
  // straight to the hook.
  if (code == 0) {
    if (id == kCommandEnter) {
      if (!enterNotSubmit)
        submitAll();
    } else if (id == kCommandCancel) {
      end(0);
    } else if (id == kCommandOk) {
      submitAll();
    } else if (id >= kCommandButton && size_t(id - kCommandButton) < buttons.size()) {
      // With two buttons, 10000 and 10001 are handled here and 10002 goes on to the hook. A
      // handled button returns before the hook is called.
      const Button& b = buttons[size_t(id - kCommandButton)];
      if (!b.callback)
        throw System::makeException("Dialog::dialogProc", "no button callback.");
      auto callback = b.callback; // the callback may append buttons
      callback();
      return;
    }
  }
  // end leaves window_ set until run deletes it, so the hook also sees the command that closed the
  // dialog.
  if (!window_)
    return;
  DialogMessage m;
  m.type = DialogMessage::Command;
  m.id = id;
  m.code = code;
  m.control = control;
  procDialog(window_, m);
}

int DialogTemplate::addButton(std::optional<std::wstring> caption, std::function<void()> callback, int width)
{
  Button b;
  b.caption = std::move(caption);
  b.callback = std::move(callback);
  b.width = width;
  // command finds the entry by this index, so removing or reordering buttons would lead ids to the
  // wrong callback.
  b.id = kCommandButton + int(buttons.size());
  buttons.push_back(std::move(b));
  return buttons.back().id;
}

DialogItemText& DialogTemplate::addText(const std::wstring& value, bool required)
{
  return addItem(std::make_unique<DialogItemText>(L"\u540D\u524D", value, required));
}

DialogItemText& DialogTemplate::addLabeledText(const std::wstring& label, const std::wstring& value)
{
  return addItem(std::make_unique<DialogItemText>(label, value, false));
}

DialogItemNameText& DialogTemplate::addNameText(const std::wstring& label, const std::wstring& value)
{
  return addItem(std::make_unique<DialogItemNameText>(label, value));
}

DialogItemMoveFrameText& DialogTemplate::addMoveFrameText(const std::wstring& label, const std::wstring& value)
{
  return addItem(std::make_unique<DialogItemMoveFrameText>(label, value));
}

DialogItemNameComboBox& DialogTemplate::addNameComboBox(const std::wstring& value)
{
  return addItem(std::make_unique<DialogItemNameComboBox>(L"\u30E9\u30D9\u30EB", value));
}

DialogItemListBox& DialogTemplate::addListBox(const std::wstring& label, int index)
{
  return addItem(std::make_unique<DialogItemListBox>(label, index));
}

DialogItemStatic& DialogTemplate::addStatic(const std::wstring& text)
{
  return addItem(std::make_unique<DialogItemStatic>(text));
}

DialogItemMargin& DialogTemplate::addMargin(int height) { return addItem(std::make_unique<DialogItemMargin>(height)); }

DialogItemConfirmButton& DialogTemplate::addConfirmButton(const std::wstring& caption)
{
  return addItem(std::make_unique<DialogItemConfirmButton>(caption));
}

DialogItemNumber& DialogTemplate::addNumber(const std::wstring& label, double value, double minimum, double maximum)
{
  return addItem(std::make_unique<DialogItemNumber>(label, value, minimum, maximum));
}

DialogItemNumber& DialogTemplate::addNumberFloatMin(const std::wstring& label, const float& value, double minimum,
                                                    double maximum)
{
  // Widening keeps the float's rounding: 0.1f arrives as about 0.100000001.
  return addItem(std::make_unique<DialogItemNumber>(label, double(value), minimum, maximum));
}

DialogItemInteger& DialogTemplate::addInteger(const std::wstring& label, int value, int minimum, int maximum)
{
  return addItem(std::make_unique<DialogItemInteger>(label, value, minimum, maximum));
}

} // namespace Dialog
