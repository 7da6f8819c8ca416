/*
 * Ties a scroll bar and an editor together in both directions. The editor's onScroll refreshes
 * range and view through syncFromEdit; the bar's onChange writes scrollY, repaints the editor and
 * syncs again.
 */
#include "Control/EditScrollBarControl.h"

#include <cmath>

#include "Control/EditControl.h"

namespace Control {

EditScrollBarControl::EditScrollBarControl(Window::WindowControl* parent, EditControl* e, int x, int w)
    : ScrollBarControl(parent, x, 0, w, 0), edit(e)
{
  edit->scrollBar = this;
  step = 2 * int(std::ceil(edit->format->getLineHeight()));
  edit->onScroll = [this](EditControl*) { syncFromEdit(); };
  onChange = [this](ScrollBarControl*, int p) {
    if (!edit)
      return;
    edit->scrollY = p;
    edit->procPaint();
    syncFromEdit();
  };
  syncFromEdit();
}

EditScrollBarControl::~EditScrollBarControl()
{
  // The hooks are cleared only while they are still this bar's.
  if (edit && edit->scrollBar == this) {
    edit->scrollBar = nullptr;
    edit->onScroll = nullptr;
  }
}

void EditScrollBarControl::syncFromEdit()
{
  if (!edit)
    return;
  const int vh = edit->visible.height;
  const int v = std::max(0, vh - 8);
  minimum = 0;
  // The range passes the content by one line, at most a quarter of the view's height.
  maximum = v > 0 ? edit->contentHeight + std::min(int(std::ceil(edit->format->getLineHeight())), vh / 4) : 0;
  setView(viewStart, viewEnd);
  setView(edit->scrollY, edit->scrollY + v);
  procPaint();
}

} // namespace Control
