#pragma once
// The section gauge of the object setting window's header: a track standing for the frames of
// the target object with its section points, the current section or point, the cursor frame and
// the texts of cursor position and length. A click or drag moves the cursor frame inside the
// object (a press near a point puts it on that point); the context menu edits the sections.
#include <functional>
#include <memory>

#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Edit {
class Object;
}
namespace Window {
class BaseMenu;
}

namespace Control {

class SettingHeaderGaugeControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  // What the gauge asks of the window that shows it.
  struct Host {
    virtual ~Host() = default;
    virtual int sectionViewMode() const = 0;
    virtual int currentSection() const = 0;
    virtual void setCursorFrame(int frame) = 0;
    // The section entries of the context menu and the window's options.
    virtual void fillMenu(Window::BaseMenu& menu, int hoveredSection) = 0;
  };

  SettingHeaderGaugeControl(Window::WindowControl* parent, int x, int y, int w, int h, Host& host);

  void procMouseMove(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procLButtonDown(int x, int y) override;
  void procMouseLeave() override;
  void procMouseHover() override;
  void procPaint() override;
  void procMove() override;

  void setObject(std::shared_ptr<Edit::Object> object, int start, int length);
  void showMenu();
  void seekToPosition(int x);
  int hitTestPoint(int x) const;

  // Geometry (x measured from the gauge's left edge); a width or length below 2 gives 0.
  int trackWidth() const;
  int offsetAt(int x) const;
  // The x of a frame from the track's left end, or -1 when the frame is outside the object.
  int xOfFrame(int frame) const;
  // The frame of point k (0 start, 1..n mid-points, n + 1 the end + 1).
  int pointFrame(int k) const;
  int pointCount() const; // n + 2
  int sectionAt(int frame) const;

  Host& host;
  std::shared_ptr<Edit::Object> object;
  int start = 0, length = 0;
  int cursor = 0;
  int hoveredPoint = -1, hoveredSection = -1;
  int barHeight = 8, margin = 12, top = 12;
  Resource::TextFormat* format;
  bool menuOpen = false;

private:
  int lastX_ = 0;
};

} // namespace Control
