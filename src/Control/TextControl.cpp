/*
 * Paints a label in layers: the background if set, then the text, then the border if set. Both
 * constructors end in init, which takes the label out of mouse handling and picks the font that
 * procPaint measures with. The brushes are plain pointers read at each paint, so what they point
 * to must outlive its use here.
 */
#include "Control/TextControl.h"

#include <cmath>

#include "Control/PaintFrame.h"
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
  format = &(*fontList)[Resource::TextFormatList::Control];
}

void TextControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const int w = f.w, h = f.h;
  QString shown = QString::fromStdWString(text);
  // Trimming comes before measuring, so the size below belongs to the text really drawn.
  if (align == 2)
    shown = format->trim(shown, w - 4);
  const QSizeF size = format->getSize(shown);
  const int tw = int(std::ceil(size.width())), th = int(std::ceil(size.height()));
  const int b = border ? 2 : 0;
  // An align outside 0 to 2 keeps this start, the top left corner inside the border.
  int x = b, y = b;
  if (align == 0 || align == 2) {
    y = b + (h - th) / 2;
  } else if (align == 1) {
    x = b + (w - tw) / 2;
    y = b + (h - th) / 2;
  }
  if (background)
    render.fillRect(0, 0, float(w), float(h), *background);
  render.drawText(shown.toStdWString(), format->font(),
                  textBrush ? *textBrush : brushes->get(Window::StyleBrushList::Text), x, y, 0, 0);
  if (border)
    render.drawRect(0, 0, w, h, *border, 2);
}

} // namespace Control
