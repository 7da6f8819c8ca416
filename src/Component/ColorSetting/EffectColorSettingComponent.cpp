/*
 * Holds the colour being edited and keeps it in step with a target item. Input from the screen
 * pick, the swatch or a palette goes through setCurrentColor, which updates the RGB and HSV state,
 * and then applyColor, which writes the bytes into the target and its companions inside an update
 * section. The panel refresh hook leads back to updateTargetColor, which re-reads the item and
 * redraws the controls. Continuous edits are bracketed by beginGesture and endGesture, so that
 * applyColor joins their undo step. The constructor installs hooks that point to this window, and
 * the destructor takes them out again.
 */
#include "Component/ColorSetting/EffectColorSettingComponent.h"

#include <algorithm>

#include "Component/ColorSetting/ColorSetting.h"
#include "Component/ColorSetting/EffectColorCircleControl.h"
#include "Component/ColorSetting/EffectColorInputControls.h"
#include "Component/ColorSetting/EffectColorPaletteControl.h"
#include "Component/ColorSetting/EffectColorPreviewControl.h"
#include "Component/Setting/EffectItemColorControl.h"
#include "Component/Setting/SettingLayout.h"
#include "Component/Status/WindowTitleControl.h"
#include "Control/ButtonControl.h"
#include "Control/RectControl.h"
#include "Control/TextControl.h"
#include "Dialog/DialogHost.h"
#include "Dialog/DialogItem.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/InputDialogs.h"
#include "Dialog/ToolTip.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemColor.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Resource/TextFormat.h"
#include "System/Exception.h"
#include "Undo/UndoService.h"
#include "Window/BaseMenu.h"
#include "Window/PopupMenu.h"
#include "Window/Style.h"
#include "Window/StyleBitmapList.h"
#include "Window/StyleBrushList.h"
#include "Window/Translate.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Component {
namespace {

constexpr Window::ClientPlacement kPlacement{0.5f, 0.5f, 1.0f, 1.0f, 3, false};

std::shared_ptr<Edit::Object> focusedObject()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit && edit->getCurrentScene() ? edit->getCurrentScene()->focusObject : nullptr;
}

bool isColorItem(const Effect::EffectItem* item)
{
  return item && (item->kind == Effect::EffectItemKind::Color || item->kind == Effect::EffectItemKind::OptionalColor);
}

Media::ColorF itemColor(const Effect::EffectItemColor& item)
{
  return {item.red / 255.0f, item.green / 255.0f, item.blue / 255.0f, 1.0f};
}

// Clears none along with writing the colour, so an optional colour item that had no colour gets
// one as soon as a colour is applied.
void writeBytes(Effect::EffectItemColor& item, const Media::RGB8& b)
{
  item.red = b.r;
  item.green = b.g;
  item.blue = b.b;
  item.none = 0;
}

} // namespace

EffectColorSettingComponent::EffectColorSettingComponent()
    : WindowClientRenderTarget(L"色設定", "Window.setting.color", kPlacement, 1),
      margin(layoutValue("SettingItemMarginWidth")), itemHeight(Window::Style::settingItemHeight),
      controls(this, 0, 0, priority, &clientRect, &clientRect)
{
  // Registered and loaded before the controls are built: the end of the constructor hands the
  // loaded SelectPalette to the palette control.
  section.addInt("ColorCircleAngle", &ColorCircleAngle, 60);
  section.addString("SelectPalette", &SelectPalette, L"");
  section.load();
  Window::StyleBitmapList* bitmaps = render.window ? &render.window->bitmaps : nullptr;
  auto bitmap = [bitmaps](int entry) { return bitmaps ? &bitmaps->get(entry) : nullptr; };
  title = std::make_unique<WindowTitleControl>(&controls, itemHeight, L"色設定",
                                               bitmap(Window::StyleBitmapList::ColorCircles));
  title->onClick = [this](WindowTitleControl*) { showTargetMenu(); };
  title->onPickColor = [this](const unsigned char* rgb) { pickedColor(rgb); };
  Control::BitmapButtonControl* switcher = title->addBitmapButton(bitmap(Window::StyleBitmapList::Loop));
  switcher->toolTip = L"パレットを切替";
  switcher->onClick = [this](Control::ButtonControl*) { palette->selectPalette(); };
  Control::BitmapButtonControl* pipette = title->addBitmapButton(bitmap(Window::StyleBitmapList::Pipette));
  pipette->toolTip = L"画面上から色を取得";
  pipette->onClick = [this](Control::ButtonControl*) { startColorPick(); };
  title->addCloseButton();
  separator = std::make_unique<Control::RectControl>(&controls, 0, itemHeight, 0, std::max(1, margin));
  if (render.window)
    separator->fill = &render.window->brushes.get(Window::StyleBrushList::Background);
  preview = std::make_unique<EffectColorPreviewControl>(&controls, this);
  rgb = std::make_unique<EffectColorInputRGBControl>(&controls, this);
  circle = std::make_unique<EffectColorCircleControl>(&controls, this);
  hsv = std::make_unique<EffectColorInputHSVControl>(&controls, this);
  palette = std::make_unique<EffectColorPaletteControl>(&controls, this);

  if (eventService) {
    eventService->focusObject.add(eventOwner(), [this](const std::shared_ptr<Edit::Object>& o) { updateTarget(o); });
    eventService->sceneChanged.add(eventOwner(), [this](int) { updateTarget(focusedObject()); });
  }
  // This hook and openColorSetting are shared slots outside the window that capture this, so the
  // destructor has to empty them. applyColor also tests this one to decide whether it must refresh
  // the panel itself.
  Edit::UpdateSection::panelRefresh().colorSetting = [this](const Edit::UpdateSection& s) { refresh(s); };
  // A click on a colour row elsewhere targets the selection too, unlike following the focus or
  // choosing from the title menu, which both pass false.
  EffectItemColorControl::openColorSetting = [this](EffectItemColorControl& row) {
    setTargetItem(row.object(), row.item, true);
  };
  ColorSetting::shared()->window = this;
  palette->setPalette(SelectPalette);
}

EffectColorSettingComponent::~EffectColorSettingComponent()
{
  // this window's own keys die before the client's section writes them
  section.release({&ColorCircleAngle, &SelectPalette});
  // A drag or slide the rebuild or the end cut short keeps what it changed as one step, and the
  // undo service is not left with a step that swallows every later edit.
  endGesture();
  // Unregisters only itself: if another instance has already taken the slot, its registration
  // stays.
  if (ColorSetting::shared()->window == this)
    ColorSetting::shared()->window = nullptr;
  Edit::UpdateSection::panelRefresh().colorSetting = nullptr;
  EffectItemColorControl::openColorSetting = nullptr;
  // A running screen pick holds a bare pointer to the title control, which is destroyed a few
  // lines below.
  if (mouse && mouse->pickObject == title.get())
    mouse->pickObject = nullptr;
  palette.reset();
  hsv.reset();
  circle.reset();
  rgb.reset();
  preview.reset();
  separator.reset();
  title.reset();
}

void EffectColorSettingComponent::recreateInstance()
{
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::EffectColorSettingComponent>::recreateInstance",
                                "singleton instance not created.");
  createInstance();
  // Goes through getInstance() again instead of this, since createInstance has just replaced the
  // instance this call was made on.
  getInstance().procShow(true);
}

void EffectColorSettingComponent::beginGesture(bool withColorSetting)
{
  Undo::UndoService* undo = Undo::UndoService::Get();
  // Gestures don't nest: a second begin while one is open does nothing, and the first endGesture
  // closes the step. Without a target nothing opens, and the matching endGesture returns at once.
  if (!hasTarget() || !undo || gestureOpen_)
    return;
  gestureOpen_ = true;
  undo->beginStep();
  if (withColorSetting)
    pushColorSetting();
  // Records the effects as they are now, so a caller must begin the gesture before its first
  // write; a later begin would make undo restore an already changed colour.
  pushTargetUndo(target.effect, target.others);
}

void EffectColorSettingComponent::endGesture()
{
  if (!gestureOpen_)
    return;
  gestureOpen_ = false;
  if (Undo::UndoService* undo = Undo::UndoService::Get())
    undo->commitStep();
}

void EffectColorSettingComponent::setTargetItem(const std::shared_ptr<Edit::Object>& object, Effect::EffectItem* item,
                                                bool withSelection)
{
  if (!object || !isColorItem(item))
    return;
  // Looks up the effect that holds the item, comparing pointers. An item that is not in this
  // object's chain is ignored and the old target stays.
  std::shared_ptr<Effect::EffectBase> effect;
  for (const auto& e : object->chain)
    if (std::find(e->items.begin(), e->items.end(), item) != e->items.end()) {
      effect = e;
      break;
    }
  if (!effect)
    return;
  std::vector<std::shared_ptr<Effect::EffectBase>> others;
  Edit::EditService* edit = Edit::EditService::Get();
  if (withSelection && edit && edit->getCurrentScene())
    others = edit->getCurrentScene()->getSameEffects(object.get(), effect.get());
  target = {object, effect, static_cast<Effect::EffectItemColor*>(item), std::move(others)};
  // Both colours start from the item, so the swatch's corner keeps the colour the item had when it
  // was chosen, whatever is edited afterwards.
  previousColor = itemColor(*target.item);
  setCurrentColor(previousColor);
  updateTitle();
  reloadRows();
  redrawControls();
  if (service)
    service->showClient(this);
}

void EffectColorSettingComponent::updateTarget(const std::shared_ptr<Edit::Object>& focused)
{
  // Looks at the first effect only; colour items of later effects are reached through the title
  // menu. When the window is hidden, nothing is focused or that effect has no colour item, the
  // target is dropped, while the current and previous colours stay as they are.
  if (!isHidden() && focused && !focused->chain.empty())
    for (Effect::EffectItem* item : focused->chain.front()->items)
      if (isColorItem(item)) {
        setTargetItem(focused, item, false);
        return;
      }
  if (hasTarget()) {
    clearTarget();
    updateTitle();
  }
}

void EffectColorSettingComponent::clearTarget() { target = {}; }

void EffectColorSettingComponent::updateTitle()
{
  if (!title)
    return;
  if (hasTarget() && target.object) {
    title->showTarget(targetTitle(*target.object, *target.effect, *target.item, !target.others.empty()));
  } else {
    title->updateTitle();
  }
  title->procPaint();
}

void EffectColorSettingComponent::setCurrentColor(const Media::ColorF& color)
{
  const Media::RGB8 a = Media::colorToRGB8(color), b = Media::colorToRGB8(currentColor);
  // The target stores bytes, so re-reading it after a write gives a slightly rounded colour.
  // Comparing bytes lets such a re-read pass without replacing the finer float colour and the HSV
  // values derived from it.
  if (a.r == b.r && a.g == b.g && a.b == b.b)
    return;
  currentColor = color;
  const Media::HSV h = Media::rgbToHsv(color);
  currentHsv.v = h.v;
  // Hue has no meaning for a grey, nor saturation for black, so the old values are kept. Going
  // from pure red to mid grey sets s to 0 but leaves h at red; going on to black changes v alone.
  // Raising v and s again therefore returns to red.
  if (h.v > 0) {
    currentHsv.s = h.s;
    if (h.s > 0)
      currentHsv.h = h.h;
  }
}

void EffectColorSettingComponent::applyColor()
{
  Edit::EditService* edit = Edit::EditService::Get();
  // With nothing to write, the colour still changes in the panel, so the rows and controls are
  // brought up to date here.
  if (!hasTarget() || !edit) {
    reloadRows();
    redrawControls();
    return;
  }
  {
    // The section lives in its own block so that it ends before the hook test at the bottom.
    Edit::UpdateSection section(*edit);
    section.refreshSettingValues = true;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
    section.notifyObjectEdited = true;
    section.editedObject = target.object;
    Undo::UndoService* undo = Undo::UndoService::Get();
    // An open step means a gesture has already recorded the effects; recording here as well would
    // split a drag into one step per movement. Otherwise this write becomes a step of its own,
    // recorded before the bytes change.
    if (undo && !undo->isStepOpen()) {
      section.beginUndoStep();
      pushTargetUndo(target.effect, target.others);
    }
    const Media::RGB8 bytes = Media::colorToRGB8(currentColor);
    writeBytes(*target.item, bytes);
    const auto& items = target.effect->items;
    // Companions are matched by the item's position in its effect, then checked by kind and name.
    // If the target is item 2, item 2 of each other effect is written only when both agree; a
    // shorter or differing item list is skipped.
    const size_t index = size_t(std::find(items.begin(), items.end(), target.item) - items.begin());
    for (const auto& other : target.others) {
      if (index >= other->items.size())
        continue;
      Effect::EffectItem* same = other->items[index];
      if (same->kind != target.item->kind || same->name != target.item->name)
        continue;
      if (auto* c = dynamic_cast<Effect::EffectItemColor*>(same))
        writeBytes(*c, bytes);
    }
  }
  // With no refresh hook installed, nothing else would re-read the item and redraw the controls.
  if (!Edit::UpdateSection::panelRefresh().colorSetting)
    updateTargetColor();
}

void EffectColorSettingComponent::refresh(const Edit::UpdateSection&)
{
  updateTargetColor();
  updateTitle(); // its names follow the language
}

void EffectColorSettingComponent::updateTargetColor()
{
  if (hasTarget()) {
    const auto& chain = target.object->chain;
    // An undo or a deletion can take the object or effect away while the target still holds
    // pointers to them. A negative layerIndex or an effect absent from the chain counts as gone,
    // and the item is read only after this test.
    if (target.object->layerIndex < 0 || std::find(chain.begin(), chain.end(), target.effect) == chain.end()) {
      // the object or its effect went: nothing is left to edit
      clearTarget();
      updateTitle();
    } else {
      setCurrentColor(itemColor(*target.item));
    }
  }
  reloadRows();
  redrawControls();
}

void EffectColorSettingComponent::reloadRows()
{
  if (rgb)
    rgb->updateValues();
  if (hsv)
    hsv->updateValues();
}

void EffectColorSettingComponent::redrawControls()
{
  if (isHidden() || !render.window || !render.window->hasRenderTarget())
    return;
  // One draw scope spans the four controls. The palette grid and the title are not repainted here.
  Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                       clientRect.y + clientRect.height, true);
  preview->procPaint();
  circle->procPaint();
  rgb->procPaint();
  hsv->procPaint();
}

void EffectColorSettingComponent::showTargetMenu()
{
  const std::shared_ptr<Edit::Object> object = focusedObject();
  if (!object) {
    Dialog::showToolTipAtCursor(Window::translate("Message", L"設定対象のオブジェクトをフォーカスすると表示されます"),
                                3000);
    return;
  }
  std::vector<SettingTarget<Effect::EffectItemColor>> candidates;
  for (const auto& effect : object->chain)
    for (Effect::EffectItem* item : effect->items)
      if (isColorItem(item))
        candidates.push_back({object, effect, static_cast<Effect::EffectItemColor*>(item), {}});
  if (candidates.empty()) {
    Dialog::showToolTipAtCursor(Window::translate("Message", L"色の設定対象項目がありません"), 3000);
    return;
  }
  Window::PopupMenu menu;
  for (const auto& c : candidates)
    menu.insertItem(targetTitle(*c.object, *c.effect, *c.item, false),
                    [this, c] {
                      // The entry captures its candidate by value, so the shared pointers in it
                      // keep the object and effect alive for as long as the entry exists.
                      setTargetItem(c.object, c.item, false);
                      updateTitle();
                    })
        .setRadioType()
        .setChecked(c.item == target.item);
  menu.show();
}

void EffectColorSettingComponent::startColorPick()
{
  if (!mouse || !title)
    return;
  mouse->startPickColor(title.get());
  // The title text is borrowed for the prompt until pickedColor calls updateTitle.
  title->text->text = Window::translate("Message", L"マウスクリックで色を取得");
  if (render.window)
    title->text->textBrush = &render.window->brushes.get(Window::StyleBrushList::Text);
  title->procPaint();
}

void EffectColorSettingComponent::pickedColor(const unsigned char* bytes)
{
  // Comes before the null test, because the prompt must leave the title even when the pick yields
  // no colour.
  updateTitle();
  if (!bytes)
    return;
  setCurrentColor({bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, 1.0f});
  applyColor();
}

void EffectColorSettingComponent::showAngleDialog()
{
  Dialog::InputIntegerDialog dialog(Dialog::translateDialog(L"カラーサークルの基準角度"));
  auto& row = dialog.addInteger(L"基準角度", ColorCircleAngle, 0, 360);
  if (!dialog.create(0, Dialog::mainWindow()))
    return;
  ColorCircleAngle = row.value;
  // The circle is marked stale before the repaint, since the angle it was drawn with has changed.
  circle->markStale();
  circle->procPaint();
}

void EffectColorSettingComponent::procMenu(Window::BaseMenu& menu)
{
  {
    Window::BaseMenu options(menu, L"オプション");
    options.insertItem(L"カラーサークルの基準角度", [this] { showAngleDialog(); });
  }
  appendWindowMenu(menu);
}

void EffectColorSettingComponent::procMove()
{
  // Example with M = 4, H = 20 and a 400 by 260 panel: T = 28, S = 68 and B = (400 - 12 - 68) / 2
  // = 160, so RGB spans x 72 to 232 and HSV 236 to 396. Below them y2 = 102 and C = min(156, 196)
  // = 156, which puts the circle at x 2 to 158 and the palette at 162 to 318.
  const int M = margin, H = itemHeight, P = H + 2;
  const int W = clientRect.width, Ht = clientRect.height;
  const int T = H + 2 * M;
  const int S = 3 * P + 2;
  preview->place = {M, T, S, S};
  const int B = std::max(1, (W - 3 * M - S) / 2);
  const int minimum =
      Resource::TextFormatList::shared()[Resource::TextFormatList::Control].getTextWidth(L"-999.0") + 2 * H;
  // When two blocks would be too narrow for the text "-999.0" plus two item heights, RGB takes the
  // whole remaining width and HSV gets an empty rectangle.
  if (B < minimum) {
    rgb->place = {S + M, T, std::max(0, W - M - (S + M)), S};
    hsv->place = {};
  } else {
    rgb->place = {S + M, T, B, S};
    hsv->place = {W - (B + M), T, B, S};
  }
  const int y2 = T + S + M + M / 2;
  const int C = std::max(1, std::min(Ht - M / 2 - y2, (W - 2 * M) / 2));
  circle->place = {M / 2, y2, C, C};
  palette->place = {M + M / 2 + C, y2, C, C};
  // The rectangles above take effect here, when the controls read their place; a place set after
  // this call would wait for the next layout.
  controls.layout();
}

void EffectColorSettingComponent::procPaint()
{
  if (isHidden() || !render.window || !render.window->hasRenderTarget())
    return;
  Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                       clientRect.y + clientRect.height, true);
  render.fillBackground(render.window->brushes.get(Window::StyleBrushList::Grouping));
  // the blocks paint their own rows: text drawn twice would look bold
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(controls.children))
    if (c->reference == &controls.local)
      c->procPaint();
}

} // namespace Component
