// setting 1: new project, an image dropped on the timeline and clicked, its X changed in the
// object setting window by dragging the slider and by typing, the preview checked to follow,
// both changes undone, saved, quit.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"

using E2E::Driver;

namespace E2E {
namespace {

// The X of the object's output, as stored.
double objectX()
{
  // The output is read from the second place in the chain, hence the size check. A missing object
  // or item gives NAN, which fails the comparisons the steps wait on.
  auto o = onlyObject();
  auto* x = o && o->chain.size() > 1 ? dynamic_cast<Effect::EffectItemNumber*>(o->chain[1]->findItem(L"X")) : nullptr;
  return x ? x->valueAt(0) : NAN;
}

// The row "X" of the setting window's first block, when the window shows the object.
Component::EffectItemNumberControl* xRow() { return numberRow(L"X", true); }

// The middle column of the image's orange pixels in the preview, in scene pixels; NAN when the
// preview shows none.
double previewColumn()
{
  auto* preview = Component::PreviewEditComponent::getPointer();
  Edit::Scene* s = currentScene();
  if (!preview || !preview->preview() || !s)
    return NAN;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() == 0)
    return NAN;
  double sum = 0;
  long count = 0;
  // Only the mean of x is wanted, so every second row is enough and halves the work.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 180 && qGreen(p) > 80 && qGreen(p) < 180 && qBlue(p) < 80) {
        sum += x;
        ++count;
      }
    }
  // Scaled from bitmap to scene width so it can be compared with X directly: a mean of 320 in a
  // bitmap 640 wide is 960 in a scene 1920 wide.
  return count ? sum / double(count) * double(s->width) / double(image.width()) : NAN;
}

// The tolerance is inclusive. A NAN on either side gives false, so a step keeps waiting while the
// preview shows no image.
bool near(double a, double b, double tolerance) { return std::isfinite(a) && std::fabs(a - b) <= tolerance; }

} // namespace

void settingScenario(Driver& d, int phase, const QString& dir)
{
  const QString image = dir + "/picture.png";
  // Static so that the steps, which run after this function has returned, can compare with values
  // measured by earlier ones.
  static double start = NAN, dragged = NAN;
  addStartSteps(d);
  if (phase != 1) {
    addQuitSteps(d);
    return;
  }
  addNewProjectSteps(d);
  d.add("image dropped", [image] {
    // Captured by value below, since the gesture may run after the step has returned.
    const QPoint p = objectAreaPoint(2, 10); // layer 0 at the cursor
    gesture([p, image] { Driver::dropFiles(Driver::mainWindow(), p, {image}); });
    return true;
  });
  d.add("object clicked", [] {
    auto o = onlyObject();
    if (gestureRunning || Driver::dialog() || !o)
      return false;
    // Five pixels right of the object's start, to hit its body and not its edge.
    const int x = Component::EditComponent::Get()->xOf(o->startFrame) + 5;
    gesture([x] { Driver::click(Driver::mainWindow(), objectAreaPoint(x, 12)); });
    return true;
  });
  d.add("setting window shows the object", [&d] {
    Component::EffectItemNumberControl* row = xRow();
    // Measured at each try; the value of the passing try is the base for all later preview checks.
    start = previewColumn();
    if (gestureRunning || !row || !row->startSlider->hitTestable || !std::isfinite(start))
      return false;
    d.report(QStringLiteral("start X %1 preview %2").arg(objectX()).arg(start, 0, 'f', 1));
    return true;
  });
  d.add("slider dragged", [] {
    const Window::Rect r = xRow()->startSlider->button->full;
    Window::ProgramWindow* w = xRow()->startSlider->button->window;
    // Starts from the slider's middle and ends 40 widget pixels to the right, which has to raise
    // X.
    const QPoint from = windowPoint(w, r.x + r.width / 2, r.y + r.height / 2);
    gesture([w, from] { Driver::drag(w, from, from + QPoint(40, 0), 10); });
    return true;
  });
  d.add("preview follows the drag", [&d] {
    if (gestureRunning)
      return false;
    const double x = objectX(), column = previewColumn();
    // Written as !(x > 0) so that NAN waits too. The exact X of the drag is not fixed, only that
    // the picture moved by the same amount: from 960, an X of 40 needs a column from 998 to 1002.
    if (!(x > 0) || !near(column, start + x, 2.0))
      return false;
    // Kept for the undo check, which must come back to exactly this value.
    dragged = x;
    d.report(QStringLiteral("dragged X %1 preview %2").arg(x).arg(column, 0, 'f', 1));
    return true;
  });
  d.add("value typed", [] {
    const Window::Rect r = xRow()->startSlider->button->full;
    Window::ProgramWindow* w = xRow()->startSlider->button->window;
    const QPoint p = windowPoint(w, r.x + 10, r.y + r.height / 2);
    // Ctrl+A first, so that 123 replaces the dragged value instead of being added to its digits.
    gesture([w, p] {
      Driver::click(w, p);
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(w, QStringLiteral("123"));
      QTest::keyClick(w, Qt::Key_Return);
    });
    return true;
  });
  d.add("preview follows the typed value", [&d] {
    if (gestureRunning)
      return false;
    const double x = objectX(), column = previewColumn();
    // The typed number must be stored exactly; only the measured column has a tolerance, of two
    // scene pixels.
    if (x != 123.0 || !near(column, start + 123.0, 2.0))
      return false;
    d.report(QStringLiteral("typed X %1 preview %2").arg(x).arg(column, 0, 'f', 1));
    return true;
  });
  d.add("undo", [] {
    // Sent to the main window, though the typing went to the slider's own window.
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
    return true;
  });
  d.add("typing undone", [&d] {
    // One undo takes back the typing alone: X returns to the dragged value, not to 0, and the
    // preview follows.
    if (gestureRunning || objectX() != dragged || !near(previewColumn(), start + dragged, 2.0))
      return false;
    d.report(QStringLiteral("undone X %1").arg(objectX()));
    return true;
  });
  d.add("undo again", [] {
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
    return true;
  });
  d.add("drag undone", [&d] {
    // The second undo must take back the whole drag at once, bringing X to 0 and the image to its
    // first column.
    if (gestureRunning || objectX() != 0.0 || !near(previewColumn(), start, 2.0))
      return false;
    d.report(QStringLiteral("restored X %1").arg(objectX()));
    return true;
  });
  // Saved after both undos, so the project is written with X back at 0.
  addSaveAsSteps(d, dir + "/setting.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
