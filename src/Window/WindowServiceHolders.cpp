// The holders of the window framework's process-wide services (start-up is the first holder).
#include "System/ServiceHolder.h"
#include "Window/Shortcut.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Window {
namespace {

// Gives three services one process-wide holder each, which a service's static acquire and release
// both reach through the same accessor. The holders are function-local statics, built on first
// call, so even a call during another file's static initialisation finds its holder constructed.
System::ServiceHolder<WindowService>& windowHolder()
{
  static System::ServiceHolder<WindowService> h;
  return h;
}
System::ServiceHolder<WindowMouseService>& mouseHolder()
{
  static System::ServiceHolder<WindowMouseService> h;
  return h;
}
System::ServiceHolder<Shortcut>& shortcutHolder()
{
  static System::ServiceHolder<Shortcut> h;
  return h;
}

} // namespace

WindowService& WindowService::acquire() { return windowHolder().acquire(); }
// A reference from acquire() may be used only until the caller's matching release(), since the
// last release destroys the service.
void WindowService::release() { windowHolder().release(); }

WindowMouseService& WindowMouseService::acquire() { return mouseHolder().acquire(); }
void WindowMouseService::release() { mouseHolder().release(); }

Shortcut& Shortcut::acquire() { return shortcutHolder().acquire(); }
void Shortcut::release() { shortcutHolder().release(); }

} // namespace Window
