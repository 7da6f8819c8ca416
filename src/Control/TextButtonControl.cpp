/*
 * Paints a text on a button body whose brush follows the button's state, and turns the wheel over
 * such a button into a callback. The align value decides both the text's place and whether it is
 * trimmed or gets an arrow. The wheel kind raises takesWheel while the mouse is inside and lowers
 * it on leaving, provided onWheel is set. A wheel query can then be refused by wheelPredicate
 * before the movement reaches onWheel.
 */
#include "Control/TextButtonControl.h"

#include <cmath>

#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"

namespace Control {

using Window::StyleBrushList;

TextButtonControl::TextButtonControl(Window::WindowControl* parent, int x, int y, int w, int h, int a)
    : ButtonControl(parent, x, y, w, h), format(&(*fontList)[Resource::TextFormatList::Control]), align(a)
{}

TextButtonControl::TextButtonControl(Window::ControlContainer* c, int x, int y, int w, int h, int a)
    : ButtonControl(c, x, y, w, h), format(&(*fontList)[Resource::TextFormatList::Control]), align(a)
{}

void TextButtonControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const int w = f.w, h = f.h;
  render.fillRect(0, 0, float(w), float(h), stateBrush());
  QString shown = QString::fromStdWString(text);
  if (align == 2)
    shown = format->trim(shown, w - 4);
  const QSizeF size = format->getSize(shown);
  const int tw = int(std::ceil(size.width())), th = int(std::ceil(size.height()));
  int x = 0, y = 0;
  if (align == 0 || align == 2) {
    x = (w - tw) / 2;
    y = (h - th) / 2;
  } else if (align == 1) {
    x = th / 6;
    y = (h - th) / 2;
  }
  // The floor of 3 keeps the text's start clear of the border, so a text too large for the button
  // runs over at the right and bottom instead of losing its beginning.
  x = std::max(x, 3);
  y = std::max(y, 3);
  const Media::Brush& textBrush = brushes->get(enabled ? StyleBrushList::Text : StyleBrushList::TextDisable);
  render.drawText(shown.toStdWString(), format->font(), textBrush, x, y, 0, 0);
  if (align == 1) {
    // a small downward arrow near the right edge
    const float c = th / 5.0f, d = w - th * 0.25f, e = h * 0.5f;
    // The arrow scales with the text height: th 15, w 100 and h 20 give c 3, d 96.25 and e 10, so
    // its top runs from 87.25 to 96.25 at y 7 and its tip is at 91.75, 13.
    const QPointF arrow[3] = {{d, e - c}, {d - 3 * c, e - c}, {d - 1.5 * c, e + c}};
    render.fillPath(arrow, brushes->get(StyleBrushList::Text));
  }
  render.drawRect(0, 0, w, h, brushes->get(StyleBrushList::Border), 2);
}

// A callback set while the mouse is already inside is picked up at the next enter.
void TextButtonWheelControl::procMouseEnter()
{
  if (onWheel)
    takesWheel = true;
  procPaint();
}

void TextButtonWheelControl::procMouseLeave()
{
  if (onWheel)
    takesWheel = false;
  procPaint();
}

// Without a predicate a hovered button with a callback accepts the wheel.
bool TextButtonWheelControl::procWheelQuery()
{
  if (!onWheel || !hovered)
    return false;
  return wheelPredicate ? wheelPredicate(this) : true;
}

void TextButtonWheelControl::procMouseWheel(int, int, int delta)
{
  if (onWheel && hovered)
    onWheel(this, delta);
}

} // namespace Control
