// The slider's body (drags, direct moves, keys while pressing) and its text entry.
#include <QPainter>
#include <cmath>

#include "Control/Clamp.h"
#include "Control/PaintFrame.h"
#include "Control/SliderInputControl.h"
#include "Control/SliderSetting.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

// Swaps the draggable body and the text entry. endChange runs before either swap, so a drag's
// change is closed before typing starts one of its own.
void SliderInputControl::setEditMode(bool on)
{
  endChange();
  // While the entry is open the body takes no mouse; on closing it gets it back only if the slider
  // itself is hit-testable.
  button->hitTestable = !on && hitTestable;
  if (on) {
    // The entry opens with valueText even when the body shows zeroText, so there is a number to
    // edit.
    edit->open(QString::fromStdWString(valueText), false);
    edit->takesWheel = true;
  } else {
    edit->close();
  }
  button->procPaint();
  edit->procPaint();
}

SliderInputControl::SliderButton::SliderButton(SliderInputControl* o, Window::ControlContainer* c)
    : ButtonControl(c, 0, 0, 0, 0), owner(o)
{}

void SliderInputControl::SliderButton::procMouseMove(int, int)
{
  if (SliderSetting::get().SliderDirectMove == 0 && mouse)
    mouse->requestedCursor = Window::MouseCursor::Cursor129;
}

// Refreshes both mode flags from the keys and tells whether either changed. Shift means fine.
// Direct is on with Alt when SliderDirectMove is 0, and otherwise on unless Shift is held. With
// the setting at 0, Shift and Alt together set both flags, and procMouseDrag lets direct win.
bool SliderInputControl::SliderButton::updateModifiers()
{
  const bool shift = mouse && mouse->keyState(Window::VK_SHIFT);
  const bool alt = mouse && mouse->keyState(Window::VK_MENU);
  const bool fine = shift;
  const bool direct = SliderSetting::get().SliderDirectMove ? !shift : alt;
  const bool changed = fine != fineMode || direct != directMode;
  fineMode = fine;
  directMode = direct;
  return changed;
}

// beginChange comes before directMove so that a jump made by the press itself already belongs to
// the change, which procMouseRelease ends.
void SliderInputControl::SliderButton::procLButtonDown(int x, int y)
{
  owner->beginChange();
  if (mouse)
    mouse->captureMouse(x, y,
                        owner->hideMouseWhileSliding ? Window::MouseCursor::Hidden : Window::MouseCursor::Cursor130);
  dragStartValue = owner->value;
  // x counts from the visible left, while directMove divides by the full width. With 30 pixels cut
  // off at the left, a press at 10 becomes 40.
  dragStartX = lastX = x + visible.x - full.x;
  updateModifiers();
  if (directMode)
    directMove();
  procPaint();
}

// Maps lastX linearly onto the range: from -100 to 100 over a width of 200, lastX 50 gives -100 +
// 50 * 200 / 200 = -50. The sums are in long long because the range and the product can pass an
// int. A mouse outside the control gives a value beyond the limits, which the clamp brings back.
void SliderInputControl::SliderButton::directMove()
{
  const long long range = (long long)owner->maximum - owner->minimum;
  const long long v = owner->minimum + (long long)lastX * range / std::max(full.width, 1);
  owner->changeValue(int(clampRange<long long>(v, owner->minimum, owner->maximum)));
}

void SliderInputControl::SliderButton::procMouseDrag(int dx, int dy)
{
  lastX = dragStartX + dx;
  // updateModifiers stands first in the test so that the flags are refreshed even without a mouse.
  if (updateModifiers() && mouse) {
    // a modifier pressed or let go mid-drag: the drag starts again here, without a jump
    mouse->originX += dx;
    mouse->originY += dy;
    // The origin, the start value and dragStartX move together: later dx count from the new
    // origin, and lastX = dragStartX + dx still gives the mouse's place.
    dragStartValue = owner->value;
    dragStartX = lastX;
    dx = 0;
  }
  if (directMode) {
    directMove();
    return;
  }
  long long next = 0;
  if (fineMode) {
    next = dragStartValue + (long long)dx * owner->fineStep;
  } else {
    // The scaled distance is cut toward zero to whole coarse steps, counted from the start value
    // rather than from 0. With speed 0.5, coarseStep 10 and start 3, dx 37 rounds to 19, is cut to
    // 10 and gives 13; dx -37 gives -7. coarseStep must not be 0.
    const long long t = std::llround(double(dx) * owner->dragSpeed);
    next = dragStartValue + t - (t % owner->coarseStep);
  }
  // Clamping before the cast keeps a long drag from wrapping around in int.
  owner->changeValue(int(clampRange<long long>(next, owner->minimum, owner->maximum)));
}

// Nudges the value by one unit during a drag. dragStartValue moves along, so the next relative
// move keeps the nudge; in direct mode the next move sets the value from the mouse again.
bool SliderInputControl::SliderButton::procDragKey(int key)
{
  if (key != Window::VK_LEFT && key != Window::VK_RIGHT)
    return false;
  const int d = key == Window::VK_LEFT ? -1 : 1;
  owner->changeValue(owner->value + d);
  dragStartValue += d;
  return true;
}

// A press let go without a drag opens the entry. In direct mode a single click has already placed
// the value, so it takes a double click.
void SliderInputControl::SliderButton::procLButtonUp(int, int)
{
  if (mouse && !mouse->dragging && (!directMode || mouse->doubleClick))
    owner->setEditMode(true);
}

void SliderInputControl::SliderButton::procMouseRelease()
{
  owner->endChange();
  procPaint();
}

void SliderInputControl::SliderButton::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const int w = f.w, h = f.h;
  SliderInputControl& o = *owner;
  if (!enabled) {
    render.fillRect(0, 0, float(w), float(h), brushes->get(StyleBrushList::Grouping));
    return;
  }
  if (pressed || hovered) {
    render.fillRect(0, 0, float(w), float(h),
                    brushes->get(pressed ? StyleBrushList::ButtonBodySelect : StyleBrushList::ButtonBodyHover));
    // The cursor is 4 wide and travels over w - 4, so it stays inside at both ends: w 104 and
    // value 50 of 0 to 100 put it at 50. An empty range would divide by zero.
    if (o.showValueCursor && o.minimum < o.maximum && w >= 9) {
      const float x = float(std::lround(double(o.value - o.minimum) * (w - 4) / (double(o.maximum) - o.minimum)));
      render.fillRect(x, 0, x + 4, float(h), brushes->get(StyleBrushList::SliderCursor));
    }
  } else {
    render.fillRect(0, 0, float(w), float(h), brushes->get(StyleBrushList::ButtonBody));
    if (w > 8) {
      const Media::Brush& border = brushes->get(StyleBrushList::Border);
      if (o.startMark) {
        render.fillRect(0, 0, 2, float(h), border);
        render.fillRect(3, 0, 4, float(h), border);
      }
      if (o.endMark) {
        render.fillRect(float(w - 4), 0, float(w - 3), float(h), border);
        render.fillRect(float(w - 2), 0, float(w), float(h), border);
      }
    }
  }
  const std::wstring& shown = o.value == 0 && !o.zeroText.empty() ? o.zeroText : o.valueText;
  const QSizeF size = o.format->getSize(QString::fromStdWString(shown));
  const int tw = int(std::ceil(size.width())), ty = (h - int(std::ceil(size.height()))) / 2;
  const int room = w - 4; // a pixel of the body's edge on each side, and one of air
  // With no room at all the text is drawn unscaled, since the factor below would be zero or
  // negative. A zero text width ends here too, before the division.
  if (tw <= room || room <= 0) {
    render.drawText(shown, o.format->font(), brushes->get(StyleBrushList::Text), (w - tw) / 2, ty, 0, 0);
    return;
  }
  // a value wider than the body (a narrow slider) is drawn narrower: cut at both ends it would
  // lose its leading digits and read as another number
  QPainter& p = render.painter();
  p.save();
  // Moving to the text's left edge, scaling and moving back keeps that edge in place. With w 44
  // and a text 60 wide, room is 40, and the text's end goes from 62 to 42. Heights stay as they
  // are.
  const double left = render.originX + 2;
  p.translate(left, 0);
  p.scale(double(room) / tw, 1.0);
  p.translate(-left, 0);
  render.drawText(shown, o.format->font(), brushes->get(StyleBrushList::Text), 2, ty, tw, 0);
  p.restore();
}

SliderInputControl::SliderEdit::SliderEdit(SliderInputControl* o, Window::ControlContainer* c)
    : EntryEditControl(c), owner(o)
{
  takesWheel = true;
  filter = kFilter;
  onChange = [this](EditControl*) { owner->applyText(text, 0); };
}

void SliderInputControl::SliderEdit::showValue()
{
  text = QString::fromStdWString(owner->valueText);
  updateText();
  updateScroll();
}

// The flag is set after the base call, so whatever that call leaves in it does not last.
void SliderInputControl::SliderEdit::procKillFocus(Window::WindowMouse* next)
{
  EntryEditControl::procKillFocus(next);
  takesWheel = true; // the entry always takes the wheel
}

// The step of one unit is applied to the text as typed, so an edited number counts before it
// moves; showValue then replaces the text with the resulting value.
void SliderInputControl::SliderEdit::procMouseWheel(int, int, int delta)
{
  owner->applyText(text, delta > 0 ? -1 : 1);
  showValue();
  procPaint();
}

} // namespace Control
