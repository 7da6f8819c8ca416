#pragma once
// The third top menu (表示): showing and hiding the program's windows, the zoom of the preview
// and of the timeline, the display switches and playback.
#include <string>
#include <vector>

#include "Menu/MenuBase.h"

namespace Menu {

class DisplayMenu : public MenuBase, public MenuHolder<DisplayMenu> {
public:
  DisplayMenu() : MenuBase(Window::WindowMenuManager::View) {}
  void build() override;

  // The zoom values of "PreviewZoom" (system.conf [Config]): negative and empty pieces are
  // skipped; a piece that is not an integer throws the settings format error.
  static std::vector<int> previewZooms();
  // "WindowSize" for 0, else the value and a percent sign.
  static std::wstring zoomText(int zoom);
  // Hides a shown window; shows a hidden one, docked into its area or in place of the visible
  // member of its tab group (or in its floating frame when it floats).
  // The window is named by its registration (the window service's key, which a panel made
  // again keeps).
  static void toggleWindow(const std::wstring& registration);
};

} // namespace Menu
