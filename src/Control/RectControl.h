#pragma once
// A filled rectangle that calls back to draw more inside it.
#include <functional>

#include "Window/WindowControl.h"

namespace Control {

class RectControl : public Window::WindowControlRenderTarget {
public:
  using WindowControlRenderTarget::WindowControlRenderTarget;
  void procPaint() override;

  const Media::Brush* fill = nullptr;
  std::function<void(RectControl*)> onPaint; // runs inside the paint frame
};

} // namespace Control
