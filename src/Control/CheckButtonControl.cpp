/*
 * Paints buttons that carry a checked flag and flips that flag on a click.
 * CheckButtonControl::procPaint fixes the order of body, content and frame, and the bitmap and
 * text variants replace only drawContent.
 */
#include "Control/CheckButtonControl.h"

#include <algorithm>
#include <cmath>

#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"

namespace Control {

using Window::StyleBrushList;

CheckButtonControl::CheckButtonControl(Window::WindowControl* parent, int x, int y, int w, int h)
    : ButtonControl(parent, x, y, w, h)
{}

CheckButtonControl::CheckButtonControl(Window::ControlContainer* c, int x, int y, int w, int h)
    : ButtonControl(c, x, y, w, h)
{}

// The flip lives in the onClick handler installed here, so even an empty callback gives a button
// that toggles. The flag changes first, and the callback therefore reads the new state.
void CheckButtonControl::setCheckCallback(std::function<void(CheckButtonControl*)> callback)
{
  onCheck = std::move(callback);
  onClick = [this](ButtonControl*) {
    checked = !checked;
    if (onCheck)
      onCheck(this);
  };
}

// Hover, press and a framed checked state win over a custom background; after them
// backgroundCallback wins over defaultBackground and may return null to leave the body unfilled.
const Media::Brush* CheckButtonControl::bodyBrush()
{
  if (hovered || pressed || (framed && checked))
    return &stateBrush();
  if (backgroundCallback)
    return backgroundCallback(false);
  return defaultBackground ? defaultBackground : &brushes->get(StyleBrushList::Grouping);
}

void CheckButtonControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const Media::Brush* bg = bodyBrush();
  if (bg)
    render.fillRect(0, 0, float(f.w), float(f.h), *bg);
  drawContent(f.w, f.h);
  if (framed)
    render.drawRect(0, 0, f.w, f.h, brushes->get(StyleBrushList::Border), 2);
}

void CheckButtonControl::drawContent(int w, int h)
{
  if (!checked)
    return;
  // The mark scales with the shorter side: at 20 its strokes run from (4, 10) to (8, 15) to (16,
  // 5).
  const float s = float(std::min(w, h));
  const Media::Brush& text = brushes->get(StyleBrushList::Text);
  render.drawLine(0.2f * s, 0.5f * s, 0.4f * s, 0.75f * s, text, 0.11f * s);
  render.drawLine(0.4f * s, 0.75f * s, 0.8f * s, 0.25f * s, text, 0.11f * s);
}

CheckBitmapButtonControl::CheckBitmapButtonControl(Window::WindowControl* parent, int x, int y, int w, int h, bool f)
    : CheckButtonControl(parent, x, y, w, h)
{
  framed = f;
}

// A state without a bitmap draws nothing over the body.
void CheckBitmapButtonControl::drawContent(int w, int h)
{
  if (const QImage* b = checked ? checkedBitmap : uncheckedBitmap)
    render.drawBitmap(*b, 0, 0, w, h, 1.0f);
}

CheckTextButtonControl::CheckTextButtonControl(Window::WindowControl* parent, int x, int y, int w, int h)
    : CheckButtonControl(parent, x, y, w, h), format(&(*fontList)[Resource::TextFormatList::Control])
{}

void CheckTextButtonControl::drawContent(int w, int h)
{
  const QSizeF size = format->getSize(QString::fromStdWString(text));
  const int tw = int(std::ceil(size.width())), th = int(std::ceil(size.height()));
  const Media::Brush& brush = brushes->get(checked ? StyleBrushList::Text : StyleBrushList::TextDisable);
  // Text too large for the button starts at 2 instead of a negative offset: width 40 and text 50
  // would give -5.
  render.drawText(text, format->font(), brush, std::max(2, (w - tw) / 2), std::max(2, (h - th) / 2), 0, 0);
}

} // namespace Control
