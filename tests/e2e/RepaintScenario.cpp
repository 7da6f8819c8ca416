// repaint 1 (with a window manager on a 1280x720 screen): new project; the log, colour, time-curve
// and explorer windows shown and closed again from the 表示 menu, and the main window maximized and
// restored. Before each change the window's picture is overwritten with a colour no panel uses;
// after it the window as the X server shows it must hold none of that colour: every area a panel
// leaves, every gap and margin is painted again. The log window is also floated and docked again
// from its context menu.
// pick 1 (with a window manager on a 1280x720 screen): new project of 1280x720; a movie on Layer1
// and a circle on Layer3 at the frame's centre, the circle focused; pointer and button through the
// X server. The circle pressed at its centre and 12 pixels from it on each side and dragged (each
// undone): the circle moves, the movie stays. Then the circle comes back under a pointer that
// rests over the movie (a redo) and is pressed there without a move: the circle moves.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>

#include "Component/Explorer/ExplorerComponent.h"
#include "Component/Log/LogComponent.h"
#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Preview/PreviewVideoControl.h"
#include "Component/Timeline/EditComponent.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowClient.h"
#include "Window/WindowService.h"

using E2E::Driver;

namespace E2E {
namespace {

constexpr QRgb kStale = 0xff01fe03; // a green no panel or icon paints

Window::ProgramWindow* mainProgramWindow() { return static_cast<Window::ProgramWindow*>(Driver::mainWindow()); }

// Overwrites the main window's picture, as old pixels of another layout would be: rows of that green
// between black ones, so that a colour laid over them without covering them shows stripes.
void spoilPicture(Window::ProgramWindow* w)
{
  if (!w || !w->target || !w->target->hasRenderTarget() || w->target->painter().isActive())
    return;
  QImage& image = w->target->backBuffer();
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line, line + image.width(), y % 2 ? 0xff000000 : kStale);
  }
}

// How many pixels of the preview's margins (its image view outside the image) differ from the
// colour most of them have.
int unevenMargin(const QImage& image, const QRegion& covered)
{
  auto* preview = Component::PreviewEditComponent::getPointer();
  if (!preview || preview->isHidden())
    return 0;
  const Component::PreviewVideoControl& video = *preview->preview()->video();
  const QRect view(video.full.x, video.full.y, video.full.width, video.full.height);
  const QRect picture = QRect(QPoint(int(std::lround(video.view.left)), int(std::lround(video.view.top))),
                              QPoint(int(std::lround(video.view.right)) - 1, int(std::lround(video.view.bottom)) - 1))
                            .translated(view.topLeft())
                            .adjusted(-1, -1, 1, 1);
  std::map<QRgb, int> colours;
  for (int y = view.top(); y <= view.bottom() && y < image.height(); ++y)
    for (int x = view.left(); x <= view.right() && x < image.width(); ++x)
      if (!picture.contains(x, y) && !covered.contains(QPoint(x, y)))
        ++colours[image.pixel(x, y)];
  int total = 0, most = 0;
  for (const auto& [colour, count] : colours) {
    total += count;
    most = std::max(most, count);
  }
  return total - most;
}

// The window's client area as the X server shows it, and what floating frames cover of it.
QImage screenPicture(Window::ProgramWindow* w, QRegion& covered)
{
  QScreen* screen = w ? w->screen() : nullptr;
  if (!screen)
    return {};
  QImage image = screen->grabWindow(w->winId(), 0, w->clientTop(), w->width(), w->clientHeight())
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32);
  covered = {};
  for (Window::ProgramWindow* frame : Window::ProgramWindow::all())
    if (frame != w && frame != mainProgramWindow() && frame->isVisible())
      covered += QRect(w->clientFromScreen(frame->frameGeometry().topLeft()), frame->frameGeometry().size());
  return image;
}

struct Stale {
  int count = 0;
  QRect box;
};

Stale stalePixels(const QImage& image, const QRegion& covered)
{
  Stale s;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xffffff) == (kStale & 0xffffff) && !covered.contains(QPoint(x, y))) {
        ++s.count;
        s.box |= QRect(x, y, 1, 1);
      }
  }
  return s;
}

bool idle() { return !gestureRunning && !Driver::dialog() && !Driver::openMenu(); }

// The window's picture spoiled (the main window's unless told), then the change; after a few turns
// of the loop the screen is checked.
void changeSteps(Driver& d, const QString& name, std::function<void()> change, std::function<bool()> done,
                 const QString& dir, std::function<Window::ProgramWindow*()> window = mainProgramWindow)
{
  d.add(name, [change, window] {
    if (gestureRunning || Driver::dialog() || !window())
      return false;
    spoilPicture(window());
    gesture(change);
    return true;
  });
  d.add(name + " done", [done] { return idle() && done(); });
  d.add(name + " settled", [] {
    static int turns = 0;
    QApplication::processEvents();
    return ++turns % 5 == 0;
  });
  d.add(name + " checked", [&d, name, dir, window] {
    QRegion covered;
    const QImage image = window() ? screenPicture(window(), covered) : QImage();
    if (image.isNull())
      return false;
    const Stale s = stalePixels(image, covered);
    const int uneven = window() == mainProgramWindow() ? unevenMargin(image, covered) : 0;
    if (s.count || uneven)
      image.save(QStringLiteral("%1/stale-%2.png").arg(dir, QString(name).replace(' ', '-')));
    d.report(QStringLiteral("%1: margin uneven %7, stale %2 at %3 %4 %5 %6")
                 .arg(name)
                 .arg(s.count)
                 .arg(s.box.x())
                 .arg(s.box.y())
                 .arg(s.box.width())
                 .arg(s.box.height())
                 .arg(uneven));
    return true;
  });
}

Window::WindowClient* client(const std::wstring& key)
{
  Window::WindowService* service = Window::WindowService::Get();
  auto it = service ? service->clientNames.find(key) : decltype(service->clientNames.end()){};
  return service && it != service->clientNames.end() ? it->second.client : nullptr;
}

std::wstring keyOfTitle(const QString& title)
{
  Window::WindowService* service = Window::WindowService::Get();
  if (!service)
    return {};
  for (const auto& [key, entry] : service->clientNames)
    if (entry.client && QString::fromStdWString(entry.client->getTitle()) == title)
      return key;
  return {};
}

// The first explorer for its menu entry: its title is its folder once it shows.
Window::WindowClient* explorer(const QString& entry)
{
  auto& list = Component::ExplorerComponent::instances();
  return entry == QStringLiteral("メディアエクスプローラー:1") && !list.empty() ? list.front() : nullptr;
}

// 表示 > the entry (inside the sub-menu when given): the window shown or hidden.
void toggleSteps(Driver& d, const QString& entry, const QString& sub, bool show, const QString& dir)
{
  const QString name = QStringLiteral("%1 %2").arg(show ? "show" : "close", entry);
  d.add(name + " menu", [] { return idle() && Driver::openMenuBar(QStringLiteral("表示")); });
  if (!sub.isEmpty())
    d.add(name + " sub-menu", [sub] { return Driver::openMenu() && Driver::clickMenuEntry(sub); });
  changeSteps(
      d, name,
      [entry, sub] {
        QMenu* menu = Driver::openMenu();
        if (menu && (sub.isEmpty() || menu->title().remove('&') == sub))
          Driver::clickMenuEntry(explorer(entry) ? QString::fromStdWString(explorer(entry)->getTitle()) : entry);
      },
      [entry, show] {
        Window::WindowClient* c = explorer(entry) ? explorer(entry) : client(keyOfTitle(entry));
        return c && c->isHidden() != show;
      },
      dir);
}

// The log window's context menu, ウィンドウ配置 > the entry: the window floats or docks again.
void placementSteps(Driver& d, const QString& entry, bool floating, const QString& dir)
{
  d.add(entry + " menu", [] {
    auto* log = Component::LogComponent::Get();
    if (!idle() || !log || log->isHidden() || !log->view || !log->view->window)
      return false;
    Window::ProgramWindow* w = log->view->window;
    const Window::Rect r = log->view->full;
    const QPoint p = windowPoint(w, r.x + r.width / 2, r.y + r.height / 2);
    post([w, p] { Driver::click(w, p, Qt::RightButton); });
    return true;
  });
  d.add(entry + " placement menu", [] { return Driver::clickMenuEntry(QStringLiteral("ウィンドウ配置")); });
  changeSteps(
      d, entry,
      [entry] {
        QMenu* menu = Driver::openMenu();
        if (menu && menu->title().remove('&') == QStringLiteral("ウィンドウ配置"))
          Driver::clickMenuEntry(entry);
      },
      [floating] {
        auto* log = Component::LogComponent::Get();
        return log && !log->isHidden() && log->isFloating() == floating && log->view && log->view->window &&
               log->view->window->isVisible();
      },
      dir);
}

// ---- pick ----

std::shared_ptr<Edit::Object> objectOn(int layer)
{
  Edit::Scene* s = currentScene();
  return s && s->getLayerEntry(layer).objects.size() == 1 ? s->getLayerEntry(layer).objects.front() : nullptr;
}

double xOf(const std::shared_ptr<Edit::Object>& o)
{
  auto* x = o && o->chain.size() > 1 ? dynamic_cast<Effect::EffectItemNumber*>(o->chain[1]->findItem(L"X")) : nullptr;
  return x ? x->valueAt(0) : NAN;
}

} // namespace

void repaintScenario(Driver& d, int, const QString& dir)
{
  addStartSteps(d);
  addNewProjectSteps(d);
  for (const QString& entry : {QStringLiteral("ログ表示"), QStringLiteral("色設定"), QStringLiteral("時間制御編集")}) {
    toggleSteps(d, entry, {}, true, dir);
    toggleSteps(d, entry, {}, false, dir);
  }
  toggleSteps(d, QStringLiteral("メディアエクスプローラー:1"), QStringLiteral("メディアエクスプローラー"), true, dir);
  toggleSteps(d, QStringLiteral("メディアエクスプローラー:1"), QStringLiteral("メディアエクスプローラー"), false, dir);
  toggleSteps(d, QStringLiteral("ログ表示"), {}, true, dir);
  placementSteps(d, QStringLiteral("ウィンドウを分離"), true, dir);
  static QSize floated;
  const auto logFrame = []() -> Window::ProgramWindow* {
    auto* log = Component::LogComponent::Get();
    return log && log->isFloating() && log->view ? log->view->window : nullptr;
  };
  changeSteps(
      d, QStringLiteral("floating log resized"),
      [logFrame] {
        floated = logFrame()->size() + QSize(80, 60);
        logFrame()->resize(floated);
      },
      [logFrame] { return logFrame() && logFrame()->size() == floated; }, dir, logFrame);
  placementSteps(d, QStringLiteral("ウィンドウを統合"), false, dir);
  static QSize normal;
  changeSteps(
      d, QStringLiteral("maximized"),
      [] {
        normal = Driver::mainWindow()->size();
        Driver::mainWindow()->showMaximized();
      },
      [] { return Driver::mainWindow()->isMaximized() && Driver::mainWindow()->size() != normal; }, dir);
  changeSteps(
      d, QStringLiteral("restored"), [] { Driver::mainWindow()->showNormal(); },
      [] { return !Driver::mainWindow()->isMaximized() && Driver::mainWindow()->size() == normal; }, dir);
  toggleSteps(d, QStringLiteral("ログ表示"), {}, false, dir);
  addQuitSteps(d);
}

void pickScenario(Driver& d, int, const QString& dir)
{
  const QString movie = dir + "/movie.mp4";
  addStartSteps(d);
  d.add("ctrl+n", [] {
    post([] { Driver::key(Driver::mainWindow(), Qt::Key_N, Qt::ControlModifier); });
    return true;
  });
  d.add("new project of 1280x720", [] {
    QWidget* dialog = Driver::dialog(QStringLiteral("プロジェクトを新規作成"));
    if (!dialog)
      return false;
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
      if (edit->text() == QStringLiteral("1920"))
        edit->setText(QStringLiteral("1280"));
      else if (edit->text() == QStringLiteral("1080"))
        edit->setText(QStringLiteral("720"));
    }
    post([dialog] { Driver::clickButton(dialog, QStringLiteral("OK")); });
    return true;
  });
  d.add("project created", [&d] {
    Edit::Scene* s = currentScene();
    if (Driver::dialog() || !s)
      return false;
    d.report(QStringLiteral("scene %1x%2").arg(s->width).arg(s->height));
    return true;
  });
  d.add("movie dropped", [movie] {
    const QPoint p = objectAreaPoint(2, 10);
    gesture([p, movie] { Driver::dropFiles(Driver::mainWindow(), p, {movie}); });
    return true;
  });
  d.add("movie placed", [] { return idle() && objectOn(0); });
  addObjectSteps(d, 2, 0, QStringLiteral("図形"));
  d.add("circle focused", [] {
    auto circle = objectOn(2);
    Edit::Scene* s = currentScene();
    if (!idle() || !circle)
      return false;
    if (s->focusObject == circle)
      return true;
    const auto* timeline = Component::EditComponent::Get();
    const QPoint p =
        objectAreaPoint(timeline->xOf(circle->startFrame + 5), timeline->yOf(2) + timeline->layerHeight / 2);
    gesture([p] { Driver::click(Driver::mainWindow(), p); });
    return false;
  });
  static QPoint centre;
  d.add("handles shown", [&d] {
    auto* preview = Component::PreviewEditComponent::getPointer();
    auto circle = objectOn(2);
    if (!idle() || !preview || !circle)
      return false;
    Component::PreviewVideoControl* video = preview->preview()->video();
    for (const Anchor::AnchorItem* item : video->interactive)
      if (item->object == circle && item->id == Anchor::AnchorView::kPositionId) {
        centre = QPoint(int(std::lround(item->center.first)) + video->full.x,
                        int(std::lround(item->center.second)) + video->full.y);
        d.report(QStringLiteral("circle handle at %1 %2 radius %3 kind %4 view %5 %6 %7 %8")
                     .arg(centre.x())
                     .arg(centre.y())
                     .arg(item->radius)
                     .arg(item->kind)
                     .arg(video->view.left)
                     .arg(video->view.top)
                     .arg(video->view.right)
                     .arg(video->view.bottom));
        return true;
      }
    return false;
  });
  // pressed at the centre and 12 pixels from it on each side, each drag undone
  for (const QPoint offset : {QPoint(0, 0), QPoint(12, 0), QPoint(-12, 0), QPoint(0, 12), QPoint(0, -12)}) {
    static double movieX = NAN, circleX = NAN;
    const QString name = QStringLiteral("press %1 %2").arg(offset.x()).arg(offset.y());
    d.add(name + " dragged", [offset] {
      if (!idle())
        return false;
      movieX = xOf(objectOn(0));
      circleX = xOf(objectOn(2));
      const QPoint from = mainProgramWindow()->screenFromClient(centre + offset);
      gesture([from] {
        // the pointer comes from below, over the movie, and rests before the press, as a hand's
        for (int i = 10; i >= 0; --i) {
          Driver::serverMoveTo(from + QPoint(0, 8 * i));
          QTest::qWait(30);
        }
        QTest::qWait(300);
        Driver::serverButton(true);
        for (int i = 1; i <= 10; ++i) {
          QTest::qWait(30);
          Driver::serverMoveTo(from + QPoint(6 * i, 0));
        }
        QTest::qWait(100);
        Driver::serverButton(false);
        QTest::qWait(100);
      });
      return true;
    });
    d.add(name + " moved", [&d, name] {
      if (!idle())
        return false;
      const double m = xOf(objectOn(0)), c = xOf(objectOn(2));
      d.report(QStringLiteral("%1: circle %2 movie %3").arg(name).arg(c - circleX).arg(m - movieX));
      return true;
    });
    d.add(name + " undo", [] {
      gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
      return true;
    });
    d.add(name + " undone", [] { return idle() && xOf(objectOn(0)) == movieX && xOf(objectOn(2)) == circleX; });
  }
  // The circle dragged 50 pixels right, undone; the pointer moved there (over the movie alone);
  // redone, so that the circle comes back under the resting pointer; pressed there without a
  // move and dragged: the press takes the circle, which is under it now.
  static double movieX = NAN, circleX = NAN;
  static const QPoint aside(50, 0);
  d.add("circle dragged aside", [] {
    if (!idle())
      return false;
    movieX = xOf(objectOn(0));
    circleX = xOf(objectOn(2));
    const QPoint from = mainProgramWindow()->screenFromClient(centre);
    gesture([from] {
      Driver::serverMoveTo(from);
      QTest::qWait(300);
      Driver::serverButton(true);
      for (int i = 1; i <= 10; ++i) {
        QTest::qWait(30);
        Driver::serverMoveTo(from + aside * i / 10);
      }
      QTest::qWait(100);
      Driver::serverButton(false);
      QTest::qWait(100);
    });
    return true;
  });
  static double asideX = NAN;
  d.add("circle aside", [] {
    asideX = xOf(objectOn(2));
    return idle() && asideX > circleX + 50;
  });
  d.add("aside undo", [] {
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
    return true;
  });
  d.add("aside undone", [] { return idle() && xOf(objectOn(2)) == circleX; });
  d.add("pointer over the movie alone", [] {
    const QPoint p = mainProgramWindow()->screenFromClient(centre + aside);
    gesture([p] {
      Driver::serverMoveTo(p + QPoint(0, 4));
      QTest::qWait(100);
      Driver::serverMoveTo(p);
      QTest::qWait(300);
    });
    return true;
  });
  d.add("aside redo", [] {
    if (!idle())
      return false;
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    return true;
  });
  d.add("aside redone", [] { return idle() && xOf(objectOn(2)) == asideX; });
  d.add("pressed without a move", [] {
    // the new frame with the circle under the pointer is on the screen
    const Component::PreviewVideoControl* video = Component::PreviewEditComponent::getPointer()->preview()->video();
    const auto circle = objectOn(2);
    const QPoint inView = centre + aside - QPoint(video->full.x, video->full.y);
    const bool arrived = std::any_of(video->interactive.begin(), video->interactive.end(), [&](const auto* item) {
      return item->object == circle && item->id == Anchor::AnchorView::kPositionId &&
             item->contains(inView.x(), inView.y());
    });
    if (!arrived)
      return false;
    const QPoint p = mainProgramWindow()->screenFromClient(centre + aside);
    gesture([p] {
      Driver::serverButton(true);
      for (int i = 1; i <= 10; ++i) {
        QTest::qWait(30);
        Driver::serverMoveTo(p + QPoint(0, 3 * i));
      }
      QTest::qWait(100);
      Driver::serverButton(false);
      QTest::qWait(100);
    });
    return true;
  });
  d.add("moved at rest", [&d] {
    if (!idle())
      return false;
    const auto y = [](int layer) {
      auto o = objectOn(layer);
      auto* item =
          o && o->chain.size() > 1 ? dynamic_cast<Effect::EffectItemNumber*>(o->chain[1]->findItem(L"Y")) : nullptr;
      return item ? item->valueAt(0) : NAN;
    };
    d.report(QStringLiteral("resting press: circle %1 movie %2 moved down").arg(y(2)).arg(y(0)));
    return true;
  });
  addSaveAsSteps(d, dir + "/pick.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
