// script 1: an animation script placed in the script folder before the start is trusted at the
// start, added to a dropped image from the setting window's filter button, its track value
// typed, and the preview checked to move the image by it; saved, quit.
#include <QImage>
#include <QMenu>
#include <QPushButton>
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
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"

using E2E::Driver;

namespace E2E {
namespace {

// Takes the first effect of the chain whose displayName is "move"; a null object or no match gives
// null. The pointer is borrowed from the chain, so look it up again in each step and don't keep
// it.
Effect::EffectBase* scriptOf(const std::shared_ptr<Edit::Object>& o)
{
  if (o)
    for (const auto& e : o->chain)
      if (std::wstring(e->displayName) == L"move")
        return e.get();
  return nullptr;
}

// The stored value of "Shift" at 0. Without the object, the effect or a number item of that name
// it is NAN, which compares unequal to every number, so a step testing trackValue() != 0.0 goes on
// waiting.
double trackValue()
{
  Effect::EffectBase* script = scriptOf(onlyObject());
  auto* x = script ? dynamic_cast<Effect::EffectItemNumber*>(script->findItem(L"Shift")) : nullptr;
  return x ? x->valueAt(0) : NAN;
}

Component::EffectItemNumberControl* shiftRow() { return numberRow(L"Shift"); }

// Where the orange image shows in the preview: the mean x of its pixels, -1 when none shows.
double orangeCentre()
{
  auto* preview = Component::PreviewEditComponent::getPointer();
  if (!preview || !preview->preview())
    return -1;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Strict bounds on each channel: 255,128,0 counts, while white fails because its green is
      // not below 180.
      if (qRed(p) > 200 && qGreen(p) > 80 && qGreen(p) < 180 && qBlue(p) < 60) {
        sum += x;
        ++count;
      }
    }
  // Pixels at x 100, 101 and 102 give 101. The result is in bitmap pixels, not scene pixels.
  return count ? sum / count : -1;
}

} // namespace

void scriptScenario(Driver& d, int phase, const QString& dir)
{
  const QString image = dir + "/picture.png";
  // Static because the steps run after this function has returned and hand these values on to
  // later steps.
  static double plain = -1, moved = -1;
  d.add("script trusted", [&d] {
    // the software renderer's warning comes first; answered as the start steps do
    if (QWidget* warning = Driver::dialog(QStringLiteral("Tavrin Sorvel2"))) {
      // The step stays unfinished after this click, so the next try can find the script question
      // behind the warning.
      post([warning] { Driver::clickButton(warning, QStringLiteral("OK")); });
      return false;
    }
    QWidget* box = Driver::dialog(QStringLiteral("スクリプト・プラグインの追加"));
    // With no question open, the step passes once the main window is visible and the edit service
    // exists.
    if (!box)
      return Driver::mainWindow() && Driver::mainWindow()->isVisible() && Edit::EditService::Get();
    // Any visible button other than 使用しない counts as consent; the first one found is clicked.
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() != QStringLiteral("使用しない")) {
        d.report(QStringLiteral("trust asked: ") + b->text());
        post([b] { Driver::click(b, b->rect().center()); });
        return true;
      }
    return false;
  });
  addStartSteps(d);
  // Other phases only answer the start dialogs and quit.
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
    // Measured anew at each try, so the value kept is the one from the try that passes.
    plain = orangeCentre();
    if (gestureRunning || !window || !window->header || !window->header->filterButton->enabled || plain < 0)
      return false;
    d.report(QStringLiteral("plain at %1").arg(plain));
    return true;
  });
  d.add("filter button", [] {
    if (Driver::openMenu())
      return false;
    // Dereferenced without checks: the step before passed only with the window, its header and an
    // enabled button present.
    Control::IconButtonControl* button = Component::SettingComponent::getPointer()->header->filterButton.get();
    Window::ProgramWindow* w = button->window;
    const QPoint p = windowPoint(w, button->full.x + button->full.width / 2, button->full.y + button->full.height / 2);
    post([w, p] { Driver::click(w, p); });
    return true;
  });
  d.add("category アニメーション効果", [] { return Driver::clickMenuEntry(QStringLiteral("アニメーション効果")); });
  d.add("entry move", [] {
    QMenu* menu = Driver::openMenu();
    // Waits for the submenu by its title, with the mnemonic mark removed, so that "move" is not
    // looked for in the parent menu.
    if (!menu || menu->title().remove('&') != QStringLiteral("アニメーション効果"))
      return false;
    post([] { Driver::clickMenuEntry(QStringLiteral("move")); });
    return true;
  });
  d.add("script added", [&d] {
    // A shift of 0 must leave the picture where it was, within one pixel.
    if (Driver::openMenu() || trackValue() != 0.0 || !shiftRow() || std::abs(orangeCentre() - plain) > 1)
      return false;
    d.report(QStringLiteral("added: Shift 0 at %1").arg(orangeCentre()));
    return true;
  });
  d.add("Shift in view", [] {
    auto* window = Component::SettingComponent::getPointer();
    const Window::Rect r = shiftRow()->startSlider->button->full;
    const Window::Rect& area = window->clientRect;
    if (r.y >= area.y && r.y + r.height <= area.y + area.height)
      return true;
    // Aims the row's top a third of the way down the area: at offset 0, with the area at 100 and
    // 300 high, a row at 700 scrolls to 500. Returning false makes the next try check the new
    // position.
    window->scrollTo(window->scrollOffset + (r.y - area.y) - area.height / 3);
    return false;
  });
  d.add("Shift typed", [] {
    const Window::Rect r = shiftRow()->startSlider->button->full;
    Window::ProgramWindow* w = shiftRow()->startSlider->button->window;
    const QPoint p = windowPoint(w, r.x + 10, r.y + r.height / 2);
    // Ctrl+A comes before the digits so that 400 replaces the old text instead of joining it;
    // Return ends the entry.
    gesture([w, p] {
      Driver::click(w, p);
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(w, QStringLiteral("400"));
      QTest::keyClick(w, Qt::Key_Return);
    });
    return true;
  });
  d.add("preview follows Shift", [&d] {
    moved = orangeCentre();
    // Stored value and picture must both have changed. With plain at 320, a centre of 339 still
    // waits and 340 passes.
    if (gestureRunning || trackValue() != 400.0 || moved < plain + 20)
      return false;
    d.report(QStringLiteral("Shift 400: moved from %1 to %2").arg(plain).arg(moved));
    return true;
  });
  addSaveAsSteps(d, dir + "/script.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
