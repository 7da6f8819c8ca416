// color 1: new project; a text object placed on Layer1, its text typed in the text window; the
// colour window opened from the icon of the row 文字色 of the setting window; a drag in the
// circle's square to its upper right corner makes the text red, in the item and in the preview;
// Ctrl+Z makes it white again; saved, quit.
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QWheelEvent>

#include "Component/ColorSetting/EffectColorCircleControl.h"
#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Setting/EffectItemColorControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/TextSetting/EffectTextSettingComponent.h"
#include "Component/TextSetting/EffectTextSettingControl.h"
#include "Component/Timeline/EditComponent.h"
#include "Control/TextIconButtonControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemColor.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"

using E2E::Driver;

namespace E2E {
namespace {

// Accepts the object only when it is alone on the first layer and its first effect is the text, so
// a wrong or doubled placement leaves the steps waiting until the timeout.
std::shared_ptr<Edit::Object> textObject()
{
  Edit::Scene* s = currentScene();
  if (!s || s->getLayerEntry(0).objects.size() != 1)
    return nullptr;
  auto o = s->getLayerEntry(0).objects.front();
  return !o->chain.empty() && std::wstring(o->chain[0]->displayName) == L"テキスト" ? o : nullptr;
}

// The text colour as six hexadecimal digits, or "".
QString textColor()
{
  // The empty result equals neither "ff0000" nor "ffffff", so the steps that compare it go on
  // waiting while the object is missing.
  auto o = textObject();
  auto* item = o ? dynamic_cast<Effect::EffectItemColor*>(o->chain[0]->findItem(L"文字色")) : nullptr;
  return item ? QString::asprintf("%02x%02x%02x", item->red, item->green, item->blue) : QString();
}

// Pixels of the preview close to a colour.
int previewPixels(QRgb color)
{
  // -1 when there is no preview; it lies below the limit of 50 that the callers use, so they need
  // no separate test.
  auto* preview = Component::PreviewEditComponent::getPointer();
  if (!preview || !preview->preview())
    return -1;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Each channel may differ by up to 39, which lets slightly altered pixels count: for white,
      // 216 to 255 in all three. The bool adds 0 or 1.
      count += std::abs(qRed(p) - qRed(color)) < 40 && std::abs(qGreen(p) - qGreen(color)) < 40 &&
               std::abs(qBlue(p) - qBlue(color)) < 40;
    }
  return count;
}

// Searches the blocks of the setting window by item name and passes over controls without an item.
// The pointer is borrowed from the window, so look it up again in each step rather than keep it.
Component::EffectItemColorControl* colorRow()
{
  auto* window = Component::SettingComponent::getPointer();
  if (!window)
    return nullptr;
  for (const auto& block : window->blocks)
    for (const auto& c : block->itemControls)
      if (c->getItem() && c->getItem()->name == L"文字色")
        return dynamic_cast<Component::EffectItemColorControl*>(c.get());
  return nullptr;
}

// Turns a point relative to a control into the main window's widget coordinates. A control at (10,
// 20) with offset (5, 6) and a clientTop of 30 gives (15, 56).
QPoint at(const Window::WindowControl& c, int x, int y)
{
  const auto* w = static_cast<Window::ProgramWindow*>(Driver::mainWindow());
  return {c.full.x + x, c.full.y + y + w->clientTop()};
}

} // namespace

void colorScenario(Driver& d, int, const QString& dir)
{
  addStartSteps(d);
  addNewProjectSteps(d);
  d.add("context menu", [] {
    if (gestureRunning || Driver::dialog() || Driver::openMenu())
      return false;
    const auto* timeline = Component::EditComponent::Get();
    const QPoint p = objectAreaPoint(timeline->xOf(0) + 2, timeline->yOf(0) + timeline->layerHeight / 2);
    // Posted, so that the step can return before the menu opens; Driver::tick starts no further
    // step while one is still running.
    post([p] {
      Driver::moveTo(Driver::mainWindow(), p - QPoint(1, 0));
      Driver::click(Driver::mainWindow(), p, Qt::RightButton);
    });
    return true;
  });
  d.add("add entry", [] { return Driver::clickMenuEntry(QStringLiteral("オブジェクトを追加")); });
  d.add("text entry", [] {
    QMenu* menu = Driver::openMenu();
    // The parent menu may still be the active popup on the first tries; the title tells when the
    // sub-menu has taken over.
    if (!menu || menu->title().remove('&') != QStringLiteral("オブジェクトを追加"))
      return false;
    post([] { Driver::clickMenuEntry(QStringLiteral("テキスト")); });
    return true;
  });
  d.add("object clicked", [] {
    auto o = textObject();
    if (gestureRunning || Driver::openMenu() || Driver::dialog() || !o)
      return false;
    const auto* timeline = Component::EditComponent::Get();
    // Five pixels right of the start frame, so the click falls on the object and not on its left
    // edge.
    const QPoint p = objectAreaPoint(timeline->xOf(o->startFrame) + 5, timeline->yOf(0) + timeline->layerHeight / 2);
    gesture([p] { Driver::click(Driver::mainWindow(), p); });
    return true;
  });
  d.add("text window opened", [] {
    Edit::Scene* s = currentScene();
    // The focus shows that the click of the step before has been handled; only then is Ctrl+E sent
    // for the selected object.
    if (gestureRunning || !s || !s->focusObject)
      return false;
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_E, Qt::ControlModifier); });
    return true;
  });
  d.add("typed", [] {
    auto* panel = Component::EffectTextSettingComponent::getPointer();
    // The editor must be visible and have its target before text is sent, or the commit would have
    // nothing to go into.
    if (gestureRunning || !panel || !panel->editor || !panel->editor->hasTarget() || panel->isHidden())
      return false;
    Window::ProgramWindow* w = panel->editor->window;
    gesture([w] {
      // Sent as an input method commit, since these characters have no key of their own. The
      // filled squares give the preview large areas of plain colour to count.
      QInputMethodEvent commit;
      commit.setCommitString(QStringLiteral("■■■■"));
      QApplication::sendEvent(w, &commit);
    });
    return true;
  });
  d.add("white text shown", [&d] {
    if (gestureRunning || previewPixels(qRgb(255, 255, 255)) < 50)
      return false;
    d.report(QStringLiteral("text %1").arg(textColor()));
    return true;
  });
  d.add("colour icon clicked", [] {
    auto* row = colorRow();
    // The row and its icon appear only after the setting window has taken up the object, so each
    // link is tested before use.
    if (gestureRunning || !row || !row->label || !row->label->iconControl || !row->label->iconControl->enabled)
      return false;
    const Window::Rect& icon = row->label->iconControl->area; // in the window
    const auto* main = static_cast<Window::ProgramWindow*>(Driver::mainWindow());
    if (icon.width <= 0 || icon.height <= 0) {
      // the row lies below the setting window's bottom: the wheel scrolls it up
      const Window::Rect& r = Component::SettingComponent::getPointer()->clientRect;
      const QPointF p(r.x + r.width / 2, r.y + r.height / 2 + main->clientTop());
      // One notch of the wheel downwards for each try. Returning false lets the window lay itself
      // out again before the next tick looks at the icon's area, until that area is no longer
      // empty.
      QWheelEvent e(p, Driver::mainWindow()->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QApplication::sendEvent(Driver::mainWindow(), &e);
      return false;
    }
    const QPoint p(icon.x + icon.width / 2, icon.y + icon.height / 2 + main->clientTop());
    gesture([p] {
      Driver::moveTo(Driver::mainWindow(), p - QPoint(1, 0));
      Driver::click(Driver::mainWindow(), p);
    });
    return true;
  });
  d.add("square dragged", [] {
    auto* w = Component::EffectColorSettingComponent::getPointer();
    // The colour window must be visible, have a target and have its circle laid out; the points
    // below are computed from that layout.
    if (gestureRunning || !w || w->isHidden() || !w->hasTarget() || !w->circle || w->circle->g.C <= 0)
      return false;
    const auto& c = *w->circle;
    const int left = c.g.x0 + c.g.O, top = c.g.y0 + c.g.O;
    const QPoint from = at(c, left + c.g.N / 2, top + c.g.N / 2);
    const QPoint to = at(c, left + c.g.N - 3, top + 2); // the drag clamps to the corner
    // The pointer ends 17 pixels beyond left + c.g.N and level with top, so reaching the corner
    // does not depend on hitting one exact pixel.
    gesture([from, to] { Driver::drag(Driver::mainWindow(), from, to + QPoint(20, -2)); });
    return true;
  });
  d.add("preview follows the pick", [&d] {
    // The item must hold exactly ff0000, while the preview is compared with a tolerance: the item
    // shows that the drag reached the corner, the preview that it was drawn again.
    if (gestureRunning || textColor() != QStringLiteral("ff0000"))
      return false;
    const int red = previewPixels(qRgb(255, 0, 0));
    if (red < 50)
      return false;
    d.report(QStringLiteral("picked %1 preview red %2").arg(textColor()).arg(red >= 50 ? "true" : "false"));
    return true;
  });
  // The next step accepts only ffffff, so this single Ctrl+Z has to take back the whole drag and
  // not just the last of its eight moves.
  d.add("undo", [] {
    gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
    return true;
  });
  d.add("colour undone", [&d] {
    if (gestureRunning || textColor() != QStringLiteral("ffffff") || previewPixels(qRgb(255, 255, 255)) < 50)
      return false;
    auto* w = Component::EffectColorSettingComponent::getPointer();
    // Reports the colour window's own colour beside the item's, so the harness can see whether the
    // window followed the undo as well.
    d.report(QStringLiteral("undone %1 window %2")
                 .arg(textColor())
                 .arg(QString::asprintf("%02x%02x%02x", Media::colorToRGB8(w->currentColor).r,
                                        Media::colorToRGB8(w->currentColor).g, Media::colorToRGB8(w->currentColor).b)));
    return true;
  });
  addSaveAsSteps(d, dir + "/color.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
