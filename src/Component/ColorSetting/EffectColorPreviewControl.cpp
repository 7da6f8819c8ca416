/*
 * Paints the current colour as a swatch with the previous one in its lower-right corner, and swaps
 * the two on a click there. procMove computes the corner's origin, which both the hover test and
 * the painting read. The colours live in the owner, so a swap runs through the owner's gesture,
 * setCurrentColor and applyColor.
 */
#include "Component/ColorSetting/EffectColorPreviewControl.h"

#include <algorithm>

#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"

namespace Component {
namespace {

bool sameBytes(const Media::ColorF& a, const Media::ColorF& b)
{
  const Media::RGB8 x = Media::colorToRGB8(a), y = Media::colorToRGB8(b);
  return x.r == y.r && x.g == y.g && x.b == y.b;
}

Media::Brush solid(const Media::ColorF& c)
{
  Media::Brush b;
  b.color = QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f));
  return b;
}

} // namespace

// Takes the luma and shifts it by 0.66 to the other side, then clamps: white (1.0) gives 0.34,
// black gives 0.66, and a luma of 0.5 gives -0.16, raised to 0.2.
float EffectColorPreviewControl::contrastGrey(const Media::ColorF& c)
{
  float g = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  g = g < 0.5f ? g + 0.66f : g - 0.66f;
  return std::clamp(g, 0.2f, 0.8f);
}

void EffectColorPreviewControl::procMove()
{
  cornerX = full.width * 3 / 4;
  cornerY = full.height * 3 / 4;
}

void EffectColorPreviewControl::procMouseMove(int x, int y)
{
  const bool now = x >= cornerX && y >= cornerY;
  if (now == hover)
    return;
  hover = now;
  procPaint();
  trackMouseLeave();
}

void EffectColorPreviewControl::procMouseLeave()
{
  if (!hover)
    return;
  hover = false;
  procPaint();
}

void EffectColorPreviewControl::procLButtonDown(int x, int y)
{
  // Brings hover up to date with the click point first, since a click can arrive without a move
  // before it.
  procMouseMove(x, y);
  if (hover)
    swapColors();
}

void EffectColorPreviewControl::swapColors()
{
  if (sameBytes(owner->previousColor, owner->currentColor))
    return;
  const bool recorded = owner->hasTarget();
  // The gesture must begin before either colour changes, because it records both. applyColor then
  // finds the step open and adds none of its own. Without a target the swap stays within the
  // panel.
  if (recorded)
    owner->beginGesture(true);
  const Media::ColorF old = owner->previousColor;
  owner->previousColor = owner->currentColor;
  owner->setCurrentColor(old);
  owner->applyColor();
  if (recorded)
    owner->endGesture();
}

void EffectColorPreviewControl::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f || !brushes)
    return;
  const int w = f.w, h = f.h;
  render.fillBackground(brushes->get(Window::StyleBrushList::Grouping));
  auto grey = [](const Media::ColorF& c) {
    const float g = contrastGrey(c);
    return solid({g, g, g, 1});
  };
  render.fillRect(0, 0, float(w - 3), float(h - 3), solid(owner->currentColor));
  render.drawRect(0, 0, w - 3, h - 3, grey(owner->currentColor), 1);
  render.fillRect(float(cornerX), float(cornerY), float(w), float(h), solid(owner->previousColor));
  render.drawRect(cornerX, cornerY, w, h, grey(owner->previousColor), 1.5f);
  if (hover) {
    render.drawRect(cornerX + 1, cornerY + 1, w - 1, h - 1, brushes->get(Window::StyleBrushList::AnchorEdge), 3);
    render.drawRect(cornerX + 1, cornerY + 1, w - 1, h - 1, brushes->get(Window::StyleBrushList::AnchorHover), 2);
  }
}

} // namespace Component
