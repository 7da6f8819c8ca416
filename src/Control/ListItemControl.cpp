/*
 * Stacks rows of varying height, scrolls them and swaps neighbours while a row is dragged. The
 * bar's viewStart holds the scroll position, and setListScroll clamps a new one and copies it to
 * the row container's origin. It neither lays out the rows' container nor paints, so its callers
 * lay out and, apart from procMove, paint afterwards. The list owns the rows in items and deletes
 * them.
 */
#include "Control/ListItemControl.h"

#include <algorithm>

#include "Control/Clamp.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

ListItemControl::ListItemControl(Window::ControlContainer* c, int y)
    : WindowControlRenderTarget(c, 0, y, 0, 0), barContainer(c->owner, 0, 0, priority, &visible, &full),
      rowContainer(c->owner, 0, 0, priority, &visible, &full)
{
  barContainer.local = full;
  rowContainer.local = full;
  const int size = Window::Style::scrollBarSize;
  scrollBar = std::make_unique<ScrollBarControl>(&barContainer, -size, 0, size, 0);
  scrollBar->onChange = [this](ScrollBarControl*, int start) {
    setListScroll(start);
    rowContainer.layout();
    procPaint();
  };
  showBar(false);
  takesWheel = true;
  takesRightButton = true;
}

ListItemControl::~ListItemControl()
{
  clearItems();
  scrollBar.reset();
}

void ListItemControl::showBar(bool show)
{
  const int size = Window::Style::scrollBarSize;
  scrollBar->hitTestable = show;
  if (show) {
    scrollBar->anchorX = -size;
    scrollBar->anchorW = size;
  } else {
    scrollBar->anchorX = scrollBar->anchorW = -1;
  }
  barContainer.layout();
}

// Rows are placed by the running sum of their heights, a negative height counting as 0. The sum
// stays in contentHeight, so this must run before setListScroll uses it.
void ListItemControl::updateItemLayout()
{
  contentHeight = 0;
  const int width = barShown() ? -Window::Style::scrollBarSize : 0;
  for (ListItemBase* row : items) {
    Window::WindowControl* c = row->control;
    c->anchorX = 0;
    c->anchorY = contentHeight;
    c->anchorW = width;
    contentHeight += std::max(0, c->anchorH);
  }
}

void ListItemControl::setListScroll(int s)
{
  const int vh = visible.height;
  s = clampRange(s, 0, contentHeight - vh);
  ScrollBarControl& bar = *scrollBar;
  bar.minimum = 0;
  bar.maximum = contentHeight;
  bar.setView(bar.viewStart, bar.viewEnd);
  bar.setView(s, s + vh);
  rowContainer.originY = s;
  // Showing or hiding the bar changes the row width, so the rows are laid out again. Heights don't
  // depend on that width, so one pass is enough.
  if (contentHeight > vh && !barShown()) {
    showBar(true);
    // About two average rows: 10 rows with 300 pixels in all give a step of 60.
    bar.step = items.empty() ? 1 : std::max(1, 2 * contentHeight / int(items.size()));
    updateItemLayout();
  } else if (contentHeight <= vh && barShown()) {
    showBar(false);
    updateItemLayout();
  }
}

void ListItemControl::clearItems()
{
  // The swap empties items first, so no code run by a row's destructor finds deleted rows there.
  std::vector<ListItemBase*> doomed;
  doomed.swap(items);
  for (ListItemBase* row : doomed)
    delete row;
}

void ListItemControl::procMove()
{
  updateItemLayout();
  setListScroll(scrollBar->viewStart);
  barContainer.layout();
  rowContainer.layout();
}

void ListItemControl::procPaint()
{
  if (!hitTestable || visible.width <= 0 || visible.height <= 0 || !render.window ||
      !render.window->hasRenderTarget() || !brushes)
    return;
  // one pass of the device for the whole list, not one per row
  const Window::Rect& v = visible;
  Media::RenderTarget::DrawScope scope(render, v.x, v.y, v.x + v.width, v.y + v.height, true);
  if (contentHeight < visible.height)
    render.fillRect(0, float(contentHeight - scrollBar->viewStart), float(v.width), float(v.height),
                    brushes->get(StyleBrushList::Background));
  scrollBar->procPaint();
  // Loops over a copy, so a paint that changes the children can't invalidate the iteration.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(rowContainer.children))
    c->procPaint();
}

void ListItemControl::procRButtonDown(int x, int y)
{
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::SizeAll);
  dragStart = scrollBar->viewStart;
}

void ListItemControl::procMouseDrag(int, int dy)
{
  // dragStart stays fixed, so dy is the whole distance since the press: from 100, a dy of 30 asks
  // for 70.
  setListScroll(dragStart - dy); // the content follows the mouse
  rowContainer.layout();
  procPaint();
}

void ListItemControl::procMouseWheel(int x, int y, int delta)
{
  scrollBar->procMouseWheel(x + visible.x - scrollBar->visible.x, y + visible.y - scrollBar->visible.y, delta);
}

void ListItemControl::dragItem(ListItemBase* row, int, int y)
{
  if (!row->dragActive)
    return;
  // Beyond an edge, each call scrolls by half the overshoot: with vh 200 and d 240, by 20.
  const int d = y - visible.y, vh = visible.height;
  int by = 0;
  if (d < 0)
    by = d / 2;
  else if (d > vh)
    by = (d - vh) / 2;
  if (by) {
    setListScroll(scrollBar->viewStart + by);
    rowContainer.layout();
    procPaint();
  }
  if (!row->isMovable())
    return;
  const auto it = std::find(items.begin(), items.end(), row);
  if (it == items.end() || items.size() < 2)
    return;
  const size_t i = size_t(it - items.begin());
  const int e = y - row->control->full.y;
  const int height = row->control->full.height;
  ListItemBase* other = nullptr;
  if (e < 0) {
    if (i == 0)
      return;
    ListItemBase* p = items[i - 1];
    if (e < std::min(0, (height - p->control->full.height) / 2) - 4)
      other = p;
  } else {
    if (i + 1 == items.size())
      return;
    ListItemBase* n = items[i + 1];
    // Heights 20 (dragged) and 60 (next) swap once e exceeds min(60, 40) + 4 = 44. At 45 the row
    // then moves down 60, leaving e at -15, short of the -24 needed to swap back.
    const int nh = n->control->full.height;
    if (e > std::min(nh, (height + nh) / 2) + 4)
      other = n;
  }
  if (!other || !other->isMovable())
    return;
  // The two rows trade index values and the sort brings items into line with them.
  const int a = row->getIndex(), b = other->getIndex();
  row->setIndex(b);
  other->setIndex(a);
  std::stable_sort(items.begin(), items.end(),
                   [](ListItemBase* l, ListItemBase* r) { return l->getIndex() < r->getIndex(); });
  updateItemLayout();
  procMove();
  procPaint();
}

} // namespace Control
