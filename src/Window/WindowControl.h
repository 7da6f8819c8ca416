#pragma once
// Controls: input objects placed by four anchors relative to a reference rectangle and clipped to
// a clip rectangle, kept in a control container of their panel.
#include <vector>

#include "Media/Draw/RenderTarget.h"
#include "Window/WindowMouse.h"

namespace Window {

class WindowClient;
class WindowControl;
class StyleBrushList;
class StyleBitmapList;

class ControlContainer {
public:
  ControlContainer(WindowClient* owner, int originX, int originY, int childPriority, Rect* clip, Rect* ownerRect);
  void layout();

  WindowClient* owner;
  int originX, originY;
  int childPriority;
  Rect* clip;
  Rect* ownerRect;
  Rect local;
  std::vector<WindowControl*> children;
};

class WindowControl : public WindowMouse {
public:
  WindowControl(ControlContainer* container, int x, int y, int w, int h);
  WindowControl(WindowControl* parent, int x, int y, int w, int h);
  ~WindowControl() override;

  virtual void procPaint() = 0;
  virtual void procMove() {}
  virtual void procPlace();

  void setRect(int left, int top, int right, int bottom);
  void trackMouseLeave();

  ControlContainer* container;
  Rect visible; // the full rectangle clipped: what hit tests use
  Rect full;
  int anchorX, anchorY, anchorW, anchorH;
  Rect* clip;
  Rect* reference;
};

class WindowControlRenderTarget : public WindowControl {
public:
  WindowControlRenderTarget(ControlContainer* container, int x, int y, int w, int h);
  WindowControlRenderTarget(WindowControl* parent, int x, int y, int w, int h);
  Media::RenderTarget render;
  StyleBrushList* brushes;
  StyleBitmapList* bitmaps;

private:
  void bind();
};

} // namespace Window
