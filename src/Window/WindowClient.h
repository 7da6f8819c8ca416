#pragma once
// A dockable panel: an input object owning a rectangle in the main window or in its own floating
// frame, with a placement remembered in the main settings file under its window key.
#include <memory>
#include <string>

#include "Media/Draw/RenderTarget.h"
#include "Window/ConfigSection.h"
#include "Window/WindowMouse.h"

namespace Media {
class RenderTargetWindow;
}

namespace Window {

class WindowService;
class WindowFloating;
class ControlContainer;
class WindowControl;
class PopupMenu;
class BaseMenu;

// Default placement of a panel class.
struct ClientPlacement {
  float left, top, right, bottom;
  int area;
  bool shown;
};

enum ClientFlags { CannotFloat = 0, FloatFrame = 1, FloatDarkFrame = 2 };

class WindowClient : public WindowMouse {
public:
  WindowClient(const wchar_t* title, const char* windowKey, const ClientPlacement& placement, int flags);
  ~WindowClient() override;

  static constexpr int kHidden = 65536;

  void procContextMenu(int x, int y) override;
  virtual void procPaint() = 0;
  virtual void procMove() {}
  virtual void procMenu(BaseMenu& menu);
  virtual std::wstring getTitle();
  virtual std::wstring getMenuTitle();
  virtual void procShow(bool show);
  // Destroys this panel and builds a new instance of its class (after moving between the main
  // window and a floating frame).
  virtual void recreateInstance() = 0;

  void updatePlacement(bool force);
  void updateGroupTab();
  void setArea(int area);
  void setFloating(bool floating);
  void moveUp();
  void moveDown();
  void moveFirst();
  void moveLast();
  void appendWindowMenu(BaseMenu& menu);
  // The parts of the docked panel's window submenu, also composed by the tab header: the area
  // radio items with a separator, the "ウィンドウの移動" submenu (only while the panel is shown),
  // and "ウィンドウを分離" / "ウィンドウのグループ化".
  void appendAreaItems(BaseMenu& menu);
  void appendMoveMenu(BaseMenu& menu);
  void appendDockItems(BaseMenu& menu);

  bool isHidden() const { return hide != 0; }
  bool isFloating() const { return floating != 0; }
  float& edge(int i) { return place[i]; }
  int tabHeaderHeight() const;

  WindowService* service;
  Media::RenderTargetWindow* renderWindow; // the floating frame's when floating, else the service's
  Rect clientRect;
  const wchar_t* title;
  std::unique_ptr<WindowFloating> frame;
  std::unique_ptr<ControlContainer> tabHeader;
  std::unique_ptr<WindowControl> tabControl; // the header's tab control, owned with it
  void destroyTabHeader();
  int flags;

  ConfigSection section;
  float place[4] = {0, 0, 1, 1}; // left, top, right, bottom: fractions of the layout size
  int area = 0;
  int hide = 0;
  int group = 0;
  int floating = 0;
  int frameX = 0, frameY = 0, frameW = 0, frameH = 0;
  int zoom = 0;
};

// A panel that draws: a render target bound to the window that shows it and that window's style
// resources.
class WindowClientRenderTarget : public WindowClient {
public:
  WindowClientRenderTarget(const wchar_t* title, const char* windowKey, const ClientPlacement& placement, int flags);
  // Unless hidden: the client area is filled with the background, then every control of the
  // container paints itself, inside one draw scope.
  void paintControls(ControlContainer& controls);
  Media::RenderTarget render;
};

} // namespace Window
