/*
 * Runs a queue of named steps from a timer and turns them into synthesized input for the editor.
 * Each tick tries the current step and goes on to the next only when it returns true; a false
 * result means another try at the next tick. One deadline covers the whole run, and passing it
 * ends the process with a report of where it stood. The static helpers send Qt events straight to
 * widgets, except for the two server functions, which go through the X server.
 */
#include "Driver.h"

#include <QApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

#include "Window/ProgramWindow.h"
#include "Window/WindowService.h"

namespace E2E {

// Removes the report of an earlier run, since report only ever appends.
Driver::Driver(QString reportPath, int timeoutMs) : reportPath_(std::move(reportPath)), timeoutMs_(timeoutMs)
{
  QFile::remove(reportPath_);
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void Driver::start()
{
  started_ = QDateTime::currentMSecsSinceEpoch();
  timer_.start();
}

// Opens and closes the file for each line, so what was reported so far is already written when the
// process ends abruptly.
void Driver::report(const QString& line)
{
  QFile file(reportPath_);
  if (file.open(QIODevice::Append | QIODevice::Text)) {
    QTextStream out(&file);
    out << line << "\n";
  }
  std::fprintf(stderr, "e2e: %s\n", line.toUtf8().constData());
}

void Driver::tick()
{
  // Tested before the guard against nesting below, so the deadline also works while a step is
  // stuck in a modal loop. It holds after the last step too: a program that does not quit is
  // reported at "end".
  if (QDateTime::currentMSecsSinceEpoch() - started_ > timeoutMs_) {
    report(QStringLiteral("timeout at step %1").arg(next_ < steps_.size() ? steps_[next_].name : QString("end")));
    if (QWidget* modal = QApplication::activeModalWidget()) {
      report(QStringLiteral("open dialog: %1").arg(modal->windowTitle()));
      for (QLabel* label : modal->findChildren<QLabel*>())
        report(QStringLiteral("  %1").arg(label->text()));
    }
    // _Exit does not flush the C streams, so they are flushed here.
    std::fflush(nullptr);
    std::_Exit(3); // inside a modal loop nothing else would end the run
  }
  if (next_ >= steps_.size())
    return;
  // Without this guard a nested tick would run the same step a second time, because next_ moves on
  // only after the step has returned.
  static bool running = false; // a step may open a modal loop in which the timer fires again
  if (running)
    return;
  running = true;
  const bool done = steps_[next_].step();
  running = false;
  if (done) {
    report(QStringLiteral("step %1").arg(steps_[next_].name));
    ++next_;
  }
}

QWidget* Driver::mainWindow()
{
  Window::WindowService* service = Window::WindowService::Get();
  return service ? service->mainWindow : nullptr;
}

QPoint Driver::client(int x, int y)
{
  auto* w = static_cast<Window::ProgramWindow*>(mainWindow());
  return {x, y + (w ? w->clientTop() : 0)};
}

void Driver::moveTo(QWidget* w, QPoint p, Qt::MouseButtons held)
{
  // sent to the widget: moving the real pointer would deliver its motion later, out of order
  QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, held, {});
  QApplication::sendEvent(w, &move);
}

void Driver::click(QWidget* w, QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers m)
{
  moveTo(w, p);
  QTest::mousePress(w, b, m, p);
  // The release waits 20 ms, so press and release do not fall into the same instant.
  QTest::mouseRelease(w, b, m, p, 20);
}

void Driver::key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m) { QTest::keyClick(w, k, m); }

void Driver::drag(QWidget* w, QPoint from, QPoint to, int steps)
{
  moveTo(w, from);
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  for (int i = 1; i <= steps; ++i) {
    // Multiplies before dividing, so the last move lands exactly on the target: 80 pixels in 8
    // steps give 10, 20 and so on up to 80.
    moveTo(w, from + (to - from) * i / steps, Qt::LeftButton);
    // The wait handles events, so the editor can react between moves; the driver's timer may fire
    // here as well.
    QTest::qWait(30);
  }
  QTest::mouseRelease(w, Qt::LeftButton, {}, to, 20);
}

bool Driver::openMenuBar(const QString& title)
{
  QWidget* w = mainWindow();
  QMenuBar* bar = w ? w->findChild<QMenuBar*>() : nullptr;
  if (!bar)
    return false;
  for (QAction* a : bar->actions()) {
    // The mnemonic mark is removed first, so "&File" matches "File".
    if (a->text().remove('&') == title) {
      click(bar, bar->actionGeometry(a).center());
      return true;
    }
  }
  return false;
}

// Gives the innermost open popup, so a sub-menu hides its parent; null when the popup is not a
// menu.
QMenu* Driver::openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

bool Driver::clickMenuEntry(const QString& prefix)
{
  QMenu* menu = openMenu();
  if (!menu || !menu->isVisible())
    return false;
  for (QAction* a : menu->actions()) {
    QString text = a->text();
    // Cuts off the shortcut after the tab: "Undo\tCtrl+Z" becomes "Undo". Disabled entries are
    // passed over below, so false can also mean "not enabled yet".
    text = text.left(text.indexOf('\t') < 0 ? text.size() : text.indexOf('\t'));
    if (text.remove('&').startsWith(prefix) && a->isEnabled()) {
      click(menu, menu->actionGeometry(a).center());
      return true;
    }
  }
  return false;
}

QWidget* Driver::dialog(const QString& title)
{
  QWidget* w = QApplication::activeModalWidget();
  if (!w || !w->isVisible())
    return nullptr;
  return title.isEmpty() || w->windowTitle() == title ? w : nullptr;
}

bool Driver::clickButton(QWidget* dialog, const QString& text)
{
  for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
    if (b->isVisible() && b->text().remove('&') == text) {
      click(b, b->rect().center());
      return true;
    }
  }
  return false;
}

void Driver::dropFiles(QWidget* w, QPoint p, const QStringList& files)
{
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& f : files)
    urls.push_back(QUrl::fromLocalFile(f));
  data.setUrls(urls);
  // Enter, move and drop follow in the order of a real drag. sendEvent returns only after
  // delivery, so the data may live on the stack.
  QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::NoButton, {});
  QApplication::sendEvent(w, &enter);
  QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::NoButton, {});
  QApplication::sendEvent(w, &move);
  QDropEvent drop(p, Qt::CopyAction, &data, Qt::NoButton, {});
  QApplication::sendEvent(w, &drop);
}

namespace {

// libX11 and libXtst opened at run time: the driver needs no X headers to build.
struct ServerInput {
  // Stays null unless both libraries, all four functions and the connection were obtained, so
  // callers need to test only this field.
  void* display = nullptr;
  int (*fakeMotion)(void*, int, int, int, unsigned long) = nullptr;
  int (*fakeButton)(void*, unsigned, int, unsigned long) = nullptr;
  int (*flush)(void*) = nullptr;

  ServerInput()
  {
    // The handles are not closed, because the function pointers are used for as long as the
    // process runs.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11 || !xtst)
      return;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
    fakeMotion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst, "XTestFakeMotionEvent"));
    fakeButton = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeButtonEvent"));
    if (open && flush && fakeMotion && fakeButton)
      display = open(nullptr);
  }
};

ServerInput& serverInput()
{
  // Built at the first call, so the libraries are loaded only in runs that use server input.
  static ServerInput input;
  return input;
}

} // namespace

bool Driver::serverMoveTo(QPoint screen)
{
  ServerInput& x = serverInput();
  if (!x.display)
    return false;
  // the server counts device pixels
  const qreal ratio = mainWindow() ? mainWindow()->devicePixelRatioF() : 1.0;
  // Screen -1 means the one the pointer is on. At a ratio of 1.5, x 100 becomes 150.
  x.fakeMotion(x.display, -1, qRound(screen.x() * ratio), qRound(screen.y() * ratio), 0);
  // Xlib buffers requests; without the flush the motion could stay in the client.
  x.flush(x.display);
  return true;
}

bool Driver::serverButton(bool down)
{
  ServerInput& x = serverInput();
  if (!x.display)
    return false;
  x.fakeButton(x.display, 1, down ? 1 : 0, 0);
  x.flush(x.display);
  return true;
}

} // namespace E2E
