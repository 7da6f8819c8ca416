#pragma once
// The column of layer headers at the left of the timeline: one row per visible layer with the
// layer's name and lock mark. A press makes a layer the cursor layer, a click shows or hides it,
// Ctrl+click selects its objects, a drag reorders layers (one undo step), the wheel scrolls and the
// context menu locks, hides, renames, inserts and deletes layers and sets the layer height.
#include <functional>

#include "Event/EventInstance.h"
#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Edit {
class EditService;
}

namespace Component {

class EditComponent;

class EditLayerHeaderControl : public Window::WindowControlRenderTarget,
                               public Event::EventInstance,
                               public Resource::FontResource {
public:
  EditLayerHeaderControl(EditComponent* owner, Window::WindowControl* parent, int width);

  void procMouseMove(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procKeyRelease() override;
  void procLButtonDown(int x, int y) override;
  void procLButtonUp(int x, int y) override;
  void procRButtonDown(int x, int y) override;
  void procMouseLeave() override;
  void procMouseRelease() override;
  void procMouseWheel(int x, int y, int delta) override;
  void procContextMenu(int x, int y) override;
  void procMouseHover() override;
  void procPaint() override;

  void paintRow(int layer);
  void insertLayer(int n);
  void deleteLayer(int n);
  void renameLayer(int n);
  void toggleOtherLayers(int n);

  EditComponent* owner;
  Edit::EditService* edit;
  int hoveredLayer = -1;
  int rowHeight = 24;
  int textOffset = 0;
  bool reordering = false;
  std::function<void(int layer)> onRowChanged;

private:
  void setHovered(int layer);
  void makeCursorLayer(int layer);
};

} // namespace Component
