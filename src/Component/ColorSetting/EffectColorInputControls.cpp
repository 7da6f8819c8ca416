/*
 * Builds and runs two blocks of three labelled sliders that edit the owner's colour as HSV or as
 * RGB. The shared base creates the rows and ties the start and end of a slider change to the
 * owner's gesture; each derived block sets its ranges and converts between slider units and
 * colour. Values flow in through updateValues and out through changed, which stores the new colour
 * in the owner and then has it applied.
 */
#include "Component/ColorSetting/EffectColorInputControls.h"

#include <algorithm>
#include <cmath>

#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Control/EditFocusGroup.h"
#include "Control/LayoutControl.h"
#include "Control/PaintFrame.h"
#include "Control/SliderInputControl.h"
#include "Control/SliderSetting.h"
#include "Control/TextControl.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"

namespace Component {

EffectColorInputBase::EffectColorInputBase(Window::ControlContainer* c, EffectColorSettingComponent* o)
    : PlacedControl(c, o), itemHeight(Window::Style::settingItemHeight), pitch(itemHeight + 2),
      focusGroup_(std::make_shared<std::vector<Control::EditFocusGroup*>>())
{
  rows = std::make_unique<Control::LayoutControl>(this, 0, 2, 0, 0);
}

EffectColorInputBase::~EffectColorInputBase()
{
  // Labels and sliders were built inside rows and go before it.
  for (auto& s : sliders)
    s.reset();
  for (auto& l : labels)
    l.reset();
  rows.reset();
}

// Called from the derived constructors, because the slider callbacks lead to changed, which is
// pure virtual in the base. The callbacks hold a plain this, so the sliders must not outlive the
// block.
void EffectColorInputBase::build(const wchar_t* const names[3], double maximum, double step)
{
  for (int i = 0; i < 3; ++i) {
    labels[size_t(i)] =
        std::make_unique<Control::TextControl>(rows.get(), 0, i * pitch, itemHeight, itemHeight, names[i], 1);
    auto slider = std::make_unique<Control::SliderInputControl>(rows.get(), itemHeight, i * pitch, itemHeight);
    slider->setRange(0, 0, maximum, step);
    slider->edit->focusGroup = focusGroup_;
    // Fields join the group in row order, top to bottom.
    focusGroup_->push_back(slider->edit.get());
    slider->onBeginChange = [this](Control::SliderInputControl*) { owner->beginGesture(); };
    slider->onEndChange = [this](Control::SliderInputControl*) { owner->endGesture(); };
    slider->onChange = [this, i](Control::SliderInputControl* s) { changed(i, s->getValue()); };
    sliders[size_t(i)] = std::move(slider);
  }
  applyOptions();
}

void EffectColorInputBase::applyOptions()
{
  // Read again on each updateValues, so a changed slider option takes hold at the next reload of
  // the values.
  const Control::SliderSetting& setting = Control::SliderSetting::get();
  for (auto& s : sliders) {
    s->alwaysShowArrowButtons = true;
    s->hideMouseWhileSliding = setting.SlideMouseHidden != 0;
    s->showValueCursor = setting.SliderCursorHidden == 0;
  }
}

void EffectColorInputBase::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f || !brushes)
    return;
  render.fillBackground(brushes->get(Window::StyleBrushList::Grouping));
  // Loops over a copy of the child list, so a change to the list during painting cannot break the
  // iteration. Children placed against rows are painted here, after the background that would
  // otherwise cover them.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(container->children))
    if (c->reference == &rows->full)
      c->procPaint();
}

// The rows follow in the container's layout, which places children after their parents.
void EffectColorInputBase::procMove() {}

namespace {
const wchar_t* const kHsvNames[3] = {L"H", L"S", L"V"};
const wchar_t* const kRgbNames[3] = {L"R", L"G", L"B"};
} // namespace

EffectColorInputHSVControl::EffectColorInputHSVControl(Window::ControlContainer* c, EffectColorSettingComponent* o)
    : EffectColorInputBase(c, o)
{
  build(kHsvNames, 100, 0.1);
  // The build gave all three rows a maximum of 100; hue needs degrees.
  sliders[0]->setRange(0, 0, 360, 0.1);
  updateValues();
}

void EffectColorInputHSVControl::updateValues()
{
  const Media::HSV& hsv = owner->currentHsv;
  sliders[0]->setValue(hsv.h * 360.0);
  sliders[1]->setValue(hsv.s * 100.0);
  sliders[2]->setValue(hsv.v * 100.0);
  applyOptions();
}

void EffectColorInputHSVControl::changed(int row, double value)
{
  Media::HSV hsv = owner->currentHsv;
  // Sliders show degrees and percent while the owner keeps 0 to 1: hue 90 becomes 0.25, saturation
  // 45.5 becomes 0.455. The HSV is stored directly, so lowering saturation or value to 0 does not
  // lose the hue.
  const float scale = row == 0 ? 360.0f : 100.0f;
  const float v = std::clamp(float(value) / scale, 0.0f, 1.0f);
  (row == 0 ? hsv.h : row == 1 ? hsv.s : hsv.v) = v;
  owner->currentHsv = hsv;
  Media::ColorF c = Media::hsvToRgb(hsv);
  c.a = 1.0f;
  owner->currentColor = c;
  owner->applyColor();
}

EffectColorInputRGBControl::EffectColorInputRGBControl(Window::ControlContainer* c, EffectColorSettingComponent* o)
    : EffectColorInputBase(c, o)
{
  build(kRgbNames, 255, 1);
  updateValues();
}

void EffectColorInputRGBControl::updateValues()
{
  const Media::RGB8 b = Media::colorToRGB8(owner->currentColor);
  sliders[0]->setValue(b.r);
  sliders[1]->setValue(b.g);
  sliders[2]->setValue(b.b);
  applyOptions();
}

void EffectColorInputRGBControl::changed(int row, double value)
{
  Media::ColorF c = owner->currentColor;
  // Fractions are cut off, so the channel stays on a whole byte step: 127.9 becomes 127 / 255.
  // Alpha keeps the owner's value here, whereas the HSV rows set it to 1.
  const float channel = float(std::trunc(value)) / 255.0f;
  (row == 0 ? c.r : row == 1 ? c.g : c.b) = channel;
  owner->setCurrentColor(c);
  owner->applyColor();
}

} // namespace Component
