// emptylayer 1: new project; a movie placed on Layer5 of the empty scene through the object area's
// context menu; a click on the header of the empty Layer7 hides that layer; saved, quit.
// settingrows 1: new project; a movie, a sound and an image placed on Layer1 through the context
// menu; each
// clicked in turn (image, movie, audio, image) and the object setting window's pixels on the screen
// checked: below the rows only the window's background, the image's rows the same both times; then
// the splitter left of the window dragged and the window checked again; saved, quit.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "Component/Setting/SettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerHeaderControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"

using E2E::Driver;

namespace E2E {
namespace {

// The object on the layer that starts at the frame.
std::shared_ptr<Edit::Object> objectAt(int layer, int frame)
{
  Edit::Scene* s = currentScene();
  if (!s)
    return nullptr;
  for (const auto& o : s->getLayerEntry(layer).objects)
    if (o->startFrame == frame)
      return o;
  return nullptr;
}

// The object area's point of a frame on a layer's row.
QPoint rowPoint(int layer, int frame)
{
  const auto* timeline = Component::EditComponent::Get();
  return objectAreaPoint(timeline->xOf(frame), timeline->yOf(layer) + timeline->layerHeight / 2);
}

// The setting window as the screen shows it, and how many pixels of its empty part (below the rows,
// left of the scroll bar) are not its background.
struct SettingPicture {
  QImage image;
  int stray = -1;
};

SettingPicture grabSetting()
{
  SettingPicture out;
  auto* window = Component::SettingComponent::getPointer();
  auto* main = static_cast<Window::ProgramWindow*>(Driver::mainWindow());
  QScreen* screen = main ? main->screen() : nullptr;
  if (!window || !screen)
    return out;
  const Window::Rect r = window->clientRect;
  const QPixmap shot = screen->grabWindow(main->winId(), r.x, r.y + main->clientTop(), r.width, r.height);
  out.image = shot.toImage().convertToFormat(QImage::Format_RGB32);
  if (out.image.width() != r.width || out.image.height() != r.height)
    return out;
  const QRgb background = window->renderWindow->brushes.get(Window::StyleBrushList::Background).color.rgb();
  const int top = std::max(window->headerHeight, window->headerHeight + window->contentHeight - window->scrollOffset);
  const int right = r.width - Window::Style::scrollBarSize;
  out.stray = 0;
  for (int y = top; y < r.height; ++y)
    for (int x = 0; x < right; ++x)
      out.stray += (out.image.pixel(x, y) & 0xffffff) != (background & 0xffffff);
  return out;
}

// Clicks the object on the layer, then (a tick later, once the screen shows it) grabs the window.
void showSteps(Driver& d, int layer, int frame, const QString& kind, std::shared_ptr<SettingPicture> into)
{
  d.add("click " + kind, [layer, frame] {
    auto o = objectAt(layer, frame);
    if (gestureRunning || Driver::dialog() || Driver::openMenu() || !o)
      return false;
    const QPoint p = rowPoint(layer, o->startFrame + 5);
    gesture([p] { Driver::click(Driver::mainWindow(), p); });
    return true;
  });
  d.add(kind + " shown", [layer, frame] {
    auto* window = Component::SettingComponent::getPointer();
    return !gestureRunning && window && window->target == objectAt(layer, frame) && !window->blocks.empty();
  });
  d.add(kind + " rows", [&d, kind, into] {
    QApplication::processEvents();
    *into = grabSetting();
    if (into->stray < 0)
      return false;
    d.report(QStringLiteral("rows %1 stray %2").arg(kind).arg(into->stray));
    return true;
  });
}

} // namespace

// Right click on the row, オブジェクトを追加 > entry; waits until the object is on that layer.
void addObjectSteps(Driver& d, int layer, int frame, const QString& entry)
{
  const QString name = QStringLiteral("layer %1 %2").arg(layer + 1).arg(entry);
  d.add(name + " menu", [layer, frame] {
    if (gestureRunning || Driver::dialog() || Driver::openMenu())
      return false;
    const QPoint p = rowPoint(layer, frame);
    post([p] {
      Driver::moveTo(Driver::mainWindow(), p - QPoint(1, 0));
      Driver::click(Driver::mainWindow(), p, Qt::RightButton);
    });
    return true;
  });
  d.add(name + " add entry", [] { return Driver::clickMenuEntry(QStringLiteral("オブジェクトを追加")); });
  d.add(name + " object entry", [entry] {
    QMenu* menu = Driver::openMenu();
    if (!menu || menu->title().remove('&') != QStringLiteral("オブジェクトを追加"))
      return false;
    post([entry] { Driver::clickMenuEntry(entry); });
    return true;
  });
  d.add(name + " placed", [&d, layer, frame] {
    const auto o = objectAt(layer, frame);
    if (Driver::openMenu() || Driver::dialog() || !o)
      return false;
    Edit::Scene* s = currentScene();
    int elsewhere = 0;
    for (int l = 0; l < s->getLayerCount(); ++l)
      if (l != layer)
        elsewhere += int(s->getLayerEntry(l).objects.size());
    d.report(QStringLiteral("placed layer %1 cursor %2 others %3 frames %4..%5")
                 .arg(layer)
                 .arg(s->cursorLayer)
                 .arg(elsewhere)
                 .arg(o->startFrame)
                 .arg(o->endFrame));
    return true;
  });
}

void emptyLayerScenario(Driver& d, int, const QString& dir)
{
  addStartSteps(d);
  addNewProjectSteps(d);
  addObjectSteps(d, 4, 30, QStringLiteral("動画ファイル"));
  d.add("empty header clicked", [] {
    const auto* timeline = Component::EditComponent::Get();
    const auto& header = *timeline->layerHeader;
    const QPoint p = Driver::client(header.full.x + 20, header.full.y + timeline->yOf(6) + timeline->layerHeight / 2);
    gesture([p] { Driver::click(Driver::mainWindow(), p); });
    return true;
  });
  d.add("layer hidden", [&d] {
    Edit::Scene* s = currentScene();
    if (gestureRunning || !s || !s->getLayerEntry(6).settings()->hide)
      return false;
    d.report(QStringLiteral("hidden layer 6 cursor %1 layer0 %2")
                 .arg(s->cursorLayer)
                 .arg(s->getLayerEntry(0).settings()->hide ? "hidden" : "shown"));
    return true;
  });
  addSaveAsSteps(d, dir + "/emptylayer.tvp2");
  addQuitSteps(d);
}

void settingRowsScenario(Driver& d, int, const QString& dir)
{
  addStartSteps(d);
  addNewProjectSteps(d);
  // one layer, so that this holds apart from placing on empty layers
  addObjectSteps(d, 0, 0, QStringLiteral("動画ファイル"));
  addObjectSteps(d, 0, 200, QStringLiteral("音声ファイル"));
  addObjectSteps(d, 0, 400, QStringLiteral("画像ファイル"));
  auto first = std::make_shared<SettingPicture>(), scratch = std::make_shared<SettingPicture>(),
       again = std::make_shared<SettingPicture>();
  showSteps(d, 0, 400, QStringLiteral("image"), first);
  showSteps(d, 0, 0, QStringLiteral("movie"), scratch);
  showSteps(d, 0, 200, QStringLiteral("audio"), scratch);
  showSteps(d, 0, 400, QStringLiteral("image again"), again);
  d.add("image rows compared", [&d, first, again] {
    int differing = first->image.size() == again->image.size() ? 0 : -1;
    for (int y = 0; differing >= 0 && y < first->image.height(); ++y)
      for (int x = 0; x < first->image.width(); ++x)
        differing += first->image.pixel(x, y) != again->image.pixel(x, y);
    d.report(QStringLiteral("image rows differ %1").arg(differing));
    return true;
  });
  static int startX = 0;
  d.add("splitter dragged", [] {
    auto* window = Component::SettingComponent::getPointer();
    const Window::Rect r = window->clientRect;
    startX = r.x;
    const QPoint from = Driver::client(r.x - 1 - Window::Style::windowSeparatorSize / 2, r.y + r.height / 3);
    gesture([from] { Driver::drag(Driver::mainWindow(), from, from - QPoint(160, 0), 16); });
    return true;
  });
  d.add("splitter moved", [&d] {
    auto* window = Component::SettingComponent::getPointer();
    if (gestureRunning || window->clientRect.x >= startX - 100)
      return false;
    d.report(QStringLiteral("splitter moved %1").arg(startX - window->clientRect.x));
    return true;
  });
  auto moved = std::make_shared<SettingPicture>();
  d.add("after splitter rows", [&d, moved] {
    QApplication::processEvents();
    *moved = grabSetting();
    if (moved->stray < 0)
      return false;
    d.report(QStringLiteral("rows after splitter stray %1").arg(moved->stray));
    return true;
  });
  addSaveAsSteps(d, dir + "/settingrows.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
