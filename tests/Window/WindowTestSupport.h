/*
 * Builds the window framework for a test and feeds it input without a user. Services creates the
 * settings, mouse, shortcut and window services in that order and takes them down in reverse, so
 * it must be made before any panel or recorder and outlive them. Panel shows where something was
 * painted, and Recorder shows which input reached it. The free functions send Qt events straight
 * to a window, and the handlers have run by the time they return. Their coordinates are relative
 * to the client area, so each adds clientTop() to y.
 */
#pragma once
// A window service on the offscreen platform, panels that paint a colour, and synthesized Qt input.
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "Media/Draw/RenderTargetWindow.h"
#include "Setting/SettingService.h"
#include "Window/ConfigSection.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/Style.h"
#include "Window/WindowClient.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace WindowTest {

// Paints its rectangle in one colour and records the calls it got.
class Panel : public Window::WindowClientRenderTarget {
public:
  Panel(const wchar_t* title, const char* key, Window::ClientPlacement p, int flags = Window::FloatFrame,
        QColor color = Qt::red)
      : WindowClientRenderTarget(title, key, p, flags), color(color)
  {}
  void procPaint() override
  {
    // Counted before the early return, so the number tells how often painting was asked for, not
    // how often something was drawn.
    ++paints;
    if (!render.window || !render.window->hasRenderTarget() || isHidden())
      return;
    const Window::Rect& r = clientRect;
    // The scope takes two corners rather than a size, hence the sums.
    Media::RenderTarget::DrawScope s(render, r.x, r.y, r.x + r.width, r.y + r.height, true);
    Media::Brush b;
    b.color = color;
    render.fillBackground(b);
  }
  void recreateInstance() override { ++recreated; }
  QColor color;
  int paints = 0;
  int recreated = 0;
};

// Records every input operation as a line of text.
class Recorder : public Window::WindowMouse {
public:
  // Attaches to the main window of the running service, so Services must exist first. The log is
  // not owned and has to outlive the recorder; several recorders may share one, which shows the
  // order of calls between them.
  Recorder(std::vector<std::string>* log, std::string name, Window::Rect r, int priority)
      : WindowMouse(Window::WindowService::Get()->mainWindow, &area, priority), area(r), log_(log),
        name_(std::move(name))
  {}
  // Lines have the form name:event, for example "a:move 3,4" for a recorder named a.
  void note(const std::string& s) { log_->push_back(name_ + ":" + s); }
  void procMouseMove(int x, int y) override { note("move " + std::to_string(x) + "," + std::to_string(y)); }
  void procMouseDrag(int dx, int dy) override { note("drag " + std::to_string(dx) + "," + std::to_string(dy)); }
  void procMouseCancel() override { note("cancel"); }
  void procLButtonDown(int x, int y) override
  {
    // The same handler gets single and double presses; the flag of the mouse service tells them
    // apart.
    note(std::string(mouse->doubleClick ? "ldbl " : "ldown ") + std::to_string(x) + "," + std::to_string(y));
    // Capturing on press is what a control that can be dragged does. Clear captures to see the
    // calls without it.
    if (captures)
      mouse->captureMouse(x, y, Window::MouseCursor::Arrow);
  }
  void procLButtonUp(int x, int y) override { note("lup " + std::to_string(x) + "," + std::to_string(y)); }
  void procRButtonDown(int x, int y) override
  {
    note("rdown");
    if (captures)
      mouse->captureMouse(x, y, Window::MouseCursor::Arrow);
  }
  void procRButtonUp(int, int) override { note("rup"); }
  void procMouseEnter() override { note("enter"); }
  void procMouseLeave() override { note("leave"); }
  void procMouseRelease() override { note("release"); }
  void procMouseWheel(int, int, int delta) override { note("wheel " + std::to_string(delta)); }
  bool procKeyDown(int key) override
  {
    note("key " + std::to_string(key));
    return true;
  }
  bool procChar(int unit) override
  {
    note("char " + std::to_string(unit));
    return true;
  }
  void procKillFocus(WindowMouse*) override { note("killfocus"); }
  void procContextMenu(int, int) override { note("context"); }
  bool procFocusIme() override { return true; }
  bool procDragOver(int x, int y, Window::DropRecord& r) override
  {
    // Logs the number of files and not their names, so a test can compare the line without knowing
    // paths.
    note("dragover " + std::to_string(r.files.size()));
    return acceptsDrop;
  }
  bool procDrop(int, int, Window::DropRecord& r) override
  {
    // Names the first file alone, so the record must hold at least one.
    note("drop " + QString::fromStdWString(r.files.front()).toStdString());
    return acceptsDrop;
  }
  void procDragLeave() override { note("dragleave"); }
  void procMouseHover() override { note("hover"); }

  // The base was given the address of this member, so it has to live as long as the recorder.
  Window::Rect area;
  bool captures = true;
  bool acceptsDrop = true;

private:
  std::vector<std::string>* log_;
  std::string name_;
};

// The services of the framework, as start-up creates them; the settings stay in memory between
// two fixtures of one test, like the main settings file across a restart.
class Services {
public:
  // The size is that of the client area. A width of 0 or less leaves the window at the size it was
  // created with.
  explicit Services(int width = 800, int height = 600)
  {
    // each test starts from a fresh main settings file unless one is kept open across services
    if (!Setting::SettingService::Get()) {
      // The error code keeps a missing file from throwing. A test that makes a second Services
      // while still holding the settings skips this step and sees the earlier values.
      std::error_code ec;
      std::filesystem::remove(Window::appDataFolder() / "tavrin2.ini", ec);
    }
    // The style values come from the settings, so these must be loaded before update().
    Setting::SettingService::acquire();
    Window::Style::update();
    mouse = std::make_unique<Window::WindowMouseService>();
    // Time stands still unless a test changes now, which makes waits and double clicks repeatable.
    // The function captures this, so the object must stay where it was made.
    mouse->tickCount = [this] { return now; };
    shortcut = std::make_unique<Window::Shortcut>();
    service = std::make_unique<Window::WindowService>();
    // The menu takes clientTop() of the height. Adding it leaves a client area of exactly width by
    // height.
    if (width > 0)
      main()->resize(width, height + main()->clientTop());
    // Lets pending events such as the resize arrive now and not in the middle of a test.
    QApplication::processEvents();
  }
  ~Services()
  {
    // Members are destroyed after the body of the destructor, which would be too late: the
    // settings are released here, and everything that may use them has to be gone by then.
    panels.clear();
    service.reset();
    shortcut.reset();
    mouse.reset();
    Setting::SettingService::release();
  }
  Window::ProgramWindow* main() { return service->mainWindow; }
  // The panel belongs to Services, and the returned pointer is good until Services ends. Adding
  // more panels does not move it, because the vector holds pointers.
  Panel* add(const wchar_t* title, const char* key, Window::ClientPlacement p, QColor c = Qt::red, int flags = 1)
  {
    panels.push_back(std::make_unique<Panel>(title, key, p, flags, c));
    return panels.back().get();
  }
  void layout() { service->updateLayout(); }
  // Reads what was last painted to the back buffer, so a pending layout or paint has to be done
  // first.
  QColor pixel(int x, int y) { return service->backBuffer().pixelColor(x, y); }

  uint64_t now = 100000;
  std::unique_ptr<Window::WindowMouseService> mouse;
  std::unique_ptr<Window::Shortcut> shortcut;
  std::unique_ptr<Window::WindowService> service;
  std::vector<std::unique_ptr<Panel>> panels;
};

// The widget must really be a ProgramWindow, since the cast is not checked.
inline void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, int x, int y,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
  auto* pw = static_cast<Window::ProgramWindow*>(w);
  const QPointF local(x, y + pw->clientTop());
  // Qt reports the buttons as they are after the event, so the one just released is no longer
  // among them.
  Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, mods);
  QCoreApplication::sendEvent(w, &e);
}
inline void press(QWidget* w, int x, int y, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers m = Qt::NoModifier)
{
  mouse(w, QEvent::MouseButtonPress, b, x, y, m);
}
inline void release(QWidget* w, int x, int y, Qt::MouseButton b = Qt::LeftButton,
                    Qt::KeyboardModifiers m = Qt::NoModifier)
{
  mouse(w, QEvent::MouseButtonRelease, b, x, y, m);
}
// Modifiers given to a move are held from then on, as when the user presses them mid-drag.
inline void move(QWidget* w, int x, int y, Qt::MouseButton held = Qt::NoButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier)
{
  auto* pw = static_cast<Window::ProgramWindow*>(w);
  const QPointF local(x, y + pw->clientTop());
  // A move has no button that caused it; the held one goes in the set of buttons, which is how a
  // drag differs from a plain move.
  QMouseEvent e(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, held, mods);
  QCoreApplication::sendEvent(w, &e);
}
// Press, move in steps to the end point and release, holding the modifiers throughout.
inline void drag(QWidget* w, int x0, int y0, int x1, int y1, Qt::KeyboardModifiers mods = Qt::NoModifier, int steps = 4,
                 Qt::MouseButton b = Qt::LeftButton)
{
  press(w, x0, y0, b, mods);
  // Starts at 1 because the press was already at the start point. From 10 to 50 in 4 steps the
  // moves go to 20, 30, 40 and 50, so the last one is at the end point before the release.
  // Division drops fractions on the way.
  for (int i = 1; i <= steps; ++i)
    move(w, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, b, mods);
  release(w, x1, y1, b, mods);
}
inline void wheel(QWidget* w, int x, int y, int delta)
{
  auto* pw = static_cast<Window::ProgramWindow*>(w);
  const QPointF local(x, y + pw->clientTop());
  // The distance goes in the angle delta, where 120 is one notch of a common wheel. The pixel
  // delta stays empty.
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &e);
}
inline void key(QWidget* w, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
  // Modifiers travel as flags of the event; no separate press of Ctrl or Shift is sent. The text
  // is what a character handler would get and is empty unless given.
  QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
  QCoreApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
  QCoreApplication::sendEvent(w, &up);
}

// Files dragged in, moved over the point and dropped there; true when the drop was taken.
inline bool drop(QWidget* w, int x, int y, const std::vector<std::wstring>& files)
{
  auto* pw = static_cast<Window::ProgramWindow*>(w);
  const QPoint local(x, y + pw->clientTop());
  // The events just point to this data, so it has to stay alive until the last of them has been
  // handled.
  QMimeData data;
  QList<QUrl> urls;
  for (const std::wstring& f : files)
    urls.push_back(QUrl::fromLocalFile(QString::fromStdWString(f)));
  data.setUrls(urls);
  QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(w, &enter);
  QDragMoveEvent move(local, Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(w, &move);
  // A refused move ends the way a real drag does, with a leave and no drop.
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(w, &leave);
    return false;
  }
  QDropEvent dropped(local, Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(w, &dropped);
  // The target may still turn the files down at the drop itself, so the answer comes from this
  // event and not from the move.
  return dropped.isAccepted();
}

} // namespace WindowTest
