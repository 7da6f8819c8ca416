/*
 * Lays out and paints a strip with a translated title and, to its right, an optional second text.
 * The constructor places the strip through procPlace(), which collapses it to an empty rectangle
 * while the container's owner floats. procPaint() measures and draws the stored texts again on
 * every paint, so a changed text shows at the next one.
 */
#include "Control/TitleHeaderControl.h"

#include <cmath>

#include "Control/PaintFrame.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"
#include "Window/Translate.h"
#include "Window/WindowClient.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

TitleHeaderControl::TitleHeaderControl(Window::ControlContainer* c, std::wstring t)
    : WindowControlRenderTarget(c, 0, 0, 0, Window::Style::titleHeaderHeight + 2),
      format(&(*fontList)[Resource::TextFormatList::ControlSmall]), title(std::move(t))
{
  if (mouse)
    mouse->removeMouse(this); // takes no input
  procPlace();
}

void TitleHeaderControl::procPlace()
{
  const Window::WindowClient* owner = container->owner;
  if (owner && owner->isFloating()) {
    hitTestable = false;
    setRect(0, 0, 0, 0);
    return;
  }
  hitTestable = true;
  WindowControl::procPlace();
}

void TitleHeaderControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const int w = f.w, h = f.h, H = Window::Style::titleHeaderHeight;
  render.fillRect(0, 0, float(w), float(H), brushes->get(StyleBrushList::TitleHeader));
  // The constructor asks for 2 pixels more than H, and this fills the rows left below the strip.
  render.fillRect(0, float(H), float(w), float(h), brushes->get(StyleBrushList::Background));
  const QString shown = QString::fromStdWString(Window::translateMenu(title));
  const QSizeF size = format->getSize(shown);
  const Media::Brush& text = brushes->get(StyleBrushList::Text);
  // Centred in H, then one pixel lower: with H = 20 and a text 15.2 high, y = (20 - 16) / 2 + 1 =
  // 3.
  render.drawText(shown.toStdWString(), format->font(), text, 3, (H - int(std::ceil(size.height()))) / 2 + 1, 0, 0);
  if (!secondText.empty()) {
    const QSizeF second = format->getSize(QString::fromStdWString(secondText));
    // The title starts at x = 3, so 9 past its rounded-up width leaves a gap of 6 pixels.
    render.drawText(secondText, format->font(), text, int(std::ceil(size.width())) + 9,
                    (H - int(std::ceil(second.height()))) / 2 + 1, 0, 0);
  }
}

} // namespace Control
