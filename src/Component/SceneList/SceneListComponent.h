#pragma once
// The panel "シーンリスト": one row per scene in display order. A click makes a scene current, a
// drag reorders scenes (an undoable edit), keys and the context menu run the scene commands, and a
// file dropped on the list becomes a new scene.
#include <memory>

#include "Control/ButtonControl.h"
#include "Control/ListItemControl.h"
#include "Event/EventInstance.h"
#include "Resource/TextFormat.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

namespace Control {
class TitleHeaderControl;
}

namespace Edit {
class EditService;
class Scene;
} // namespace Edit

namespace Component {

class SceneButtonControl : public Control::ButtonControl, public Control::ListItemBase, public Resource::FontResource {
public:
  SceneButtonControl(Control::ListItemControl* list, std::shared_ptr<Edit::Scene> scene);

  void procMouseDrag(int dx, int dy) override;
  void procMouseCancel() override;
  void procLButtonDown(int x, int y) override;
  void procLButtonUp(int x, int y) override;
  void procMouseRelease() override;
  bool procKeyDown(int key) override;
  void procContextMenu(int x, int y) override;
  void procMouseHover() override;
  void procPaint() override;

  // The scene's display order; a change is an edit of its own with an undo record.
  int getIndex() override;
  void setIndex(int index) override;
  bool isMovable() override;

  std::shared_ptr<Edit::Scene> scene;
  bool menuOpen = false;
};

class SceneListComponent : public Window::WindowClientRenderTarget,
                           public Event::EventInstance,
                           public System::Singleton<SceneListComponent> {
public:
  SceneListComponent();
  ~SceneListComponent() override;

  static SceneListComponent& acquire();
  static void release();
  static SceneListComponent* Get() { return getPointer(); }

  void procContextMenu(int x, int y) override;
  bool procDragOver(int x, int y, Window::DropRecord& record) override;
  bool procDrop(int x, int y, Window::DropRecord& record) override;
  void procPaint() override;
  void procMove() override;
  void procShow(bool show) override;
  void recreateInstance() override;

  void updateList();
  // The scene id of the row at a window point, -1 below the last row.
  int sceneAt(int windowY) const;

  Edit::EditService* edit;
  Window::ControlContainer controls;
  std::unique_ptr<Control::TitleHeaderControl> header;
  std::unique_ptr<Control::ListItemControl> list;
};

} // namespace Component
