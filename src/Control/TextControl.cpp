#include "Control/TextControl.h"

#include <QFontMetricsF>
#include <cmath>

#include "Media/RenderTargetWindow.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Control {

TextControl::TextControl(Window::WindowControl* parent, int x, int y, int w, int h, std::wstring t, int a)
    : WindowControlRenderTarget(parent, x, y, w, h), text(std::move(t)), align(a)
{
  init();
}

TextControl::TextControl(Window::ControlContainer* c, int x, int y, int w, int h, std::wstring t, int a)
    : WindowControlRenderTarget(c, x, y, w, h), text(std::move(t)), align(a)
{
  init();
}

void TextControl::init()
{
  if (mouse)
    mouse->removeMouse(this); // a label takes no input
  font = QFont(QString::fromStdWString(Window::Style::defaultFamily));
  font.setPixelSize(12);
}

void TextControl::procPaint()
{
  if (!hitTestable || visible.width <= 0 || visible.height <= 0 || !render.window || !render.window->hasRenderTarget())
    return;
  Media::RenderTarget::DrawScope scope(render, visible.x, visible.y, visible.x + visible.width,
                                       visible.y + visible.height, true);
  render.originX = full.x;
  render.originY = full.y;
  const int w = full.width, h = full.height;
  if (background)
    render.fillRect(0, 0, float(w), float(h), *background);
  const QFontMetricsF fm(font);
  const int tw = int(std::ceil(fm.horizontalAdvance(QString::fromStdWString(text))));
  const int th = int(std::ceil(fm.height()));
  const int x = align == 1 ? (w - tw) / 2 : align == 2 ? w - tw - 2 : 2;
  render.drawText(text, font, textBrush ? *textBrush : brushes->get(Window::StyleBrushList::Text), x, (h - th) / 2, 0,
                  0);
  if (border)
    render.drawRect(0, 0, w, h, *border, 1);
}

LayoutControl::LayoutControl(Window::ControlContainer* c, int x, int y, int w, int h) : WindowControl(c, x, y, w, h)
{
  if (mouse)
    mouse->removeMouse(this);
}

LayoutControl::LayoutControl(Window::WindowControl* parent, int x, int y, int w, int h)
    : WindowControl(parent, x, y, w, h)
{
  if (mouse)
    mouse->removeMouse(this);
}

void LayoutControl::procPlace()
{
  WindowControl::procPlace();
  const Window::Rect a = full;
  setRect(a.x + int(a.width * left), a.y + int(a.height * top), a.x + int(a.width * right),
          a.y + int(a.height * bottom));
}

} // namespace Control
