#pragma once
// The time-curve editor: the curve of a number item with a time-control movement, a chain of
// cubic Bézier segments through anchors in the unit square (time across the object to the
// progress through its points). Anchors and their handles are dragged, added and deleted, the
// curve copied and pasted, and a press elsewhere scrubs the timeline cursor across the object.
// Every change goes at once into the item's curve list, so the renderer uses the new curve;
// each drag, add, delete, paste or preset is one undo step.
#include <QImage>
#include <array>
#include <memory>
#include <vector>

#include "Resource/StrokeStyleList.h"
#include "Window/WindowControl.h"

namespace Edit {
class Object;
class UpdateSection;
} // namespace Edit
namespace Effect {
class EffectBase;
class EffectItemNumber;
} // namespace Effect
namespace Window {
class BaseMenu;
}

namespace Component {

class EffectTimeSettingComponent;

class EffectTimeSettingControl : public Window::WindowControlRenderTarget, public Resource::StrokeStyleResource {
public:
  struct ControlAnchor {
    double x, y;    // time 0..1 left to right, progress 0..1 bottom to top
    double handleX; // never negative: the handles are (x ± handleX, y ± handleY)
    double handleY;
    bool operator==(const ControlAnchor&) const = default;
  };
  enum Part { kNone = 0, kEndAnchor = 1, kMiddleAnchor = 2, kBackHandle = 3, kForwardHandle = 4 };

  EffectTimeSettingControl(Window::ControlContainer* container, EffectTimeSettingComponent* owner, int x, int y, int w,
                           int h);
  ~EffectTimeSettingControl() override;

  // False when the target is the same.
  bool setTarget(const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<Effect::EffectBase>& effect,
                 Effect::EffectItemNumber* item);
  bool clearTarget();
  bool hasTarget() const { return item != nullptr; }
  void setCursorFrame(int frame);
  // Anchors from a curve list: none or a count that is no multiple of 4 give the straight
  // default, 4 numbers the handles of the two ends, 4k numbers k anchors.
  void loadControlAnchors(const std::vector<double>& list);
  // The list the anchors are written as (the straight curve as the empty list).
  std::vector<double> getControlPoints() const;
  // Into the item's curve list (and that of every member of its linked group).
  void storeControlPoints(const std::vector<double>& list);
  // One undo step: the anchors and the item take the list.
  void setControlPoints(const std::vector<double>& list);
  void addControlAnchor(double x, double y);
  // A middle anchor only; any other index does nothing.
  void deleteControlAnchor(int index);
  void moveControlAnchor(int dx, int dy);
  // The curve at a time e (0..1).
  double getValue(double e) const;
  // The refresh of a closing update section: reloads from the item, or drops a target that is
  // gone (true when the title must follow).
  bool refresh(const Edit::UpdateSection& section);

  void procMouseMove(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procKeyRelease() override;
  void procLButtonDown(int x, int y) override;
  void procMouseRelease() override;
  void procContextMenu(int x, int y) override;
  void procPaint() override;
  void procMove() override;

  EffectTimeSettingComponent* owner;
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<Effect::EffectBase> effect;
  Effect::EffectItemNumber* item = nullptr;
  std::vector<ControlAnchor> anchors;
  static inline std::vector<double> copiedList; // "コピー", kept for the run over every target
  int plotWidth = 0, plotHeight = 0;
  int hoverPart = kNone, hoverIndex = -1;
  int dragPart = kNone, dragIndex = -1;
  ControlAnchor savedAnchor{};
  float cursorFraction = -1;

private:
  void hitTest(int x, int y);
  void endDrag();
  void scrub(int x);
  void constrain(ControlAnchor& anchor, int index) const;
  void snapPosition(ControlAnchor& anchor) const;
  void snapValue(ControlAnchor& anchor, int index) const;
  // One edit: a section with this window's refresh (and an undo step with the target's effect
  // recorded when `record`), the item written from the anchors.
  void writeAnchors(bool record);
  std::vector<double> sectionFractions() const;
  std::vector<double> pointPositions() const;
  void drawControlAnchor(const ControlAnchor& anchor, bool forward, bool backward, int highlight);
  void makeSprites();
  enum Sprite { kDotSprite, kInRingSprite, kOutRingSprite, kInSelectSprite, kOutSelectSprite, kAnchorSelectSprite };
  std::array<QImage, 6> sprites_;
  std::array<QRgb, 4> spriteColours_{};
  bool spritesMade_ = false;
  bool writing_ = false; // inside an edit's section: its refresh leaves the paint to the edit
  int lastX_ = 0, lastY_ = 0;
  int pressX_ = 0, pressY_ = 0;
  bool stepOpen_ = false;
};

} // namespace Component
