#include "Dialog/DialogItem.h"

#include <QAbstractButton>
#include <QLabel>

#include "Dialog/DialogSeam.h"
#include "System/Exception.h"
#include "System/Text.h"
#include "Window/Style.h"
#include "Window/ToolTips.h"
#include "Window/Translate.h"

namespace Dialog {

DialogItem::~DialogItem()
{
  subclass_.removeProc();
  messageHook = nullptr;
}

void DialogItem::create(QWidget*, int, int, int, int)
{
  throw System::makeException("Dialog::DialogItem::create", "not implement.");
}

bool DialogItem::submit() { throw System::makeException("Dialog::DialogItem::submit", "not implement."); }

void DialogItem::update() { throw System::makeException("Dialog::DialogItem::update", "not implement."); }

void DialogItem::measure(const QFontMetrics&) {}

void DialogItem::hookControl()
{
  if (messageHook && control)
    subclass_.registerProc(control, [this](QWidget* w, QEvent* e) { return messageHook && messageHook(w, e); });
}

void DialogItem::prepareControl(QWidget* w, const std::wstring& caption, int id, int x, int y, int width, int height)
{
  const QString text = QString::fromStdWString(translateDialog(caption));
  if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(text);
  w->setProperty("dialogId", id);
  w->setFont(dialogFont());
  w->setGeometry(x, y, std::max(0, width), std::max(0, height));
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
  return control->mapToGlobal(QPoint(0, control->height() + 1));
}

void showTipText(QWidget* control, const std::wstring& text)
{
  const QPoint p = tipPoint(control);
  Window::ToolTips::show(p, text, 3000); // translated through "Message" there
  if (DialogSeam* seam = DialogSeam::active())
    seam->recordRefusal(Window::ToolTips::text(), p);
}

} // namespace

void DialogItem::showTip(QWidget* control, const std::wstring& message) { showTipText(control, message); }

void DialogItem::showTip(QWidget* control, const std::wstring& message, const std::wstring& detail)
{
  showTipText(control, Window::translate("Message", message) + L" " + detail);
}

QFont dialogFont(bool bold)
{
  // "size[,family]" of the style font "Control"; the family defaults to the style's default.
  QFont font;
  int size = 9;
  std::wstring family = Window::Style::defaultFamily;
  const std::string text = Window::Style::text("Font", "Control");
  if (!text.empty()) {
    const auto pieces = System::splitString(text, ',');
    try {
      size = std::stoi(pieces[0]);
    } catch (...) {
      size = 9;
    }
    if (pieces.size() > 1 && !pieces[1].empty())
      family = System::utf8ToWide(pieces[1]);
  }
  font.setFamily(QString::fromStdWString(family));
  font.setPointSize(size > 0 ? size : 9);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

std::wstring translateDialog(const std::wstring& text) { return Window::translate("Dialog", text); }

} // namespace Dialog
