#pragma once
// A vertical list of rows of any control type: it scrolls (scroll bar, wheel, right-button grab)
// and reorders movable rows that its rows drag over their neighbours.
#include <memory>
#include <vector>

#include "Control/ScrollBarControl.h"
#include "Window/WindowControl.h"

namespace Control {

class ListItemControl;

// One row: its control lives in the list's row container; deleting the row deletes what it owns.
class ListItemBase {
public:
  ListItemBase(ListItemControl* list, Window::WindowControl* control) : list(list), control(control) {}
  virtual ~ListItemBase() = default;
  ListItemBase(const ListItemBase&) = delete;
  ListItemBase& operator=(const ListItemBase&) = delete;

  virtual int getIndex() = 0;
  virtual void setIndex(int index) = 0;
  virtual bool isMovable() { return false; }

  ListItemControl* list;
  Window::WindowControl* control;
  bool dragActive = false;
};

class ListItemControl : public Window::WindowControlRenderTarget {
public:
  // The full width of the container from y down.
  ListItemControl(Window::ControlContainer* container, int y);
  ~ListItemControl() override;

  // Rows are placed one below the other in row order, narrowed while the scroll bar shows.
  void updateItemLayout();
  void clearItems();
  // Called by a row during its own drag (y in window pixels): auto-scroll and reordering.
  void dragItem(ListItemBase* row, int x, int y);
  void setListScroll(int offset);
  int scrollOffset() const { return scrollBar->viewStart; }

  void procMove() override;
  void procPaint() override;
  void procRButtonDown(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procMouseWheel(int x, int y, int delta) override;

  int contentHeight = 0;
  int dragStart = 0;
  Window::ControlContainer barContainer;
  Window::ControlContainer rowContainer; // the container row controls are built in
  std::vector<ListItemBase*> items;      // owned
  std::unique_ptr<ScrollBarControl> scrollBar;

private:
  bool barShown() const { return scrollBar->hitTestable; }
  void showBar(bool show);
};

} // namespace Control
