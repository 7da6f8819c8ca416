#pragma once
// The frame every control paints in: nothing unless the control is shown with a positive visible
// size; otherwise a draw scope clipped to the visible rectangle with the origin at the top-left of
// the full rectangle, so the control draws in its own coordinates 0..w, 0..h.
#include <optional>

#include "Window/WindowControl.h"

namespace Control {

class PaintFrame {
public:
  explicit PaintFrame(Window::WindowControlRenderTarget& control);
  PaintFrame(const PaintFrame&) = delete;
  PaintFrame& operator=(const PaintFrame&) = delete;
  explicit operator bool() const { return scope_.has_value(); }

  int w = 0, h = 0; // the full width and height

private:
  std::optional<Media::RenderTarget::DrawScope> scope_;
};

// Whether the control is shown with a positive visible size on a window that can draw.
bool canPaint(const Window::WindowControlRenderTarget& control);

} // namespace Control
