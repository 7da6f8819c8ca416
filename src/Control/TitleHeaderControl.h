#pragma once
// A passive header strip with a title and an optional second text above a content area; it is
// not shown on a panel that floats in a frame of its own (the frame carries the title).
#include <string>

#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Control {

class TitleHeaderControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  // Full width of the container, "TitleHeaderHeight" + 2 high.
  TitleHeaderControl(Window::ControlContainer* container, std::wstring title);
  void procPlace() override;
  void procPaint() override;

  Resource::TextFormat* format;
  std::wstring title;
  std::wstring secondText;
};

} // namespace Control
