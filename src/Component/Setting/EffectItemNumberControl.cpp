/*
 * Edits a number item that holds one value per point of its movement, with one slider for the
 * current point or two for the ends of the current section. Slider changes go through changeValue,
 * which stores scaled integers in the focused item and in matching items of the other selected
 * objects. The label's menu leads to updateMovement and updateMovementFlag, which change whole
 * linked groups and ask for the setting rows to be rebuilt. The row's pointCount is read once in
 * the constructor, and twoSliders, computeCurrentIndex and the end marks rely on it.
 */
#include "Component/Setting/EffectItemNumberControl.h"

#include <cmath>

#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Control/SliderSetting.h"
#include "Edit/Command/EditCommand.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/MovementBase.h"
#include "Effect/Movement/MovementDefine.h"
#include "Menu/MenuDefineBase.h"
#include "System/Log.h"
#include "System/Text.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBitmapList.h"
#include "Window/Translate.h"

namespace Component {
namespace {

// The item and, when it is in a linked group, every member of that group (which includes it).
std::vector<Effect::EffectItemNumber*> linkedMembers(Effect::EffectItemNumber& item)
{
  if (item.group && item.group->linked)
    return item.group->members;
  return {&item};
}

// Nearest integer, halves away from zero, clamped to the item's range.
int32_t toStored(const Effect::EffectItemNumber& item, double x)
{
  const double v = std::round(x * item.scale);
  // A NaN would pass through std::clamp unchanged, and converting it to an integer is undefined,
  // so any non-finite result becomes the default. With a scale of 10, an input of 2.25 gives 22.5
  // and is stored as 23.
  if (!std::isfinite(v))
    return item.defaultValue;
  return static_cast<int32_t>(std::clamp(v, double(item.minimum), double(item.maximum)));
}

} // namespace

EffectItemNumberControl::EffectItemNumberControl(Window::ControlContainer* parent,
                                                 const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextIconButtonControl>(inner.get(), headerWidth, item->getShownName());
  label->toolTip = movementTip();
  label->onClick = [this](Control::ButtonControl*) { showMovementMenu(); };
  // The label has one icon, so a movement that offers a curve gets the clock even if it also has
  // parameters; the gear is for those with parameters only.
  if (item->movement && item->movement->offersCurve) {
    if (bitmaps)
      label->iconBitmap = &bitmaps->get(Window::StyleBitmapList::Clock);
    label->iconToolTip = L"時間制御を編集";
    label->iconControl->enabled = bool(openTimeSetting);
    label->onIconClick = [this](Control::TextIconButtonControl*) {
      if (auto o = object(); o && openTimeSetting)
        openTimeSetting(o, *item);
    };
  } else if (item->movement && !item->movement->defaultParameters.empty()) {
    if (bitmaps)
      label->iconBitmap = &bitmaps->get(Window::StyleBitmapList::Gear);
    label->iconToolTip = L"設定値を変更";
    label->onIconClick = [this](Control::TextIconButtonControl*) {
      if (auto o = object())
        Edit::EditCommand::inputMovementSetting(o, *item);
    };
  }
  sliderArea = std::make_unique<Control::LayoutControl>(inner.get(), headerWidth + marginWidth, 0, 0, 0);
  startSlider = std::make_unique<Control::SliderInputControl>(sliderArea.get(), 0, 0, 0);
  endSlider = std::make_unique<Control::SliderInputControl>(sliderArea.get(), 0, 0, 0);
  setUpSlider(*startSlider, false);
  setUpSlider(*endSlider, true);
  // pointCount has to be set first: computeCurrentIndex reads it through twoSliders, and
  // updateValue and procMove need both results.
  pointCount = item->pointCount();
  currentIndex = computeCurrentIndex();
  updateValue();
  procMove();
}

EffectItemNumberControl::~EffectItemNumberControl()
{
  // Children go before their parent: both sliders were built inside sliderArea.
  endSlider.reset();
  startSlider.reset();
  sliderArea.reset();
  label.reset();
}

void EffectItemNumberControl::setUpSlider(Control::SliderInputControl& slider, bool isEnd)
{
  const double s = item->scale;
  // The slider works in shown units, the item in integers. With a scale of 10, a maximum of 1000
  // becomes 100 and the step becomes 0.1, which is one stored unit.
  slider.setRange(item->defaultValue / s, item->minimum / s, item->maximum / s, 1.0 / s);
  slider.arithmeticInput = true;
  slider.edit->filter = Control::SliderInputControl::kArithmeticFilter;
  const Control::SliderSetting& setting = Control::SliderSetting::get();
  slider.hideMouseWhileSliding = setting.SlideMouseHidden != 0;
  slider.hideArrowButtons = setting.SliderButtonHidden != 0;
  slider.showValueCursor = setting.SliderCursorHidden == 0;
  if (item->zeroText)
    slider.zeroText = item->zeroText;
  if (EffectSetting::building())
    EffectSetting::joinFocusGroup(slider.edit.get());
  slider.onBeginChange = [this](Control::SliderInputControl*) { beginGesture(true); };
  slider.onChange = [this, isEnd](Control::SliderInputControl* c) { changeValue(*c, isEnd); };
  slider.onEndChange = [this](Control::SliderInputControl*) { endGesture(); };
}

std::wstring EffectItemNumberControl::movementTip() const
{
  if (!item->movement)
    return {};
  std::wstring tip = Window::translate("Effect", item->movement->name);
  // The first parameter is added only if the movement defines parameters and the item has values
  // for them.
  if (!item->movement->defaultParameters.empty() && !item->parameters.empty())
    tip += L" : " + System::toNumberText(item->parameters[0]);
  return tip;
}

// Mode 2 shows two sliders for any movement with at least two points, mode 1 only for one with
// exactly two; in other modes, or with fewer points, there is one slider.
bool EffectItemNumberControl::twoSliders() const
{
  const int mode = Control::SliderSetting::get().SectionViewMode;
  return (mode == 2 && pointCount >= 2) || (mode == 1 && pointCount == 2);
}

// Limits the window's section to the last index the sliders can start from. With four points, two
// sliders stop at index 2, showing points 2 and 3, while a single slider can go on to index 3.
// There is no lower limit here: a negative section passes through, and updateValue clamps it when
// it reads a point.
int EffectItemNumberControl::computeCurrentIndex() const
{
  const int section = window ? window->currentSection : 0;
  int highest;
  if (twoSliders())
    highest = pointCount >= 3 ? pointCount - 2 : 0;
  else
    highest = pointCount >= 2 ? pointCount - 1 : 0;
  return std::min(section, highest);
}

void EffectItemNumberControl::updateValue()
{
  // The index is clamped against the item's live count, not the row's stored pointCount, so a
  // differing count cannot lead past the last point.
  const int a = item->pointCount() > 0 ? std::clamp(currentIndex, 0, item->pointCount() - 1) : 0;
  startSlider->setValue(item->valueAt(a));
  startSlider->startMark = currentIndex == 0;
  startSlider->endMark = currentIndex + 1 == pointCount;
  if (twoSliders()) {
    // With three points and currentIndex 1, the end slider shows point 2 and gets the end mark,
    // since 1 + 2 == 3. With currentIndex -1 both sliders show point 0, and the start mark moves
    // to the end slider.
    const int b = std::clamp(currentIndex + 1, 0, std::max(0, item->pointCount() - 1));
    endSlider->setValue(item->valueAt(b));
    endSlider->endMark = currentIndex + 2 == pointCount;
    endSlider->startMark = currentIndex == -1;
  }
}

void EffectItemNumberControl::updateCurrentSection()
{
  const int index = computeCurrentIndex();
  // An unchanged index ends here, so moving within a section causes no repaint.
  if (index == currentIndex)
    return;
  currentIndex = index;
  updateValue();
  startSlider->procPaint();
  endSlider->procPaint();
}

void EffectItemNumberControl::procMove()
{
  const int w = full.width;
  if (twoSliders()) {
    // Each slider gets half of the width left after the header and three margins, less 1. A width
    // of 500 with a header of 100 and margins of 4 leaves 388, so f is 193; a very narrow row
    // still gets 1.
    const int a = w - 3 * marginWidth - headerWidth;
    const int f = std::max(a / 2 - 1, 1);
    startSlider->anchorX = 0;
    startSlider->anchorW = f;
    endSlider->anchorX = -f;
    endSlider->anchorW = f;
    endSlider->setShown(true);
  } else {
    startSlider->anchorX = 0;
    startSlider->anchorW = 0;
    // hidden with its body: it would cover the start slider with a value it is never given
    endSlider->setShown(false);
  }
  // The base call comes last, once the anchors and the end slider's visibility are settled.
  EffectItemBaseControl::procMove();
}

void EffectItemNumberControl::setValueConverter(std::function<double(double, bool)> toText,
                                                std::function<double(double, bool)> fromText, double step)
{
  const double s = item->scale;
  // Both sliders get the converter, even if the end slider is hidden at the moment. The range is
  // set again after it, in the same units as in setUpSlider.
  for (Control::SliderInputControl* slider : {startSlider.get(), endSlider.get()}) {
    slider->setValueConverter(toText, fromText, step);
    slider->setRange(item->defaultValue / s, item->minimum / s, item->maximum / s, 1.0 / s);
  }
  updateValue();
}

void EffectItemNumberControl::forEachSameItem(
    const std::function<void(const std::shared_ptr<Edit::Object>&, Effect::EffectItemNumber&)>& f)
{
  // The focused item comes first, then its counterparts in the other selected objects. object() is
  // passed on unchecked and the callbacks dereference it, so callers must return early when there
  // is none.
  f(object(), *item);
  for (const Same& same : sameItems())
    f(same.object, *same.item);
}

void EffectItemNumberControl::changeValue(Control::SliderInputControl& slider, bool isEnd)
{
  const double x = slider.getValue();
  // The end slider edits the point after the current one: with currentIndex 1 it writes point 2.
  // The clamp keeps the index on an existing point, and write skips an item that has no such
  // point.
  const int index = std::clamp(isEnd ? currentIndex + 1 : currentIndex, 0, std::max(0, item->pointCount() - 1));
  auto write = [&](Effect::EffectItemNumber& target) {
    if (index < target.pointCount())
      target.points[static_cast<size_t>(index)] = toStored(target, x);
  };
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  markEdited(section);
  write(*item);
  Effect::EffectBase::notifyItemChange(&section, object().get(), *effect, *item);
  for (const Same& same : sameItems())
    if (same.item->movement == item->movement && same.item->pointCount() == item->pointCount())
      write(*same.item);
}

void EffectItemNumberControl::showMovementMenu()
{
  Window::PopupMenu menu;
  Menu::MenuDefineBase::insertMovementMenu(menu, *item, [this](Effect::MovementDefine* d) {
    if (d)
      updateMovement(*d);
  });
  const Effect::MovementBase* m = item->movement;
  if (m) {
    bool separated = false;
    // The separator is added with the first flag entry only, so a movement that offers no flags
    // leaves no stray line in the menu.
    auto flagEntry = [&](const wchar_t* caption, int flag) {
      if (!separated)
        menu.insertSeparator();
      separated = true;
      menu.insertItem(caption, [this, flag] { updateMovementFlag(flag); }).setChecked((item->flags & flag) != 0);
    };
    if (m->acceleration >= 0)
      flagEntry(L"加速", Effect::EffectItemNumber::kAcceleration);
    if (m->deceleration >= 0)
      flagEntry(L"減速", Effect::EffectItemNumber::kDeceleration);
    // Ignoring the middle points is offered only where the movement does not fix the point count
    // itself and its sections value is below 2.
    if (!m->hasFixedPointCount() && m->sections < 2)
      flagEntry(L"中間点無視", Effect::EffectItemNumber::kIgnoreSections);
  }
  if (m && !m->defaultParameters.empty()) {
    menu.insertSeparator();
    const std::wstring value = item->parameters.empty() ? L"" : System::toNumberText(item->parameters[0]);
    menu.insertItem(L"設定 : " + value, [this] {
      if (auto o = object())
        Edit::EditCommand::inputMovementSetting(o, *item);
    });
  }
  if (item->group) {
    menu.insertSeparator();
    Effect::EffectItemNumberGroup* group = item->group;
    menu.insertItem(L"グループ化 " + group->getCaption(),
                    [this, group] {
                      if (auto o = object())
                        Edit::EditCommand::toggleMovementGroup(o, *group, *item);
                    })
        .setChecked(group->linked != 0);
  }
  menu.show();
}

// Shared start of both movement edits. It runs before any pushObjectSection, so the records of all
// objects follow the one beginUndoStep.
void EffectItemNumberControl::markMovementEdit(Edit::UpdateSection& section) const
{
  section.rebuildSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
  markEdited(section);
  section.beginUndoStep();
}

// Gives the movement to the focused item, its counterparts and their linked group members. Picking
// the movement that is already set changes no points of that item, but still reaches the curve
// step at the end.
void EffectItemNumberControl::updateMovement(const Effect::MovementDefine& define)
{
  auto target = object();
  if (!target)
    return;
  System::Log::infoWide("Component::EffectItemNumberControl::updateMovement", L"set move type [%ls] layer=%d frame=%d",
                        define.getName().c_str(), target->layerIndex, target->startFrame);
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  const Effect::MovementBase* movement = define.movement.get();
  Effect::EffectItemNumber* edited = item;
  {
    Edit::UpdateSection section(*edit);
    markMovementEdit(section);
    Undo::UndoService* undo = edit->getUndoService();
    forEachSameItem([&](const std::shared_ptr<Edit::Object>& o, Effect::EffectItemNumber& it) {
      // An item that already has this movement is left alone, along with its linked group, and its
      // object gets no undo record.
      if (it.movement == movement)
        return;
      // The object is recorded before its items change, so that undo gets the old movement and
      // points.
      if (undo)
        undo->pushObjectSection(o);
      for (Effect::EffectItemNumber* m : linkedMembers(it)) {
        m->setMovement(movement);
        // A movement runs between points, so one more point than sections is requested: an object
        // with three sections asks for four.
        m->setPointCount(o->sectionCount() + 1);
        m->applyMovementFlags(*o);
      }
    });
  }
  // After the section: its rebuild may have retired this row, so only what was kept is used.
  if (movement->offersCurve && targetTimeMovement)
    targetTimeMovement(target, *edited);
}

void EffectItemNumberControl::updateMovementFlag(int flag)
{
  auto target = object();
  if (!target)
    return;
  System::Log::info("Component::EffectItemNumberControl::updateMovementFlag", "toggle move flag [%d] layer=%d frame=%d",
                    flag, target->layerIndex, target->startFrame);
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  markMovementEdit(section);
  Undo::UndoService* undo = edit->getUndoService();
  // The new state is taken from the focused item once, before the loop, because the loop changes
  // that item first.
  const bool on = (item->flags & flag) == 0;
  const Effect::MovementBase* movement = item->movement;
  forEachSameItem([&](const std::shared_ptr<Edit::Object>& o, Effect::EffectItemNumber& it) {
    if (it.movement != movement)
      return;
    if (undo)
      undo->pushObjectSection(o);
    for (Effect::EffectItemNumber* m : linkedMembers(it)) {
      // All members are brought to the same state rather than each being toggled. If the focused
      // item turns the flag on, a member that already has it is skipped; flipping it would turn it
      // off.
      if (((m->flags & flag) != 0) == on)
        continue;
      m->flags ^= flag;
      // The point count is requested again after the flip, when the new flag is already stored in
      // the member.
      m->setPointCount(o->sectionCount() + 1);
    }
  });
}

} // namespace Component
