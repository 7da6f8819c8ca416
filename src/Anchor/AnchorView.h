#pragma once
// The handles of the frame on screen in pixel space and what the mouse does with them, without
// the window: pixel positions for the image rectangle of the moment, the interactive items and
// snap targets, the hit ranking, the hovered handle (kept by identity across frames) and the drag
// (one update section per step, one undo step per drag). The preview's image view is this plus a
// window control that draws the handles and feeds it the mouse.
#include <cstdint>
#include <memory>
#include <vector>

#include "Anchor/AnchorDrag.h"
#include "Anchor/AnchorItem.h"

namespace Edit {
class EditService;
}
namespace Undo {
class UndoService;
}
namespace Window {
class WindowMouse;
}

namespace Anchor {

class AnchorView {
public:
  static constexpr int kPositionId = 100000000;
  static constexpr int kLastSectionId = 99999999;

  struct SnapTarget {
    const Edit::Object* object = nullptr;
    float x = 0, y = 0;
  };
  struct ViewRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ViewRect&) const = default;
  };
  // What the press and the drag read of the keyboard and the mouse service.
  struct Keys {
    bool ctrl = false;
    bool shift = false;
    bool doubleClick = false;
  };

  AnchorView(Edit::EditService* editService, Undo::UndoService* undoService);
  virtual ~AnchorView();
  AnchorView(const AnchorView&) = delete;
  AnchorView& operator=(const AnchorView&) = delete;

  // Takes the handles of a new frame (swapped, never copied) and recomputes them.
  void takeItems(std::vector<AnchorItem>& fresh);
  void clearItems();
  // Pixel points, interactive items, snap targets and the hovered handle, from the items and the
  // view rectangle.
  void updateAnchors();
  AnchorItem* hitTest(int x, int y) const;
  AnchorItem* findViewHandle() const;
  bool setHoverAnchor(AnchorItem* item);
  void clearHoverAnchor();
  AnchorItem* hoveredItem() const { return hovered_; }
  // Whether the item was drawable after the last update (enough finite points).
  bool isShown(const AnchorItem& item) const;

  // The mouse side: a left press on the hovered handle, a press of either button on an item,
  // a drag step with the raw offset from the press point, an arrow key during a drag, the end.
  void pressLeft(int x, int y, const Keys& keys);
  void beginDrag(int x, int y, int button, AnchorItem* item, const Keys& keys);
  void dragAnchors(int dx, int dy, bool shift);
  // Applies the latest drag offset in one update section. Unless told to wait, only when the
  // document is free at once: while a render reads it the step is put off (and retried), a later
  // offset replacing it, so the interface never waits for a frame being rendered. Offsets count
  // from the press point, so a step put off loses nothing. True when nothing is left to apply.
  bool applyDrag(bool wait);
  bool nudge(int virtualKey, bool shift);
  // Ctrl and the wheel: one step of the camera handle (a right-button record with Ctrl and the
  // wheel amount in y) in its own update section and undo step. False when it does not apply
  // (no Ctrl, a drag going on, no camera handle).
  bool wheelView(int delta, const Keys& keys);
  void endDrag();
  // The end of a press (button or key released): the drag ends and a selection made by the click
  // is dropped unless Ctrl or a focused input keeps it.
  void releasePress();
  bool isDragging() const { return mode_ != 0; }
  int dragMode() const { return mode_; }
  const std::vector<AnchorDrag>& dragRecords() const { return drags_; }

  ViewRect view;
  // The width of the control (the icon column ends at its right edge or the image's).
  float controlWidth = 0;
  std::vector<AnchorItem> items;
  std::vector<AnchorItem*> interactive;
  std::vector<SnapTarget> snapTargets;
  std::vector<AnchorItem::Point> snapScratch;

protected:
  // The press goes on as a drag of the mouse service from the press point (with the move cursor
  // for a handle drag); nothing here in tests without a window.
  virtual void startMouseDrag(int x, int y, bool moveCursor) {}
  // Asks for applyDrag(false) a moment later (the window control's timer; nothing here).
  virtual void scheduleDragRetry() {}
  // The input object that owns a selection made by clicking a handle.
  Window::WindowMouse* selectionOwner = nullptr;
  Edit::EditService* editService_;
  Undo::UndoService* undoService_;

private:
  void startUndo();
  // The points a record snaps with (see AnchorDrag::snapPoints).
  void takeSnapPoints(AnchorDrag& drag) const;
  void recordUndo(const AnchorDrag& drag, bool withInput);

  AnchorItem* hovered_ = nullptr;
  std::shared_ptr<Effect::EffectBase> hoveredEffect_;
  int hoveredId_ = 0;
  std::uint32_t hoveredFlags_ = 0;
  std::vector<char> shown_;
  int mode_ = 0;
  int rawX_ = 0, rawY_ = 0;
  bool pendingShift_ = false;
  bool pending_ = false;
  std::vector<AnchorDrag> drags_;
};

} // namespace Anchor
