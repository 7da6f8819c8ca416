#pragma once
// The mouse cursors input objects may ask for, applied after each dispatch.
#include <Qt>

namespace Window {

enum class MouseCursor : int {
  Hidden = 0,
  Arrow,
  SizeWE,
  SizeNS,
  SizeAll,
  Hand,
  IBeam,
  No,
  Wait,
  AppStarting,
  Cursor129,   // two triangles left and right
  Cursor143,   // two triangles up and down
  Cursor130,   // colour pick cross
  Cursor32652, // pan, horizontal separator
  Cursor32653, // pan, vertical separator
  Cursor32657,
  Cursor32658,
  Count
};

Qt::CursorShape cursorShape(MouseCursor cursor);

} // namespace Window
