#include "Window/ToolTips.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include "Event/EventService.h"
#include "Window/ProgramWindow.h"
#include "Window/Translate.h"
#include "Window/WindowControl.h"

namespace Window {
namespace {

struct State {
  bool shown = false;
  int timeout = 0;
  std::wstring text;
  QPoint point;
  QTimer* timer = nullptr;
  bool outlastsRelease = false; // a timed tip shown since the last press: the next release keeps it
};

State& state();

// Qt takes its tip down at every mouse press and release. A timed tip that a press brought up
// (a button that answers with a hint) would vanish with the release of that same click, so it is
// put back once the release has gone through; a later press takes it down as before.
class ButtonWatch : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override
  {
    Event::EventService::receivePosted();
    State& s = state();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      s.outlastsRelease = false; // seen before the press is handled: a tip it shows comes after
      break;
    case QEvent::MouseButtonRelease:
      if (s.outlastsRelease) {
        s.outlastsRelease = false;
        QTimer::singleShot(0, this, [] {
          const State& now = state();
          if (now.shown && now.timeout > 0)
            QToolTip::showText(now.point, QString::fromStdWString(now.text));
        });
      }
      break;
    default:
      break;
    }
    return false;
  }
};

State& state()
{
  static State s;
  if (!s.timer) {
    s.timer = new QTimer(QCoreApplication::instance());
    s.timer->setSingleShot(true);
    QObject::connect(s.timer, &QTimer::timeout, [] {
      if (state().timeout != 0 && state().shown)
        ToolTips::hide();
    });
    QCoreApplication::instance()->installEventFilter(new ButtonWatch(QCoreApplication::instance()));
  }
  return s;
}

} // namespace

void ToolTips::show(QPoint p, const std::wstring& text, int t)
{
  State& s = state();
  if (t != 0) {
    s.timeout = t;
    if (t > 0)
      s.timer->start(t);
  } else if (s.timeout != 0) {
    s.timeout = 0;
    s.timer->stop();
  }
  std::wstring shownText = translate("Message", text);
  if (shownText.size() > 1023)
    shownText.resize(1023);
  s.text = shownText;
  s.point = p;
  s.shown = true;
  s.outlastsRelease = t > 0;
  // Qt keeps the tip on the screen horizontally by itself
  QToolTip::showText(p, QString::fromStdWString(shownText));
}

void ToolTips::showAtCursor(const std::wstring& text, int t) { show(QCursor::pos() + QPoint(0, 32), text, t); }

void ToolTips::showBesideControl(const WindowControl& control, const std::wstring& text)
{
  QPoint p(control.visible.x + control.visible.width + 2, control.visible.y);
  if (control.window)
    p = control.window->screenFromClient(p);
  show(p, text, 0);
}

void ToolTips::showBelowWindow(const ProgramWindow& window, const std::wstring& text, const std::wstring& detail)
{
  const QRect g = window.frameGeometry();
  show(QPoint(g.left(), g.bottom() + 2), translate("Message", text) + L" " + detail, 3000);
}

void ToolTips::hide()
{
  State& s = state();
  if (!s.shown)
    return;
  s.shown = false;
  s.timeout = 0;
  s.outlastsRelease = false;
  s.timer->stop();
  QToolTip::hideText();
}

void ToolTips::hideTracking()
{
  if (state().timeout < 0)
    hide();
}

bool ToolTips::shown() { return state().shown; }
const std::wstring& ToolTips::text() { return state().text; }
int ToolTips::timeout() { return state().timeout; }
QPoint ToolTips::point() { return state().point; }

} // namespace Window
