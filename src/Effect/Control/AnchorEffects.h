#pragma once
// Effects that offer handles on the preview: while a preview frame renders they add their handles
// to the frame's anchor list, and a press or drag of a handle comes back as an anchor event that
// they turn into edits of their position items. Three families: the drawing outputs and controls
// (MoveEffect), the filters placed by X and Y (MoveXYAnchorEffect) and "座標" (MoveXYZAnchorEffect).
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "Effect/EffectBase.h"
#include "Media/Gpu/Matrix.h"

namespace Anchor {
class AnchorList;
struct AnchorItem;
} // namespace Anchor

namespace Effect {

class EffectItemNumber;
class EffectItemNumberGroup;
struct OutputView;

// The part of a camera control that the objects it governs write: the point its guides mark (the
// focused object's position, w 1; w 0 when none). Written and read by the jobs of one frame, which
// run on one thread in order.
class CameraTargetMark {
public:
  virtual ~CameraTargetMark() = default;
  Media::Float4 markedTarget{0, 0, 0, 0};
};

class AnchorEffectBase : public EffectBase {
public:
  using ObjectRef = std::shared_ptr<Edit::Object>;
  using EffectRef = std::shared_ptr<EffectBase>;

  // Anchor ids: section points 0..n+1, the current position, the clipping-view icon.
  static constexpr int kPositionId = 100000000;
  static constexpr int kClippingIconId = 200000000;

  // The object setting window's side of a press on a section handle: it shows the section that
  // holds the frame and answers the new current section, or -1 when it did not change (installed
  // by the setting window; none: nothing happens).
  static std::function<int(const ObjectRef& object, int frame)>& selectSettingSection();
  // The object the setting window shows (set by the window; compared by identity on the render
  // threads, never dereferenced).
  static std::atomic<const Edit::Object*>& settingObject();

  // The switch of the clipping objects' view (the view command of the preview menu; none: the
  // icon does nothing).
  static std::function<void()>& clippingViewToggle();

  // Nothing for a locked effect or layer; filters only on the focused object.
  void collectAnchors(Render::ObjectContext& context, int width, int height) override;
  bool anchorEvent(Anchor::AnchorDrag& drag) override;

  virtual void addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height) = 0;
  virtual void dragAnchor(Anchor::AnchorDrag& drag) = 0;
  // A point handle: 20 pixels for a filter, 36 for the others.
  virtual Anchor::AnchorItem& addPositionHandle(Anchor::AnchorList& list, const ObjectRef& object,
                                                const EffectRef& self, int id, const float point[3],
                                                const Media::Float4x4& matrix, std::uint32_t flags);
  // The current-position handle and the handle of one section point (the point families).
  virtual void setCurrentAnchor(Render::ObjectContext& context, const EffectRef& self, int id, std::uint32_t flags);
  virtual void setSectionAnchor(Render::ObjectContext& context, const EffectRef& self, int point, std::uint32_t flags);
  virtual Media::Float4 getPositionAtTime(Render::ObjectContext& context, double frame) = 0;
  // A marker at the point; a filter's in the style colour "Anchor".
  void addPositionMarker(Anchor::AnchorList& list, const float point[3], const Media::Float4x4& matrix);

  // The frame of section point i of an object (0 its start, n + 1 its end).
  static int pointFrame(const Edit::Object& object, int point);
  // The value of an item that section point i edits, or -1 when the item has none there.
  static int valueIndexAt(const EffectItemNumber& item, int point, int innerBoundaries);
  // The handle id of the section handles at the context's frame: the point the frame lies on, the
  // last point at the object's end, else the current position.
  static int sectionHandleId(const Render::ObjectContext& context);

  EffectItemNumberGroup* positionGroup = nullptr;

protected:
  using EffectBase::EffectBase;

  bool positionMoves() const;
  bool canEditPoint(int point, int innerBoundaries) const;
  // The movement path of a focused moving object, one line strip (with dots every fourth sample).
  void addTrajectory(Render::ObjectContext& context);
  // Moves the position items by the drag: the dragged point is measured from the press point
  // (point A) and the items move by what it adds to the point already applied (point B), so a
  // drag in many small steps ends where one large step would. `axes` picks X, Y and Z (bits 1,
  // 2, 4).
  void movePosition(Anchor::AnchorDrag& drag, const Media::Float4& target, unsigned axes);
};

class MoveEffect : public AnchorEffectBase {
public:
  void addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height) override;
  void dragAnchor(Anchor::AnchorDrag& drag) override;
  Media::Float4 getPositionAtTime(Render::ObjectContext& context, double frame) override;

  // The drag of the object's handle pulled onto other objects' handles closer than 8 pixels, in
  // x and in y separately; the corrected pixel offset. The points compared are the handle's own
  // snap points, or for a handle whose points are snap targets, those of every selected object.
  static void snapOffset(const Anchor::AnchorDrag& drag, float& dx, float& dy);
  // The item the size handles change: the input's "サイズ" when it does not move, else the
  // effect's own size item (none for the controls).
  EffectItemNumber* getSizeItem(const Edit::Object& object) const;
  // Whether the object's handles at the context's frame are its rectangle.
  bool showsRectangle(const Render::ObjectContext& context) const;

  bool centerAnchor = false;
  EffectItemNumber* sizeItem = nullptr;

protected:
  using AnchorEffectBase::AnchorEffectBase;

private:
  void addObjectAnchor(Render::ObjectContext& context, const EffectRef& self, const OutputView& view, int id,
                       std::uint32_t flags, int width, int height, bool point);
  // The axis handles (under a camera) and the size handles of the frame on screen.
  void addSectionHandles(Render::ObjectContext& context, const EffectRef& self, const OutputView& view, int width,
                         int height);
  void dragSizeHandle(Anchor::AnchorDrag& drag);
  OutputView viewAt(Render::ObjectContext& context);
};

// The point families: a handle at the position items' point, section handles and the path of a
// focused moving object.
class MoveXYAnchorEffect : public AnchorEffectBase {
public:
  void addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height) override;
  void dragAnchor(Anchor::AnchorDrag& drag) override;
  void setCurrentAnchor(Render::ObjectContext& context, const EffectRef& self, int id, std::uint32_t flags) override;
  void setSectionAnchor(Render::ObjectContext& context, const EffectRef& self, int point, std::uint32_t flags) override;
  Media::Float4 getPositionAtTime(Render::ObjectContext& context, double frame) override;

protected:
  using AnchorEffectBase::AnchorEffectBase;
  // The matrix that takes the position items' point to clip space at the context's frame: the
  // object's matrix under its camera (the point lies in the object's own pixels).
  virtual Media::Float4x4 handleMatrix(Render::ObjectContext& context);
  // Z is one of the position items (else the point lies at z 0 and a drag keeps its z).
  bool withZ = false;

private:
  void addPointHandle(Render::ObjectContext& context, const EffectRef& self, int id, const float point[3],
                      const Media::Float4x4& matrix, std::uint32_t flags);
};

class MoveXYZAnchorEffect : public MoveXYAnchorEffect {
public:
  // Its own offset taken off the drawing position again first (the filter has run already).
  void addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height) override;
  Anchor::AnchorItem& addPositionHandle(Anchor::AnchorList& list, const ObjectRef& object, const EffectRef& self,
                                        int id, const float point[3], const Media::Float4x4& matrix,
                                        std::uint32_t flags) override;

protected:
  template <class... Args>
  explicit MoveXYZAnchorEffect(Args&&... args) : MoveXYAnchorEffect(std::forward<Args>(args)...)
  {
    withZ = true;
  }
  // The offset lies in the space of the object's position: the view matrix at the position.
  Media::Float4x4 handleMatrix(Render::ObjectContext& context) override;
};

} // namespace Effect
