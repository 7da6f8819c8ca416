#pragma once
// Effects that offer handles on the preview: while a preview frame renders they add their handles
// to the frame's anchor list, and a press or drag of a handle comes back as an anchor event that
// they turn into edits of their position items. The drawing outputs are the MoveEffect family.
#include <functional>
#include <memory>

#include "Effect/EffectBase.h"
#include "Media/Matrix.h"

namespace Anchor {
class AnchorList;
struct AnchorItem;
} // namespace Anchor

namespace Effect {

class EffectItemNumber;
class EffectItemNumberGroup;
struct OutputView;

class AnchorEffectBase : public EffectBase {
public:
  // Anchor ids: section points 0..n+1, the current position, the clipping-view icon.
  static constexpr int kPositionId = 100000000;
  static constexpr int kClippingIconId = 200000000;

  // The object setting window's side of a press on a section handle: it shows the section that
  // holds the frame and answers the new current section, or -1 when it did not change (installed
  // by the setting window; none: nothing happens).
  static std::function<int(const std::shared_ptr<Edit::Object>& object, int frame)>& selectSettingSection();

  // The switch of the clipping objects' view (the view command of the preview menu; none: the
  // icon does nothing).
  static std::function<void()>& clippingViewToggle();

  // Nothing for a locked effect or layer; filters only on the focused object.
  void collectAnchors(Render::ObjectContext& context, int width, int height) override;
  bool anchorEvent(Anchor::AnchorDrag& drag) override;

  virtual void addAnchors(Render::ObjectContext& context, const std::shared_ptr<EffectBase>& self, int width,
                          int height) = 0;
  virtual void dragAnchor(Anchor::AnchorDrag& drag) = 0;
  virtual Media::Float4 getPositionAtTime(Render::ObjectContext& context, double frame) = 0;

  // The frame of section point i of an object (0 its start, n + 1 its end).
  static int pointFrame(const Edit::Object& object, int point);
  // The value of an item that section point i edits, or -1 when the item has none there.
  static int valueIndexAt(const EffectItemNumber& item, int point, int innerBoundaries);

  EffectItemNumberGroup* positionGroup = nullptr;

protected:
  using EffectBase::EffectBase;

  bool positionMoves() const;
  bool canEditPoint(int point, int innerBoundaries) const;
  // The movement path of a focused moving object, one line strip (with dots every fourth sample).
  void addTrajectory(Render::ObjectContext& context);
  // Moves the position items by the drag: the dragged point is measured from the press point
  // (point A) and the items move by what it adds to the point already applied (point B), so a
  // drag in many small steps ends where one large step would.
  void movePosition(Anchor::AnchorDrag& drag, const Media::Float4& target, bool withZ);
};

class MoveEffect : public AnchorEffectBase {
public:
  void addAnchors(Render::ObjectContext& context, const std::shared_ptr<EffectBase>& self, int width,
                  int height) override;
  void dragAnchor(Anchor::AnchorDrag& drag) override;
  Media::Float4 getPositionAtTime(Render::ObjectContext& context, double frame) override;

  // The drag of the object's handle pulled onto other objects' handles closer than 8 pixels, in
  // x and in y separately; the corrected pixel offset.
  static void snapOffset(const Anchor::AnchorDrag& drag, float& dx, float& dy);

  bool centerAnchor = false;
  EffectItemNumber* sizeItem = nullptr;

protected:
  using AnchorEffectBase::AnchorEffectBase;

private:
  void addObjectAnchor(Render::ObjectContext& context, const std::shared_ptr<EffectBase>& self, const OutputView& view,
                       int id, std::uint32_t flags, int width, int height, bool point);
  OutputView viewAt(Render::ObjectContext& context);
};

} // namespace Effect
