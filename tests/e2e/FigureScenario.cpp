// figure 1: new project; a 図形 placed on Layer1 at frame 0 through the object area's context menu;
// the preview shows its white circle at the frame's centre; saved, quit.
// figure 2: the project opened from the recent list: the object is still the circle and the
// preview shows it again; quit.
#include <QImage>

#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Scenarios.h"

using E2E::Driver;

namespace E2E {
namespace {

// The white pixels of the preview's frame: their count and centre, in scene pixels.
struct WhiteArea {
  int count = 0;
  double x = 0, y = 0;
};

WhiteArea previewWhite()
{
  WhiteArea area;
  auto* preview = Component::PreviewEditComponent::getPointer();
  Edit::Scene* s = currentScene();
  if (!preview || !preview->preview() || !s)
    return area;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() == 0)
    return area;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240) {
        area.x += x;
        area.y += y;
        ++area.count;
      }
    }
  if (area.count) {
    area.x = area.x / area.count * s->width / image.width();
    area.y = area.y / area.count * s->height / image.height();
  }
  return area;
}

void previewSteps(Driver& d, const QString& what)
{
  d.add(what + " in the preview", [&d, what] {
    const WhiteArea area = previewWhite();
    if (Driver::dialog() || Driver::openMenu() || area.count == 0)
      return false;
    d.report(QStringLiteral("%1 shown at %2 %3").arg(what).arg(qRound(area.x)).arg(qRound(area.y)));
    return true;
  });
}

QString figureName()
{
  Edit::Scene* s = currentScene();
  if (!s || s->getLayerEntry(0).objects.size() != 1)
    return {};
  const auto& chain = s->getLayerEntry(0).objects.front()->chain;
  return chain.empty() ? QString() : QString::fromStdWString(chain.front()->getDisplayName());
}

} // namespace

void figureScenario(Driver& d, int phase, const QString& dir)
{
  const QString path = dir + "/figure.tvp2";
  addStartSteps(d);
  if (phase == 1) {
    addNewProjectSteps(d);
    addObjectSteps(d, 0, 0, QStringLiteral("図形"));
    previewSteps(d, QStringLiteral("figure"));
    addSaveAsSteps(d, path);
  } else {
    addOpenRecentSteps(d, path);
    d.add("reopened figure", [&d] {
      const QString name = figureName();
      if (name.isEmpty())
        return false;
      d.report(QStringLiteral("reopened figure %1").arg(name));
      return true;
    });
    previewSteps(d, QStringLiteral("reopened"));
  }
  addQuitSteps(d);
}

} // namespace E2E
