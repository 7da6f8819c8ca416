#pragma once
// A passive text label with optional background and border; it takes no input.
#include <QFont>
#include <string>

#include "Window/WindowControl.h"

namespace Control {

class TextControl : public Window::WindowControlRenderTarget {
public:
  TextControl(Window::WindowControl* parent, int x, int y, int w, int h, std::wstring text, int align);
  TextControl(Window::ControlContainer* container, int x, int y, int w, int h, std::wstring text, int align);
  void procPaint() override;

  std::wstring text;
  int align; // 0 left, 1 centred, 2 right
  QFont font;
  const Media::Brush* textBrush = nullptr; // "Text" when not set
  const Media::Brush* background = nullptr;
  const Media::Brush* border = nullptr;

private:
  void init();
};

// A passive rectangle placed as fractions of its anchored area, the parent of rows of controls.
class LayoutControl : public Window::WindowControl {
public:
  LayoutControl(Window::ControlContainer* container, int x, int y, int w, int h);
  LayoutControl(Window::WindowControl* parent, int x, int y, int w, int h);
  void procPaint() override {}
  void procPlace() override;

  float left = 0, top = 0, right = 1, bottom = 1;
};

} // namespace Control
