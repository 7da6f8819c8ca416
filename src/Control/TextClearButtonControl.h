#pragma once
// A text with a clear glyph at its right end that shows while the mouse is over the control; a
// press on the glyph runs the clear callback.
#include <functional>
#include <string>

#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Control {

class TextClearButtonControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  // From x to the parent's right edge, full height.
  TextClearButtonControl(Window::WindowControl* parent, int x);
  void procMouseEnter() override;
  void procMouseLeave() override;
  void procMouseMove(int x, int y) override;
  void procLButtonDown(int x, int y) override;
  void procMouseHover() override;
  void procPaint() override;

  Resource::TextFormat* format;
  std::wstring text;
  bool glyphShown = false;
  bool overGlyph = false;
  std::function<void()> onClear;
  std::function<bool()> showPredicate;
  std::function<const Media::Brush*()> backgroundCallback;
  // Runs when the mouse rests on the control (a row forwards it to its own hover).
  std::function<void()> onHover;
};

} // namespace Control
