#pragma once
// Buttons with a checked state: a check mark, a bitmap for each state, or a text that is dimmed
// while not checked.
#include "Control/ButtonControl.h"
#include "Resource/TextFormat.h"

namespace Control {

class CheckButtonControl : public ButtonControl {
public:
  CheckButtonControl(Window::WindowControl* parent, int x, int y, int w, int h);
  CheckButtonControl(Window::ControlContainer* container, int x, int y, int w, int h);
  void procPaint() override;
  // What lies inside the body.
  virtual void drawContent(int w, int h);
  // The body's brush for the present state (none: the body is not filled).
  const Media::Brush* bodyBrush();

  // The click inverts the checked flag, then runs the callback.
  void setCheckCallback(std::function<void(CheckButtonControl*)> callback);

  bool checked = false;
  bool framed = true;
  const Media::Brush* defaultBackground = nullptr; // "Grouping" when not set
  std::function<void(CheckButtonControl*)> onCheck;
  std::function<const Media::Brush*(bool)> backgroundCallback;
};

class CheckBitmapButtonControl : public CheckButtonControl {
public:
  CheckBitmapButtonControl(Window::WindowControl* parent, int x, int y, int w, int h, bool framed);
  void drawContent(int w, int h) override;

  const QImage* checkedBitmap = nullptr;
  const QImage* uncheckedBitmap = nullptr;
};

class CheckTextButtonControl : public CheckButtonControl, public Resource::FontResource {
public:
  CheckTextButtonControl(Window::WindowControl* parent, int x, int y, int w, int h);
  void drawContent(int w, int h) override;

  Resource::TextFormat* format;
  std::wstring text;
};

} // namespace Control
