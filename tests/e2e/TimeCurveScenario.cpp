// timecurve 1: new project, an image dropped on the timeline and clicked; its X given
// 直線移動(時間制御) in the object setting window's movement menu, which shows the time-curve
// window on X; the end value typed; the curve bent by dragging the first anchor's handle; a
// press in the curve's plot moves the cursor to the middle of the object, where the preview must
// show the image where the bent curve puts it; then played and stopped; saved, quit.
#include <QTest>
#include <cmath>

#include "Component/Preview/PlayerNavigateControl.h"
#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Control/ButtonControl.h"
#include "Control/SliderInputControl.h"
#include "Control/TextIconButtonControl.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"

using E2E::Driver;

namespace E2E {
namespace {

Effect::EffectItemNumber* objectX()
{
  // X is looked up in the second element of the chain, so the size is tested before the access.
  auto o = onlyObject();
  return o && o->chain.size() > 1 ? dynamic_cast<Effect::EffectItemNumber*>(o->chain[1]->findItem(L"X")) : nullptr;
}

Component::EffectItemNumberControl* xRow() { return numberRow(L"X", true); }

Component::EffectTimeSettingControl* curveEditor()
{
  // A hidden window counts as no editor. The pointer remains the panel's property, so each step
  // fetches it again instead of keeping it from an earlier one.
  auto* panel = Component::EffectTimeSettingComponent::getPointer();
  return panel && !panel->isHidden() && panel->editor ? panel->editor.get() : nullptr;
}

// A point of the curve's plot (time, progress) in the editor's window.
QPoint plotPoint(const Component::EffectTimeSettingControl& e, double time, double progress)
{
  // Progress grows upwards but window y grows downwards, hence 1 - progress. In a plot 200 wide
  // and 100 high, the point (0.25, 0.25) lies 50 + 10 pixels right of and 75 + 10 pixels below the
  // visible corner; the 10 is the same offset on both axes.
  return windowPoint(e.window, e.visible.x + int(std::lround(e.plotWidth * time)) + 10,
                     e.visible.y + int(std::lround((1 - progress) * e.plotHeight)) + 10);
}

// The middle column of the image's orange pixels in the preview, in scene pixels.
double previewColumn()
{
  auto* preview = Component::PreviewEditComponent::getPointer();
  Edit::Scene* s = currentScene();
  // NAN stands for "cannot be measured now"; callers test it with std::isfinite() and try again.
  if (!preview || !preview->preview() || !s)
    return NAN;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() == 0)
    return NAN;
  double sum = 0;
  long count = 0;
  // Every second row is enough for a mean column and halves the work.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Strong red, middling green and little blue: (255, 128, 0) counts, while white fails on
      // green and blue and the black background fails on red.
      if (qRed(p) > 180 && qGreen(p) > 80 && qGreen(p) < 180 && qBlue(p) < 80) {
        sum += x;
        ++count;
      }
    }
  // The mean is scaled from preview to scene pixels: column 320 of a preview 640 wide is 640 in a
  // scene 1280 wide. Without an orange pixel there is no mean, and dividing by zero is avoided.
  return count ? sum / double(count) * double(s->width) / double(image.width()) : NAN;
}

} // namespace

void timeCurveScenario(Driver& d, int, const QString& dir)
{
  const QString image = dir + "/picture.png";
  // Static, as these values are set in one step and read in a later one, long after this function
  // has returned.
  static double centre = NAN;
  static int playedFrom = 0;
  addStartSteps(d);
  addNewProjectSteps(d);
  d.add("image dropped", [image] {
    const QPoint p = objectAreaPoint(2, 10);
    gesture([p, image] { Driver::dropFiles(Driver::mainWindow(), p, {image}); });
    return true;
  });
  d.add("object clicked", [] {
    auto o = onlyObject();
    if (gestureRunning || Driver::dialog() || !o)
      return false;
    const int x = Component::EditComponent::Get()->xOf(o->startFrame) + 5;
    gesture([x] { Driver::click(Driver::mainWindow(), objectAreaPoint(x, 12)); });
    return true;
  });
  d.add("movement menu", [] {
    Component::EffectItemNumberControl* row = xRow();
    // Measured before the object has any movement. Each try overwrites it, so the value kept is
    // that of the try that passes, which is known to be finite.
    centre = previewColumn();
    if (gestureRunning || !row || !row->label->hitTestable || !std::isfinite(centre))
      return false;
    const Window::Rect r = row->label->full;
    Window::ProgramWindow* w = row->label->window;
    const QPoint p = windowPoint(w, r.x + 8, r.y + r.height / 2);
    post([w, p] {
      Driver::moveTo(w, p);
      Driver::click(w, p);
    });
    return true;
  });
  d.add("time-control movement", [] { return Driver::clickMenuEntry(QStringLiteral("直線移動(時間制御)")); });
  d.add("time-curve window on X", [&d] {
    Component::EffectTimeSettingControl* e = curveEditor();
    // objectX() is tested for null before it is compared, so an editor without an item cannot
    // match a missing X. The width test waits until the plot has been laid out, because
    // plotPoint() depends on its size.
    if (Driver::openMenu() || !e || !objectX() || e->item != objectX() || e->plotWidth < 50)
      return false;
    d.report(QStringLiteral("time window on X %1").arg(e->plotWidth > 0));
    return true;
  });
  d.add("end value typed", [] {
    Component::EffectItemNumberControl* row = xRow();
    if (gestureRunning || !row || !row->endSlider->hitTestable)
      return false;
    const Window::Rect r = row->endSlider->button->full;
    Window::ProgramWindow* w = row->endSlider->button->window;
    const QPoint p = windowPoint(w, r.x + 10, r.y + r.height / 2);
    gesture([w, p] {
      Driver::click(w, p);
      // Everything in the field is selected first, so "400" replaces the old value instead of
      // being added to it; Return then confirms it.
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(w, QStringLiteral("400"));
      QTest::keyClick(w, Qt::Key_Return);
    });
    return true;
  });
  d.add("curve bent", [] {
    Component::EffectTimeSettingControl* e = curveEditor();
    // The exact comparison is fine, as 400 has an exact double value. Waiting for it makes sure
    // that the typed end value has reached the item before the curve is touched.
    if (gestureRunning || !objectX() || objectX()->valueAt(1) != 400.0 || !e)
      return false;
    // The handle is taken at a quarter of time and progress and pulled to late time and no
    // progress, so the curve stays low at first and differs clearly from a straight line.
    const QPoint from = plotPoint(*e, 0.25, 0.25), to = plotPoint(*e, 0.9, 0);
    gesture([e, from, to] { Driver::drag(e->window, from, to, 10); });
    return true;
  });
  d.add("cursor to the middle", [&d] {
    Component::EffectTimeSettingControl* e = curveEditor();
    // A curve that is still empty means that the drag has not changed it yet.
    if (gestureRunning || !e || objectX()->curve.empty())
      return false;
    d.report(QStringLiteral("bent %1 at half %2").arg(objectX()->curve.size()).arg(e->getValue(0.5), 0, 'f', 3));
    // At progress 0.95 the press is far from the handle, which was just left at (0.9, 0), so it
    // moves the cursor and does not drag the curve again.
    const QPoint p = plotPoint(*e, 0.5, 0.95);
    gesture([e, p] {
      Driver::moveTo(e->window, p);
      Driver::click(e->window, p);
    });
    return true;
  });
  d.add("preview follows the curve", [&d] {
    Component::EffectTimeSettingControl* e = curveEditor();
    auto o = onlyObject();
    Edit::Scene* s = currentScene();
    if (gestureRunning || !e || !o || !s || e->cursorFraction < 0)
      return false;
    // The cursor stands on a whole frame, so the fraction is worked out from that frame and not
    // taken as 0.5. With an object from 0 to 99 and the cursor on 49 it is 49 / 99, about 0.495.
    // The maximum with 1 avoids a division by zero for an object of one frame.
    const double fraction = double(s->cursorFrame - o->startFrame) / std::max(o->endFrame - o->startFrame, 1);
    // The movement runs from the measured place to 400 pixels right of it. If the image was at 640
    // and the curve gives 0.2, it is expected at 640 + 80 = 720.
    const double expected = centre + 400 * e->getValue(fraction);
    const double column = previewColumn();
    // Three scene pixels are allowed for scaling and rounding. A preview that still shows the
    // earlier frame falls outside, so the step waits for the new picture.
    if (!std::isfinite(column) || std::fabs(column - expected) > 3)
      return false;
    // The place a straight movement would give is reported too, so the effect of the bending can
    // be read from the numbers.
    d.report(QStringLiteral("cursor %1 preview %2 curve %3 straight %4")
                 .arg(s->cursorFrame)
                 .arg(column, 0, 'f', 1)
                 .arg(expected, 0, 'f', 1)
                 .arg(centre + 400 * fraction, 0, 'f', 1));
    return true;
  });
  d.add("played", [] {
    auto* preview = Component::PreviewEditComponent::getPointer();
    if (gestureRunning || !preview || !preview->player())
      return false;
    // Kept before the button is pressed, because the next steps compare the shown frame and the
    // final cursor with it.
    playedFrom = currentScene()->cursorFrame;
    const Window::Rect r = preview->player()->button(0).full;
    Window::ProgramWindow* w = preview->player()->button(0).window;
    const QPoint p = windowPoint(w, r.x + r.width / 2, r.y + r.height / 2);
    gesture([w, p] {
      Driver::moveTo(w, p);
      Driver::click(w, p);
    });
    return true;
  });
  d.add("playing", [&d] {
    // Stop only once a frame after the start was shown: a loaded machine may take a while.
    if (gestureRunning || !playing() || presentedFrame() <= playedFrom)
      return false;
    d.report(QStringLiteral("playing from %1").arg(playedFrom));
    auto* preview = Component::PreviewEditComponent::getPointer();
    const Window::Rect r = preview->player()->button(0).full;
    Window::ProgramWindow* w = preview->player()->button(0).window;
    const QPoint p = windowPoint(w, r.x + r.width / 2, r.y + r.height / 2);
    // qWait() handles events while playback goes on, so the next step may be tried meanwhile;
    // gestureRunning stays set until the second click on the same button is done and holds it
    // back.
    gesture([w, p] {
      QTest::qWait(100);
      Driver::click(w, p);
    });
    return true;
  });
  d.add("stopped", [&d] {
    if (gestureRunning || playing())
      return false;
    d.report(QStringLiteral("stopped after %1").arg(currentScene()->cursorFrame > playedFrom ? "moving" : "standing"));
    return true;
  });
  addSaveAsSteps(d, dir + "/timecurve.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
