/*
 * Builds and runs one block of the setting window: a header with buttons above the rows of one
 * effect, or of a pair. The constructor makes the header first and the rows after it, and
 * rebuildItemControls replaces the rows alone when the block is folded or unfolded. Edits open an
 * update section and an undo step and record the old state before they change the effect or the
 * object. A press on the header is passed to the block, where it selects, a drag swaps blocks, and
 * the release closes the one undo step the whole drag shares. The selection is kept in pointers
 * common to the blocks, so selecting one clears the previous one.
 */
#include "Component/Setting/EffectSetting.h"

#include <algorithm>
#include <cstdlib>

#include "Component/Setting/EffectItemBaseControl.h"
#include "Component/Setting/EffectItemGroupLabelControl.h"
#include "Component/Setting/SettingComponent.h"
#include "Control/PaintFrame.h"
#include "Control/SliderSetting.h"
#include "Dialog/MessageBox.h"
#include "Dialog/ToolTip.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItem.h"
#include "Effect/Preset/EffectPresetManager.h"
#include "Menu/MenuDefineBase.h"
#include "System/Log.h"
#include "Undo/UndoService.h"
#include "Window/PopupMenu.h"
#include "Window/Shortcut.h"
#include "Window/Style.h"
#include "Window/StyleBitmapList.h"
#include "Window/StyleBrushList.h"
#include "Window/Translate.h"
#include "Window/WindowMouseService.h"

namespace Component {
namespace {

using Brushes = Window::StyleBrushList;

bool isFilter(const Effect::EffectBase& e) { return e.type == Effect::EffectType::Filter; }

// A new instance of the effect's definition with its values and flags.
std::shared_ptr<Effect::EffectBase> copyOf(const Effect::EffectBase& effect)
{
  Effect::EffectService* service = Effect::EffectService::Get();
  if (!service)
    return {};
  // The definition is looked up by display name and makes a fresh effect; item data and the three
  // flags are then carried over separately. Later edits of the source do not reach the copy.
  // Without the service the result is empty, so callers test it before storing it.
  auto copy = service->findEffect(effect.displayName).createEffect();
  copy->setItemData(effect);
  copy->disabled = effect.disabled;
  copy->folded = effect.folded;
  copy->locked = effect.locked;
  return copy;
}

} // namespace

// Sets flags on the section and nothing else. The callers here still begin the undo step and
// record the old state themselves.
void EffectSetting::markBlockEdit(Edit::UpdateSection& section, const std::shared_ptr<Edit::Object>& target)
{
  section.rebuildSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  section.editedObject = target;
}

// ---- selection ----------------------------------------------------------------------------------

EffectSettingSelect::~EffectSettingSelect()
{
  // The shared pointers must not outlive the block they name, because the next select would call
  // clearSelect through them.
  if (selectedBlock_ == this) {
    selectedBlock_ = nullptr;
    selected_ = nullptr;
  }
}

void EffectSettingSelect::select(EffectSetting& self)
{
  // The previous block drops its mark and repaints before the pointers move to the new one.
  if (selectedBlock_ && selectedBlock_ != this)
    selectedBlock_->clearSelect();
  selectedBlock_ = this;
  selected_ = self.effect.get();
  selected = true;
  self.procPaint();
}

void EffectSettingSelect::clearSelect()
{
  // A block that is no longer the current one leaves the shared pointers alone, so a late clear
  // cannot drop the selection of another block.
  if (selectedBlock_ == this) {
    selectedBlock_ = nullptr;
    selected_ = nullptr;
  }
  if (!selected)
    return;
  selected = false;
  if (auto* block = dynamic_cast<EffectSetting*>(this))
    block->procPaint();
}

void EffectSettingSelect::paintBackground(Window::WindowControlRenderTarget& control, const Effect::EffectBase* effect)
{
  if (!control.brushes)
    return;
  SettingComponent* window = SettingComponent::getPointer();
  // select stores just the block's main effect. Rows of the front block's second effect are
  // therefore mapped to the main one here; without this they would stay unmarked while their block
  // is selected.
  if (window && !window->blocks.empty() && window->blocks.front()->secondEffect.get() == effect)
    effect = window->blocks.front()->effect.get();
  const int w = control.full.width, h = control.full.height;
  // The null test matters when nothing is selected: selected_ is null then, and a null effect
  // would otherwise compare equal and be painted as selected.
  if (effect != selected_ || !effect) {
    control.render.fillRect(0, 0, float(w), float(h),
                            control.brushes->get(control.hovered ? Brushes::GroupingHover : Brushes::Grouping));
    return;
  }
  control.render.fillRect(2, 2, float(w - 2), float(h - 2), control.brushes->get(Brushes::GroupingSelect));
}

// ---- header -------------------------------------------------------------------------------------

EffectSettingHeader::EffectSettingHeader(Window::WindowControl* parent, EffectSetting& b)
    : WindowControlRenderTarget(parent, 0, 2, 0, 0), block(b)
{
  const int s = Window::Style::settingItemHeight;
  fold = std::make_unique<Control::IconButtonControl>(this, 0, 0, s, 0);
  // The rows are rebuilt but the header is not, so this button survives its own click. The block's
  // height changes with its rows, so the window lays out its blocks again before it repaints.
  fold->onClick = [this](Control::ButtonControl*) {
    Effect::EffectBase& e = *block.effect;
    e.folded = e.folded ? 0 : 1;
    block.rebuildItemControls();
    block.window.layoutEffectSettings();
    block.window.procMove();
    block.window.procPaint();
  };
  std::wstring name = Window::translate("Effect", block.effect->displayName);
  if (block.secondEffect)
    name += L" [" + Window::translate("Effect", block.secondEffect->displayName) + L"]";
  title = std::make_unique<Control::TextControl>(this, s, 0, 0, 0, name, 2);
  buttonRow = std::make_unique<Control::LayoutControl>(this, 0, 4, 0, -2);
}

EffectSettingHeader::~EffectSettingHeader()
{
  // The buttons are children of buttonRow, so they are destroyed before it.
  buttons.clear();
  buttonRow.reset();
  title.reset();
  fold.reset();
}

// An offset back from the right end of the row: with an item height of 20 the third button gets
// -60.
int EffectSettingHeader::buttonPlace(int n) const { return -(Window::Style::settingItemHeight * n); }

template <class Button>
Button& EffectSettingHeader::addButton(std::unique_ptr<Button> button)
{
  Button& b = *button;
  buttons.push_back(std::move(button));
  // The title gives way as buttons are added: with two buttons and an item height of 20 its anchor
  // is -40, where the leftmost button begins.
  title->anchorW = buttonPlace(int(buttons.size()));
  return b;
}

void EffectSettingHeader::procLButtonDown(int x, int y)
{
  if (!mouse)
    return;
  // the press belongs to the block, in its coordinates
  mouse->pressTarget = &block;
  // Shifts the point by the distance between the two origins: with the header at y 102 and the
  // block at y 100, a press at 5 in the header is 7 in the block.
  block.procLButtonDown(x + visible.x - block.visible.x, y + visible.y - block.visible.y);
}

void EffectSettingHeader::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f)
    return;
  EffectSettingSelect::paintBackground(*this, block.effect.get());
  // The brush is chosen again on each paint, because selection and hover change in between. The
  // fold button and the check buttons get the same brush so that they blend into the header.
  const Media::Brush& back = brushes->get(block.selected ? Brushes::GroupingSelect
                                          : hovered      ? Brushes::GroupingHover
                                                         : Brushes::Grouping);
  for (auto& b : buttons)
    if (auto* check = dynamic_cast<Control::CheckButtonControl*>(b.get()))
      check->defaultBackground = &back;
  fold->background = &back;
  fold->procPaint();
  title->procPaint();
  for (auto& b : buttons)
    b->procPaint();
}

// ---- block --------------------------------------------------------------------------------------

EffectSetting::EffectSetting(SettingComponent& w, Window::ControlContainer* area, std::shared_ptr<Effect::EffectBase> e,
                             std::shared_ptr<Effect::EffectBase> second)
    : WindowControlRenderTarget(area, 0, 0, 0, 1), window(w), effect(std::move(e)), secondEffect(std::move(second)),
      items(area->owner, 0, 0, priority, &visible, &full)
{
  // a right click or a file dropped on the header or a row is the block's, not the window's
  takesContextMenu = true;
  takesFileDrop = true;
  items.local = full;
  headerRow = std::make_unique<Control::LayoutControl>(&items, 0, 0, 0, Window::Style::settingItemHeight + 4);
  line = std::make_unique<Control::RectControl>(headerRow.get(), 0, 0, 0, 2);
  if (brushes)
    line->fill = &brushes->get(Brushes::Background);
  header = std::make_unique<EffectSettingHeader>(headerRow.get(), *this);
  // Item visibility is brought up to date before the rows are made from the items. Both build
  // steps below write to the header, so it has to exist by now.
  effect->updateItemVisibility();
  buildHeaderButtons();
  rebuildItemControls();
}

EffectSetting::~EffectSetting()
{
  // A block destroyed in the middle of a reordering drag gets no release any more, so the undo
  // step left open by moveEffect is committed here.
  if (reorderUndoOpen) {
    reorderUndoOpen = false;
    if (Undo::UndoService* undo = Undo::UndoService::Get())
      undo->commitStep();
  }
  clearSelect();
  itemControls.clear();
  header.reset();
  line.reset();
  headerRow.reset();
}

// Returns the slot itself, not a copy, so that rebuildItemControls can empty it and the next call
// starts a new group. Members of an earlier group keep their vector alive through their own shared
// pointer.
std::shared_ptr<std::vector<Control::EditFocusGroup*>>& EffectSetting::getFocusGroup()
{
  static std::shared_ptr<std::vector<Control::EditFocusGroup*>> slot;
  if (!slot)
    slot = std::make_shared<std::vector<Control::EditFocusGroup*>>();
  return slot;
}

void EffectSetting::joinFocusGroup(Control::EditFocusGroup* member)
{
  auto& group = getFocusGroup();
  member->focusGroup = group;
  group->push_back(member);
}

bool EffectSetting::isFirstBlock() const { return !window.blocks.empty() && window.blocks.front().get() == this; }

// Takes the block out of its container's child list without destroying it; whoever owns the block
// still does.
void EffectSetting::detach()
{
  auto& v = container->children;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void EffectSetting::buildHeaderButtons()
{
  const int s = Window::Style::settingItemHeight;
  // Counts the buttons already added, so it has to be evaluated before addButton stores the new
  // one, as happens when it is a constructor argument. The order of the calls below thus runs from
  // right to left on screen.
  auto place = [&] { return header->buttonPlace(int(header->buttons.size()) + 1); };

  auto& enable =
      header->addButton(std::make_unique<Control::CheckButtonControl>(header->buttonRow.get(), place(), 0, s - 6, 0));
  enable.checked = !effect->disabled;
  // During construction no smart pointer in the block list can hold this block yet, so
  // isFirstBlock is false and an empty list is what tells the first block. The filter test keeps a
  // lone filter from being named an object.
  const bool objectSwitch = isFirstBlock() || (window.blocks.empty() && !isFilter(*effect));
  enable.toolTip = (objectSwitch && !isFilter(*effect)) ? L"オブジェクトの表示・非表示" : L"フィルタ効果の有効・無効";
  enable.setCheckCallback([this](Control::CheckButtonControl* c) { setEffectFlag(false, c->checked); });

  // The lock concerns editing in the preview, so an audio effect gets no such button.
  if (effect->media != Effect::MediaType::Audio) {
    auto& lock = header->addButton(
        std::make_unique<Control::CheckBitmapButtonControl>(header->buttonRow.get(), place(), 0, s - 6, 0, true));
    if (bitmaps) {
      lock.checkedBitmap = &bitmaps->get(Window::StyleBitmapList::Lock);
      lock.uncheckedBitmap = &bitmaps->get(Window::StyleBitmapList::LockOpen);
    }
    lock.checked = effect->locked != 0;
    lock.toolTip = L"プレビュー編集の操作をロック";
    lock.setCheckCallback([this](Control::CheckButtonControl* c) { setEffectFlag(true, c->checked); });
  }
  const bool switchable =
      isFilter(*effect) || secondEffect || (effect->type == Effect::EffectType::Control && effect->attribute == 5);
  if (switchable) {
    auto& change =
        header->addButton(std::make_unique<Control::IconButtonControl>(header->buttonRow.get(), place(), 0, s - 6, 0));
    change.icon = &Media::iconList;
    change.toolTip = isFilter(*effect) ? L"フィルタ効果を切替\n同じラベルのフィルタに切り替えます"
                                       : L"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます";
    change.onClick = [this](Control::ButtonControl*) {
      // The local shared pointer keeps the object alive while the menu is open, even if the window
      // changes its target meanwhile.
      auto object = window.target;
      if (!object)
        return;
      Window::PopupMenu menu;
      // Filters are tested first and pairs second. As the button exists for switchable blocks
      // alone, what remains for the last branch is a control effect.
      if (isFilter(*effect))
        Menu::MenuDefineBase::insertFilterDefineMenu(menu, object, effect.get());
      else if (secondEffect)
        Menu::MenuDefineBase::insertInputDefineMenu(menu, object, effect.get());
      else
        Menu::MenuDefineBase::insertControlDefineMenu(menu, object, effect.get());
      menu.show();
    };
  }
  auto& preset =
      header->addButton(std::make_unique<Control::IconButtonControl>(header->buttonRow.get(), place(), 0, s - 6, 0));
  preset.icon = &Media::iconList;
  preset.toolTip = L"プリセットを適用";
  preset.onClick = [this](Control::ButtonControl*) {
    if (window.target)
      Effect::EffectPresetManager::showPresetMenu(window.target, effect, false);
  };
  // Needs a second effect with a picture that is not the basic output. The name is wrapped in a
  // wstring so that the comparison is by content and not by pointer.
  const bool drawn =
      secondEffect &&
      (secondEffect->media == Effect::MediaType::Video || secondEffect->media == Effect::MediaType::VideoAudio) &&
      std::wstring(secondEffect->displayName) != L"基本出力";
  if (drawn) {
    auto flagButton = [&](Window::StyleBitmapList::Entry on, Window::StyleBitmapList::Entry off, const wchar_t* tip,
                          bool clipping) {
      auto& b = header->addButton(
          std::make_unique<Control::CheckBitmapButtonControl>(header->buttonRow.get(), place(), 0, s - 6, 0, true));
      if (bitmaps) {
        b.checkedBitmap = &bitmaps->get(on);
        b.uncheckedBitmap = &bitmaps->get(off);
      }
      b.toolTip = tip;
      auto object = window.target;
      b.checked = object && (clipping ? object->clipping : object->camera);
      b.setCheckCallback([this, clipping](Control::CheckButtonControl* c) { setObjectFlag(clipping, c->checked); });
    };
    flagButton(Window::StyleBitmapList::Clipping, Window::StyleBitmapList::ClippingGrey,
               L"クリッピングオブジェクトの有効・無効\n下位レイヤーのオブジェクトを切り抜きする", true);
    flagButton(Window::StyleBitmapList::CameraGreen, Window::StyleBitmapList::CameraGrey, L"カメラ制御の対象", false);
  }
  header->fold->icon = effect->folded ? &Media::iconChevronRight : &Media::iconChevronDown;
}

void EffectSetting::setEffectFlag(bool lock, bool on)
{
  auto object = window.target;
  Edit::EditService* edit = Edit::EditService::Get();
  if (!object || !edit)
    return;
  if (lock)
    System::Log::infoWide("Edit::EditCommand::setLockEffect", L"set lock effect [%ls] layer=%d frame=%d lock=%d",
                          effect->displayName, object->layerIndex, object->startFrame, on ? 1 : 0);
  else
    System::Log::infoWide("Edit::EditCommand::setEnableEffect", L"set enable effect [%ls] layer=%d frame=%d enable=%d",
                          effect->displayName, object->layerIndex, object->startFrame, on ? 1 : 0);
  Edit::UpdateSection section(*edit);
  section.refreshSettingValues = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.notifyObjectEdited = true;
  section.editedObject = object;
  // Both flags share this step; the old state is recorded before either of them is written.
  section.beginUndoStep();
  Undo::UndoService* undo = edit->getUndoService();
  if (undo)
    undo->pushEffectUpdate(effect);
  if (!lock) {
    // The switch means enabled while the effect stores disabled, so on gives 0 and off gives 1.
    // The second effect is not touched by this flag.
    effect->disabled = on ? 0 : 1;
    return;
  }
  effect->locked = on ? 1 : 0;
  // The lock covers the whole pair. The second effect is recorded in the same step before it
  // changes, so one undo brings both back.
  if (secondEffect) {
    if (undo)
      undo->pushEffectUpdate(secondEffect);
    secondEffect->locked = effect->locked;
  }
}

void EffectSetting::setObjectFlag(bool clipping, bool on)
{
  auto object = window.target;
  Edit::EditService* edit = Edit::EditService::Get();
  if (!object || !edit)
    return;
  if (clipping)
    System::Log::info("Edit::EditCommand::setEnableClippingObject", "set enable clipping layer=%d frame=%d enable=%d",
                      object->layerIndex, object->startFrame, on ? 1 : 0);
  else
    System::Log::info("Edit::EditCommand::setEnableCameraObject", "set enable camera layer=%d frame=%d enable=%d",
                      object->layerIndex, object->startFrame, on ? 1 : 0);
  Edit::UpdateSection section(*edit);
  // Asks for a rebuild, since switching one flag on can switch the other off and both header
  // buttons have to show it.
  markBlockEdit(section, object);
  section.beginUndoStep();
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushObjectFlag(object);
  // The two flags exclude each other: with the camera flag on, switching clipping on leaves
  // clipping true and camera false. Switching a flag off leaves the other as it is.
  if (clipping) {
    object->clipping = on;
    if (on)
      object->camera = false;
  } else {
    object->camera = on;
    if (on)
      object->clipping = false;
  }
}

void EffectSetting::rebuildItemControls()
{
  // Each row leaves the child list before it is handed to the window, so painting and layout
  // through that list no longer reach it.
  for (auto& control : itemControls) {
    auto& v = items.children;
    v.erase(std::remove(v.begin(), v.end(), control.get()), v.end());
    window.retire(control);
  }
  itemControls.clear();
  foldedGroup = false;
  header->fold->icon = effect->folded ? &Media::iconChevronRight : &Media::iconChevronDown;
  // A folded block has no rows at all, and the customizing at the end is skipped too. Unfolding
  // builds everything anew from the items.
  if (effect->folded)
    return;
  // Emptied before and after the build, so that the fields made here form a focus group of their
  // own and do not join that of another block.
  getFocusGroup() = nullptr;
  // The previous builder is put back at the end, also when a row's creation throws, so a build
  // started within another one returns to it.
  EffectSetting* outer = building_;
  building_ = this;
  try {
    if (secondEffect) {
      // In a pair the second effect's rows stand above those of the main effect, each part under
      // its own heading.
      addGroupLabel(&secondEffect, nullptr);
      for (Effect::EffectItem* item : secondEffect->items)
        addItemControl(&secondEffect, *item);
      addGroupLabel(&effect, nullptr);
    }
    for (Effect::EffectItem* item : effect->items)
      addItemControl(&effect, *item);
  } catch (...) {
    building_ = outer;
    throw;
  }
  building_ = outer;
  getFocusGroup() = nullptr;
  // Every build of the rows: the effects adapt their new rows.
  if (secondEffect)
    secondEffect->customizeItemControls(*this);
  effect->customizeItemControls(*this);
}

void EffectSetting::addItemControl(const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& item)
{
  if (item.kind == Effect::EffectItemKind::GroupLabel) {
    addGroupLabel(e, &item);
    return;
  }
  // Items after a folded label are skipped until the next label decides again. With label A
  // folded, items 1 and 2, label B open and item 3, the rows are A, B and 3.
  if (foldedGroup)
    return;
  // Set just around createControl, so a row under construction can find the shared pointer of the
  // effect it belongs to. It points to the block's own member, not to a copy.
  buildingEffect = e;
  Effect::ItemControl control = item.createControl(&window, *this);
  buildingEffect = nullptr;
  if (control)
    itemControls.push_back(std::move(control));
}

void EffectSetting::addGroupLabel(const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem* item)
{
  // With labels switched off foldedGroup stays false, so no item can be hidden by a label the user
  // cannot see.
  if (Control::SliderSetting::get().VisibleSubGroupLabel != 1)
    return;
  // A label without a name makes no row. It ends the group before it, so the items that follow
  // show even if that group was folded.
  if (item && item->name.empty()) {
    foldedGroup = false;
    return;
  }
  // A null item asks for the heading of the effect itself. It is left out when the effect's first
  // item is a label already, which would put two headings in a row.
  if (!item && !(*e)->items.empty() && (*e)->items.front()->kind == Effect::EffectItemKind::GroupLabel)
    return;
  auto label = std::make_shared<EffectItemGroupLabelControl>(&items, *this, e, item);
  foldedGroup = label->folded();
  itemControls.push_back(std::move(label));
}

// Gives null for an item that has no row at the moment, as in a folded block or a folded group, so
// callers must test the result.
EffectItemBaseControl* EffectSetting::findItemControl(const Effect::EffectItem* item) const
{
  for (const auto& c : itemControls)
    if (c->getItem() == item)
      return c.get();
  return nullptr;
}

EffectItemBaseControl* EffectSetting::findFileItemControl() const
{
  using K = Effect::EffectItemKind;
  // Takes the first matching row from the top, so in a pair the second effect's rows come before
  // those of the main effect. Rows without an item are passed over.
  for (const auto& c : itemControls) {
    const Effect::EffectItem* item = c->getItem();
    if (item && (item->kind == K::File || item->kind == K::FigureSelect || item->kind == K::MaskSelect ||
                 item->kind == K::MediaFile))
      return c.get();
  }
  return nullptr;
}

int EffectSetting::layoutRows()
{
  int rowTop = Window::Style::settingItemHeight + 4;
  if (effect->folded)
    return rowTop;
  for (const auto& c : itemControls) {
    const int h = c->anchorH;
    c->anchorX = 0;
    c->anchorY = rowTop;
    c->anchorW = 0;
    // A row whose share ends before the full width does not advance, so the next row lands beside
    // it. With 20-high items, shares ending at 0.5 and 1.0 both get top 24, and the following row
    // starts at 44. The final value is the height of the block.
    if (c->shareEnd >= 1.0f)
      rowTop += h;
  }
  return rowTop;
}

void EffectSetting::procMove() { items.layout(); }

void EffectSetting::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f)
    return;
  render.fillRect(0, 0, float(f.w), float(f.h), brushes->get(selected ? Brushes::GroupingSelect : Brushes::Grouping));
  // Walks a copy of the child list, so a change to the list during painting does not invalidate
  // the loop.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(items.children))
    c->procPaint();
  // Drawn last, so that the rows do not cover the border.
  if (selected)
    render.drawRect(0, 0, f.w, f.h, brushes->get(Brushes::BorderFocus), 2);
}

// ---- clipboard ----------------------------------------------------------------------------------

bool EffectSetting::pasteFits(int media, int attribute)
{
  // Equal numbers fit, and media 0 fits everything. Media 3, which procContextMenu uses for video
  // with audio, also takes attributes 1 and 2, and attribute 3 goes with any media but 4. So (3,
  // 2) and (1, 3) fit, while (1, 2) and (4, 3) do not.
  return media == attribute || media == 0 || (media == 3 && (attribute == 1 || attribute == 2)) ||
         (media != 4 && attribute == 3);
}

void EffectSetting::copyEffect()
{
  if (!window.target || !isFilter(*effect))
    return;
  System::Log::info("Component::EffectSetting::copyEffect", "copy effect");
  window.clipboard.clear();
  if (auto copy = copyOf(*effect))
    window.clipboard.push_back(std::move(copy));
}

// This block's effect and the effects of the blocks after it, in order, onto the clipboard.
void EffectSetting::copyFromThisBlock()
{
  bool after = false;
  for (const auto& block : window.blocks) {
    after = after || block.get() == this;
    if (after)
      window.clipboard.push_back(block->effect);
  }
}

void EffectSetting::copyAfterEffect()
{
  if (!window.target || !isFilter(*effect))
    return;
  System::Log::info("Component::EffectSetting::copyAfterEffect", "copy after effect");
  window.clipboard.clear();
  copyFromThisBlock();
}

void EffectSetting::cutEffect()
{
  auto target = window.target;
  Edit::EditService* edit = Edit::EditService::Get();
  if (!target || !edit || isFirstBlock())
    return;
  System::Log::info("Component::EffectSetting::cutEffect", "cut effect");
  window.clipboard.clear();
  if (auto copy = copyOf(*effect))
    window.clipboard.push_back(std::move(copy));
  // This reference keeps the effect alive through its own removal from the object. The clipboard
  // holds a separate copy.
  auto keep = effect;
  Edit::UpdateSection section(*edit);
  markBlockEdit(section, target);
  section.beginUndoStep();
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushObjectEffect(target);
  target->removeEffect(keep.get());
}

void EffectSetting::cutAfterEffect()
{
  auto target = window.target;
  Edit::EditService* edit = Edit::EditService::Get();
  if (!target || !edit || isFirstBlock() || window.blocks.empty())
    return;
  System::Log::info("Component::EffectSetting::cutAfterEffect", "cut after effect");
  window.clipboard.clear();
  copyFromThisBlock();
  // copyFromThisBlock stores the blocks' own effects, not copies, so their addresses can be used
  // for the removal below. The local list keeps them alive and stays the same if the clipboard
  // changes.
  const auto cut = window.clipboard;
  Edit::UpdateSection section(*edit);
  markBlockEdit(section, target);
  section.beginUndoStep();
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushObjectEffect(target);
  for (const auto& e : cut)
    target->removeEffect(e.get());
}

void EffectSetting::pasteEffect(const Effect::EffectBase* reference) { window.pasteEffect(reference); }

void EffectSetting::setDefaultSetting()
{
  auto target = window.target;
  Edit::EditService* edit = Edit::EditService::Get();
  if (!target || !edit)
    return;
  System::Log::infoWide("Component::EffectSetting::setDefaultSetting", L"initialize effect [%ls]", effect->displayName);
  Edit::UpdateSection section(*edit);
  markBlockEdit(section, target);
  section.beginUndoStep();
  Undo::UndoService* undo = edit->getUndoService();
  if (undo)
    undo->pushEffectUpdate(effect);
  // Each effect of a pair is recorded before it is reset, and both share the step, so a single
  // undo restores the whole block.
  SettingComponent::resetEffectItems(*target, *effect);
  if (secondEffect) {
    if (undo)
      undo->pushEffectUpdate(secondEffect);
    SettingComponent::resetEffectItems(*target, *secondEffect);
  }
}

void EffectSetting::foldAllEffects() { window.foldAllEffects(); }

// ---- reordering ---------------------------------------------------------------------------------

void EffectSetting::procLButtonDown(int x, int y)
{
  setFocus(true);
  bool movable = false;
  if (isFilter(*effect) && window.target) {
    const auto& chain = window.target->chain;
    const auto at = std::find(chain.begin(), chain.end(), effect);
    if (at != chain.end()) {
      // A filter can move when a direct neighbour in the chain is a filter too. In input, F1, F2
      // the filter F1 can move; in input, F1, output it cannot. The result just picks the cursor,
      // as the drag makes its own checks.
      movable = (at != chain.begin() && isFilter(**(at - 1))) || (at + 1 != chain.end() && isFilter(**(at + 1)));
    }
  }
  if (mouse)
    mouse->captureMouse(x, y, movable ? Window::MouseCursor::Cursor32652 : Window::MouseCursor::No);
  pressWindowY = visible.y + y;
  select(*this);
}

void EffectSetting::procMouseDrag(int, int dy)
{
  if (!selected)
    return;
  // the pointer in window pixels: where the press started plus the movement
  const int pointer = pressWindowY + dy;
  const int fromTop = pointer - window.clientRect.y;
  // Beyond the header or the lower edge the window scrolls by half the overshoot: with a header of
  // 30 and the pointer at 10 it scrolls by -10. An overshoot of one pixel divides to 0.
  if (fromTop < window.headerHeight)
    window.scrollTo(window.scrollOffset + (fromTop - window.headerHeight) / 2);
  else if (fromTop > window.clientRect.height)
    window.scrollTo(window.scrollOffset + (fromTop - window.clientRect.height) / 2);
  const int y = pointer - full.y; // from the block's top, which moves with swaps and scrolling
  // A negative y means the pointer is above the block's top. Otherwise it may still be inside the
  // block, and moveEffectDown's threshold decides.
  if (y < 0)
    moveEffectUp(y);
  else
    moveEffectDown(y);
}

void EffectSetting::moveEffectUp(int y)
{
  auto& blocks = window.blocks;
  const auto at = std::find_if(blocks.begin(), blocks.end(), [this](const auto& b) { return b.get() == this; });
  if (at == blocks.end() || at == blocks.begin() || !window.target)
    return;
  const int previous = (*(at - 1))->full.height;
  // Chosen so that a swap does not undo itself. With own height 40 and previous 100 the threshold
  // is -34. At y = -35 the blocks swap, the top rises by 100 and y becomes 65, which is below the
  // 74 that moveEffectDown then asks for.
  const int threshold = std::min(0, (full.height - previous) / 2) - 4;
  const auto& chain = window.target->chain;
  const auto c = std::find(chain.begin(), chain.end(), effect);
  // The neighbour in the object's chain has to be a filter as well; a block above this one in the
  // window is not enough.
  if (y >= threshold || !isFilter(*effect) || c == chain.end() || c == chain.begin() || !isFilter(**(c - 1)))
    return;
  moveEffect(true);
}

void EffectSetting::moveEffectDown(int y)
{
  auto& blocks = window.blocks;
  const auto at = std::find_if(blocks.begin(), blocks.end(), [this](const auto& b) { return b.get() == this; });
  if (at == blocks.end() || at + 1 == blocks.end() || !window.target)
    return;
  const int next = (*(at + 1))->full.height;
  // The counterpart of the upward threshold: with own height 100 and next 40 it is min(40, 70) + 4
  // = 44. A swap at 45 moves the top down by 40 and leaves y at 5, so no upward move follows.
  const int threshold = std::min(next, (full.height + next) / 2) + 4;
  const auto& chain = window.target->chain;
  const auto c = std::find(chain.begin(), chain.end(), effect);
  if (y <= threshold || !isFilter(*effect) || c == chain.end() || c + 1 == chain.end() || !isFilter(**(c + 1)))
    return;
  moveEffect(false);
}

void EffectSetting::moveEffect(bool up)
{
  Edit::EditService* edit = Edit::EditService::Get();
  auto target = window.target;
  if (!edit || !target)
    return;
  {
    Edit::UpdateSection section(*edit);
    // The first swap of a drag opens the step and records the effect order; later swaps add
    // nothing, so one undo takes back the whole drag. The step is begun on the service itself
    // because it has to last beyond this section, until the release commits it.
    if (!reorderUndoOpen) {
      reorderUndoOpen = true;
      if (Undo::UndoService* undo = edit->getUndoService()) {
        undo->beginStep();
        undo->pushObjectEffect(target);
      }
    }
    if (up)
      target->moveFilterEffectUp(effect.get());
    else
      target->moveFilterEffectDown(effect.get());
  }
  auto& blocks = window.blocks;
  const auto at = std::find_if(blocks.begin(), blocks.end(), [this](const auto& b) { return b.get() == this; });
  // The callers have checked that this neighbour exists. The blocks are swapped in place and not
  // rebuilt, so the block being dragged lives on and the drag continues.
  std::iter_swap(at, up ? at - 1 : at + 1);
  window.layoutEffectSettings();
  window.procMove();
  window.procPaint();
}

void EffectSetting::procMouseRelease()
{
  if (focused)
    setFocus(false);
  if (reorderUndoOpen) {
    reorderUndoOpen = false;
    if (Undo::UndoService* undo = Undo::UndoService::Get())
      undo->commitStep();
    // Listeners are told once at the end of the drag; moveEffect sets no notification on its
    // sections.
    if (Event::EventService* events = Event::EventService::Get())
      events->objectEdited.call(nullptr);
  }
  clearSelect();
}

bool EffectSetting::procKeyDown(int key)
{
  // Keys are refused while a reordering step is open, so that no delete or paste ends up inside
  // it.
  if (!window.target || reorderUndoOpen)
    return false;
  Window::Shortcut* shortcut = Window::Shortcut::Get();
  const int code = shortcut ? shortcut->getDefaultCode(key) : 0;
  // A held press is let go before the command runs, since the command may remove this very block.
  if (mouse && mouse->pressTarget)
    mouse->releaseMouse();
  // The high byte 0x40 stands for Ctrl, as in the text rows, and the low bytes 0x43, 0x56 and 0x58
  // are C, V and X; 46 is Delete. Other keys also return true, though nothing is done for them.
  switch (code) {
  case 46:
    if (!isFirstBlock())
      window.removeEffect(effect.get());
    return true;
  case 0x4043:
    if (!isFirstBlock())
      copyEffect();
    return true;
  case 0x4056:
    if (!window.clipboard.empty())
      pasteEffect(effect.get());
    return true;
  case 0x4058:
    if (!isFirstBlock())
      cutEffect();
    return true;
  default:
    return true;
  }
}

void EffectSetting::procContextMenu(int, int)
{
  auto target = window.target;
  if (!target)
    return;
  // Marks the block the menu belongs to; the callback given to show at the end takes the mark away
  // again.
  select(*this);
  Window::PopupMenu menu;
  {
    Window::BaseMenu add(menu, L"フィルタ効果を追加");
    Menu::MenuDefineBase::insertEffectMenu(add, target, 201, window.mediaKind(), effect.get());
  }
  const bool first = isFirstBlock();
  Effect::EffectBase* self = effect.get();
  menu.insertItem(L"フィルタ効果を削除", [this, self] { window.removeEffect(self); }).setEnabled(!first);
  menu.insertSeparator();
  menu.insertItem(L"切り取り", [this] { cutEffect(); }).setEnabled(!first);
  menu.insertItem(L"コピー", [this] { copyEffect(); }).setEnabled(isFilter(*effect));
  menu.insertItem(L"貼り付け", [this, self] { window.pasteEffect(self); }).setEnabled(!window.clipboard.empty());
  menu.insertSeparator();
  menu.insertItem(L"以降を切り取り", [this] { cutAfterEffect(); }).setEnabled(!first && !window.blocks.empty());
  menu.insertItem(L"以降をコピー", [this] { copyAfterEffect(); }).setEnabled(isFilter(*effect));
  if (secondEffect) {
    menu.insertSeparator();
    // Uses the numbering pasteFits works with: video with audio becomes 3, other kinds keep their
    // own number, and an empty chain gives 0.
    const int media = target->chain.empty() ? 0
                      : target->chain.front()->media == Effect::MediaType::VideoAudio
                          ? 3
                          : int(target->chain.front()->media);
    {
      Window::BaseMenu input(menu, L"オブジェクトの入力切替");
      Menu::MenuDefineBase::insertEffectMenu(input, target, 1, media, nullptr);
    }
    {
      Window::BaseMenu output(menu, L"オブジェクトの出力切替");
      Menu::MenuDefineBase::insertEffectMenu(output, target, 2, media, nullptr);
    }
  }
  menu.insertSeparator();
  menu.insertItem(L"設定を初期化", [this] { setDefaultSetting(); });
  {
    Window::BaseMenu save(menu, L"設定を保存");
    save.insertItem(L"現在の設定を初期値にする", [this] {
      // The second effect's pointer is null for a block with a single effect.
      if (Effect::EffectService* service = Effect::EffectService::Get())
        service->findEffect(effect->displayName).saveDefaultEffect(*effect, secondEffect.get());
    });
    save.insertSeparator();
    save.insertItem(L"初期値を標準に戻す", [this] { window.restoreStandardDefaults(*effect); });
  }
  menu.insertSeparator();
  menu.insertItem(L"エイリアスを作成", [this, target, first] {
    // The first block stands for the object, so its alias holds the whole object; a later block
    // saves its effect alone. Whether it is the first was settled when the menu was built.
    if (first || window.blocks.empty())
      Edit::EditCommand::saveSingleObjectAlias(target);
    else
      Edit::EditCommand::saveEffectAlias(effect);
  });
  menu.insertSeparator();
  menu.insertItem(L"全ての項目を折りたたみ/展開", [this] { foldAllEffects(); });
  menu.insertSeparator();
  window.appendOptionMenu(menu);
  menu.show([this] { clearSelect(); });
}

bool EffectSetting::procDragOver(int, int, Window::DropRecord& record)
{
  // A file needs a row to receive it, so a folded block, which has no rows, refuses the drag.
  if (!window.target || record.files.empty() || !findFileItemControl())
    return false;
  Effect::EffectBase* owner = effect.get();
  if (!owner->acceptsDroppedFile(record.files.front()))
    return false;
  Dialog::showToolTipAtCursor(L"ファイルを設定", -1);
  return true;
}

bool EffectSetting::procDrop(int, int, Window::DropRecord& record)
{
  if (!window.target || record.files.empty())
    return false;
  EffectItemBaseControl* control = findFileItemControl();
  // The drop repeats the tests of the drag. When several files are dropped just the first is
  // tested and used.
  if (!control || !effect->acceptsDroppedFile(record.files.front()))
    return false;
  control->updateFile(record.files.front());
  return true;
}

} // namespace Component
