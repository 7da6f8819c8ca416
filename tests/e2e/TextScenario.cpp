// text 1: new project; a text object placed on Layer1 through the object area's context menu,
// clicked, its text window opened with Ctrl+E and 「こんにちは」 typed there; the preview checked to
// show the text; saved, quit.
// text 2: the project opened from the recent list, its text and the preview checked, then quit.
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>

#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/TextSetting/EffectTextSettingComponent.h"
#include "Component/TextSetting/EffectTextSettingControl.h"
#include "Component/Timeline/EditComponent.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemText.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"

using E2E::Driver;

namespace E2E {
namespace {

// Both phases compare the object's text with this, so phase 2 only passes on a project that phase
// 1 saved with the same text.
const QString kTyped = QStringLiteral("こんにちは");

std::shared_ptr<Edit::Object> textObject()
{
  Edit::Scene* s = currentScene();
  // Exactly one object is accepted on the first layer; with none or several the result is null and
  // the steps wait.
  if (!s || s->getLayerEntry(0).objects.size() != 1)
    return nullptr;
  auto o = s->getLayerEntry(0).objects.front();
  // The chain is tested for being empty before its first effect is read. The object counts as text
  // by that effect's display name.
  return !o->chain.empty() && std::wstring(o->chain[0]->displayName) == L"テキスト" ? o : nullptr;
}

QString objectText()
{
  auto o = textObject();
  // A missing object or item gives an empty text, the same as an object without text. That is
  // enough here, since the callers compare with kTyped, which is not empty.
  auto* item = o ? dynamic_cast<Effect::EffectItemText*>(o->chain[0]->findItem(L"テキスト")) : nullptr;
  return item ? QString::fromStdWString(item->text) : QString();
}

// White pixels the preview shows (the text's default colour on the black scene).
int previewWhite()
{
  auto* preview = Component::PreviewEditComponent::getPointer();
  // -1 means that there is no preview yet, while 0 is a preview without white; "typed" needs the
  // difference.
  if (!preview || !preview->preview())
    return -1;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // The comparison adds 1 or 0. All three channels must be above 200, so (255, 255, 255)
      // counts, while a grey edge pixel of (128, 128, 128) does not.
      count += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
    }
  return count;
}

} // namespace

void textScenario(Driver& d, int phase, const QString& dir)
{
  const QString path = dir + "/text.tvp2";
  addStartSteps(d);
  if (phase == 1) {
    addNewProjectSteps(d);
    d.add("context menu", [] {
      if (gestureRunning || Driver::dialog() || Driver::openMenu())
        return false;
      const auto* timeline = Component::EditComponent::Get();
      const QPoint p = objectAreaPoint(timeline->xOf(0) + 2, timeline->yOf(0) + timeline->layerHeight / 2);
      // Posted without gesture(): if the open menu holds up the right click, gestureRunning would
      // stay set for as long as the menu is open. The pointer is moved to the pixel beside the
      // target first, so the click follows a real movement.
      post([p] {
        Driver::moveTo(Driver::mainWindow(), p - QPoint(1, 0));
        Driver::click(Driver::mainWindow(), p, Qt::RightButton);
      });
      return true;
    });
    // The click's own result decides, so the step is repeated until the entry could be clicked.
    d.add("add entry", [] { return Driver::clickMenuEntry(QStringLiteral("オブジェクトを追加")); });
    d.add("text entry", [] {
      QMenu* menu = Driver::openMenu();
      // The parent menu is open as well, so the title makes sure that the submenu has come up. Qt
      // marks mnemonics with '&' in titles, which is removed before comparing.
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
      const QPoint p = objectAreaPoint(timeline->xOf(o->startFrame) + 5, timeline->yOf(0) + timeline->layerHeight / 2);
      gesture([p] { Driver::click(Driver::mainWindow(), p); });
      return true;
    });
    d.add("text window opened", [] {
      Edit::Scene* s = currentScene();
      // Ctrl+E waits until the click has given the scene a focused object, as it is that object's
      // text window that should open.
      if (gestureRunning || !s || !s->focusObject)
        return false;
      gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_E, Qt::ControlModifier); });
      return true;
    });
    d.add("typed", [] {
      auto* panel = Component::EffectTextSettingComponent::getPointer();
      if (gestureRunning || !panel || !panel->editor || !panel->editor->hasTarget() || panel->isHidden())
        return false;
      // an empty text draws nothing
      const int white = previewWhite();
      // The preview has to be nearly free of white before typing; only then does reaching 20 white
      // pixels later show that the text was drawn. A missing preview (-1) waits too.
      if (white < 0 || white >= 20)
        return false;
      Window::ProgramWindow* w = panel->editor->window;
      // typed through the input method, as Japanese is
      gesture([w] {
        // The first event carries only the composition, which is not yet part of the text. The
        // second has an empty composition and the commit string, so it ends the composing and
        // enters the text. sendEvent() handles each before it returns, so both are done when
        // gestureRunning is cleared.
        QInputMethodEvent compose(QStringLiteral("こんにちは"), {});
        QApplication::sendEvent(w, &compose);
        QInputMethodEvent commit;
        commit.setCommitString(kTyped);
        QApplication::sendEvent(w, &commit);
      });
      return true;
    });
    d.add("text reached the object", [&d] {
      if (gestureRunning || objectText() != kTyped)
        return false;
      d.report(QStringLiteral("typed %1").arg(objectText()));
      return true;
    });
    d.add("preview shows the text", [&d] {
      const int white = previewWhite();
      if (white < 20)
        return false;
      // The count is at least 20 here, so this reads "preview white 1" whatever the exact number,
      // which depends on the font.
      d.report(QStringLiteral("preview white %1").arg(white > 0));
      return true;
    });
    addSaveAsSteps(d, path);
  } else {
    // The path is the one phase 1 saved to, so phase 1 must have run before in the same working
    // directory.
    addOpenRecentSteps(d, path);
    d.add("reopened text", [&d] {
      if (objectText() != kTyped)
        return false;
      d.report(QStringLiteral("reopened %1").arg(objectText()));
      return true;
    });
    d.add("preview shows the reopened text", [&d] {
      // The text is checked in the object first and in the preview here, so a run that stops shows
      // whether loading or drawing was at fault.
      if (previewWhite() < 20)
        return false;
      d.report(QStringLiteral("reopened preview white"));
      return true;
    });
  }
  addQuitSteps(d);
}

} // namespace E2E
