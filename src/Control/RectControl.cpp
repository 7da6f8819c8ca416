/*
 * Fills the whole control when a brush is set, then lets the callback draw over it.
 */
#include "Control/RectControl.h"

#include "Control/PaintFrame.h"

namespace Control {

void RectControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  if (fill)
    render.fillRect(0, 0, float(f.w), float(f.h), *fill);
  if (onPaint)
    onPaint(this);
}

} // namespace Control
