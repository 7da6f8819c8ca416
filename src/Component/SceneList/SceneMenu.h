#pragma once
// The scene menu of the scene list and of the timeline's scene button: new, delete, duplicate,
// copy, paste, rename, settings and scene files. Each entry runs an operation of the edit service
// on the scene; new scenes go before the scene targetId (-1: none, which also leaves out copy and
// paste).
namespace Edit {
class Scene;
}
namespace Window {
class BaseMenu;
}

namespace Component {

void appendSceneMenuItems(Window::BaseMenu& menu, const Edit::Scene& scene, int targetId);

} // namespace Component
