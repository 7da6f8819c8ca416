/*
 * Draws the tab strip above a grouped panel and handles the mouse on it. The tab list is rebuilt
 * from the docked panels at each paint, sorted by group and renumbered, so a panel's group number
 * is both its membership (not 0) and its tab position. Mouse moves set hoveredTab, on which
 * presses, drags and the context menu act. Pressing another panel's tab shows that panel, while
 * pressing the own tab starts a drag that reorders the group.
 */
#include "Window/WindowGroupTab.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "Media/Draw/RenderTargetWindow.h"
#include "Window/PopupMenu.h"
#include "Window/Style.h"
#include "Window/WindowClient.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Window::WindowGroupTab {

Control::Control(ControlContainer* c, int height) : WindowControlRenderTarget(c, 0, 0, 0, height)
{
  takesContextMenu = true;
  font = QFont(QString::fromStdWString(Style::defaultFamily));
  font.setPixelSize(12);
  // The base constructor used its own placement by anchors; this call puts the strip above the
  // panel.
  procPlace();
}

void Control::procPlace()
{
  WindowClient* panel = container->owner;
  const Rect& r = panel->clientRect;
  full = {r.x, r.y - anchorH, r.width, anchorH};
  visible = full; // the header lies above the panel's content: no clipping
}

void Control::rebuildTabs()
{
  WindowClient* own = container->owner;
  tabs.clear();
  // Hidden members are listed too, since their tabs are the way to bring them back.
  for (WindowClient* c : own->service->docked)
    if (!c->isFloating() && c->group && c->area == own->area)
      tabs.push_back(c);
  sortTabs();
}

// Renumbers the panels themselves from 1, closing gaps: 1, 2 and 10000 become 1, 2 and 3. Equal
// numbers keep their order in the list.
void Control::sortTabs()
{
  std::stable_sort(tabs.begin(), tabs.end(), [](WindowClient* a, WindowClient* b) { return a->group < b->group; });
  int n = 1;
  for (WindowClient* c : tabs)
    c->group = n++;
}

int Control::tabIndexAt(int x) const
{
  const int n = int(tabs.size());
  if (n == 0 || visible.width <= 0)
    return -1;
  // Three tabs on a width of 300 put x 150 at 3 * 150 / 300 = 1, the middle tab. The clamp gives
  // positions beyond the strip to the outer tabs.
  return std::clamp(n * x / visible.width, 0, n - 1);
}

void Control::procMouseMove(int x, int)
{
  lastX_ = x;
  if (tabs.empty())
    rebuildTabs();
  const int i = tabIndexAt(x);
  WindowClient* next = i < 0 ? nullptr : tabs[size_t(i)];
  if (next != hoveredTab) {
    hoveredTab = next;
    procPaint();
  }
}

void Control::procMouseLeave()
{
  hoveredTab = nullptr;
  procPaint();
}

void Control::procLButtonDown(int x, int)
{
  // A press can come without a move before it, so the tab under x is looked up here.
  if (!hoveredTab)
    procMouseMove(x, 0);
  if (!hoveredTab)
    return;
  WindowClient* own = container->owner;
  if (hoveredTab != own) {
    // When the own panel gets hidden, updatePlacement destroys this control with its header, so
    // the method returns without touching a member.
    own->service->showClient(hoveredTab);
    return;
  }
  // dragging the visible member's tab reorders the group
  mouse->captureMouse(0, 0, MouseCursor::Cursor32653);
  procPaint();
}

void Control::procMouseDrag(int dx, int)
{
  const int n = int(tabs.size());
  if (n == 0 || visible.width <= 0 || !hoveredTab)
    return;
  // dx is taken as a position within the strip: with three tabs on a width of 300, 250 selects
  // index 2.
  const int i = std::clamp(dx * n / visible.width, 0, n - 1);
  WindowClient* at = tabs[size_t(i)];
  if (at != hoveredTab) {
    // Swapping the numbers and sorting moves the dragged tab to the new spot. hoveredTab still
    // points to the same panel, so the drag goes on with it.
    std::swap(at->group, hoveredTab->group);
    sortTabs();
    procPaint();
  }
}

void Control::procMouseRelease()
{
  pressed = false;
  if (mouse) {
    // armed is cleared before the repaint below, which would otherwise still draw the drag border.
    if (mouse->armed) {
      mouse->armed = false;
      procMouseCancel();
    }
    mouse->requestedCursor = mouse->defaultCursor;
  }
  procPaint();
}

void Control::procContextMenu(int x, int)
{
  if (!hoveredTab)
    procMouseMove(x, 0);
  if (!hoveredTab)
    return;
  // the hovered tab's panel, but the moves of the visible member: a hidden one has no place to move
  PopupMenu menu;
  hoveredTab->appendAreaItems(menu);
  container->owner->appendMoveMenu(menu);
  hoveredTab->appendDockItems(menu);
  menu.show();
}

void Control::procPaint()
{
  if (!hitTestable || visible.width <= 0 || visible.height <= 0 || !render.window || !render.window->hasRenderTarget())
    return;
  // The panel may have moved since the last paint, so the strip is placed again before its
  // rectangle is used.
  procPlace();
  Media::RenderTarget::DrawScope scope(render, visible.x, visible.y, visible.x + visible.width,
                                       visible.y + visible.height, true);
  render.fillBackground(brushes->get(StyleBrushList::Grouping));
  rebuildTabs();
  WindowClient* own = container->owner;
  const int n = int(tabs.size()), w = visible.width, h = visible.height;
  const QFontMetricsF fm(font);
  for (int i = 0; i < n; ++i) {
    WindowClient* c = tabs[size_t(i)];
    // Computing both edges from the index leaves no gaps: three tabs on a width of 100 get 0 to
    // 33, 33 to 66 and 66 to 100.
    const int l = std::clamp(i * w / n, 0, w), r = std::clamp((i + 1) * w / n, 0, w);
    Media::RenderTarget::DrawScope tab(render, l, 0, r, h);
    const bool shown = !c->isHidden();
    if (shown)
      render.fillBackground(brushes->get(StyleBrushList::GroupingSelect));
    else if (c == hoveredTab)
      render.fillBackground(brushes->get(StyleBrushList::GroupingHover));
    const std::wstring caption = c->getMenuTitle();
    const int tw = int(std::ceil(fm.horizontalAdvance(QString::fromStdWString(caption))));
    // A caption too wide to be centred starts at 2 and is cut at the tab's right edge, so its
    // beginning stays readable.
    int tx = (r - l - tw) / 2;
    if (tx < 3)
      tx = 2;
    render.drawText(caption, font, brushes->get(shown ? StyleBrushList::Text : StyleBrushList::TextDisable), tx,
                    (h - int(std::ceil(fm.height()))) / 2, 0, 0);
    const bool dragged = mouse && mouse->pressTarget == this && mouse->armed && c == hoveredTab;
    render.drawRect(0, 0, r - l, h, brushes->get(dragged ? StyleBrushList::BorderFocus : StyleBrushList::WindowBorder),
                    dragged ? 2 : 1);
  }
  (void)own;
}

} // namespace Window::WindowGroupTab
