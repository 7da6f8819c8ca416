#pragma once
// A text button with a second clickable icon in a square at its right end (shown while an icon
// bitmap is set); a press on the icon runs the icon's callback instead of the button's click. An
// icon whose control is disabled is drawn faint and takes no press.
#include <memory>

#include "Control/ButtonControl.h"
#include "Resource/TextFormat.h"

namespace Control {

class TextIconButtonControl : public ButtonControl, public Resource::FontResource {
public:
  // x 0, the parent's full height.
  TextIconButtonControl(Window::WindowControl* parent, int w, std::wstring text);
  ~TextIconButtonControl() override;

  void procMove() override;
  void procPaint() override;

  class IconControl : public Window::WindowMouse {
  public:
    explicit IconControl(TextIconButtonControl* owner);
    void procLButtonDown(int x, int y) override;
    void procMouseEnter() override { owner->procPaint(); }
    void procMouseLeave() override { owner->procPaint(); }
    void procMouseRelease() override { owner->procPaint(); }
    void procMouseHover() override;
    TextIconButtonControl* owner;
    Window::Rect area;
  };

  Resource::TextFormat* format;
  std::wstring text;
  std::wstring iconToolTip;
  const QImage* iconBitmap = nullptr;
  std::function<void(TextIconButtonControl*)> onIconClick;
  std::unique_ptr<IconControl> iconControl;
};

} // namespace Control
