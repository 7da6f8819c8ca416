/*
 * Clicks at once on the press, then lets one timer drive the further clicks: first after the
 * delay, then at the interval. Before each repeated click the button checks that it still holds
 * the press; if not, endPress closes the press by hand. The open_ flag pairs press and release, so
 * onRelease runs once for a press whichever way it ends.
 */
#include "Control/RepeatClickButtonControl.h"

#include <QApplication>

#include "Setting/SettingService.h"
#include "Window/ModalScope.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowMouseService.h"

namespace Control {
namespace {

int repeatDelay()
{
  const Setting::SettingService* s = Setting::SettingService::Get();
  return s ? s->system.keyRepeatDelay : 500;
}

int repeatInterval()
{
  const Setting::SettingService* s = Setting::SettingService::Get();
  return s ? s->system.keyRepeatInterval : 100;
}

} // namespace

RepeatClickButtonControl::RepeatClickButtonControl(Window::WindowControl* parent, int x, int w,
                                                   const Media::IconGlyph* glyph)
    : IconButtonControl(parent, x, 0, w, 0)
{
  icon = glyph;
  boxed = true;
}

RepeatClickButtonControl::RepeatClickButtonControl(Window::ControlContainer* c, const Media::IconGlyph* glyph)
    : IconButtonControl(c, 0, 0, 0, 0)
{
  icon = glyph;
  setRect(0, 0, 0, 0);
}

RepeatClickButtonControl::~RepeatClickButtonControl() { timer_.clear(); }

bool RepeatClickButtonControl::stillHeld() const
{
  return pressed && enabled && hitTestable && mouse && mouse->pressTarget == this && window && window->isEnabled() &&
         !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void RepeatClickButtonControl::endPress()
{
  timer_.clear();
  if (mouse && mouse->pressTarget == this) {
    Window::Message m;
    m.id = Window::WM_CAPTURECHANGED;
    mouse->procMessage(window, m); // the release arrives as after a lost capture
  }
  pressed = false;
  // Still open only if the message above did not already lead to procMouseRelease.
  if (open_)
    procMouseRelease();
}

void RepeatClickButtonControl::procLButtonDown(int, int)
{
  open_ = true;
  if (onPress)
    onPress(this);
  holdPress();
  procPaint();
  // Compared after the click, because a dialog that opened and closed again inside it no longer
  // shows in stillHeld.
  const int scopes = Window::ModalScope::opened;
  if (onClick) {
    // Calling a copy keeps the callable alive if the click replaces onClick.
    auto f = onClick;
    f(this);
  }
  // a dialog opened by the click took the release: nothing repeats
  if (Window::ModalScope::opened != scopes || !stillHeld()) {
    endPress();
    return;
  }
  timer_.set(repeatDelay(), [this] { tick(true); });
}

void RepeatClickButtonControl::tick(bool first)
{
  if (!stillHeld()) {
    endPress();
    return;
  }
  if (first)
    timer_.set(repeatInterval(), [this] { tick(false); });
  const int scopes = Window::ModalScope::opened;
  if (onClick) {
    auto f = onClick;
    f(this);
  }
  if (Window::ModalScope::opened != scopes)
    endPress();
}

void RepeatClickButtonControl::procMouseRelease()
{
  timer_.clear();
  procPaint();
  if (!open_)
    return;
  // Cleared before the callback, so a release arriving from inside it cannot run it again.
  open_ = false;
  if (onRelease)
    onRelease(this);
}

} // namespace Control
