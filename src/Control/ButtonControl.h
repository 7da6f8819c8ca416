#pragma once
// The self-drawn buttons: a press is a click (fired on the press), hovering shows the tool tip.
#include <functional>
#include <string>

#include "Media/Draw/IconGlyph.h"
#include "Window/WindowControl.h"

class QImage;

namespace Control {

class ButtonControl : public Window::WindowControlRenderTarget {
public:
  using WindowControlRenderTarget::WindowControlRenderTarget;

  void procLButtonDown(int x, int y) override;
  void procMouseEnter() override { procPaint(); }
  void procMouseLeave() override { procPaint(); }
  void procMouseRelease() override { procPaint(); }
  void procMouseHover() override;

  // The body colour by state: disabled, pressed, hovered, normal.
  const Media::Brush& stateBrush();
  // Whether there is anything to draw (shown, a positive visible size, a window that draws).
  bool canPaint() const;
  // Holds the press without arming a drag: no drag follows, the press ends with the release.
  void holdPress();

  std::function<void(ButtonControl*)> onClick;
  std::wstring toolTip;
};

class BitmapButtonControl : public ButtonControl {
public:
  using ButtonControl::ButtonControl;
  void procPaint() override;

  const QImage* bitmap = nullptr;
  bool selected = false;
  const Media::Brush* background = nullptr; // "Background" when not set
};

class IconButtonControl : public ButtonControl {
public:
  using ButtonControl::ButtonControl;
  void procPaint() override;

  const Media::IconGlyph* icon = nullptr;
  bool boxed = false;
  const Media::Brush* background = nullptr;
  const Media::Brush* iconBrush = nullptr;
};

// The body colour of an input object by state, as buttons draw it.
const Media::Brush& stateBrush(Window::StyleBrushList& brushes, const Window::WindowMouse& object);

} // namespace Control
