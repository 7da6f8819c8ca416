// mosaic 1: new project, an image of orange and black stripes (8 pixels wide) dropped on the
// timeline and clicked, モザイク added from the setting window's filter button (blocks of 12 mix the
// stripes), its サイズ typed (4: the blocks fit the stripes again), the preview checked to follow,
// both steps undone, saved, quit.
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

// The object's モザイク, or none.
Effect::EffectBase* mosaicOf(const std::shared_ptr<Edit::Object>& o)
{
  // A null object gives null as well. The result belongs to the object's chain and an undo can
  // remove it, so fetch it again in each step.
  if (o)
    for (const auto& e : o->chain)
      if (std::wstring(e->displayName) == L"モザイク")
        return e.get();
  return nullptr;
}

double mosaicSize()
{
  Effect::EffectBase* mosaic = mosaicOf(onlyObject());
  auto* size = mosaic ? dynamic_cast<Effect::EffectItemNumber*>(mosaic->findItem(L"サイズ")) : nullptr;
  // NAN is unequal to every size, so the steps that wait for 12 or 4 keep waiting while the effect
  // is missing.
  return size ? size->valueAt(0) : NAN;
}

// The row サイズ of the setting window, when it shows a モザイク.
Component::EffectItemNumberControl* sizeRow() { return numberRow(L"サイズ"); }

// Preview pixels of the stripes' own orange (255, 128, 0), and of the orange mixed with black.
struct Stripes {
  // Counts pixels with red above 235; mixed counts red from 121 to 219. Values between the two
  // ranges go into neither, which keeps the counts clearly apart.
  int pure = 0;
  int mixed = 0;
};
Stripes previewStripes()
{
  Stripes s;
  auto* preview = Component::PreviewEditComponent::getPointer();
  if (!preview || !preview->preview())
    return s;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Keeps only shades of the orange, whose green is about half the red. (255, 128, 0) differs
      // by 1 and passes, as does a half-dark (128, 64, 0). Black fails on red and white on blue.
      if (qBlue(p) > 40 || qRed(p) < 24 || std::abs(qGreen(p) * 2 - qRed(p)) > 24)
        continue;
      if (qRed(p) > 235)
        ++s.pure;
      else if (qRed(p) > 120 && qRed(p) < 220)
        ++s.mixed;
    }
  return s;
}

} // namespace

void mosaicScenario(Driver& d, int phase, const QString& dir)
{
  const QString image = dir + "/stripes.png";
  // Filled by one step and read by later ones, after this function has returned, hence static.
  static Stripes plain;
  addStartSteps(d);
  // There is nothing to reopen in this scenario: any other phase just starts and quits.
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
    const int x = Component::EditComponent::Get()->xOf(o->startFrame) + 5;
    gesture([x] { Driver::click(Driver::mainWindow(), objectAreaPoint(x, 12)); });
    return true;
  });
  d.add("setting window shows the object", [&d] {
    auto* window = Component::SettingComponent::getPointer();
    // Measured anew on each try, so the values kept are those of the try that succeeded. All later
    // comparisons use them as the baseline.
    plain = previewStripes();
    // At least 20 pure pixels are required, because a baseline near zero would make the ratio
    // tests below meaningless.
    if (gestureRunning || !window || !window->header || !window->header->filterButton->enabled || plain.pure < 20)
      return false;
    d.report(QStringLiteral("plain: %1 pure, %2 mixed").arg(plain.pure).arg(plain.mixed));
    return true;
  });
  d.add("filter button", [] {
    if (Driver::openMenu())
      return false;
    Control::IconButtonControl* button = Component::SettingComponent::getPointer()->header->filterButton.get();
    Window::ProgramWindow* w = button->window;
    const QPoint p = windowPoint(w, button->full.x + button->full.width / 2, button->full.y + button->full.height / 2);
    // Posted, so that the step returns before the menu opens and the following steps can run while
    // it is open.
    post([w, p] { Driver::click(w, p); });
    return true;
  });
  d.add("category 加工", [] { return Driver::clickMenuEntry(QStringLiteral("加工")); });
  d.add("entry モザイク", [] {
    QMenu* menu = Driver::openMenu();
    // Waits until the category's sub-menu is the active popup; before that, the entry would be
    // looked for in the parent menu.
    if (!menu || menu->title().remove('&') != QStringLiteral("加工"))
      return false;
    post([] { Driver::clickMenuEntry(QStringLiteral("モザイク")); });
    return true;
  });
  d.add("preview shows the mosaic", [&d] {
    const Stripes s = previewStripes();
    // The pure orange must fall to a quarter or less: from 1000 pixels to at most 250. Testing the
    // item's value alone would not show that the preview was drawn again.
    if (Driver::openMenu() || mosaicSize() != 12.0 || !sizeRow() || s.pure * 4 > plain.pure)
      return false;
    d.report(QStringLiteral("モザイク 12: %1 pure, %2 mixed").arg(s.pure).arg(s.mixed));
    return true;
  });
  d.add("サイズ in view", [] {
    auto* window = Component::SettingComponent::getPointer();
    const Window::Rect r = sizeRow()->startSlider->button->full;
    const Window::Rect& area = window->clientRect;
    // The whole button must lie inside the visible area, since the click of the next step goes to
    // a point computed from its rectangle.
    if (r.y >= area.y && r.y + r.height <= area.y + area.height)
      return true;
    // Moves the row to a third of the area's height and returns false, so the next tick checks the
    // new position. With area.y 50, height 240 and r.y 530 the offset grows by 400 and the row
    // lands at 130.
    window->scrollTo(window->scrollOffset + (r.y - area.y) - area.height / 3);
    return false;
  });
  d.add("サイズ typed", [] {
    const Window::Rect r = sizeRow()->startSlider->button->full;
    Window::ProgramWindow* w = sizeRow()->startSlider->button->window;
    const QPoint p = windowPoint(w, r.x + 10, r.y + r.height / 2);
    gesture([w, p] {
      Driver::click(w, p);
      // Selects the present number so that the typed 4 replaces it; otherwise the digits could
      // join into another value.
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(w, QStringLiteral("4"));
      QTest::keyClick(w, Qt::Key_Return);
    });
    return true;
  });
  d.add("preview follows サイズ", [&d] {
    const Stripes s = previewStripes();
    // At least half of the baseline must be back, say 500 of 1000. That is well above the quarter
    // allowed at size 12, so the old picture cannot pass for the new one.
    if (gestureRunning || mosaicSize() != 4.0 || s.pure * 2 < plain.pure)
      return false;
    d.report(QStringLiteral("モザイク 4: %1 pure, %2 mixed").arg(s.pure).arg(s.mixed));
    return true;
  });
  // The undo steps go backwards through the edits: this one takes back the typed size, the later
  // one the added effect.
  d.add("undo", [] {
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
    return true;
  });
  d.add("サイズ undone", [&d] {
    const Stripes s = previewStripes();
    // Asks for both the old value and the old look, with the same quarter limit as when the effect
    // was added.
    if (gestureRunning || mosaicSize() != 12.0 || s.pure * 4 > plain.pure)
      return false;
    d.report(QStringLiteral("undone: モザイク %1, %2 pure").arg(mosaicSize()).arg(s.pure));
    return true;
  });
  d.add("undo again", [] {
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
    return true;
  });
  d.add("モザイク undone", [&d] {
    const Stripes s = previewStripes();
    // No tolerance here: without the effect the same frame is drawn again, so the count has to
    // equal the baseline exactly. This also rules out a missing object, which would leave the
    // preview without the stripes.
    if (gestureRunning || mosaicOf(onlyObject()) || s.pure != plain.pure)
      return false;
    d.report(QStringLiteral("no モザイク: %1 pure").arg(s.pure));
    return true;
  });
  addSaveAsSteps(d, dir + "/mosaic.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
