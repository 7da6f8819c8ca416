/*
 * Edits a number that is held in `value` as a whole count of steps and shared by two arrow
 * buttons, a drag button and a text entry. setRange fixes the limits, scale and decimals, and
 * setValue and getValue translate between this count and outside numbers. setValue stays silent,
 * while user input passes through changeValue, which limits it and calls onChange. beginChange and
 * endChange bracket such input as one edit. A converter has to be set before setRange, which uses
 * it for the limits.
 */
#include "Control/SliderInputControl.h"

#include <cmath>
#include <stdexcept>

#include "Control/Calculator.h"
#include "Control/Clamp.h"
#include "Control/SliderSetting.h"
#include "Setting/SettingService.h"

namespace Control {
namespace {

int toUnits(double v)
{
  if (!std::isfinite(v))
    return v > 0 ? INT_MAX : INT_MIN; // NaN is refused before it gets here
  // Limited before rounding, so a value beyond the int range cannot overflow in the conversion.
  return int(std::lround(std::clamp(v, double(INT_MIN), double(INT_MAX))));
}

} // namespace

// "+-." is the range from "+" to ".", so the comma passes as well: "1,5" reads as 1, and as an
// expression it is a list whose first value is taken.
const wchar_t* const SliderInputControl::kFilter = L"[0-9+-.]";
const wchar_t* const SliderInputControl::kArithmeticFilter = L"[0-9+-.*/%^()]";

SliderInputControl::SliderInputControl(Window::WindowControl* parent, int x, int y, int h)
    : WindowControlRenderTarget(parent, x, y, 0, h), format(&(*fontList)[Resource::TextFormatList::EditControl]),
      inner(container->owner, 0, 0, priority, &visible, &full)
{
  entryWidth = format->getTextWidth(L"-999999.000");
  inner.local = full;
  minus = std::make_unique<RepeatClickButtonControl>(&inner, &Media::iconMinusBold);
  plus = std::make_unique<RepeatClickButtonControl>(&inner, &Media::iconPlusBold);
  button = std::make_unique<SliderButton>(this, &inner);
  edit = std::make_unique<SliderEdit>(this, &inner);
  // The edit opens at the press and closes at the release, so all repeats of a held arrow form a
  // single change.
  for (RepeatClickButtonControl* b : {minus.get(), plus.get()}) {
    b->onPress = [this](RepeatClickButtonControl*) { beginChange(); };
    b->onRelease = [this](RepeatClickButtonControl*) { endChange(); };
  }
  minus->onClick = [this](ButtonControl*) { changeValue(value - 1); };
  plus->onClick = [this](ButtonControl*) { changeValue(value + 1); };
  procMove();
}

SliderInputControl::~SliderInputControl()
{
  edit.reset();
  button.reset();
  plus.reset();
  minus.reset();
}

void SliderInputControl::setValueConverter(std::function<double(double, bool)> to,
                                           std::function<double(double, bool)> from, double step)
{
  toSlider = std::move(to);
  fromSlider = std::move(from);
  converterStep = step;
  converterSet = true;
}

void SliderInputControl::setRange(double d, double lo, double hi, double step)
{
  const double unconverted = d;
  if (converterSet) {
    d = toSlider(d, false);
    lo = toSlider(lo, false);
    // The upper limit is converted with the flag set, the default and the lower limit without it.
    hi = toSlider(hi, true);
    step = converterStep;
  }
  if (!(step > 0) || !std::isfinite(step))
    step = 1; // a step of nothing would make the grid infinite
  defaultValue = toUnits(d / step);
  // A range of 0 to 100 in steps of 0.01 is held as 0..10000, with a scale of 100 and 2 decimals.
  minimum = toUnits(lo / step);
  maximum = toUnits(hi / step);
  scale = std::max(1, toUnits(1 / step));
  decimals = int(std::log10(double(scale)));
  // setValue runs the converter itself, so it needs the default as it came in; the converted one
  // would be converted twice.
  setValue(unconverted);
  computeDragSpeed();
}

void SliderInputControl::setValue(double x)
{
  const int stored = converterSet ? toUnits(scale * toSlider(x, converterFlag())) : toUnits(x * scale);
  const int v = clampRange(stored, minimum, maximum);
  if (v == value)
    return;
  value = v;
  updateText();
  edit->showValue();
}

double SliderInputControl::getValue() const
{
  const double v = double(value) / scale;
  return converterSet ? fromSlider(v, converterFlag()) : v;
}

void SliderInputControl::updateText()
{
  if (value == 0 && !zeroText.empty()) {
    valueText.clear();
    return;
  }
  // Widened so that the smallest int can be negated.
  const long long v = value;
  std::wstring digits = std::to_wstring(v < 0 ? -v : v);
  if (decimals > 0) {
    // Pads with zeros until a digit stands before the point: -5 with 2 decimals goes from 5 to
    // 005, then 0.05, and ends as -0.05.
    if (int(digits.size()) <= decimals)
      digits.insert(0, size_t(decimals - int(digits.size()) + 1), L'0');
    digits.insert(digits.size() - size_t(decimals), 1, L'.');
  }
  valueText = (v < 0 ? L"-" : L"") + digits;
}

void SliderInputControl::computeDragSpeed()
{
  const SliderSetting& setting = SliderSetting::get();
  // The speed is the range divided by a width in pixels: the screen's in mode 1, the control's own
  // otherwise. Mode 0 ignores the range and moves by one whole number per pixel. A range of
  // 0..1000 over 200 pixels gives 5 units per pixel at a ratio of 100.
  double r = double(maximum) - minimum;
  double d = std::max(1, visible.width);
  if (setting.SliderMoveMode == 1) {
    const Setting::SettingService* s = Setting::SettingService::Get();
    d = std::max(1, s ? s->system.screenWidth : 1920);
  } else if (setting.SliderMoveMode == 0) {
    r = scale;
    d = 1;
  }
  // Capped at ten whole numbers per pixel before the ratio applies, and never below 0.05.
  double speed = std::min(double(scale) * 10, r / d) * setting.SliderMoveRatio / 100.0;
  dragSpeed = float(std::max(speed, 0.05));
  // Steps down through round numbers: 100, 50, 25, 10, 5, 2, 1. With a scale of 100 and a speed of
  // 30, the coarse step is 25 and the fine step 2.
  auto next = [](int k) { return k % 2 == 0 ? k / 2 : 2 * k / 5; };
  coarseStep = scale;
  while (dragSpeed < coarseStep && coarseStep > 1)
    coarseStep = next(coarseStep);
  fineStep = scale;
  while (10.0f * fineStep > dragSpeed && fineStep > 1)
    fineStep = next(fineStep);
}

void SliderInputControl::procMove()
{
  inner.local = full;
  const int h2 = full.height / 2;
  // Each arrow is half the height wide, so at a height of 24 they need 24 pixels beyond the entry
  // width unless they are forced on.
  const bool arrows = !hideArrowButtons && (alwaysShowArrowButtons || full.width >= entryWidth + 2 * h2);
  minus->hitTestable = plus->hitTestable = arrows && hitTestable;
  if (arrows) {
    minus->anchorX = 0, minus->anchorY = 0, minus->anchorW = h2, minus->anchorH = 0;
    plus->anchorX = -h2, plus->anchorY = 0, plus->anchorW = h2, plus->anchorH = 0;
  } else {
    minus->anchorX = minus->anchorW = plus->anchorX = plus->anchorW = -1; // empty at the right edge
  }
  // The drag button and the entry take the same space, between the arrows or across the full
  // width.
  for (Window::WindowControl* c :
       {static_cast<Window::WindowControl*>(button.get()), static_cast<Window::WindowControl*>(edit.get())}) {
    c->anchorX = arrows ? h2 : 0;
    c->anchorY = 0;
    c->anchorW = arrows ? -h2 : 0;
    c->anchorH = 0;
  }
  inner.layout();
  edit->updateScroll();
  computeDragSpeed();
}

void SliderInputControl::setShown(bool on)
{
  if (!on && edit->hitTestable)
    edit->close();
  hitTestable = on;
  // The drag button takes the mouse only while the entry is closed.
  button->hitTestable = on && !edit->hitTestable;
  procMove();
}

void SliderInputControl::procPaint()
{
  if (!hitTestable)
    return;
  // Walks a copy, so a change to the child list during painting does not upset the loop.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(inner.children))
    c->procPaint();
}

void SliderInputControl::beginChange()
{
  // Further calls within an open edit do nothing, so onBeginChange runs once until endChange.
  if (changing)
    return;
  changing = true;
  if (onBeginChange)
    onBeginChange(this);
}

void SliderInputControl::endChange()
{
  if (!changing)
    return;
  changing = false;
  if (onEndChange)
    onEndChange(this);
}

void SliderInputControl::changeValue(int units, bool copyToEntry)
{
  const int v = clampRange(units, minimum, maximum);
  if (v == value)
    return;
  value = v;
  updateText();
  // applyText passes false, so text being typed is not rewritten under the user.
  if (copyToEntry) {
    edit->showValue();
    edit->procPaint();
  }
  button->procPaint();
  if (onChange)
    onChange(this);
}

double SliderInputControl::evaluateText(const QString& text) const
{
  const std::wstring w = text.toStdWString();
  if (arithmeticInput && w.find_first_of(L"+,-./*%^()") != std::wstring::npos) {
    try {
      return executeCalc(w);
    } catch (const std::exception&) {
      // read as a plain number below
    }
  }
  // Text without a leading number makes stod throw, which applyText handles; "12abc" reads as 12.
  size_t used = 0;
  return std::stod(w, &used); // leading digits are enough
}

void SliderInputControl::applyText(const QString& text, int offset)
{
  beginChange();
  double r = 0;
  try {
    r = evaluateText(text);
  } catch (const std::exception&) {
    // Emptied text means the default value; other unreadable text leaves the value alone.
    if (text.isEmpty())
      changeValue(defaultValue, false);
    return;
  }
  if (std::isnan(r))
    return; // 0/0 and the like: the value stays
  // an infinity (1/0, an overflow) is limited like any large number: it lands on an end of the range
  const double s = std::clamp(double(scale) * r, double(INT_MIN), double(INT_MAX));
  // The offset counts in steps and is added after rounding: at a scale of 100, "1.5" with an
  // offset of 1 gives 151. Adding in double keeps the sum from overflowing before it is limited.
  changeValue(int(std::clamp(double(std::lround(s)) + offset, double(INT_MIN), double(INT_MAX))), false);
}

} // namespace Control
