#pragma once
// A passive text label with optional background and border; it takes no input.
#include <string>

#include "Control/LayoutControl.h"
#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Control {

class TextControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  // align: 0 left, 1 centred, 2 left and cut with an ellipsis to the width; the text is
  // centred vertically in each.
  TextControl(Window::WindowControl* parent, int x, int y, int w, int h, std::wstring text, int align);
  TextControl(Window::ControlContainer* container, int x, int y, int w, int h, std::wstring text, int align);
  void procPaint() override;

  std::wstring text;
  int align;
  Resource::TextFormat* format;
  const Media::Brush* textBrush = nullptr; // "Text" when not set
  const Media::Brush* background = nullptr;
  const Media::Brush* border = nullptr;

private:
  void init();
};

} // namespace Control
