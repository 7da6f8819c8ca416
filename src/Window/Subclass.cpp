#include "Window/Subclass.h"

#include <QEvent>

namespace Window {

void Subclass::registerProc(QWidget* widget, Handler handler)
{
  removeProc();
  handler_ = std::move(handler);
  widget_ = widget;
  widget->installEventFilter(this);
}

void Subclass::removeProc()
{
  if (widget_)
    widget_->removeEventFilter(this);
  widget_ = nullptr;
}

bool Subclass::eventFilter(QObject* watched, QEvent* event)
{
  if (watched != widget_ || !handler_)
    return false;
  if (event->type() == QEvent::Destroy) {
    // the widget goes: detach first, then it still sees its last event
    QWidget* w = widget_;
    removeProc();
    return handler_(w, event);
  }
  return handler_(widget_, event);
}

} // namespace Window
