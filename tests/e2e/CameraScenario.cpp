// camera 1: new project; an image dropped on Layer2 and on Layer3, カメラ制御 placed on Layer1
// through the object area's context menu and clicked; its Z typed in the setting window (-1024 to
// -256: four times as near); the preview's orange grows with it; saved, quit.
#include <QImage>
#include <QMenu>
#include <QTest>
#include <memory>

#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Control/ButtonControl.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"

using E2E::Driver;

namespace E2E {
namespace {

// Null means "not there yet": no scene, a layer index beyond the count, or an empty layer. The
// steps below test for it and are simply tried again on a later tick.
std::shared_ptr<Edit::Object> firstObject(int layer)
{
  Edit::Scene* s = currentScene();
  if (!s || layer >= s->getLayerCount() || s->getLayerEntry(layer).objects.empty())
    return nullptr;
  return s->getLayerEntry(layer).objects.front();
}

// Aims at the vertical middle of the layer's row, so the point keeps its distance from the
// neighbouring rows at whatever height the rows have.
QPoint rowAt(int layer, int frame)
{
  const auto* timeline = Component::EditComponent::Get();
  return objectAreaPoint(timeline->xOf(frame), timeline->yOf(layer) + timeline->layerHeight / 2);
}

// How many pixels of the preview show the image's orange.
int previewOrange()
{
  // -1 stands for "no preview yet" and 0 for "no orange in it"; a caller that waits for n > 0
  // treats both alike.
  auto* preview = Component::PreviewEditComponent::getPointer();
  if (!preview || !preview->preview())
    return -1;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // A colour such as (255, 128, 0) passes. White fails on green and blue, black on red, so
      // only the images count.
      if (qRed(p) > 200 && qGreen(p) > 80 && qGreen(p) < 180 && qBlue(p) < 60)
        ++n;
    }
  return n;
}

// Yields NAN while the object or its item is missing. NAN is unequal to every number, so the tests
// with != below keep their steps waiting.
double cameraZ()
{
  const auto o = firstObject(0);
  auto* z = o ? dynamic_cast<Effect::EffectItemNumber*>(o->chain.front()->findItem(L"Z")) : nullptr;
  return z ? z->valueAt(0) : NAN;
}

// The count must have settled: the preview is drawn a moment after the change.
bool settled(const std::shared_ptr<std::pair<int, int>>& last, int value)
{
  // Counts repeats in a row: the first reading of a value gives 0, so ten more equal ones are
  // needed, about a second at the driver's 100 ms tick. Any other value starts again at 0.
  last->second = value == last->first ? last->second + 1 : 0;
  last->first = value;
  return last->second >= 10;
}

void addDropStep(Driver& d, int layer, const QString& image)
{
  d.add(QStringLiteral("image dropped on layer %1").arg(layer + 1), [layer, image] {
    // The drop on index 2 waits until index 1 holds its object, which keeps the drops in order.
    // Index 1 has no drop before it to wait for.
    if (gestureRunning || Driver::dialog() || Driver::openMenu() || (layer > 1 && !firstObject(layer - 1)))
      return false;
    const QPoint p = rowAt(layer, 0) + QPoint(2, 0);
    gesture([p, image] { Driver::dropFiles(Driver::mainWindow(), p, {image}); });
    return true;
  });
}

} // namespace

void cameraScenario(Driver& d, int, const QString& dir)
{
  const QString image = dir + "/picture.png";
  // The steps run long after this function has returned. Static storage lets one step store the
  // count at Z -1024 and a later one compare with it.
  static int plain = 0;
  addStartSteps(d);
  addNewProjectSteps(d);
  addDropStep(d, 1, image);
  addDropStep(d, 2, image);
  d.add("camera menu", [] {
    if (gestureRunning || Driver::dialog() || Driver::openMenu() || !firstObject(2))
      return false;
    const QPoint p = rowAt(0, 0);
    // The click is handed to post instead of being made here: if it held the step inside the
    // menu's event loop, Driver::tick would start no other step until this one returned.
    post([p] {
      Driver::moveTo(Driver::mainWindow(), p - QPoint(1, 0));
      Driver::click(Driver::mainWindow(), p, Qt::RightButton);
    });
    return true;
  });
  d.add("camera add entry", [] { return Driver::clickMenuEntry(QStringLiteral("オブジェクトを追加")); });
  d.add("camera category", [] {
    QMenu* menu = Driver::openMenu();
    if (!menu || menu->title().remove('&') != QStringLiteral("オブジェクトを追加"))
      return false;
    // The entry may stand directly in this menu or one level deeper. When the first click finds
    // nothing, the category is opened and the next step clicks the entry there.
    post([] {
      if (!Driver::clickMenuEntry(QStringLiteral("カメラ制御")))
        Driver::clickMenuEntry(QStringLiteral("オブジェクト制御"));
    });
    return true;
  });
  d.add("camera placed", [&d] {
    // An open menu means the placing is not finished, so the step returns false either way; it
    // clicks only once the category's sub-menu is the active one.
    if (QMenu* menu = Driver::openMenu()) {
      if (menu->title().remove('&') == QStringLiteral("オブジェクト制御"))
        post([] { Driver::clickMenuEntry(QStringLiteral("カメラ制御")); });
      return false;
    }
    const auto o = firstObject(0);
    if (Driver::dialog() || !o)
      return false;
    d.report(QStringLiteral("placed %1").arg(QString::fromStdWString(o->chain.front()->getDisplayName())));
    return true;
  });
  d.add("camera clicked", [] {
    const auto o = firstObject(0);
    if (gestureRunning || Driver::dialog() || Driver::openMenu() || !o)
      return false;
    const QPoint p = rowAt(0, o->startFrame) + QPoint(5, 0);
    gesture([p] { Driver::click(Driver::mainWindow(), p); });
    return true;
  });
  // Shared, because the counter has to keep its state from one try of the step to the next.
  auto last = std::make_shared<std::pair<int, int>>(-1, 0);
  d.add("preview under the camera", [&d, last] {
    const int n = previewOrange();
    // settled stands last on purpose: a reading enters the count only when the Z is right and
    // orange is visible.
    if (gestureRunning || !numberRow(L"Z") || cameraZ() != -1024 || n <= 0 || !settled(last, n))
      return false;
    plain = n;
    d.report(QStringLiteral("Z -1024: %1 pixels").arg(n));
    return true;
  });
  d.add("Z in view", [] {
    auto* window = Component::SettingComponent::getPointer();
    const Window::Rect r = numberRow(L"Z")->startSlider->button->full;
    const Window::Rect& area = window->clientRect;
    if (r.y >= area.y && r.y + r.height <= area.y + area.height)
      return true;
    // Brings the row a third of the way down the area. With area.y 100, height 300, offset 0 and
    // r.y 600 the new offset is 400, which moves the row to 200. Returning false makes the next
    // try measure again.
    window->scrollTo(window->scrollOffset + (r.y - area.y) - area.height / 3);
    return false;
  });
  d.add("Z typed", [] {
    auto* row = numberRow(L"Z");
    const Window::Rect r = row->startSlider->button->full;
    Window::ProgramWindow* w = row->startSlider->button->window;
    const QPoint p = windowPoint(w, r.x + 10, r.y + r.height / 2);
    gesture([w, p] {
      Driver::click(w, p);
      // Selects the old number first, so that the typed text replaces it instead of being added to
      // it.
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(w, QStringLiteral("-256"));
      QTest::keyClick(w, Qt::Key_Return);
    });
    return true;
  });
  // A counter of its own, so the readings of the earlier preview step do not count towards this
  // one.
  auto near = std::make_shared<std::pair<int, int>>(-1, 0);
  d.add("preview follows Z", [&d, near] {
    const int n = previewOrange();
    if (gestureRunning || cameraZ() != -256 || n <= plain || !settled(near, n))
      return false;
    d.report(QStringLiteral("Z -256: %1 pixels").arg(n));
    return true;
  });
  addSaveAsSteps(d, dir + "/camera.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
