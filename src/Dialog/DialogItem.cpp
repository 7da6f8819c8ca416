/*
 * Supplies what dialog rows share: preparing a child control, tagging it with an id, passing its
 * events to a hook and showing refusal tips. A derived row makes its control through
 * createControl(), which ends in prepareControl(), stores it in control and then calls
 * hookControl(). The base create(), submit() and update() throw, so a row must override each one
 * that will be called on it.
 */
#include "Dialog/DialogItem.h"

#include <QAbstractButton>
#include <QLabel>

#include "Dialog/DialogHost.h"
#include "Dialog/DialogSeam.h"
#include "Setting/SettingService.h"
#include "System/Exception.h"
#include "System/Text.h"

namespace Dialog {

namespace {

// Hands the control's events to the row's message hook first.
class HookFilter : public QObject {
public:
  // Keeps a pointer to the row's hook, not a copy, so a hook replaced later takes effect at once;
  // the hook must outlive the filter.
  HookFilter(QWidget* w, std::function<bool(QWidget*, QEvent*)>* hook) : widget_(w), hook_(hook)
  {
    w->installEventFilter(this);
  }
  ~HookFilter() override
  {
    // The QPointer becomes null when the widget is destroyed first, which its parent may do.
    if (widget_)
      widget_->removeEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override
  {
    // The hook is tested before the call because calling an empty std::function throws. Returning
    // true stops the event from reaching the control.
    return watched == widget_ && *hook_ && (*hook_)(widget_, e);
  }

private:
  QPointer<QWidget> widget_;
  std::function<bool(QWidget*, QEvent*)>* hook_;
};

} // namespace

DialogItem::~DialogItem()
{
  // The filter goes first, since it points at messageHook.
  hookFilter_.reset();
  messageHook = nullptr;
}

void DialogItem::create(QWidget*, int, int, int, int)
{
  throw System::makeException("Dialog::DialogItem::create", "not implement.");
}

bool DialogItem::submit() { throw System::makeException("Dialog::DialogItem::submit", "not implement."); }

void DialogItem::update() { throw System::makeException("Dialog::DialogItem::update", "not implement."); }

// Does nothing by default, so a row keeps the width and height it was given.
void DialogItem::measure(const QFontMetrics&) {}

void DialogItem::hookControl()
{
  // Both must be set by now: with an empty hook no filter is installed, and a hook assigned later
  // would see no events.
  if (messageHook && control)
    hookFilter_ = std::make_unique<HookFilter>(control, &messageHook);
}

void DialogItem::prepareControl(QWidget* w, const std::wstring& caption, int id, int x, int y, int width, int height)
{
  const QString text = QString::fromStdWString(translateDialog(caption));
  // Only labels and buttons display the caption; for other widgets it is ignored.
  if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(text);
  w->setProperty("dialogId", id);
  w->setFont(dialogFont());
  w->setGeometry(x, y, std::max(0, width), std::max(0, height));
  // Qt leaves a child hidden when it is added to a parent that is already visible, so it is shown
  // explicitly.
  w->show();
}

int DialogItem::controlId(const QObject* control)
{
  if (!control)
    return 0;
  const QVariant v = control->property("dialogId");
  return v.isValid() ? v.toInt() : 0;
}

namespace {

QPoint tipPoint(QWidget* control)
{
  if (!control)
    return {};
  // One pixel below the control's lower left corner, in screen coordinates.
  return control->mapToGlobal(QPoint(0, control->height() + 1));
}

void showTipText(QWidget* control, const std::wstring& text)
{
  const QPoint p = tipPoint(control);
  const std::wstring shown = showToolTip(p, text, 3000); // translated through "Message" there
  if (DialogSeam* seam = DialogSeam::active())
    seam->recordRefusal(shown, p);
}

} // namespace

void DialogItem::showTip(QWidget* control, const std::wstring& message) { showTipText(control, message); }

void DialogItem::showTip(QWidget* control, const std::wstring& message, const std::wstring& detail)
{
  // The message is translated alone, so that the detail, such as "(1 - 100)", does not become part
  // of the lookup text.
  showTipText(control, translateTable("Message", message) + L" " + detail);
}

QFont dialogFont(bool bold)
{
  // "size[,family]" of the style font "Control"; the family defaults to the style's default.
  QFont font;
  int size = 9;
  std::wstring family = L"Yu Gothic UI";
  std::string text;
  if (Setting::SettingService* settings = Setting::SettingService::Get()) {
    const auto section = settings->styleFont.getSection();
    family = section.findValue("DefaultFamily").toString(family);
    text = System::wideToUtf8(section.findValue("Control").toString(L""));
  }
  if (!text.empty()) {
    const auto pieces = System::splitString(text, ',');
    try {
      // "12,Serif" gives size 12 and family Serif; "12" alone keeps the default family. Text that
      // does not start with a number makes stoi throw, and the size returns to 9.
      size = std::stoi(pieces[0]);
    } catch (...) {
      size = 9;
    }
    if (pieces.size() > 1 && !pieces[1].empty())
      family = System::utf8ToWide(pieces[1]);
  }
  font.setFamily(QString::fromStdWString(family));
  // Qt needs a point size above 0, so a setting of "0" or "-3" also ends as 9.
  font.setPointSize(size > 0 ? size : 9);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

std::wstring translateDialog(const std::wstring& text) { return translateTable("Dialog", text); }

} // namespace Dialog
