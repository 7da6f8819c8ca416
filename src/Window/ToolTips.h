#pragma once
// One tracking tool tip for the whole program, shown at a point with a text and a timeout:
// > 0 hides after that many milliseconds, < 0 at the next mouse move, 0 stays until hidden.
#include <QPoint>
#include <string>

namespace Window {

class WindowControl;
class ProgramWindow;

class ToolTips {
public:
  static void show(QPoint screenPoint, const std::wstring& text, int timeout);
  static void showAtCursor(const std::wstring& text, int timeout);
  static void showBesideControl(const WindowControl& control, const std::wstring& text);
  static void showBelowWindow(const ProgramWindow& window, const std::wstring& text, const std::wstring& detail);
  static void hide();
  static void hideTracking();

  static bool shown();
  static const std::wstring& text();
  static int timeout();
  static QPoint point();
};

} // namespace Window
