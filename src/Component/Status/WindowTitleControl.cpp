/*
 * Draws and operates a panel's title bar: a menu button at the left, a caption, and buttons in a
 * row anchored to the right edge. The child controls live in an inner container that this control
 * lays out when it moves and paints after its own background. A press on the bar either clicks at
 * once or, on a floating panel, starts a drag of the frame that is settled when the button is
 * released.
 */
#include "Component/Status/WindowTitleControl.h"

#include "Control/ButtonControl.h"
#include "Control/TextControl.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Window/PopupMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/StyleBrushList.h"
#include "Window/Translate.h"
#include "Window/WindowClient.h"
#include "Window/WindowFloating.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Component {

using Window::StyleBrushList;

WindowTitleControl::WindowTitleControl(Window::ControlContainer* c, int h, const std::wstring& t, const QImage* bitmap)
    : WindowControlRenderTarget(c, 0, 0, 0, h), title(t), menuBitmap(bitmap),
      inner(c->owner, 0, 0, priority + 1, &visible, &full), height(h)
{
  inner.local = full;
  // The button is a square inset by 2: a height of 24 gives 20 by 20 at (2, 2), and the caption
  // then starts at x 26.
  menuButton = std::make_unique<Control::BitmapButtonControl>(&inner, 2, 2, h - 4, h - 4);
  menuButton->bitmap = menuBitmap;
  menuButton->onClick = [this](Control::ButtonControl*) { showMenu(); };
  text = std::make_unique<Control::TextControl>(&inner, h + 2, 0, 0, 0, std::wstring(), 0);
  row = std::make_unique<Control::LayoutControl>(&inner, -1, 2, 0, -2);
  // Must follow the creation of the text control, which it writes into.
  updateTitle();
}

// The buttons were created inside row, so they go before it; row, text and the menu button go
// while inner still exists.
WindowTitleControl::~WindowTitleControl()
{
  buttons.clear();
  row.reset();
  text.reset();
  menuButton.reset();
}

void WindowTitleControl::updateTitle()
{
  text->text = Window::translateMenu(title);
  text->textBrush = &brushes->get(StyleBrushList::TextDisable);
}

void WindowTitleControl::showTarget(const std::wstring& name)
{
  text->text = name;
  text->textBrush = &brushes->get(StyleBrushList::Text);
}

// The caller may set up the returned button, but ownership stays with buttons.
Control::BitmapButtonControl* WindowTitleControl::addBitmapButton(const QImage* bitmap)
{
  const int n = int(buttons.size()) + 1;
  // The row widens by one bar height per button and is placed again before the button is created
  // in it. With height 24 the second button makes the anchor -48 and sits at x 24, right of the
  // first.
  row->anchorX = -(n * height);
  row->procPlace();
  auto b = std::make_unique<Control::BitmapButtonControl>(row.get(), (n - 1) * height, 0, height - 4, 0);
  b->bitmap = bitmap;
  auto* raw = b.get();
  buttons.push_back(std::move(b));
  return raw;
}

// Counts positions in the same list as addBitmapButton, so both kinds can be mixed in one row.
Control::IconButtonControl* WindowTitleControl::addIconButton(const Media::IconGlyph* icon)
{
  const int n = int(buttons.size()) + 1;
  row->anchorX = -(n * height);
  row->procPlace();
  auto b = std::make_unique<Control::IconButtonControl>(row.get(), (n - 1) * height, 0, height - 4, 0);
  b->icon = icon;
  b->iconBrush = &brushes->get(StyleBrushList::Text);
  auto* raw = b.get();
  buttons.push_back(std::move(b));
  return raw;
}

Control::IconButtonControl* WindowTitleControl::addCloseButton()
{
  auto* b = addIconButton(&Media::iconClose);
  // Hides the panel and has the service lay out the rest again; a panel already hidden is left
  // alone.
  b->onClick = [this](Control::ButtonControl*) {
    Window::WindowClient* panel = container->owner;
    if (!panel->isHidden()) {
      panel->procShow(false);
      if (panel->service)
        panel->service->updateLayout();
    }
  };
  return b;
}

void WindowTitleControl::procMove() { inner.layout(); }

void WindowTitleControl::procPaint()
{
  if (!hitTestable || visible.width <= 0 || visible.height <= 0 || !render.window || !render.window->hasRenderTarget())
    return;
  // The hover colour appears only if a click would do something.
  const Media::Brush& bg = brushes->get(hovered && onClick ? StyleBrushList::GroupingSelect : StyleBrushList::Grouping);
  {
    Media::RenderTarget::DrawScope scope(render, visible.x, visible.y, visible.x + visible.width,
                                         visible.y + visible.height, true);
    render.fillBackground(bg);
  }
  menuButton->background = &bg;
  // The buttons take the bar's current brush, so their backgrounds follow the hover colour too.
  for (auto& b : buttons) {
    if (auto* bb = dynamic_cast<Control::BitmapButtonControl*>(b.get()))
      bb->background = &bg;
    else if (auto* ib = dynamic_cast<Control::IconButtonControl*>(b.get()))
      ib->background = &bg;
  }
  // Walks a copy of the child list, so a change to the list during painting cannot invalidate the
  // loop.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(inner.children))
    c->procPaint();
}

// Without onClick the hover state does not alter the colour, so no repaint is needed.
void WindowTitleControl::procMouseEnter()
{
  if (onClick)
    procPaint();
}

void WindowTitleControl::procMouseLeave()
{
  if (onClick)
    procPaint();
}

void WindowTitleControl::procLButtonDown(int x, int y)
{
  Window::WindowClient* panel = container->owner;
  moved_ = false;
  // Decided once per press; the drag and release handlers rely on it.
  movingFrame_ = panel->isFloating() && panel->frame;
  if (movingFrame_) {
    // the frame follows the pointer; a press that does not move it is a click
    frameStart_ = panel->frame->frameWindow->pos();
    if (mouse)
      mouse->captureMouse(x, y, Window::MouseCursor::Arrow);
    return;
  }
  if (onClick) {
    // Calls a copy, so the function object survives if the handler replaces onClick or destroys
    // this control.
    auto f = onClick;
    f(this);
  }
}

void WindowTitleControl::procMouseDrag(int dx, int dy)
{
  if (!movingFrame_)
    return;
  Window::WindowClient* panel = container->owner;
  if (!panel->frame)
    return;
  // the offsets are in the frame's own pixels, which move with it: each step moves it on
  moved_ = moved_ || dx || dy;
  Window::ProgramWindow* frame = panel->frame->frameWindow;
  frame->move(frame->pos() + QPoint(dx, dy));
}

// A floating panel's click waits until here, because the press might have become a drag. moved_
// stays set once any offset was seen, so dragging away and back is not a click.
void WindowTitleControl::procLButtonUp(int, int)
{
  if (movingFrame_ && !moved_ && onClick) {
    auto f = onClick;
    f(this);
  }
  movingFrame_ = false;
}

void WindowTitleControl::procPickColor(const unsigned char* rgb)
{
  if (onPickColor)
    onPickColor(rgb);
}

void WindowTitleControl::showMenu()
{
  Window::WindowClient* panel = container->owner;
  // The entries capture the panel and not this control, so running one does not depend on the
  // title bar.
  Window::PopupMenu menu;
  if (panel->isFloating())
    menu.insertItem(L"ウィンドウを統合", [panel] { panel->setFloating(false); });
  else
    menu.insertItem(L"ウィンドウを分離", [panel] { panel->setFloating(true); });
  menu.show();
}

} // namespace Component
