/*
 * Shows a text and, while the mouse is over it, a clear glyph in a square at the right end.
 * Entering decides whether the glyph appears, moving tracks whether the mouse is on it, and a
 * press acts on that tracked state instead of testing its own position. Without onClear the glyph
 * never comes up through the mouse.
 */
#include "Control/TextClearButtonControl.h"

#include <cmath>

#include "Control/PaintFrame.h"
#include "Media/Draw/IconGlyph.h"
#include "Window/StyleBrushList.h"

namespace Control {

using Window::StyleBrushList;

TextClearButtonControl::TextClearButtonControl(Window::WindowControl* parent, int x)
    : WindowControlRenderTarget(parent, x, 0, 0, 0), format(&(*fontList)[Resource::TextFormatList::Control])
{}

void TextClearButtonControl::procMouseEnter()
{
  if (!onClear)
    return;
  // The predicate is asked on entering alone, so a change in its answer shows at the next enter.
  glyphShown = !showPredicate || showPredicate();
  procPaint();
}

void TextClearButtonControl::procMouseLeave()
{
  if (!onClear)
    return;
  glyphShown = overGlyph = false;
  procPaint();
}

// For a full width of 200 and height of 20 the glyph counts from x 182, two pixels before its
// painted box. Repainting waits for a change of overGlyph, not for each move.
void TextClearButtonControl::procMouseMove(int x, int)
{
  if (!glyphShown)
    return;
  // the local x counts from the visible left; the glyph from the full rectangle's
  const bool over = x + visible.x - full.x >= full.width - full.height + 2;
  if (over != overGlyph) {
    overGlyph = over;
    procPaint();
  }
}

void TextClearButtonControl::procMouseHover()
{
  if (onHover)
    onHover();
}

void TextClearButtonControl::procLButtonDown(int, int)
{
  if (!overGlyph)
    return;
  // The glyph is hidden and painted away before onClear runs, and stays away until the mouse
  // enters again, so a second press in place does nothing.
  glyphShown = overGlyph = false;
  procPaint();
  if (onClear)
    onClear();
}

void TextClearButtonControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const int w = f.w, h = f.h;
  if (backgroundCallback)
    if (const Media::Brush* bg = backgroundCallback())
      render.fillRect(0, 0, float(w), float(h), *bg);
  const int th = int(std::ceil(format->getSize(QString::fromStdWString(text)).height()));
  const Media::Brush& textBrush = brushes->get(StyleBrushList::Text);
  render.drawText(text, format->font(), textBrush, 0, (h - th) / 2, 0, 0);
  if (!glyphShown)
    return;
  // The box is a square of h - 4: with w 200 and h 20 it spans 184 to 200 across and 2 to 18 down.
  const int a = w - h + 4;
  render.fillRect(float(a), 2, float(w), float(h - 2),
                  brushes->get(overGlyph ? StyleBrushList::ButtonBodyHover : StyleBrushList::ButtonBody));
  render.drawIcon(Media::iconClose, float(a), 2, float(h - 4), float(h - 4), textBrush);
  render.drawRect(a, 2, w, h - 2, brushes->get(StyleBrushList::Border), 1);
}

} // namespace Control
