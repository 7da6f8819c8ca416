#pragma once
// The object area of the timeline: one row per visible layer, each object a bar over its frames.
// Hit tests, hover, focus and selection, the cursor drag, the selection rectangle, panning and
// zooming with the right button, object moves and edge and mid-point drags (one undo step per
// gesture), the context menu, file drops and painting.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Component/Timeline/TimelineFit.h"
#include "Component/Timeline/TimelinePaintCache.h"
#include "Event/EventInstance.h"
#include "Resource/StrokeStyleList.h"
#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Edit {
class EditService;
class Object;
class Scene;
} // namespace Edit

namespace Component {

class EditComponent;

class EditLayerObjectControl : public Window::WindowControlRenderTarget,
                               public Event::EventInstance,
                               public Resource::FontResource,
                               public Resource::StrokeStyleResource {
public:
  enum HitPart { Body = 0, LeftEdge = 1, RightEdge = 2, MidPoint = 3 };
  enum DragKind {
    None = 0,
    Move = 1,
    DragLeft = 2,
    DragRight = 3,
    DragMid = 4,
    Cursor = 5,
    Rectangle = 6,
    Pan = 7,
    Zoom = 8,
    Height = 9
  };

  EditLayerObjectControl(EditComponent* owner, Window::WindowControl* parent, int x);
  ~EditLayerObjectControl() override;

  // Input.
  void procMouseMove(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procMouseCancel() override;
  bool procDragKey(int key) override;
  void procKeyRelease() override;
  void procLButtonDown(int x, int y) override;
  void procRButtonDown(int x, int y) override;
  void procMouseLeave() override;
  void procMouseRelease() override;
  void procMouseWheel(int x, int y, int delta) override;
  void procContextMenu(int x, int y) override;
  bool procDragOver(int x, int y, Window::DropRecord& record) override;
  bool procDrop(int x, int y, Window::DropRecord& record) override;
  void procDragLeave() override;
  void procMouseHover() override;
  void procPaint() override;

  // Hit tests.
  std::shared_ptr<Edit::Object> hitTest(int x, int y) const;
  struct Hit {
    HitPart part = Body;
    int midPoint = -1;
  };
  Hit hitPart(const Edit::Object& object, int x) const;
  int midPointAt(const Edit::Object& object, int x) const;

  // Selection commands.
  void selectAll();
  void selectStartingFromCursor();
  void selectEndingBeforeCursor();

  // Drags.
  void beginDrag(DragKind kind, int x, int y);
  void startDrag(DragKind kind, int x, int y);
  void endDrag(bool clearSelection);
  void finishDrag();
  void dragMove(int x, int y);
  int dragLeftEdge(int change);
  int dragRightEdge(int change);
  int dragMidPoint(int change);
  void snapDelta(int& change) const;
  bool findSnapTarget(int frame, int& best) const;
  int nearestTempoLine(int frame) const;
  // Both changes come back as applied: limited by the layer and frame ranges and the collisions.
  void moveSelection(int& layerChange, int& frameChange);
  // The edge drags of both sides: one frame change for every dragged object.
  int dragEdge(bool left, int change);
  int clampLeftEdge(const Edit::Object& object, int change) const;
  int clampRightEdge(const Edit::Object& object, int change) const;
  void showEdgeTime();
  void notifyEdgeChange();

  // Menus and drops.
  int menuFrame(int x) const;
  void showFrameMarker(int frame);
  void removeFrameMarker();

  // Painting.
  void paintRow(int layer);
  void paintPlayCursor();

  EditComponent* owner;
  Edit::EditService* edit;
  int rowHeight = 24;
  int textOffset = 0;

  struct DragState {
    DragKind kind = None;
    int shiftMode = 0;
    int firstLayer = 0, firstFrame = 0;
    int pressLayer = 0, pressFrame = 0;
    int pressX = 0, pressY = 0;
    int layer = 0;     // current layer of a move
    int64_t total = 0; // frame reached
    int zoom = 0;
    int layerHeight = 0;
    DragBlock range;
    // The objects and part grabbed at the press: a Ctrl release during the drag changes neither.
    std::vector<std::shared_ptr<Edit::Object>> objects;
    std::shared_ptr<Edit::Object> grabbed;
    int grabbedPart = Body;
    int grabbedMidPoint = -1;
    bool clearAtRelease = false;
  } drag;

  struct HoverTarget {
    std::shared_ptr<Edit::Object> object;
    HitPart part = Body;
    int midPoint = -1;
  } hover;
  std::shared_ptr<Edit::Object> focus;

  struct SelectRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int pressX = 0, pressY = 0;
    int dx = 0, dy = 0;
  } selectRect;

  std::vector<int> edgeFrames;

  // The strip under the frame marker or the play cursor, restored to remove it.
  struct SavedStrip {
    bool valid = false;
    int x = 0, width = 0;
    QImage image;
  } strip;
  void pushStrip(int x, int width);
  void popStrip();

  std::function<void(int layer)> onRowChanged;

  // Names and narrow bodies drawn once and copied (off: everything is drawn in place).
  TimelinePaintCache paintCache;

private:
  Edit::Scene* scene() const;
  void setHover(const std::shared_ptr<Edit::Object>& object, HitPart part, int midPoint);
  void repaintRowOf(const std::shared_ptr<Edit::Object>& object);
  bool ctrlHeld() const;
  bool shiftHeld() const;
  void claimCtrl();
  void paintObjects(int layer, int top);
  // Draws the waveform of an audio object between its edges; true when its name is left out.
  bool paintWaveform(const std::shared_ptr<Edit::Object>& object, int left, int right);
  static bool showsWaveform(const Edit::Object& object);
  static bool hasAudioBand(const Edit::Object& object);
  void paintFade(int entry, float left, float right, int top);
  void paintName(const std::wstring& name, int x, int right, const QColor& colour);
  void paintLayerRange(int left, int right, bool lastRow);
  void paintTempoGrid();
  void paintMidPointMark(float x, float left, float right);
  int64_t applyFrameStep(int64_t change);
};

} // namespace Component
