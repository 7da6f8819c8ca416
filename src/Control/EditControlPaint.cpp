// Drawing of the editor: body, border, selection, text, the composition and the caret column.
#include <cmath>

#include "Control/EditControl.h"
#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"

namespace Control {

using Window::StyleBrushList;

void EditControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const int w = f.w, h = f.h;
  const Media::Brush& bg = background ? *background : brushes->get(StyleBrushList::Background);
  render.fillRect(0, 0, float(w), float(h), bg);
  render.drawRect(0, 0, w, h, brushes->get(focused ? StyleBrushList::BorderFocus : StyleBrushList::Border), 2);
  {
    // The scope keeps body drawing off the 4 pixel margin. It closes before drawCursor, which
    // opens a narrower one of its own.
    Media::RenderTarget::DrawScope inner(render, full.x + 4, full.y + 4, full.x + w - 4, full.y + h - 4, true);
    // From here on coordinates are those of the text: unscrolled, its x 0 lands at full.x + 4.
    render.originX = full.x + 4 - scrollX;
    render.originY = full.y + 4 - scrollY;
    // The selection goes first, or its fill would cover the text.
    drawSelectRange();
    const Media::Brush& textBrush = brushes->get(StyleBrushList::Text);
    drawLines(textBrush);
    if (!preedit_.isEmpty()) {
      // the composition covers the text at the caret until the input method commits it
      const Box b = caretBox(caret);
      const QSizeF size = format->getSize(preedit_);
      // The composition is not part of lines_, so nothing moves aside for it: a background fill
      // hides the text below, then a one pixel strip underlines it.
      render.fillRect(float(b.left), float(b.top), float(b.left + size.width() + 1), float(b.top + b.height), bg);
      render.drawText(preedit_.toStdWString(), format->font(), textBrush, int(b.left), int(b.top), 0, 0);
      render.fillRect(float(b.left), float(b.top + b.height - 1), float(b.left + size.width()), float(b.top + b.height),
                      textBrush);
    }
  }
  drawCursor(caretShown);
}

void EditControl::drawLines(const Media::Brush& brush)
{
  // only the lines in view
  const double top = scrollY - 4, bottom = scrollY + full.height;
  // Stopping at the first line below the view relies on lines_ being in order of y. With scrollY
  // 100 and a height of 60, lines starting at 160 or lower are left out.
  for (size_t i = lineAtY(top); i < lines_.size() && lines_[i].y < bottom; ++i)
    render.drawTextLayout(*lines_[i].layout, 0, float(lines_[i].y), brush);
}

void EditControl::drawSelectRange()
{
  if (!hasSelection())
    return;
  const Media::Brush& brush = brushes->get(StyleBrushList::TextSelect);
  for (size_t i = lineOf(selectionStart); i < lines_.size() && lines_[i].start <= selectionEnd; ++i) {
    const TextLine& l = lines_[i];
    const int from = std::max(selectionStart, l.start);
    // The extra position stands for the line's end. On a line from 0 to 5, a selection from 2 to 9
    // gives 6 here and gets the small box; one from 2 to 5 does not.
    const int to = std::min(selectionEnd, l.end() + 1);
    if (from >= to)
      continue;
    // cursorToX counts from the line's start, and the extra position is cut off again because it
    // lies past the line's text.
    const double x0 = l.line().cursorToX(from - l.start), x1 = l.line().cursorToX(std::min(to, l.end()) - l.start);
    // a selected line end shows as a small box
    const double end = to > l.end() ? x1 + l.height / 4 : x1;
    render.fillRect(float(x0), float(l.y), float(end), float(l.y + l.height), brush);
  }
}

void EditControl::drawCursor(bool shown)
{
  if (!focused || !hitTestable || visible.width <= 0 || visible.height <= 0)
    return;
  // A frame of its own lets the caret be drawn without a whole procPaint.
  PaintFrame f(*this);
  if (!f)
    return;
  const Box b = caretBox(caret);
  const int x = int(b.left) - scrollX;
  const int top = int(std::lround(b.top)) - scrollY + 4;
  const int bottom = top + int(std::lround(b.height));
  // one pixel wide, inside the text area
  const int left = std::max(full.x + x + 4, full.x + 4), right = std::min(full.x + x + 5, full.x + f.w - 4);
  // The column is cut to the text area; a caret scrolled out of it leaves an empty range, and
  // nothing is drawn.
  const int y0 = std::max(full.y + top, full.y + 4), y1 = std::min(full.y + bottom, full.y + f.h - 4);
  if (left >= right || y0 >= y1)
    return;
  Media::RenderTarget::DrawScope column(render, left, y0, right, y1, true);
  if (shown) {
    render.fillBackground(brushes->get(StyleBrushList::Text));
    return;
  }
  // Hiding the caret means redrawing what lay beneath: background, selection and text in
  // procPaint's order and with its origin, but limited to this one column.
  render.fillBackground(background ? *background : brushes->get(StyleBrushList::Background));
  render.originX = full.x + 4 - scrollX;
  render.originY = full.y + 4 - scrollY;
  drawSelectRange();
  drawLines(brushes->get(StyleBrushList::Text));
}

} // namespace Control
