// blur 1: new project, an image dropped on the timeline and clicked, ぼかし added from the setting
// window's filter button, its 範囲 typed, the preview checked to follow, both steps undone, saved,
// quit.
#include <QImage>
#include <QMenu>
#include <QTest>
#include <cmath>

#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Setting/SettingHeader.h"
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

// The object's ぼかし, or none.
Effect::EffectBase* blurOf(const std::shared_ptr<Edit::Object>& o)
{
  // An empty pointer is accepted, so callers can pass onlyObject() unchecked; the first effect
  // with this displayed name wins.
  if (o)
    for (const auto& e : o->chain)
      if (std::wstring(e->displayName) == L"ぼかし")
        return e.get();
  return nullptr;
}

// Gives NAN when there is no ぼかし or no such item. NAN is unequal to every number, so the steps
// that compare the range with 5 or 30 count that as not done yet.
double blurRange()
{
  Effect::EffectBase* blur = blurOf(onlyObject());
  auto* range = blur ? dynamic_cast<Effect::EffectItemNumber*>(blur->findItem(L"範囲")) : nullptr;
  return range ? range->valueAt(0) : NAN;
}

// The row 範囲 of the setting window, when it shows a ぼかし.
Component::EffectItemNumberControl* rangeRow() { return numberRow(L"範囲"); }

// The orange of the image in the preview: how many pixels show it, and its strongest red.
struct Orange {
  int pixels = 0;
  int peak = 0;
};
// Without a preview both values stay 0, which fails the peak >= 240 checks below.
Orange previewOrange()
{
  Orange o;
  auto* preview = Component::PreviewEditComponent::getPointer();
  if (!preview || !preview->preview())
    return o;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Red must clearly outweigh blue, so a grey of 100, 100, 100 fails (100 is not above 208),
      // while a dim orange of 30, 15, 0 still counts. Blurred edges are therefore included until
      // their red falls to 24.
      if (qRed(p) > 24 && qRed(p) > 2 * qBlue(p) + 8) {
        ++o.pixels;
        o.peak = std::max(o.peak, qRed(p));
      }
    }
  return o;
}

} // namespace

// Queues the whole run as steps; each returns false while its condition is not met yet. Most steps
// first check gestureRunning or an open menu, so that they do not judge a state that earlier input
// is still changing. Any phase but 1 only starts and quits.
void blurScenario(Driver& d, int phase, const QString& dir)
{
  const QString image = dir + "/picture.png";
  // Static, so the step lambdas can use it without a capture and it outlives this call.
  static Orange plain;
  addStartSteps(d);
  if (phase != 1) {
    addQuitSteps(d);
    return;
  }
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
    // Five pixels right of the object's start, so the click lands on the object and not on its
    // edge.
    const int x = Component::EditComponent::Get()->xOf(o->startFrame) + 5;
    gesture([x] { Driver::click(Driver::mainWindow(), objectAreaPoint(x, 12)); });
    return true;
  });
  d.add("setting window shows the object", [&d] {
    auto* window = Component::SettingComponent::getPointer();
    // Measured again on each try; the values from the try that passes are the reference for the
    // later steps. A peak below 240 means the image is not fully drawn yet.
    plain = previewOrange();
    if (gestureRunning || !window || !window->header || !window->header->filterButton->enabled || plain.peak < 240)
      return false;
    d.report(QStringLiteral("plain: %1 pixels, peak %2").arg(plain.pixels).arg(plain.peak));
    return true;
  });
  d.add("filter button", [] {
    if (Driver::openMenu())
      return false;
    Control::IconButtonControl* button = Component::SettingComponent::getPointer()->header->filterButton.get();
    Window::ProgramWindow* w = button->window;
    const QPoint p = windowPoint(w, button->full.x + button->full.width / 2, button->full.y + button->full.height / 2);
    post([w, p] { Driver::click(w, p); });
    return true;
  });
  d.add("category ぼかし", [] { return Driver::clickMenuEntry(QStringLiteral("ぼかし")); });
  d.add("entry ぼかし", [] {
    // The category and the entry have the same text, so the click has to wait until the open menu
    // is the ぼかし sub-menu itself. Otherwise it could hit the category again. The title may carry &
    // shortcut marks, which are removed before comparing.
    QMenu* menu = Driver::openMenu();
    if (!menu || menu->title().remove('&') != QStringLiteral("ぼかし"))
      return false;
    post([] { Driver::clickMenuEntry(QStringLiteral("ぼかし")); });
    return true;
  });
  d.add("preview shows the blur", [&d] {
    const Orange o = previewOrange();
    // Blurring spreads the orange over neighbouring pixels, so a higher count than the plain one
    // shows that the picture was redrawn. The row is required too, since the next steps use
    // rangeRow() unchecked.
    if (Driver::openMenu() || blurRange() != 5.0 || !rangeRow() || o.pixels <= plain.pixels)
      return false;
    d.report(QStringLiteral("ぼかし 5: %1 pixels, peak %2").arg(o.pixels).arg(o.peak));
    return true;
  });
  d.add("範囲 in view", [] {
    // scrolled to, as the user would, when the rows above push it below the window
    auto* window = Component::SettingComponent::getPointer();
    const Window::Rect r = rangeRow()->startSlider->button->full;
    const Window::Rect& area = window->clientRect;
    if (r.y >= area.y && r.y + r.height <= area.y + area.height)
      return true;
    // Brings the row a third of the way down the visible area. With the area at y 100 and 300
    // high, a row at 460 and offset 0, the new offset is 0 + 360 - 100 = 260, which puts the row
    // at 200. Returning false has the position checked again.
    window->scrollTo(window->scrollOffset + (r.y - area.y) - area.height / 3);
    return false;
  });
  d.add("範囲 typed", [] {
    // The rectangle is read afresh here, because scrolling may have moved the row.
    const Window::Rect r = rangeRow()->startSlider->button->full;
    Window::ProgramWindow* w = rangeRow()->startSlider->button->window;
    const QPoint p = windowPoint(w, r.x + 10, r.y + r.height / 2);
    // Ctrl+A selects the old value so that the typed 30 replaces it, and Return enters it.
    gesture([w, p] {
      Driver::click(w, p);
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(w, QStringLiteral("30"));
      QTest::keyClick(w, Qt::Key_Return);
    });
    return true;
  });
  d.add("preview follows 範囲", [&d] {
    const Orange o = previewOrange();
    // The wide blur thins the orange out until its strongest red is below 200. With a range of 5
    // the peak is expected at 240 or more, so this tells a redrawn preview from one where only the
    // value changed.
    if (gestureRunning || blurRange() != 30.0 || o.peak >= 200)
      return false;
    d.report(QStringLiteral("ぼかし 30: %1 pixels, peak %2").arg(o.pixels).arg(o.peak));
    return true;
  });
  d.add("undo", [] {
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
    return true;
  });
  d.add("範囲 undone", [&d] {
    const Orange o = previewOrange();
    if (gestureRunning || blurRange() != 5.0 || o.peak < 240)
      return false;
    d.report(QStringLiteral("undone: ぼかし %1, peak %2").arg(blurRange()).arg(o.peak));
    return true;
  });
  d.add("undo again", [] {
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
    return true;
  });
  d.add("ぼかし undone", [&d] {
    const Orange o = previewOrange();
    // Needs exactly the plain pixel count, so both the effect and its trace in the picture must be
    // gone.
    if (gestureRunning || blurOf(onlyObject()) || o.pixels != plain.pixels)
      return false;
    d.report(QStringLiteral("no ぼかし: %1 pixels").arg(o.pixels));
    return true;
  });
  // Saved after both undos, so the project holds the image without the blur.
  addSaveAsSteps(d, dir + "/blur.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
