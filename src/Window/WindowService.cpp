/*
 * Runs the main window and the panels docked in it. Window messages enter at
 * dispatchWindowMessage, pass the lock, the open list box and the mouse service, and what is left
 * reaches the window's hook, which for the main window is the service itself. A panel's place is
 * four fractions (left, top, right, bottom) of layoutWidth and layoutHeight; normalizeLayout makes
 * the places tile the window without gaps and pixelRect turns them into pixels. A separator drag
 * lives in attached, orientation and startPosition: a press fills them, drags read them to move
 * panel edges, and the release empties attached. The window and its menu, footer and render target
 * must exist before the hook is set, since painting uses them.
 */
#include "Window/WindowService.h"

#include <QApplication>
#include <QScreen>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "Event/EventCommandType.h"
#include "Event/EventService.h"
#include "Setting/SettingService.h"
#include "System/ApplicationFlags.h"
#include "Translate/TranslateService.h"
#include "Window/DialogPresenter.h"
#include "Window/ListBox.h"
#include "Window/ProgramWindow.h"
#include "Window/Style.h"
#include "Window/ToolTips.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"
#include "Window/WindowFloating.h"
#include "Window/WindowFooter.h"
#include "Window/WindowGroupTab.h"
#include "Window/WindowMenuManager.h"
#include "Window/WindowMouseService.h"

namespace Window {

// While this is false, dispatchWindowMessage drops input, close and command messages; painting,
// sizing and the like still get through.
bool uiEnabled = true;
// Asked only while uiEnabled is false, and before the drop test, so it can act on input that would
// otherwise be swallowed. Returning true consumes the message.
std::function<bool(WindowHandle, const Message&)> uiMessageFilter;

namespace {

WindowService* g_service = nullptr;
// Tolerance for comparing places, in fractions of the layout: on a layout 2000 pixels wide it is
// 0.2 pixel, enough for float rounding and too small to join edges that are really apart.
constexpr float kTolerance = 1e-4f;

bool near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

// The ranges are inclusive and rely on the numeric order of the message ids. Paint, size and
// position messages are not in them, so a locked window keeps drawing and following its size.
bool swallowedWhileLocked(int id)
{
  return id == WM_CLOSE || (id >= WM_KEYDOWN && id <= WM_UNICHAR) || id == WM_COMMAND ||
         (id >= WM_MOUSEMOVE && id <= WM_MOUSEHWHEEL) || (id >= WM_DRAGOVER && id <= WM_DRAGLEAVE);
}

// Areas 0 and 1 are columns at the left and right, so their panels stack from top to bottom and
// are ordered by place[1] and place[3]. The other areas run from left to right, by place[0] and
// place[2].
bool verticalAxis(int area) { return area == 0 || area == 1; }

// The settings keep their initial values for what the style hints leave unknown (a rate or time
// of 0). The hints give the caret's full on+off period; the settings keep the half.
void measureInputMetrics()
{
  Setting::SettingService* settings = Setting::SettingService::Get();
  const QStyleHints* hints = QGuiApplication::styleHints();
  if (!settings || !hints)
    return;
  auto& sys = settings->system;
  const int rate = hints->keyboardAutoRepeatRate();
  const int flash = hints->cursorFlashTime();
  const int doubleClick = hints->mouseDoubleClickInterval();
  const int drag = hints->startDragDistance();
  // The hint is a rate per second and the setting an interval in milliseconds: 30 repeats a second
  // become 1000 / 30 = 33. A flash time of 1000 becomes a blink time of 500.
  sys.setMeasuredMetrics(rate > 0 ? 1000 / rate : sys.keyRepeatInterval, flash > 0 ? flash / 2 : sys.caretBlinkTime,
                         drag, drag, doubleClick > 0 ? doubleClick : sys.doubleClickTime);
  // Comes after the settings are stored, because readMetrics takes its values from them.
  if (auto* mouse = WindowMouseService::Get())
    mouse->readMetrics();
}

// The window with its frame inside the available area of its screen (a window larger than the
// area is made smaller). The frame is known only once the window manager has framed the shown
// window: the first move after that fits the window again, once per run.
bool g_framedFit = false;

void fitInsideScreen(ProgramWindow* w)
{
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  // The size of a maximized or full-screen window belongs to the window manager, so it is left
  // alone.
  if (!screen || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QRect area = screen->availableGeometry();
  const QRect frame = w->frameGeometry(), client = w->geometry();
  QRect fitted = frame;
  fitted.setWidth(std::min(frame.width(), area.width()));
  fitted.setHeight(std::min(frame.height(), area.height()));
  // The size was cut to the area first, so the upper bound can't fall below the lower one, which
  // clamp requires. On an area from 0 to 1920, a frame 1280 wide at 900 gets the upper bound 640
  // and moves there.
  fitted.moveLeft(std::clamp(frame.left(), area.left(), area.left() + area.width() - fitted.width()));
  fitted.moveTop(std::clamp(frame.top(), area.top(), area.top() + area.height() - fitted.height()));
  if (fitted == frame)
    return;
  // resize takes the size without the frame, so the frame's own share, frame minus client, is
  // subtracted from the fitted size.
  w->resize(fitted.width() - (frame.width() - client.width()), fitted.height() - (frame.height() - client.height()));
  w->move(fitted.topLeft()); // the frame's corner
}

} // namespace

intptr_t defaultWindowProcedure(WindowHandle window, const Message& msg)
{
  switch (msg.id) {
  case WM_DESTROY:
    // exit, not quit: quit first asks every top-level window to close, and any program window
    // (which decides about closing itself) would cancel the end of the loop.
    if (!g_service || (window && window == g_service->mainWindow))
      QCoreApplication::exit(0);
    return 0;
  default:
    return 0;
  }
}

// The order of the stages matters: the lock comes before everything, an open list box before the
// mouse service, and the hook gets only what the mouse service declined. A window whose hook is
// null, as during creation and teardown of the main window, falls to the default procedure.
intptr_t dispatchWindowMessage(WindowHandle window, const Message& msg)
{
  WindowProcHook* hook = window ? window->hook : nullptr;
  if (!hook)
    return defaultWindowProcedure(window, msg);
  if (!uiEnabled) {
    if (uiMessageFilter && uiMessageFilter(window, msg))
      return 0;
    if (swallowedWhileLocked(msg.id))
      return 0;
  }
  // A left press outside the list only closes it and is used up, so it does not also act on what
  // lies beneath. Right presses and context menus are dropped while the list stays open.
  if (ListBox::isOpen()) {
    if (msg.id == WM_LBUTTONDOWN) {
      ListBox::hide();
      return defaultWindowProcedure(window, msg);
    }
    if (msg.id == WM_RBUTTONDOWN || msg.id == WM_CONTEXTMENU)
      return defaultWindowProcedure(window, msg);
  }
  if (auto* mouse = WindowMouseService::Get())
    if (mouse->procMessage(window, msg))
      return 1; // handled: the procedure returns without further handling
  return hook->procWindow(window, msg);
}

WindowService* WindowService::Get() { return g_service; }

WindowService::WindowService() : WindowMouse(nullptr, &serviceRect, 0)
{
  g_service = this;
  measureInputMetrics();
  // The section is bound to the fields with their defaults, then load fills them in. This has to
  // happen before createWindowManager, which places the window from x, y, w, h and zoom.
  section.addInt("x", &x, 0);
  section.addInt("y", &y, 0);
  section.addInt("w", &w, 1280);
  section.addInt("h", &h, 720);
  section.addInt("zoom", &zoom, 0);
  section.load();
  installDialogPresenter();
  // Must exist before createWindowManager, which hands the window to it without a null check.
  menu = std::make_unique<WindowMenuManager>();
  createWindowManager();
  window = mainWindow;
  // The handler captures this, so the destructor replaces it with an empty one.
  if (Event::EventService* events = Event::EventService::Get())
    events->setCommandHandler(Event::UpdateLayout, [this](std::intptr_t) { updateLayout(); });
  // The static makes the listener register once per process, however many services are created. It
  // therefore looks the service up at each call instead of capturing this.
  static const bool listening = [] {
    Translate::TranslateService::addApplyListener([] {
      if (WindowService* s = WindowService::Get())
        s->showLanguage();
    });
    return true;
  }();
  (void)listening;
}

void WindowService::showLanguage()
{
  if (menu)
    menu->rebuild();
  // Only panels with a frame of their own have a window title to renew.
  for (WindowClient* c : clientsByNumber())
    if (c->frame)
      c->frame->updateTitle();
  // every panel paints again: titles, headers and names are translated as they are drawn
  updateLayout();
}

// The hook is set last before the window is shown. Until then messages take the default procedure,
// so the first resize and move can't overwrite the saved placement through WM_WINDOWPOSCHANGED,
// and no paint arrives before the render target and footer exist.
void WindowService::createWindowManager()
{
  mainWindow = new ProgramWindow();
  mainWindow->setWindowTitle(QString::fromStdWString(title));
  mainWindow->minimumTrack = 256;
  mainWindow->setMinimumSize(256, 256);
  // The saved corner is the frame's, as the placement that is saved back.
  mainWindow->resize(std::max(256, w), std::max(256, h));
  mainWindow->move(x, y);
  // The window is not shown yet, so its frame may still be unknown and this fit may count the
  // client area alone; the fit after showing corrects that.
  fitInsideScreen(mainWindow);
  auto* mouse = WindowMouseService::Get();
  if (mouse) {
    mouse->mainWindow = mainWindow;
    mouse->defaultCursor = mouse->requestedCursor = MouseCursor::Arrow;
  }
  createRenderTarget(mainWindow->width(), mainWindow->clientHeight(), [this] {
    if (mainWindow)
      mainWindow->update();
  });
  mainWindow->target = this;
  footer = std::make_unique<WindowFooter>(this);
  menu->setWindowMenu(mainWindow);
  mainWindow->hook = this;
  if (zoom)
    mainWindow->showMaximized();
  else
    mainWindow->show();
  // Where the frame is known at once; else at the first move after the window manager framed it.
  fitInsideScreen(mainWindow);
  // A frame that equals the client area means that the window manager has not framed the window
  // yet. The flag then stays false and WM_WINDOWPOSCHANGED does the fit later.
  g_framedFit = mainWindow->frameGeometry() != mainWindow->geometry();
  // Lays out explicitly with the final size, so the first layout does not depend on a size message
  // arriving.
  resizeLayout(mainWindow->width(), mainWindow->clientHeight());
}

WindowService::~WindowService()
{
  // the loop ended: the window goes, the placement is written back
  if (Event::EventService* events = Event::EventService::Get())
    events->setCommandHandler(Event::UpdateLayout, {});
  menu.reset();
  if (mainWindow) {
    // The hook, the target and mainWindow are cleared before the delete, so messages of the dying
    // window can't reach this half-destroyed service, and its WM_DESTROY no longer matches the
    // main window and does not call exit.
    ProgramWindow* wnd = mainWindow;
    wnd->hook = nullptr;
    wnd->target = nullptr;
    mainWindow = nullptr;
    // After a crash, or before a restart, the window goes away with the process.
    if (!System::isCrashFlag() && !System::isRestartFlag())
      delete wnd;
  }
  // Writes the bound fields as WM_WINDOWPOSCHANGED last left them.
  section.save();
  waitHandles_.clear();
  footer.reset();
  menu.reset();
  if (auto* mouse = WindowMouseService::Get())
    if (mouse->mainWindow)
      mouse->mainWindow = nullptr;
  removeOutputBalloon();
  if (g_service == this)
    g_service = nullptr;
}

int WindowService::processMessage() { return QApplication::exec(); }

// Destroys the window directly instead of sending WM_CLOSE, so confirmClose is not asked and can't
// hold up the end of the session.
void WindowService::closeForSessionEnd()
{
  if (mainWindow)
    mainWindow->destroyWindow(); // ends the loop, nested ones (an open box) included
  else
    QCoreApplication::exit(0);
}

void WindowService::addWaitHandle(int fd, std::function<void()> callback)
{
  // A descriptor that is already registered keeps its old callback and the new one is ignored; to
  // replace it, call removeWaitHandle first.
  if (waitHandles_.count(fd))
    return;
  auto& entry = waitHandles_[fd];
  entry.callback = std::move(callback);
  entry.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  // Captures the descriptor and looks the entry up again, since a reference to the entry would
  // dangle once it is removed.
  QObject::connect(entry.notifier.get(), &QSocketNotifier::activated, [this, fd] {
    auto it = waitHandles_.find(fd);
    if (it == waitHandles_.end())
      return;
    // the owner resets its handle (a timer acknowledges its expirations); a handle left
    // signalled keeps calling, as a signalled event satisfies every wait
    // copied, so the callback may add or remove handles (also its own)
    std::function<void()> callback = it->second.callback;
    callback();
  });
}

// May be called from the callback that this very notifier is running. So the notifier is disabled
// at once and left to the event loop to delete; destroying it here would free the object in the
// middle of its own signal.
void WindowService::removeWaitHandle(int fd)
{
  auto it = waitHandles_.find(fd);
  if (it == waitHandles_.end())
    return;
  it->second.notifier->setEnabled(false);
  it->second.notifier.release()->deleteLater();
  waitHandles_.erase(it);
}

// The payload travels as a bare pointer value: nothing here copies or frees what it points to.
// With neither an event service nor a main window the command is dropped.
void WindowService::postCommand(int command, void* payload)
{
  // cross-thread commands go through the event service when it exists
  if (Event::EventService* events = Event::EventService::Get()) {
    events->postCommand(command, reinterpret_cast<std::intptr_t>(payload));
    return;
  }
  if (mainWindow)
    mainWindow->post(command, payload);
}

intptr_t WindowService::procMainWindow(WindowHandle wnd, const Message& msg)
{
  switch (msg.id) {
  case WM_SIZE:
    resizeLayout(msg.x, msg.y);
    return 0;
  case WM_PAINT: {
    // Panels are painted first, then the empty area, the footer and last the separators, whose
    // border lines run one pixel outside the panels.
    Media::RenderTarget::DrawScope scope(render, 0, 0, render.width, render.height, true);
    for (WindowClient* c : docked) {
      if (c->isHidden())
        continue;
      c->procPaint();
      if (c->tabHeader)
        for (WindowControl* ctl : c->tabHeader->children)
          ctl->procPaint();
    }
    drawEmptyArea();
    drawFooter();
    drawSeparators();
    return 0;
  }
  case WM_CLOSE:
    // An empty confirmClose counts as consent; false from it keeps the window open.
    if (confirmClose && !confirmClose())
      return 0;
    mainWindow->destroyWindow();
    return 0;
  case WM_WINDOWPOSCHANGED: {
    const Qt::WindowStates s = wnd->windowState();
    // A minimized window reports no useful placement, so the last normal one is kept.
    if (s & Qt::WindowMinimized)
      return 0;
    // The first moment the frame is known. The flag is set before the fit because the fit itself
    // moves the window, and the message from that move must not start another one.
    if (!g_framedFit && wnd == mainWindow && wnd->isVisible() && wnd->frameGeometry() != wnd->geometry()) {
      g_framedFit = true;
      fitInsideScreen(mainWindow);
    }
    // Maximizing records only the zoom, so x, y, w and h keep the normal placement to return to.
    // Full screen records nothing at all.
    if (s & Qt::WindowMaximized) {
      zoom = 1;
    } else if (!(s & Qt::WindowFullScreen)) {
      zoom = 0;
      // x() and y() give the frame's corner while width() and height() exclude the frame, the same
      // pairing that createWindowManager passes to move and resize.
      x = wnd->x();
      y = wnd->y();
      w = wnd->width();
      h = wnd->height();
    }
    return 0;
  }
  case WM_COMMAND:
    menu->runCommand(msg.key);
    return 0;
  case WM_INITMENUPOPUP:
    menu->refresh();
    return 0;
  // The first receiver available takes the command: the eventCommand override, then the event
  // service. With neither, just key 8 still works, as a layout update.
  case WM_USER:
    if (eventCommand)
      eventCommand(msg.key, msg.payload);
    else if (Event::EventService* events = Event::EventService::Get())
      events->processEventCommandMessage(msg.key, reinterpret_cast<std::intptr_t>(msg.payload));
    else if (msg.key == 8)
      updateLayout();
    return 0;
  default:
    return defaultWindowProcedure(wnd, msg);
  }
}

// Panels are keyed by title. A new title gets the number of entries so far, so the first is 0 and
// the third 2; since unregistering leaves the entry in place, numbers are not handed out twice.
void WindowService::registerClient(WindowClient* client)
{
  auto it = clientNames.find(client->title);
  if (it == clientNames.end())
    clientNames.emplace(client->title, ClientEntry{client, int(clientNames.size())});
  else
    it->second.client = client; // keeps the number of the panel it replaces
  if (!client->isFloating())
    docked.push_back(client);
}

// The entry stays with a null client, so a panel that later registers under the same title gets
// its number back. Taking the panel out of attached keeps a separator drag in progress from
// writing to it.
void WindowService::unregisterClient(WindowClient* client)
{
  for (auto& [name, entry] : clientNames)
    if (entry.client == client)
      entry.client = nullptr;
  docked.erase(std::remove(docked.begin(), docked.end(), client), docked.end());
  attached.erase(
      std::remove_if(attached.begin(), attached.end(), [&](const Attached& a) { return a.client == client; }),
      attached.end());
}

std::vector<WindowClient*> WindowService::clientsByNumber() const
{
  std::vector<std::pair<int, WindowClient*>> list;
  for (const auto& [name, entry] : clientNames)
    if (entry.client)
      list.emplace_back(entry.number, entry.client);
  // Sorts by number, which is unique, so the pointers in the pairs do not decide the order.
  std::sort(list.begin(), list.end());
  std::vector<WindowClient*> out;
  for (auto& [n, c] : list)
    out.push_back(c);
  return out;
}

// ---- layout ----

void WindowService::resizeLayout(int width, int height)
{
  // The render target is rebuilt only for a new size, but the layout below runs in any case,
  // because updateLayout calls this with an unchanged size.
  if (width != serviceRect.width || height != serviceRect.height) {
    serviceRect = {0, 0, width, height};
    resizeRenderTarget(width, height);
  }
  Media::RenderTarget::DrawScope scope(render, 0, 0, render.width, render.height, true);
  const int s = Style::windowSeparatorSize;
  // pixelRect takes one separator off the far edge of every panel, so the layout is made larger by
  // that much and the last panel still reaches the border. With width 1000 and s = 4 the layout is
  // 1002 wide, and the last panel ends at 1002 - 4 + 1 = 999, one pixel short of the edge.
  layoutWidth = s + width - 2;
  layoutHeight = s + height - Style::footerHeight;
  layoutClients();
}

// Docked panels are placed by resizeLayout. The loop after it serves the panels with their own
// frame, showing or hiding the frame window to match the panel's state.
void WindowService::updateLayout()
{
  if (mainWindow)
    resizeLayout(mainWindow->width(), mainWindow->clientHeight());
  for (WindowClient* c : clientsByNumber()) {
    if (!c->frame)
      continue;
    ProgramWindow* f = c->frame->frameWindow;
    if (!c->isHidden()) {
      if (!f->isVisible())
        f->show();
      c->updatePlacement(true);
    } else if (f->isVisible()) {
      f->hide();
    }
  }
}

void WindowService::showClient(WindowClient* client)
{
  if (!client->isHidden())
    return;
  // Room is made before procShow, because dockClient measures the visible panels and must not
  // count this one among them. A grouped panel takes over the place of the visible member instead
  // of squeezing its neighbours.
  if (!client->isFloating()) {
    if (client->group)
      replaceGroupClient(client);
    else
      dockClient(client);
  }
  client->procShow(true);
  updateLayout();
}

std::vector<WindowClient*> WindowService::getAreaClients(int area) const
{
  std::vector<WindowClient*> out;
  for (WindowClient* c : docked)
    if (!c->isHidden() && c->area == area)
      out.push_back(c);
  return out;
}

// Orders by the start edge along the area's stacking axis, so next in the list means next on
// screen.
std::vector<WindowClient*> WindowService::getSortedAreaClients(int area) const
{
  auto v = getAreaClients(area);
  const int e = verticalAxis(area) ? 1 : 0;
  std::stable_sort(v.begin(), v.end(), [e](WindowClient* a, WindowClient* b) { return a->place[e] < b->place[e]; });
  return v;
}

WindowService::Bounds WindowService::getClientBounds(const std::function<bool(WindowClient*)>& pred) const
{
  // Starts inside out so that the first match sets the edges. No match, or a union without extent,
  // gives all zeros, which callers read as extent 0.
  Bounds b{1, 1, 0, 0};
  for (WindowClient* c : docked) {
    if (c->isHidden() || !pred(c))
      continue;
    b.left = std::min(b.left, c->place[0]);
    b.top = std::min(b.top, c->place[1]);
    b.right = std::max(b.right, c->place[2]);
    b.bottom = std::max(b.bottom, c->place[3]);
  }
  if (b.right <= b.left || b.bottom <= b.top)
    return {0, 0, 0, 0};
  return b;
}

void WindowService::normalizeLayout()
{
  for (WindowClient* c : docked) {
    float* p = c->place;
    p[0] = std::clamp(p[0], 0.0f, 0.999f);
    p[1] = std::clamp(p[1], 0.0f, 0.999f);
    // The start edge was clamped to 0.999 just before, so it is a valid lower bound for the end
    // edge here.
    p[2] = std::clamp(p[2], p[0], 1.0f);
    p[3] = std::clamp(p[3], p[1], 1.0f);
  }
  // r is what remains of the window, and each area cuts its strip from it. The order decides the
  // corners: areas 0 and 1 get the full height, 2 and 3 only the width left between them, and area
  // 4 the rest.
  Bounds r{0, 0, 1, 1};
  for (int a = 0; a < 5; ++a)
    layoutArea(a, r);
}

void WindowService::layoutArea(int area, Bounds& r)
{
  auto v = getAreaClients(area);
  if (v.empty())
    return;
  Bounds a = getClientBounds([area](WindowClient* c) { return c->area == area; });
  // Later areas have not been laid out in this pass, so their old extent stands for the space they
  // want.
  const Bounds o = getClientBounds([area](WindowClient* c) { return c->area > area; });
  if (a.right <= a.left || a.bottom <= a.top)
    a = {0, 0, 0.001f, 0.001f};
  const bool widths = area == 0 || area == 1;
  const double av = std::max(0.0, widths ? double(a.right - a.left) : double(a.bottom - a.top));
  const double ov = std::max(0.0, widths ? double(o.right - o.left) : double(o.bottom - o.top));
  const double span = widths ? double(r.right - r.left) : double(r.bottom - r.top);
  // The strip is this area's share of the wanted extents. With 0.3 for this area, 0.9 for the
  // later ones and a span of 1 it gets 0.3 / 1.2 = 0.25. When no later area has a visible panel it
  // takes the whole span, so no hole is left.
  const float c = float(ov > 0 ? span * av / (ov + av) : span);
  Bounds rect = r;
  switch (area) {
  case 0:
    rect.right = r.left + c;
    r.left += c;
    break;
  case 1:
    rect.left = r.right - c;
    r.right -= c;
    break;
  case 2:
    rect.bottom = r.top + c;
    r.top += c;
    break;
  case 3:
    rect.top = r.bottom - c;
    r.bottom -= c;
    break;
  default:
    break;
  }
  distributeArea(std::move(v), area, rect);
}

// Fills the rectangle with the panels one after another along the stacking axis, each in
// proportion to its old extent and with the full size across. Extents of 0.2 and 0.6 in a span
// from 0 to 1 become 0 to 0.25 and 0.25 to 1.
void WindowService::distributeArea(std::vector<WindowClient*> v, int area, const Bounds& rect)
{
  const bool vertical = verticalAxis(area);
  const int s = vertical ? 1 : 0, e = vertical ? 3 : 2;
  // Start plus end is twice the centre, so panels keep their order by centre even when their
  // places overlap, as they can right after docking.
  std::stable_sort(v.begin(), v.end(), [&](WindowClient* a, WindowClient* b) {
    return a->place[s] + a->place[e] < b->place[s] + b->place[e];
  });
  std::vector<float> extent;
  double sum = 0;
  for (WindowClient* c : v) {
    // The minimum keeps a collapsed panel alive and the sum above zero for the division below.
    extent.push_back(std::max(c->place[e] - c->place[s], 0.001f));
    sum += extent.back();
  }
  const float rs = vertical ? rect.top : rect.left, re = vertical ? rect.bottom : rect.right;
  float p = rs;
  double running = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    float* q = v[i]->place;
    q[0] = rect.left;
    q[1] = rect.top;
    q[2] = rect.right;
    q[3] = rect.bottom;
    q[s] = p;
    running += extent[i];
    // Each edge comes from the running total, so rounding does not pile up, and p serves as the
    // end of one panel and the start of the next. The two edges are thus the same float, which the
    // separator search builds on.
    p = float(rs + running * (re - rs) / sum);
    q[e] = p;
  }
}

// Makes room for a panel that is still hidden. It changes places only; the following updateLayout
// tidies them into exact shares.
void WindowService::dockClient(WindowClient* client)
{
  const int area = client->area;
  auto v = getAreaClients(area);
  float* n = client->place;
  if (!v.empty()) {
    const bool vertical = verticalAxis(area);
    const int s = vertical ? 1 : 0, e = vertical ? 3 : 2;
    const int cs = vertical ? 0 : 1, ce = vertical ? 2 : 3;
    const Bounds b = getClientBounds([area](WindowClient* c) { return c->area == area; });
    const float bv[4] = {b.left, b.top, b.right, b.bottom};
    n[cs] = bv[cs];
    n[ce] = bv[ce];
    const float g = bv[s], hh = bv[e];
    const float span = std::max(hh - g, 0.001f);
    const float own = std::max(n[e] - n[s], 0.001f);
    // The others shrink by f to free the new panel's extent. In an area from 0 to 1 a newcomer at
    // 0.375 to 0.625 gives f = 0.75: a panel at 0 to 0.4 shrinks towards the start to 0 to 0.3,
    // one at 0.4 to 1 towards the end to 0.55 to 1, and the gap between is 0.25. If the newcomer
    // wants the whole span, nothing is scaled and distributeArea shares the space out.
    const float f = (span - own) / span;
    if (f > 0) {
      const float centre = (n[s] + n[e]) / 2;
      for (WindowClient* c : v) {
        float* p = c->place;
        const bool towardsStart = centre > (p[s] + p[e]) / 2;
        for (int k : {s, e})
          p[k] = towardsStart ? (p[k] - g) * f + g : (p[k] - hh) * f + hh;
      }
    }
    return;
  }
  // The area was empty, so every visible docked panel is squeezed away from the side the newcomer
  // takes. For area 0 and a width of 0.2, edge 0 moves to 0.2, 0.5 to 0.6 and 1 stays. A newcomer
  // of full size skips this, as the factor 0 would flatten the others. Area 4 squeezes nobody.
  const float w0 = std::max(n[2] - n[0], 0.001f), h0 = std::max(n[3] - n[1], 0.001f);
  for (WindowClient* c : docked) {
    if (c->isHidden())
      continue;
    float* p = c->place;
    switch (area) {
    case 0:
      if (1 - w0 > 0)
        for (int k : {0, 2})
          p[k] = (p[k] - 1) * (1 - w0) + 1;
      break;
    case 1:
      if (1 - w0 > 0)
        for (int k : {0, 2})
          p[k] = p[k] * (1 - w0);
      break;
    case 2:
      if (1 - h0 > 0)
        for (int k : {1, 3})
          p[k] = (p[k] - 1) * (1 - h0) + 1;
      break;
    case 3:
      if (1 - h0 > 0)
        for (int k : {1, 3})
          p[k] = p[k] * (1 - h0);
      break;
    default:
      break;
    }
  }
}

void WindowService::layoutClients()
{
  normalizeLayout();
  // Runs over a copy, so that a change to docked during updatePlacement does not invalidate the
  // loop.
  for (WindowClient* c : std::vector<WindowClient*>(docked)) {
    if (c->isHidden())
      continue;
    c->updatePlacement(true);
    if (c->tabHeader) {
      c->tabHeader->layout();
      for (WindowControl* ctl : c->tabHeader->children)
        ctl->procPaint();
    }
  }
  drawEmptyArea();
  drawFooter();
  drawSeparators();
}

// ---- separators ----

Rect WindowService::pixelRect(WindowClient* c) const
{
  const int s = Style::windowSeparatorSize;
  // Neighbours sharing an edge end up exactly one separator apart. With layoutWidth 1002 and s =
  // 4, an edge at 0.5 is 501: the left panel ends at 498 and the right one starts at 502. The max
  // calls keep tiny panels from getting a negative size.
  const int left = int(layoutWidth * c->place[0]) + 1;
  const int right = std::max(int(layoutWidth * c->place[2]) - s + 1, left);
  const int top = int(layoutHeight * c->place[1]);
  const int bottom = std::max(top, int(layoutHeight * c->place[3]) - s);
  return {left, top, right - left, bottom - top};
}

// Finds the two panels nearest to the point and accepts them only if both are within one
// separator's width. One pixel inside the left panel the right one is already s + 1 away, so the
// panel's interior does not match.
bool WindowService::findSeparator(int px, int py)
{
  attached.clear();
  std::vector<std::pair<int, WindowClient*>> d;
  for (WindowClient* c : docked) {
    if (c->isHidden()) {
      // A distance that sorts hidden panels behind the visible ones and fails the test below.
      d.emplace_back(65536, c);
      continue;
    }
    const Rect r = pixelRect(c);
    d.emplace_back(std::max({r.x - px, px - (r.x + r.width), r.y - py, py - (r.y + r.height)}), c);
  }
  std::stable_sort(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const int s = Style::windowSeparatorSize;
  if (d.size() < 2 || d[0].first > s || d[1].first > s)
    return false;
  return matchSharedEdge(d[0].second, d[1].second);
}

// Leaves the panel before the line (left or above) in attached[0] and the one after it in
// attached[1]; dragSeparator and extendSeparatorSide depend on that order. Each entry names the
// edge that moves and the opposite one that stays. Orientation 0 is a vertical line, 1 a
// horizontal one. Without a shared edge attached stays empty.
bool WindowService::matchSharedEdge(WindowClient* a, WindowClient* b)
{
  attached.clear();
  if (near(a->place[2], b->place[0])) {
    orientation = 0;
    startPosition = a->place[2];
    attached = {{a, 2, 0}, {b, 0, 2}};
  } else if (near(a->place[3], b->place[1])) {
    orientation = 1;
    startPosition = a->place[3];
    attached = {{a, 3, 1}, {b, 1, 3}};
  } else if (near(b->place[2], a->place[0])) {
    orientation = 0;
    startPosition = b->place[2];
    attached = {{b, 2, 0}, {a, 0, 2}};
  } else if (near(b->place[3], a->place[1])) {
    orientation = 1;
    startPosition = b->place[3];
    attached = {{b, 3, 1}, {a, 1, 3}};
  } else {
    return false;
  }
  return true;
}

WindowClient* WindowService::findNeighbour(int edge1, float value1, int edge2, float value2,
                                           WindowClient* exclude) const
{
  for (WindowClient* c : docked)
    if (c != exclude && near(c->place[edge1], value1) && near(c->place[edge2], value2))
      return c;
  return nullptr;
}

// Lengthens the line from the pair under the pointer towards both ends, so that all panels along
// it move together. On failure attached may hold part of a line, and callers must clear it.
bool WindowService::extendSeparator()
{
  if (attached.size() < 2)
    return false;
  if (orientation == 1)
    return extendSeparatorSide(0, 2, 3, 1) && extendSeparatorSide(2, 0, 3, 1);
  return extendSeparatorSide(1, 3, 2, 0) && extendSeparatorSide(3, 1, 2, 0);
}

// Walks along the line towards one end, with q the last panel before it and p the last after it. i
// is the edge index at that end, a the opposite edge, b the moving edge of the panels before and c
// that of those after. It succeeds where both sides end at the same position.
bool WindowService::extendSeparatorSide(int i, int a, int b, int c)
{
  WindowClient* q = attached[0].client;
  WindowClient* p = attached[1].client;
  auto setEdges = [&](WindowClient* who, int moving, int fixed) {
    for (Attached& at : attached)
      if (at.client == who) {
        at.moving = moving;
        at.fixed = fixed;
      }
  };
  for (size_t guard = 0; guard <= docked.size() + 2; ++guard) {
    setEdges(q, b, c);
    setEdges(p, c, b);
    const float d = q->place[i], e = p->place[i];
    // Both sides end level. The line stops here unless it goes on with a panel on each side and at
    // least one of them belongs to the same area as its neighbour.
    if (d == e) {
      WindowClient* r = findNeighbour(b, startPosition, a, d, q);
      WindowClient* s = findNeighbour(c, startPosition, a, e, p);
      if (!r || !s || (r->area != q->area && s->area != p->area))
        return true;
    }
    WindowClient* n;
    // The shorter side gets the next panel. Walking left along a horizontal line with the upper
    // panel starting at 0.2 and the lower at 0.5, the lower side is short, so the panel whose
    // right edge is at 0.5 and whose top lies on the line joins. If there is none, the line can't
    // move as a whole.
    if ((d > e) != (i < a)) {
      n = findNeighbour(c, startPosition, a, e, p); // the after side is shorter
      if (!n)
        return false;
      p = n;
    } else {
      n = findNeighbour(b, startPosition, a, d, q);
      if (!n)
        return false;
      q = n;
    }
    if (std::any_of(attached.begin(), attached.end(), [n](const Attached& at) { return at.client == n; }))
      return false;
    // The zeros are placeholders: n is now q or p, so setEdges fills in its edges at the start of
    // the next round.
    attached.push_back({n, 0, 0});
  }
  return false;
}

// dx and dy count from the press point, not from the last move: startPosition stays put during the
// drag and new edges are computed from it, so repeated calls do not add up.
void WindowService::dragSeparator(int dx, int dy)
{
  auto* mouse = WindowMouseService::Get();
  const bool horizontal = orientation == 1;
  const float l = float(horizontal ? layoutHeight : layoutWidth);
  if (l <= 0)
    return;
  const float delta = (horizontal ? dy : dx) / l;
  // Panels keep at least 24 pixels, which is 0.024 on a layout of 1000.
  const float m = 24 / l;
  float target = startPosition + delta;
  // Two panels of one area can also trade places. Within 24 pixels of the shrinking panel's far
  // edge the line stops and the cursor changes; beyond that edge the panels are swapped.
  if (attached.size() == 2 && attached[0].client->area == attached[1].client->area) {
    const float f =
        delta < 0 ? attached[0].client->place[attached[0].fixed] : attached[1].client->place[attached[1].fixed];
    const bool passMargin = delta < 0 ? target < f + m : target > f - m;
    if (passMargin) {
      if (mouse)
        mouse->requestedCursor = horizontal ? MouseCursor::Cursor32652 : MouseCursor::Cursor32653;
      const bool passEdge = delta < 0 ? target < f : target > f;
      if (passEdge)
        swapAcrossSeparator(delta < 0);
      return;
    }
    if (mouse)
      mouse->requestedCursor = horizontal ? MouseCursor::SizeNS : MouseCursor::SizeWE;
  }
  // Stops the line short of the far edge of each panel that would shrink. From 0.5 with a delta of
  // -0.45, a panel starting at 0.1 on a 1000 pixel layout limits the target to 0.124 instead of
  // 0.05.
  for (const Attached& at : attached) {
    const float hEdge = at.client->place[at.fixed];
    if (delta < 0 && startPosition > hEdge)
      target = std::max(target, hEdge + m);
    if (delta >= 0 && startPosition < hEdge)
      target = std::min(target, hEdge - m);
  }
  float moved = target - startPosition;
  // If a panel is already narrower than the margin, the limit lies behind the start and would push
  // the line against the drag; this makes that no movement.
  moved = delta < 0 ? std::min(moved, 0.0f) : std::max(moved, 0.0f);
  if (moved == 0)
    return;
  for (const Attached& at : attached)
    at.client->place[at.moving] = startPosition + moved;
  Media::RenderTarget::DrawScope scope(render, 0, 0, render.width, render.height, true);
  layoutClients();
}

// Lets the dragged panel step over its neighbour. With A, B, C and the line between A and B
// dragged down past B, B and C swap to A, C, B and the line held is now the one between C and B.
// Upwards, the line between B and C dragged past B gives A, C, B with the line between A and C.
void WindowService::swapAcrossSeparator(bool upward)
{
  auto* mouse = WindowMouseService::Get();
  auto v = getSortedAreaClients(attached[0].client->area);
  const auto it = std::find(v.begin(), v.end(), attached[1].client);
  if (it == v.end())
    return;
  const size_t k = size_t(it - v.begin());
  // Nothing follows the last panel, so there is nothing to trade with.
  if (!upward && k + 1 >= v.size())
    return;
  // Undoes the drag so far, so the two panels exchange their full places from before it, sizes
  // included.
  for (const Attached& at : attached)
    at.client->place[at.moving] = startPosition;
  if (!upward)
    attached[0].client = v[k + 1];
  WindowClient* first = attached[0].client;
  WindowClient* second = attached[1].client;
  std::swap(first->place, second->place);
  const bool horizontal = orientation == 1;
  int px, py;
  // Picks a point on the moved panel's new leading edge, where the separator to hold next lies.
  if (horizontal) {
    const Rect r = pixelRect(upward ? second : first);
    px = r.x + r.width / 2;
    py = upward ? int(layoutHeight * second->place[1]) : r.y + r.height;
  } else {
    const Rect r = pixelRect(upward ? second : first);
    px = upward ? int(layoutWidth * second->place[0]) + 1 : r.x + r.width;
    py = r.y + r.height / 2;
  }
  // The drag goes on only if a plain pair of the same area meets at that point. Otherwise, as when
  // the panel has reached the start of its area, the press is ended.
  const bool keep = findSeparator(px, py) && extendSeparator() && attached.size() == 2 &&
                    attached[0].client->area == attached[1].client->area;
  if (!keep)
    attached.clear();
  if (attached.empty()) {
    if (mouse)
      mouse->releaseMouse();
  } else if (mouse && mouse->armed) {
    // Further offsets must count from the new separator, because findSeparator has just set a new
    // startPosition.
    mouse->originX = px;
    mouse->originY = py;
  }
  Media::RenderTarget::DrawScope scope(render, 0, 0, render.width, render.height, true);
  layoutClients();
}

void WindowService::procMouseMove(int px, int py)
{
  auto* mouse = WindowMouseService::Get();
  if (findSeparator(px, py) && mouse)
    mouse->requestedCursor = orientation == 1 ? MouseCursor::SizeNS : MouseCursor::SizeWE;
  // The search fills attached, but hovering must leave it empty: procMouseDrag and
  // procMouseRelease take a filled list as a separator being held.
  attached.clear();
}

void WindowService::procLButtonDown(int px, int py)
{
  auto* mouse = WindowMouseService::Get();
  // extendSeparator works on the pair that findSeparator leaves behind, so the order is fixed. On
  // success attached stays filled until the release.
  if (findSeparator(px, py) && extendSeparator()) {
    if (mouse)
      mouse->captureMouse(px, py, orientation == 1 ? MouseCursor::SizeNS : MouseCursor::SizeWE);
    drawSeparators();
  } else {
    attached.clear();
  }
}

void WindowService::procMouseDrag(int dx, int dy)
{
  if (!attached.empty())
    dragSeparator(dx, dy);
}

void WindowService::procMouseRelease()
{
  if (attached.empty())
    return;
  // Emptied before drawing, so the panels lose the focus border. The places stay as the last drag
  // set them.
  attached.clear();
  drawSeparators();
}

// ---- drawing ----

void WindowService::drawSeparators()
{
  if (!hasRenderTarget())
    return;
  Media::RenderTarget::DrawScope scope(render, 0, 0, render.width, render.height, true);
  const int s = Style::windowSeparatorSize;
  const int lw = layoutWidth, lh = layoutHeight;
  // Strips come in a first pass and borders in a second, so that no strip covers a neighbour's
  // border. Panels at the right or bottom end get no strip there: with s = 4 and lw = 1002, a
  // panel ending at 999 gives 1003, which is not below lw.
  for (WindowClient* c : docked) {
    if (c->isHidden())
      continue;
    const Rect& r = c->clientRect;
    const int t = c->tabHeaderHeight();
    if (r.x + r.width + s < lw)
      render.fillRect(float(r.x + r.width), float(r.y - t), float(r.x + r.width + s), float(r.y + r.height),
                      brushes.get(StyleBrushList::WindowSeparator));
    // From the frame's column: left of a panel at the window's edge nothing else paints it.
    if (r.y + r.height + s < lh)
      render.fillRect(float(r.x - 1), float(r.y + r.height), float(r.x + r.width + s), float(r.y + r.height + s),
                      brushes.get(StyleBrushList::WindowSeparator));
  }
  auto* mouse = WindowMouseService::Get();
  // attached alone is not enough for the highlight; the press must also be held by this object.
  const bool held = mouse && mouse->pressTarget == this && mouse->armed;
  for (WindowClient* c : docked) {
    if (c->isHidden())
      continue;
    const Rect& r = c->clientRect;
    const int t = c->tabHeaderHeight();
    const bool isAttached =
        held && std::any_of(attached.begin(), attached.end(), [c](const Attached& a) { return a.client == c; });
    render.drawRect(r.x - 1, r.y - t - 1, r.x + r.width + 1, r.y + r.height + 1,
                    brushes.get(isAttached ? StyleBrushList::BorderFocus : StyleBrushList::WindowBorder), 1);
  }
}

void WindowService::drawEmptyArea()
{
  if (!hasRenderTarget())
    return;
  // One visible docked panel is enough to skip this, since the layout stretches the visible panels
  // over the whole area.
  for (WindowClient* c : docked)
    if (!c->isHidden())
      return;
  Media::RenderTarget::DrawScope scope(render, 0, 0, render.width, render.height, true);
  const int s = Style::windowSeparatorSize;
  render.fillRect(1, 0, float(layoutWidth - s + 1), float(layoutHeight - s), brushes.get(StyleBrushList::Background));
  render.drawRect(0, -1, layoutWidth - s + 2, layoutHeight - s + 1, brushes.get(StyleBrushList::WindowBorder), 1);
}

void WindowService::drawFooter()
{
  if (footer)
    footer->draw();
}

} // namespace Window

namespace Window {

// A nonzero group marks a panel as a tab of its area's group, of which one member is shown at a
// time. Grouping shows this panel and hides the other members; ungrouping gives it a place of its
// own.
void WindowService::setGrouping(WindowClient* client, bool grouped)
{
  if (grouped) {
    client->group += 10000;
  } else {
    client->group = 0;
    if (client->isHidden())
      client->procShow(true);
  }
  // Collected after the group value has changed, so a panel that has just left the group is not
  // among them.
  std::vector<WindowClient*> members;
  for (WindowClient* c : docked)
    if (!c->isFloating() && c->group && c->area == client->area)
      members.push_back(c);
  if (grouped) {
    if (client->isHidden())
      client->procShow(true);
    for (WindowClient* c : members)
      if (c != client && !c->isHidden())
        c->procShow(false);
  } else if (!members.empty() &&
             std::none_of(members.begin(), members.end(), [](WindowClient* c) { return !c->isHidden(); })) {
    // The panel that left may have been the visible one; without this the remaining members would
    // all stay hidden.
    members.front()->procShow(true);
  }
  updateLayout();
}

void WindowService::replaceGroupClient(WindowClient* client)
{
  for (WindowClient* c : std::vector<WindowClient*>(docked))
    if (c != client && !c->isHidden() && !c->isFloating() && c->group && c->area == client->area) {
      // The place is copied before the old member is hidden, so the new one appears exactly where
      // it was and the neighbours do not shift.
      std::copy(c->place, c->place + 4, client->place);
      c->procShow(false);
    }
}

} // namespace Window
