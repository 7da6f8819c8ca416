/*
 * Connects the curve editor with the focused object, the number item controls and the movement
 * presets. A target arrives from a focus or scene event through updateTarget, from an item control
 * through setTargetItem, or from the title's menu, and it is kept in the editor; the panel has no
 * copy of its own and calls updateTitle after each change. Edits made elsewhere come in through
 * the panelRefresh hook. The static hooks hold a pointer to this panel from the constructor until
 * the destructor clears them.
 */
#include "Component/TimeSetting/EffectTimeSettingComponent.h"

#include <algorithm>
#include <filesystem>

#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/SettingTarget.h"
#include "Control/ButtonControl.h"
#include "Control/TextControl.h"
#include "Dialog/InputDialogs.h"
#include "Dialog/MessageBox.h"
#include "Dialog/ToolTip.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/MovementBase.h"
#include "Effect/Movement/MovementParamsManager.h"
#include "Event/EventService.h"
#include "Media/Draw/IconGlyph.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Menu/MenuDefineBase.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "Window/BaseMenu.h"
#include "Window/PopupMenu.h"
#include "Window/Style.h"
#include "Window/StyleBitmapList.h"
#include "Window/StyleBrushList.h"
#include "Window/Translate.h"
#include "Window/WindowService.h"

namespace Component {
namespace {

constexpr Window::ClientPlacement kPlacement{0.0f, 0.5f, 0.5f, 1.0f, 3, false};
constexpr int kTipTime = 3000;

// Null without an edit service, without a current scene, or when nothing has the focus.
std::shared_ptr<Edit::Object> focusedObject()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit && edit->getCurrentScene() ? edit->getCurrentScene()->focusObject : nullptr;
}

// The manager belongs to the effect service; null when there is no service.
Effect::MovementParamsManager* movementParams()
{
  Effect::EffectService* effects = Effect::EffectService::Get();
  return effects ? &effects->getMovementParamsManager() : nullptr;
}

} // namespace

EffectTimeSettingComponent::EffectTimeSettingComponent()
    : WindowClientRenderTarget(L"時間制御編集", "Window.setting.time", kPlacement, 1),
      titleHeight(Window::Style::settingItemHeight), controls(this, 0, 0, priority, &clientRect, &clientRect)
{
  // The keys must be registered before load, which fills them; the last argument is the same 1 as
  // the member's initial value.
  section.addInt("DisplaySectionPosition", &DisplaySectionPosition, 1);
  section.addInt("DisplaySectionTime", &DisplaySectionTime, 1);
  section.addInt("ShowWindowTargetMovement", &ShowWindowTargetMovement, 1);
  section.load();
  title = std::make_unique<WindowTitleControl>(&controls, titleHeight, L"時間制御", nullptr);
  // The title may have no bitmap list, in which case its button keeps the picture it was built
  // with.
  if (title->bitmaps) {
    title->menuBitmap = &title->bitmaps->get(Window::StyleBitmapList::Clock);
    title->menuButton->bitmap = title->menuBitmap;
  }
  title->onClick = [this](WindowTitleControl*) { showTargetMenu(); };
  Control::IconButtonControl* presets = title->addIconButton(&Media::iconList);
  presets->toolTip = L"制御点のプリセットを読込";
  presets->onClick = [this](Control::ButtonControl*) { showPresetMenu(); };
  title->addCloseButton();
  editor = std::make_unique<EffectTimeSettingControl>(&controls, this, 0, titleHeight, 0, 0);
  if (eventService) {
    eventService->focusObject.add(eventOwner(), [this](const std::shared_ptr<Edit::Object>& o) { updateTarget(o); });
    eventService->cursorFrame.add(eventOwner(), [this](int frame) { editor->setCursorFrame(frame); });
    // The new scene has its own focus and cursor. The frame is set after the target, because the
    // editor ignores a frame while it has no item, and setTarget does not read the frame again for
    // an unchanged target.
    eventService->sceneChanged.add(eventOwner(), [this](int) {
      updateTarget(focusedObject());
      Edit::EditService* edit = Edit::EditService::Get();
      if (edit && edit->getCurrentScene())
        editor->setCursorFrame(edit->getCurrentScene()->cursorFrame);
    });
  }
  Edit::UpdateSection::panelRefresh().timeSetting = [this](const Edit::UpdateSection& s) { refresh(s); };
  // An explicit request to open the curve goes through whatever the option says; the hook below it
  // obeys ShowWindowTargetMovement.
  EffectItemNumberControl::openTimeSetting = [this](const std::shared_ptr<Edit::Object>& o,
                                                    Effect::EffectItemNumber& item) { setTargetItem(o, item); };
  EffectItemNumberControl::targetTimeMovement = [this](const std::shared_ptr<Edit::Object>& o,
                                                       Effect::EffectItemNumber& item) {
    if (ShowWindowTargetMovement)
      setTargetItem(o, item);
  };
}

EffectTimeSettingComponent::~EffectTimeSettingComponent()
{
  // this window's own keys die before the client's section writes them
  section.release({&DisplaySectionPosition, &DisplaySectionTime, &ShowWindowTargetMovement});
  // These hooks outlive the panel and captured its pointer, so a later call would reach a
  // destroyed object.
  Edit::UpdateSection::panelRefresh().timeSetting = nullptr;
  EffectItemNumberControl::openTimeSetting = nullptr;
  EffectItemNumberControl::targetTimeMovement = nullptr;
  // The editor's destructor ends a running drag and commits its undo step. Both children were
  // built on the controls container, so they go before it.
  editor.reset();
  title.reset();
}

void EffectTimeSettingComponent::recreateInstance()
{
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::EffectTimeSettingComponent>::recreateInstance",
                                "singleton instance not created.");
  // After this call the new panel is reached through getInstance() and no member of this one is
  // used, as this may be the object that was replaced.
  createInstance();
  getInstance().procShow(true);
}

// Looks at one effect of the chain: with Input, A, B that is A, and a lone Input is searched
// itself. Curves of later effects are reached through showTargetMenu or setTargetItem.
void EffectTimeSettingComponent::updateTarget(const std::shared_ptr<Edit::Object>& object)
{
  if (!isHidden() && object && !object->chain.empty()) {
    std::shared_ptr<Effect::EffectBase> effect = object->chain.front();
    if (effect->type == Effect::EffectType::Input && object->chain.size() >= 2)
      effect = object->chain[1];
    for (Effect::EffectItem* item : effect->items) {
      auto* number = dynamic_cast<Effect::EffectItemNumber*>(item);
      // The item needs a movement that offers a curve; a number without a movement has nothing to
      // edit here.
      if (number && number->kind == Effect::EffectItemKind::Number && number->movement &&
          number->movement->offersCurve) {
        editor->setTarget(object, effect, number);
        updateTitle();
        return;
      }
    }
  }
  if (editor->clearTarget())
    updateTitle();
}

// Finds the owning effect by the item's address, since the hooks pass the object and the item
// alone. Unlike updateTarget it also works while the panel is hidden, and then asks for it to be
// shown.
void EffectTimeSettingComponent::setTargetItem(const std::shared_ptr<Edit::Object>& object,
                                               Effect::EffectItemNumber& item)
{
  if (!object)
    return;
  for (const auto& effect : object->chain)
    if (std::find(effect->items.begin(), effect->items.end(), &item) != effect->items.end()) {
      editor->setTarget(object, effect, &item);
      updateTitle();
      if (service)
        service->showClient(this);
      return;
    }
}

void EffectTimeSettingComponent::updateTitle()
{
  if (editor->hasTarget()) {
    std::wstring text = timeCurveTitle(*editor->object, *editor->effect, *editor->item);
    if (editor->item->movement)
      text += L" " + Window::translate("Effect", editor->item->movement->name);
    title->showTarget(text);
  } else {
    title->updateTitle();
  }
  title->procPaint();
}

// Lists the curves of the focused object, which need not be the object in the editor.
void EffectTimeSettingComponent::showTargetMenu()
{
  const auto object = focusedObject();
  if (!object) {
    Dialog::showToolTipAtCursor(L"設定対象のオブジェクトをフォーカスすると表示されます", kTipTime);
    return;
  }
  const auto targets = timeCurveTargets(object);
  if (targets.empty()) {
    Dialog::showToolTipAtCursor(L"時間制御の設定対象の項目がありません", kTipTime);
    return;
  }
  Window::PopupMenu menu;
  for (const auto& target : targets) {
    // Relies on timeCurveTargets listing number items, as the cast is not checked.
    auto* number = static_cast<Effect::EffectItemNumber*>(target.item);
    menu.insertItem(timeCurveTitle(*target.object, *target.effect, *target.item),
                    [this, target, number] {
                      editor->setTarget(target.object, target.effect, number);
                      updateTitle();
                    })
        .setRadioType()
        .setChecked(number == editor->item);
  }
  menu.show();
}

void EffectTimeSettingComponent::showPresetMenu()
{
  if (!editor->hasTarget()) {
    Dialog::showToolTipAtCursor(L"時間制御の設定対象を選択すると表示されます", kTipTime);
    return;
  }
  Window::PopupMenu menu;
  // Without a manager the preset list is left out, but the entry for creating one still appears.
  if (Effect::MovementParamsManager* params = movementParams())
    Menu::MenuDefineBase::insertDefineList(
        menu, params->getSortedList(),
        [this](Effect::MovementParamsDefine* define) {
          const std::vector<double> values = define->values; // the choice may reload the list
          editor->setControlPoints(values);
        },
        [](Effect::MovementParamsDefine*) { return false; });
  menu.insertSeparator();
  menu.insertItem(L"現在の設定でプリセットを作成", [this] { createPreset(); });
  menu.show();
}

// Asks until a name is accepted or the dialog is cancelled, then saves, reloads the list and sets
// the label, in that order.
void EffectTimeSettingComponent::createPreset()
{
  Effect::MovementParamsManager* params = movementParams();
  if (!params || !editor->hasTarget())
    return;
  const std::vector<std::wstring> labels = params->getLabelList();
  // Declared outside the loop, so that a refused name and its label are offered again in the next
  // dialog.
  std::wstring name, label;
  std::wstring path;
  for (;;) {
    Dialog::InputNameLabelFolderDialog dialog(L"プリセットを作成 - 時間制御");
    if (!dialog.show(L"プリセット名", name, label, labels))
      return;
    path = Effect::MovementParamsManager::presetPath(name);
    std::error_code error;
    // With the error code the check does not throw; a path that cannot be examined counts as not
    // existing.
    const bool exists = std::filesystem::exists(System::File::nativePath(path), error);
    // A name the installation (or another file) already gives would be refused at every reload.
    if (!exists && params->find(name)) {
      Dialog::showError(L"同名のプリセットが存在しています");
      continue;
    }
    // Here the file itself exists at the preset's path, so saving replaces that one file.
    // Declining leads back to the dialog.
    if (exists && !Dialog::showConfirm(L"同名のプリセットが存在しています\n上書きしますか？"))
      continue;
    break;
  }
  try {
    System::File::createDirectory(System::FileName::getDirectory(path)); // the folder may have gone
    Effect::MovementParamsDefine::saveMovementParamsFile(L"%Default%/" + name + L".params", editor->getControlPoints());
  } catch (const std::exception&) {
    Dialog::showError(L"プリセットの保存に失敗しました");
  }
  // Reloads after a failed save too, so the list follows what the folder really holds.
  params->reloadMovementParams();
  // The save got the points and no label, so the label is put on the entry once the reload has
  // listed it. An entry looked up before the reload might be gone.
  if (Effect::MovementParamsDefine* define = params->find(name); define && define->label != label)
    define->label = label;
}

// Shared by the window menu and the editor's context menu. The first two flags also switch the
// snapping to section times and point positions in the editor, so they change dragging as well as
// drawing.
void EffectTimeSettingComponent::appendOptionEntries(Window::BaseMenu& menu)
{
  menu.insertItem(L"中間点の位置を表示",
                  [this] {
                    DisplaySectionPosition = DisplaySectionPosition ? 0 : 1;
                    editor->procPaint();
                  })
      .setChecked(DisplaySectionPosition != 0);
  menu.insertItem(L"中間点の時間を表示",
                  [this] {
                    DisplaySectionTime = DisplaySectionTime ? 0 : 1;
                    editor->procPaint();
                  })
      .setChecked(DisplaySectionTime != 0);
  menu.insertSeparator();
  Window::BaseMenu options(menu, L"オプション");
  options
      .insertItem(L"時間制御の設定対象へ変更した時にウィンドウを表示",
                  [this] { ShowWindowTargetMovement = ShowWindowTargetMovement ? 0 : 1; })
      .setChecked(ShowWindowTargetMovement != 0);
}

void EffectTimeSettingComponent::refresh(const Edit::UpdateSection& section)
{
  // without a target the caption still follows the language
  if (editor->refresh(section) || !editor->hasTarget())
    updateTitle();
}

void EffectTimeSettingComponent::procPaint()
{
  if (isHidden())
    return;
  paintControls(controls);
}

void EffectTimeSettingComponent::procMove() { controls.layout(); }

// The panel's own entries come before the common window entries.
void EffectTimeSettingComponent::procMenu(Window::BaseMenu& menu)
{
  appendOptionEntries(menu);
  appendWindowMenu(menu);
}

} // namespace Component
