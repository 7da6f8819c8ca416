// scenechange 1: new project; a 図形 on Layer1 and a シーンチェンジ on Layer2, both from frame 0,
// placed through the object area's context menu; the cursor clicked to the start, the middle and
// the end of the change: the preview's centre goes from the before image (nothing, black) through
// the cross-fade to the white circle.
#include <QImage>
#include <QMenu>
#include <functional>
#include <memory>
#include <utility>

#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Scenarios.h"

using E2E::Driver;

namespace E2E {
namespace {

std::shared_ptr<Edit::Object> firstObject(int layer)
{
  Edit::Scene* s = currentScene();
  if (!s || s->getLayerEntry(layer).objects.empty())
    return nullptr;
  return s->getLayerEntry(layer).objects.front();
}

QPoint rowAt(int layer, int frame)
{
  const auto* timeline = Component::EditComponent::Get();
  return objectAreaPoint(timeline->xOf(frame), timeline->yOf(layer) + timeline->layerHeight / 2);
}

// The grey level of the preview's centre, or -1 while there is no picture.
int previewCentre()
{
  auto* preview = Component::PreviewEditComponent::getPointer();
  if (!preview || !preview->preview())
    return -1;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() == 0)
    return -1;
  return qGreen(image.pixel(image.width() / 2, image.height() / 2));
}

void addSceneChangeSteps(Driver& d)
{
  d.add("scene change menu", [] {
    if (gestureRunning || Driver::dialog() || Driver::openMenu() || !firstObject(0))
      return false;
    const QPoint p = rowAt(1, 0);
    post([p] {
      Driver::moveTo(Driver::mainWindow(), p - QPoint(1, 0));
      Driver::click(Driver::mainWindow(), p, Qt::RightButton);
    });
    return true;
  });
  d.add("scene change add entry", [] { return Driver::clickMenuEntry(QStringLiteral("オブジェクトを追加")); });
  d.add("scene change entry", [] {
    QMenu* menu = Driver::openMenu();
    if (!menu || menu->title().remove('&') != QStringLiteral("オブジェクトを追加"))
      return false;
    post([] { Driver::clickMenuEntry(QStringLiteral("シーンチェンジ")); });
    return true;
  });
  // The entry sits in the category's submenu of the same name.
  d.add("scene change placed", [&d] {
    if (QMenu* menu = Driver::openMenu()) {
      if (menu->title().remove('&') == QStringLiteral("シーンチェンジ"))
        post([] { Driver::clickMenuEntry(QStringLiteral("シーンチェンジ")); });
      return false;
    }
    const auto o = firstObject(1);
    if (Driver::dialog() || !o)
      return false;
    d.report(QStringLiteral("placed %1 frames %2..%3")
                 .arg(QString::fromStdWString(o->chain.front()->getDisplayName()))
                 .arg(o->startFrame)
                 .arg(o->endFrame));
    return true;
  });
}

// A click on the empty Layer5 at the frame; waits for the preview of that frame.
void showFrameSteps(Driver& d, const QString& what, std::function<int()> frameOf)
{
  d.add(what + " click", [frameOf] {
    const int frame = frameOf();
    if (gestureRunning || Driver::dialog() || Driver::openMenu() || frame < 0)
      return false;
    const QPoint p = rowAt(4, frame);
    post([p] {
      Driver::moveTo(Driver::mainWindow(), p);
      Driver::click(Driver::mainWindow(), p);
    });
    return true;
  });
  auto last = std::make_shared<std::pair<int, int>>(-1, 0); // value, times seen in a row
  d.add(what + " shown", [&d, what, frameOf, last] {
    Edit::Scene* s = currentScene();
    const int frame = frameOf();
    if (!s || s->cursorFrame != frame)
      return false;
    const int centre = previewCentre();
    if (centre < 0)
      return false;
    // The preview is drawn a moment after the cursor moved: the value must have settled.
    last->second = centre == last->first ? last->second + 1 : 0;
    last->first = centre;
    if (last->second < 10)
      return false;
    d.report(QStringLiteral("%1 frame %2 centre %3").arg(what).arg(frame).arg(centre));
    return true;
  });
}

} // namespace

void sceneChangeScenario(Driver& d, int, const QString& dir)
{
  addStartSteps(d);
  addNewProjectSteps(d);
  addObjectSteps(d, 0, 0, QStringLiteral("図形"));
  addSceneChangeSteps(d);
  const auto length = [] {
    const auto o = firstObject(1);
    return o ? o->endFrame - o->startFrame : -1;
  };
  showFrameSteps(d, QStringLiteral("middle"), [length] { return length() < 0 ? -1 : length() / 2; });
  showFrameSteps(d, QStringLiteral("end"), [length] { return length(); });
  showFrameSteps(d, QStringLiteral("start"), [length] { return length() < 0 ? -1 : 0; });
  addSaveAsSteps(d, dir + "/scenechange.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
