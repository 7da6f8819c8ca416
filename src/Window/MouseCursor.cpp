/*
 * Translates the program's own cursor values into Qt's cursor shapes through a single switch
 * without any state.
 */
#include "Window/MouseCursor.h"

namespace Window {

Qt::CursorShape cursorShape(MouseCursor cursor)
{
  switch (cursor) {
  case MouseCursor::Hidden:
    return Qt::BlankCursor;
  case MouseCursor::Arrow:
    return Qt::ArrowCursor;
  case MouseCursor::SizeWE:
    return Qt::SizeHorCursor;
  case MouseCursor::SizeNS:
    return Qt::SizeVerCursor;
  case MouseCursor::SizeAll:
    return Qt::SizeAllCursor;
  case MouseCursor::Hand:
    return Qt::PointingHandCursor;
  case MouseCursor::IBeam:
    return Qt::IBeamCursor;
  case MouseCursor::No:
    return Qt::ForbiddenCursor;
  case MouseCursor::Wait:
    return Qt::WaitCursor;
  case MouseCursor::AppStarting:
    return Qt::BusyCursor;
  case MouseCursor::Cursor129:
    return Qt::SplitHCursor;
  case MouseCursor::Cursor143:
    return Qt::SplitVCursor;
  case MouseCursor::Cursor130:
    return Qt::CrossCursor;
  // Splitter shapes follow the direction of movement, not the line: a horizontal separator is
  // dragged up and down, hence Qt's vertical split shape here and the horizontal one for the next
  // case.
  case MouseCursor::Cursor32652:
    return Qt::SplitVCursor;
  case MouseCursor::Cursor32653:
    return Qt::SplitHCursor;
  case MouseCursor::Cursor32657:
    return Qt::SizeBDiagCursor;
  case MouseCursor::Cursor32658:
    return Qt::SizeFDiagCursor;
  // Catches Count and integers cast to the enum from outside its range.
  default:
    return Qt::ArrowCursor;
  }
}

} // namespace Window
