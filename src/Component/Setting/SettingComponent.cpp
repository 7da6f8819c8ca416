/*
 * Shows the focused object's effects as a scrolling stack of blocks under a fixed header and keeps
 * them in step with edits. Events from the event service and a hook called with an edit section
 * drive it: a new focus goes through setTarget, a cursor move through updateFrame, an edit through
 * sectionClosed and objectEdited. A rebuild runs in a fixed order: current section, blocks, block
 * heights, scroll geometry, painting. The steps share currentSection, contentHeight and
 * scrollOffset, so each relies on the ones before it. Blocks taken down are parked in a retired
 * list and destroyed later from the Qt event loop, because one of their own handlers may still be
 * running.
 */
#include "Component/Setting/SettingComponent.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "Anchor/AnchorControl.h"
#include "Component/Setting/EffectItemBaseControl.h"
#include "Component/Setting/EffectPresetMenu.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/ItemControlFactory.h"
#include "Component/Setting/SettingHeader.h"
#include "Component/Setting/SettingLayout.h"
#include "Control/PaintFrame.h"
#include "Dialog/MessageBox.h"
#include "Dialog/SliderSettingDialog.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Menu/MenuDefineBase.h"
#include "System/Log.h"
#include "Undo/UndoService.h"
#include "Window/PopupMenu.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Component {
namespace {

constexpr Window::ClientPlacement kPlacement{0.7f, 0.3f, 1.0f, 1.0f, 1, true};

} // namespace

SettingComponent::SettingComponent()
    : WindowClientRenderTarget(L"オブジェクト設定", "Window.setting", kPlacement, 1),
      headerHeight(layoutValue("SettingHeaderHeight")), controls(this, 0, 0, priority, &clientRect, &clientRect),
      blockArea(this, 0, 0, priority, &blockClip, &blockRect)
{
  // Both hooks go in before a target can be set, so they are in place when the first block is
  // built.
  installItemControlFactory();
  installEffectPresetHooks();
  takesRightButton = true;
  takesWheel = true;
  const int bar = Window::Style::scrollBarSize;
  header = std::make_unique<SettingHeader>(&controls, *this, headerHeight);
  // The header stops one bar width short of the right edge, which leaves that strip to the scroll
  // bar.
  header->anchorW = -bar;
  scrollBar = std::make_unique<Control::ScrollBarControl>(&controls, -bar, 0, bar, 0);
  // One step is two row pitches, a pitch being the item height plus 2.
  scrollBar->step = 2 * (Window::Style::settingItemHeight + 2);
  scrollBar->onChange = [this](Control::ScrollBarControl*, int start) { scrollTo(start); };
  if (eventService) {
    eventService->cursorFrame.add(eventOwner(), [this](int frame) { updateFrame(frame); });
    eventService->focusObject.add(eventOwner(), [this](const std::shared_ptr<Edit::Object>& o) { setTarget(o); });
    eventService->objectEdited.add(eventOwner(), [this](const std::shared_ptr<Edit::Object>& o) { objectEdited(o); });
    // setTarget returns early when the focus object is unchanged, so updateFrame follows to bring
    // the section and the gauge cursor to the new scene's frame.
    eventService->sceneChanged.add(eventOwner(), [this](int) {
      Edit::Scene* s = scene();
      setTarget(s ? s->focusObject : nullptr);
      updateFrame(cursorFrame());
    });
  }
  // This slot and the two anchor callbacks below capture this, so the destructor has to empty
  // them.
  Edit::UpdateSection::panelRefresh().settingWindow = [this](const Edit::UpdateSection& s) { sectionClosed(s); };
  createSection = [](const std::shared_ptr<Edit::Object>& o, int frame) { Edit::EditCommand::createSection(o, frame); };
  deleteSection = [](const std::shared_ptr<Edit::Object>& o, int k) { Edit::EditCommand::deleteSection(o, k); };
  changeSectionLength = [](const std::shared_ptr<Edit::Object>& o, int k) {
    Edit::EditCommand::changeSectionLength(o, k);
  };
  // The preview's section handles follow the section shown here, and a press on one selects its
  // section here (the effect makes the one call of list 5 with the answer).
  Anchor::AnchorControl::settingSection() = [this] {
    return Anchor::AnchorControl::SettingSection{target ? currentSection : -1, settings.SectionViewMode};
  };
  // Answers -1 when the object is not the one shown, and also when the frame lies in the section
  // already selected. A caller therefore gets an index just when the selection really moved.
  Effect::AnchorEffectBase::selectSettingSection() = [this](const std::shared_ptr<Edit::Object>& o, int frame) {
    if (!target || o != target)
      return -1;
    const int before = currentSection;
    setCurrentSection(frame);
    updateNumberItems();
    return currentSection != before ? currentSection : -1;
  };
  procMove();
}

SettingComponent::~SettingComponent()
{
  *alive_ = false;
  // These are static slots that would outlive the window, so they are emptied before the members
  // they reach are torn down. The alive flag cleared above does the same for a drop still queued
  // in the event loop.
  Edit::UpdateSection::panelRefresh().settingWindow = nullptr;
  Anchor::AnchorControl::settingSection() = nullptr;
  Effect::AnchorEffectBase::selectSettingSection() = nullptr;
  Effect::AnchorEffectBase::settingObject() = nullptr;
  // The controls go before the containers they were created in, which are members and are
  // destroyed after this body.
  scrollBar.reset();
  // retired rows first: a row leaves its block's container when it goes, so the block must outlive it
  dropRetired();
  blocks.clear();
  header.reset();
  clipboard.clear();
  target.reset();
}

Edit::Scene* SettingComponent::scene() const
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? edit->getCurrentScene().get() : nullptr;
}

int SettingComponent::cursorFrame() const
{
  Edit::Scene* s = scene();
  return s ? s->cursorFrame : 0;
}

void SettingComponent::recreateInstance()
{
  // Only an existing instance can be recreated. The show call goes through getInstance() so that
  // it reaches the instance just created.
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::SettingComponent>::recreateInstance",
                                "singleton instance not created.");
  createInstance();
  getInstance().procShow(true);
}

void SettingComponent::procShow(bool show)
{
  hide = show ? 0 : 1;
  updatePlacement(false);
  Edit::Scene* s = scene();
  setTarget(s ? s->focusObject : nullptr);
}

// ---- sections -----------------------------------------------------------------------------------

SettingComponent::SectionState SettingComponent::computeSection(const Edit::Object& object, int frame, int viewMode)
{
  // Mid-points are stored relative to startFrame. With start 100, end 199 and mid-points 30 and
  // 60, frame 145 is 45 frames in, so one mid-point is passed and f is 1. That section starts at
  // 130 and is 30 long.
  SectionState state;
  const int s = object.startFrame, e = object.endFrame;
  const auto& b = object.sections;
  const int n = int(b.size());
  state.count = n + 1;
  int f = 0;
  for (int k = 0; k < n; ++k)
    if (b[size_t(k)] <= frame - s)
      ++f;
  int length, middleStart;
  if (n == 0) {
    length = e - s;
    middleStart = f > 0 ? e + 1 : s;
  } else if (f == 0) {
    length = b[0];
    middleStart = s;
  } else if (f < n) {
    length = b[size_t(f)] - b[size_t(f - 1)];
    middleStart = b[size_t(f - 1)] + s;
  } else {
    length = e - b[size_t(n - 1)] - s;
    middleStart = b[size_t(f - 1)] + s;
  }
  state.section = state.point = f;
  // Past the middle of its section a frame counts towards the next point. In the example the
  // middle is 130 + 15, so frame 145 keeps point 1 and frame 146 gives point 2. In the last
  // section the result can reach n + 1, the end of the object, so an index may equal count. View
  // mode 2 keeps section at f and moves the point alone.
  if (frame > middleStart + length / 2) {
    state.point = f + 1;
    if (viewMode != 2)
      state.section = f + 1;
  }
  return state;
}

void SettingComponent::setCurrentSection(int frame)
{
  if (!target)
    return;
  const SectionState state = computeSection(*target, frame, settings.SectionViewMode);
  sectionCount = state.count;
  currentSection = state.section;
  currentPoint = state.point;
}

void SettingComponent::updateNumberItems()
{
  // One scope around the loop lets the rows draw into the panel's area together. Without a render
  // target it stays empty and the rows still take over the new section.
  std::optional<Media::RenderTarget::DrawScope> scope;
  if (render.window && render.window->hasRenderTarget())
    scope.emplace(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width, clientRect.y + clientRect.height,
                  true);
  for (const auto& block : blocks)
    for (const auto& control : block->itemControls)
      control->updateCurrentSection();
}

void SettingComponent::updateFrame(int frame)
{
  if (!target)
    return;
  setCurrentSection(frame);
  updateNumberItems();
  header->gauge->cursor = frame;
  header->gauge->procPaint();
}

// ---- target and blocks --------------------------------------------------------------------------

void SettingComponent::clearBlocks()
{
  // Detached first and then retired, not deleted: the call may come from a handler of a row inside
  // the block. The conversion to shared_ptr keeps the right deleter although the retired list
  // holds void pointers.
  for (auto& block : blocks) {
    block->detach();
    retire(std::shared_ptr<EffectSetting>(std::move(block)));
  }
  blocks.clear();
}

void SettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object)
{
  // The same object changes nothing here, so a caller that needs fresh rows for it must use
  // rebuildEffectSettings.
  if (object == target)
    return;
  target.reset();
  // A raw pointer is published, so it is replaced here on each change of target and cleared in the
  // destructor.
  Effect::AnchorEffectBase::settingObject() = object.get();
  contentHeight = 0;
  clearBlocks();
  scrollOffset = 0;
  if (object) {
    target = object;
    // The section comes before the rows, so that currentSection already belongs to the new object
    // while they are built. Layout then yields the contentHeight that procMove needs for the
    // scroll range.
    setCurrentSection(cursorFrame());
    rebuildEffectSettings();
    layoutEffectSettings();
    scrollOffset = 0;
  }
  header->gauge->cursor = cursorFrame();
  procMove();
  header->update();
  procPaint();
}

void SettingComponent::rebuildEffectSettings()
{
  clearBlocks();
  if (!target)
    return;
  // The copy holds the effects and keeps the loop steady while the blocks are constructed.
  const auto chain = target->chain;
  for (size_t i = 0; i < chain.size(); ++i) {
    const auto& e = chain[i];
    // An output joins its input's block only when it follows directly. Input, Output, Filter gives
    // two blocks; Input, Filter, Output gives three.
    if (e->type == Effect::EffectType::Input) {
      std::shared_ptr<Effect::EffectBase> output;
      if (i + 1 < chain.size() && chain[i + 1]->type == Effect::EffectType::Output)
        output = chain[i + 1];
      blocks.push_back(std::make_unique<EffectSetting>(*this, &blockArea, e, output));
    } else if (e->type == Effect::EffectType::Output && i > 0 && chain[i - 1]->type == Effect::EffectType::Input) {
      // Already shown in the block of the input just before it.
      continue;
    } else {
      blocks.push_back(std::make_unique<EffectSetting>(*this, &blockArea, e));
    }
  }
}

void SettingComponent::layoutEffectSettings()
{
  // Blocks are stacked without gaps. The sum becomes contentHeight, so setScrollPosition has to
  // run afterwards, usually by way of procMove, before the new heights show.
  int y = 0;
  for (const auto& block : blocks) {
    const int height = block->layoutRows();
    block->anchorX = 0;
    block->anchorY = y;
    block->anchorW = 0;
    block->anchorH = height;
    y += height;
  }
  contentHeight = y;
}

// An eighth of the height, held between one and four rows. With a pitch of 22, a height of 400
// gives 50, a height of 100 gives 22 instead of 12, and 1000 gives 88 instead of 125.
int SettingComponent::scrollSlack(int height, int rowPitch) { return std::clamp(height / 8, rowPitch, 4 * rowPitch); }

void SettingComponent::setScrollPosition(int p)
{
  const int h = clientRect.height;
  const int slack = scrollSlack(h, Window::Style::settingItemHeight + 2);
  // For height 500, header 40, content 800 and slack 62 the largest offset is 402. The bar then
  // spans 0 to 862 and its view at the end is 402 to 862, so the last block stops 62 above the
  // bottom edge. Content that fits gives 0 and pins the offset there.
  const int maximum = std::max(0, contentHeight + headerHeight + slack - h);
  p = std::clamp(p, 0, maximum);
  scrollOffset = p;
  scrollBar->minimum = 0;
  scrollBar->maximum = contentHeight + slack;
  scrollBar->setView(p, p + h - headerHeight);
  const int bar = Window::Style::scrollBarSize;
  // The clip stays put below the header while blockRect slides up by the offset. blockArea was
  // given the addresses of both, so they must be written before its layout call. The limits at 0
  // keep a very small window from producing negative sizes.
  blockClip = {clientRect.x, clientRect.y + headerHeight, std::max(0, clientRect.width - bar),
               std::max(0, clientRect.height - headerHeight)};
  blockRect = {clientRect.x, clientRect.y + headerHeight - p, blockClip.width, std::max(contentHeight, 0)};
  blockArea.layout();
}

void SettingComponent::scrollTo(int offset)
{
  // The offset may be out of range, as in a drag past either end, since it is clamped here. The
  // header does not scroll and is left out of the repaint.
  setScrollPosition(offset);
  if (!render.window || !render.window->hasRenderTarget() || isHidden())
    return;
  Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                       clientRect.y + clientRect.height, true);
  fillEmptyArea();
  scrollBar->procPaint();
  for (const auto& block : blocks)
    block->procPaint();
}

void SettingComponent::procMove()
{
  // The scroll position is set again after the layout because a taller window lowers the largest
  // offset and the old one may have to shrink.
  controls.layout();
  setScrollPosition(scrollOffset);
}

void SettingComponent::fillEmptyArea()
{
  const int h = clientRect.height;
  // The end of the last block in panel coordinates: header 40, content 200 and offset 0 in a
  // height of 500 fill 240 to 500. The start is held at the header's lower edge so that the fill
  // cannot cover the header.
  const int bottom = headerHeight + contentHeight - scrollOffset;
  if (bottom >= h)
    return;
  // in the panel's own coordinates: the draw scope of the caller has its origin at the panel
  const int w = clientRect.width - Window::Style::scrollBarSize;
  render.fillRect(0, float(std::max(bottom, headerHeight)), float(std::max(0, w)), float(h),
                  render.window->brushes.get(Window::StyleBrushList::Background));
}

void SettingComponent::procPaint()
{
  if (!render.window || !render.window->hasRenderTarget() || isHidden())
    return;
  Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                       clientRect.y + clientRect.height, true);
  fillEmptyArea();
  header->procPaint();
  scrollBar->procPaint();
  for (const auto& block : blocks)
    block->procPaint();
}

// ---- edits of the target ------------------------------------------------------------------------

void SettingComponent::sectionClosed(const Edit::UpdateSection& s)
{
  // Zero is a marker, since computeSection gives a count of at least 1. Likewise an empty block
  // list asks for a rebuild. objectEdited acts on both, so the work is not done while the edit
  // section is closing.
  if (s.resetSettingSection)
    sectionCount = 0;
  if (s.rebuildSetting)
    clearBlocks();
  // Pointless when a rebuild was asked for, as the blocks have just been cleared.
  if (s.refreshSettingValues && !s.rebuildSetting)
    for (const auto& block : blocks)
      for (const auto& control : block->itemControls)
        control->updateValue();
}

void SettingComponent::objectEdited(const std::shared_ptr<Edit::Object>& object)
{
  // A null object stands for an edit that concerns whatever is shown; the view mode option sends
  // it that way.
  if (!target || (object && object != target))
    return;
  // A layerIndex of -1 ends the display of the object and releases the window's reference to it.
  if (target->layerIndex == -1) {
    setTarget(nullptr);
    return;
  }
  // This branch sets sectionCount too, so after a rebuild the next test fails and the rows are not
  // updated twice.
  if (blocks.empty()) {
    setCurrentSection(cursorFrame());
    rebuildEffectSettings();
    layoutEffectSettings();
    procMove();
  }
  if (sectionCount == 0) {
    setCurrentSection(cursorFrame());
    updateNumberItems();
  }
  header->update();
  procPaint();
}

void SettingComponent::refreshOptions()
{
  setCurrentSection(cursorFrame());
  rebuildEffectSettings();
  layoutEffectSettings();
  procMove();
  procPaint();
}

int SettingComponent::mediaKind() const
{
  // The result is the first effect's attribute, or 0 without a target or chain. An input with
  // attribute 3 defers to the media of the effect after it, provided there is one.
  if (!target || target->chain.empty())
    return 0;
  const auto& first = *target->chain.front();
  if (first.type == Effect::EffectType::Input && target->chain.size() >= 2 && first.attribute == 3)
    return int(target->chain[1]->media);
  return first.attribute;
}

void SettingComponent::retire(std::shared_ptr<void> thing)
{
  // Many things may be retired within one handler, but dropPosted_ lets a single queued call serve
  // them. With no application object nothing is posted, and they wait for the next dropRetired, at
  // the latest the one in the destructor.
  retired_.push_back(std::move(thing));
  if (dropPosted_ || !QCoreApplication::instance())
    return;
  dropPosted_ = true;
  std::weak_ptr<bool> alive = alive_;
  // The queued connection delays the drop until control is back in an event loop. The weak pointer
  // is tested first because the window may be gone by then.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive] {
        if (auto a = alive.lock(); a && *a)
          dropRetired();
      },
      Qt::QueuedConnection);
}

void SettingComponent::dropRetired()
{
  // The flag is reset and the list moved out before anything is destroyed, so a destructor that
  // retires something else adds to a fresh list and posts a new drop. The loop is explicit because
  // a vector's own destructor promises no order.
  dropPosted_ = false;
  auto doomed = std::move(retired_);
  retired_.clear();
  // in the order retired: the rows of a block before the block
  for (auto& thing : doomed)
    thing.reset();
}

// ---- block commands -----------------------------------------------------------------------------

void SettingComponent::pasteEffect(const Effect::EffectBase* reference)
{
  Edit::EditService* edit = Edit::EditService::Get();
  Effect::EffectService* service = Effect::EffectService::Get();
  if (!target || clipboard.empty() || !edit || !service)
    return;
  System::Log::info("Component::EffectSetting::pasteEffect", "paste effect");
  const auto entries = clipboard;
  const int attribute = target->chain.empty() ? 0 : target->chain.front()->attribute;
  // The edit section stays open until the function returns. The undo record is pushed before the
  // chain is touched, so it can capture the state before the paste.
  Edit::UpdateSection section(*edit);
  EffectSetting::markBlockEdit(section, target);
  section.beginUndoStep();
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushObjectEffect(target);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Effect::EffectBase& entry = **it;
    if (entry.type != Effect::EffectType::Filter || !EffectSetting::pasteFits(int(entry.media), attribute))
      continue;
    Effect::EffectDefine& define = service->findEffect(entry.displayName);
    const int position = target->setEffectByDefine(define);
    // A negative position means the object did not take the effect, so there is nothing to fill
    // in.
    if (position < 0)
      continue;
    auto& added = target->chain[size_t(position)];
    added->setItemData(entry);
    added->disabled = entry.disabled;
    added->folded = entry.folded;
    added->locked = entry.locked;
    // The entry may have been copied from an object with another number of sections, so its items
    // are fitted to this one.
    Edit::EffectManager::setItemSectionCount(*added, target->sectionCount());
    if (reference)
      target->moveLastFilterEffectBefore(added.get(), reference);
  }
  target->normalizeEffectChain();
}

void SettingComponent::removeEffect(const Effect::EffectBase* effect)
{
  if (target)
    Edit::EditCommand::removeEffect(target, effect);
}

void SettingComponent::foldAllEffects()
{
  if (!target)
    return;
  // One open effect is enough to fold them all; only when each is already folded does the command
  // open them. The blocks stay and rebuild just their rows, then the new heights are laid out.
  const bool anyOpen =
      std::any_of(target->chain.begin(), target->chain.end(), [](const auto& e) { return !e->folded; });
  for (const auto& e : target->chain)
    e->folded = anyOpen ? 1 : 0;
  for (const auto& block : blocks)
    block->rebuildItemControls();
  layoutEffectSettings();
  procMove();
  procPaint();
}

void SettingComponent::resetEffectItems(Edit::Object& object, Effect::EffectBase& effect)
{
  Effect::EffectService* service = Effect::EffectService::Get();
  if (!service)
    return;
  std::shared_ptr<Effect::EffectBase> source;
  // An output's defaults are kept with those of the input at the front of the chain. They apply
  // only if the stored output has the same name, otherwise the output's own prototype is used. The
  // defaults are loaded before they are read.
  if (effect.type == Effect::EffectType::Output && !object.chain.empty()) {
    Effect::EffectDefine& input = service->findEffect(object.chain.front()->displayName);
    input.loadDefaultEffect();
    const auto& stored = input.getDefaultOutput();
    if (stored && std::wcscmp(stored->displayName, effect.displayName) == 0)
      source = stored;
    else
      source = service->findEffect(effect.displayName).getPrototype();
  } else {
    Effect::EffectDefine& define = service->findEffect(effect.displayName);
    define.loadDefaultEffect();
    source = define.getPrototype();
  }
  effect.setItemData(*source);
  // The default data need not have as many sections as the object, so the count is set again after
  // the copy.
  Edit::EffectManager::setItemSectionCount(effect, object.sectionCount());
}

void SettingComponent::restoreStandardDefaults(Effect::EffectBase& effect)
{
  Effect::EffectService* service = Effect::EffectService::Get();
  if (!service)
    return;
  Effect::EffectDefine* define = Effect::EffectService::findEffectDefine(effect.displayName);
  // A define found by name is used only if it confirms that it describes this effect. The call
  // below concerns the stored defaults; the effect's current item values are not rewritten here.
  if (!define || !define->isDefineOf(effect))
    return;
  if (!define->resetDefaultEffect())
    Dialog::showError(L"初期値ファイルの削除に失敗しました");
}

// ---- input and menus ----------------------------------------------------------------------------

void SettingComponent::procMouseWheel(int x, int y, int delta)
{
  // The bar expects positions relative to itself. With the panel at 800 and the bar at 1190, an x
  // of 100 becomes -290.
  scrollBar->procMouseWheel(x + clientRect.x - scrollBar->visible.x, y + clientRect.y - scrollBar->visible.y, delta);
}

void SettingComponent::procRButtonDown(int x, int y)
{
  // Drag distances count from the press, so the offset at that moment is the fixed base. Pressed
  // at offset 100 and dragged up by 30, dy is -30 and the content scrolls to 130.
  grabStart = scrollOffset;
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::SizeAll);
}

void SettingComponent::procMouseDrag(int, int dy) { scrollTo(grabStart - dy); }

void SettingComponent::procContextMenu(int, int)
{
  if (!target)
    return;
  Window::PopupMenu menu;
  {
    Window::BaseMenu add(menu, L"フィルタ効果を追加");
    Menu::MenuDefineBase::insertEffectMenu(add, target, 201, mediaKind(), nullptr);
  }
  // No reference effect is passed, so pasted effects stay where the object inserted them. The item
  // is greyed out while the clipboard is empty.
  menu.insertItem(L"貼り付け", [this] { pasteEffect(nullptr); }).setEnabled(!clipboard.empty());
  menu.insertSeparator();
  menu.insertItem(L"全ての項目を折りたたみ/展開", [this] { foldAllEffects(); });
  menu.insertSeparator();
  procMenu(menu);
  menu.show();
}

void SettingComponent::appendOptionMenu(Window::BaseMenu& menu)
{
  Window::BaseMenu options(menu, L"オプション");
  {
    Window::BaseMenu view(options, L"区間表示");
    const std::pair<const wchar_t*, int> modes[] = {
        {L"区間表示しない", 0}, {L"区間表示する", 2}, {L"2点間のみ表示", 1}};
    for (const auto& [caption, mode] : modes) {
      const int m = mode;
      view.insertItem(caption,
                      [this, m] {
                        settings.SectionViewMode = m;
                        refreshOptions();
                        // refreshOptions does not update the header. This event does, through
                        // objectEdited, and the null object lets it pass the target test there.
                        if (eventService)
                          eventService->objectEdited.call(nullptr);
                      })
          .setRadioType()
          .setChecked(settings.SectionViewMode == mode);
    }
  }
  options.insertSeparator();
  options.insertItem(L"スライダーの移動量の設定", [this] {
    // The dialog works on a copy, so a cancelled dialog leaves the settings as they were.
    Dialog::SliderSettingValues values{settings.SliderMoveMode, settings.SliderMoveRatio};
    if (Dialog::showSliderSettingDialog(values)) {
      settings.SliderMoveMode = values.moveMode;
      settings.SliderMoveRatio = values.moveRatio;
      refreshOptions();
    }
  });
  options.insertSeparator();
  auto toggle = [this, &options](const wchar_t* caption, int32_t& key, bool tickedWhenOne) {
    // The handler runs after this function has returned, so it keeps a pointer to the settings
    // member and not a reference to the local parameter. Keys that hide something are ticked when
    // 0: SliderButtonHidden at 0 shows a tick beside the caption for displaying the buttons.
    int32_t* k = &key;
    options
        .insertItem(caption,
                    [this, k] {
                      *k = *k ? 0 : 1;
                      refreshOptions();
                    })
        .setChecked(tickedWhenOne ? key != 0 : key == 0);
  };
  toggle(L"スライダーをクリックした位置に移動", settings.SliderDirectMove, true);
  toggle(L"スライダーの増減ボタンを表示", settings.SliderButtonHidden, false);
  toggle(L"スライダーの値の位置を表示", settings.SliderCursorHidden, false);
  toggle(L"スライド時にマウスを移動しない", settings.SlideMouseHidden, true);
  toggle(L"再生位置をフレーム番号で表示", settings.DisplayPositionByFrame, true);
  toggle(L"サブグループ項目を表示", settings.VisibleSubGroupLabel, true);
}

void SettingComponent::procMenu(Window::BaseMenu& menu)
{
  // The header's menu calls appendOptionMenu as well, so an option added there turns up in both
  // places.
  appendOptionMenu(menu);
  appendWindowMenu(menu);
}

} // namespace Component
