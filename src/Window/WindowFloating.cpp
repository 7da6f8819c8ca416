/*
 * Gives a floating panel its own top-level window and render target, and turns that window's
 * messages into calls on the panel. Size messages resize the target and place the panel again,
 * paint messages repaint it, and position messages write the geometry back into the panel's
 * fields, from which the next frame is built.
 */
#include "Window/WindowFloating.h"

#include "Window/ProgramWindow.h"
#include "Window/Translate.h"
#include "Window/WindowClient.h"
#include "Window/WindowService.h"

namespace Window {

WindowFloating::WindowFloating(WindowClient* c) : client(c) { createWindow(); }

WindowFloating::~WindowFloating()
{
  WindowService* service = WindowService::Get();
  if (service && service->mainWindow)
    service->mainWindow->activateWindow();
  // The hook and target are cleared first so that messages raised during deletion no longer reach
  // this half-destroyed object.
  if (frameWindow) {
    frameWindow->hook = nullptr;
    frameWindow->target = nullptr;
    delete frameWindow;
  }
}

void WindowFloating::createWindow()
{
  WindowService* service = WindowService::Get();
  frameWindow = new ProgramWindow(service ? service->mainWindow : nullptr);
  updateTitle();
  Qt::WindowFlags f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                      Qt::WindowCloseButtonHint;
  if (client->flags == FloatDarkFrame)
    f = Qt::Tool | Qt::FramelessWindowHint; // the panel carries its own title bar
  frameWindow->setWindowFlags(f);
  frameWindow->setMinimumSize(128, 128);
  // Stored sizes start at 0, so a frame without a remembered size opens at 128 by 128.
  frameWindow->setGeometry(client->frameX, client->frameY, std::max(128, client->frameW),
                           std::max(128, client->frameH));
  frameWindow->hook = this;
  frameWindow->target = this;
  createRenderTarget(frameWindow->width(), frameWindow->height(), [this] { frameWindow->update(); });
}

void WindowFloating::updateTitle()
{
  if (frameWindow)
    frameWindow->setWindowTitle(QString::fromStdWString(translateMenu(client->title)));
}

intptr_t WindowFloating::procWindow(WindowHandle wnd, const Message& msg)
{
  switch (msg.id) {
  case WM_SIZE:
    // The target must have its new size before the placement, which is forced and therefore
    // repaints even if the rectangle is unchanged.
    resizeRenderTarget(msg.x, msg.y);
    if (!client->isHidden())
      client->updatePlacement(true);
    return 0;
  case WM_PAINT:
    if (!client->isHidden())
      client->procPaint();
    return 0;
  case WM_CLOSE: {
    WindowService* service = WindowService::Get();
    // Closing hides the panel and keeps the frame window; a close that arrives while the panel is
    // hidden shows it instead.
    if (client->isHidden() && service)
      service->showClient(client);
    else {
      client->procShow(false);
      if (service)
        service->updateLayout();
    }
    return 0;
  }
  case WM_WINDOWPOSCHANGED: {
    const Qt::WindowStates s = wnd->windowState();
    // The geometry is recorded only in the normal state, so maximizing or minimizing does not
    // overwrite the size to return to.
    if (s & Qt::WindowMaximized) {
      client->zoom = 1;
    } else if (!(s & Qt::WindowMinimized)) {
      client->zoom = 0;
      client->frameX = wnd->x();
      client->frameY = wnd->y();
      client->frameW = wnd->width();
      client->frameH = wnd->height();
    }
    return 0;
  }
  case WM_SYSCOMMAND:
    // setFloating ends by recreating the panel, which owns this object, so no member is touched
    // after the call.
    if (msg.key == kDockCommand)
      client->setFloating(false);
    return 0;
  default:
    return defaultWindowProcedure(wnd, msg);
  }
}

} // namespace Window
