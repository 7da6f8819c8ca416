#pragma once
// The title bar setting panels put at the top of their area: the title, a menu button and a row
// of buttons growing from the right edge; on a floating panel it also moves the frame.
#include <QFont>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Window/WindowControl.h"

class QImage;

namespace Control {
class BitmapButtonControl;
class ButtonControl;
class IconButtonControl;
class LayoutControl;
class TextControl;
} // namespace Control

namespace Media {
struct IconGlyph;
}

namespace Component {

class WindowTitleControl : public Window::WindowControlRenderTarget {
public:
  WindowTitleControl(Window::ControlContainer* container, int height, const std::wstring& title,
                     const QImage* menuBitmap);
  ~WindowTitleControl() override;

  // Back to the panel's own title, greyed.
  void updateTitle();
  // Shows the panel's target instead, in the text colour.
  void showTarget(const std::wstring& name);
  Control::BitmapButtonControl* addBitmapButton(const QImage* bitmap);
  Control::IconButtonControl* addIconButton(const Media::IconGlyph* icon);
  Control::IconButtonControl* addCloseButton();

  void procPaint() override;
  void procMove() override;
  void procMouseEnter() override;
  void procMouseLeave() override;
  void procLButtonDown(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procLButtonUp(int x, int y) override;
  void procPickColor(const unsigned char* rgb) override;

  std::wstring title;
  const QImage* menuBitmap;
  std::function<void(WindowTitleControl*)> onClick;
  std::function<void(const unsigned char*)> onPickColor;
  Window::ControlContainer inner;
  std::unique_ptr<Control::BitmapButtonControl> menuButton;
  std::unique_ptr<Control::TextControl> text;
  std::unique_ptr<Control::LayoutControl> row;
  std::vector<std::unique_ptr<Control::ButtonControl>> buttons;
  int height;

private:
  void showMenu();
  bool movingFrame_ = false;
  bool moved_ = false;
  QPoint frameStart_;
};

} // namespace Component
