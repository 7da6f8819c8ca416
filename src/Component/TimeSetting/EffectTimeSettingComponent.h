#pragma once
// The panel "時間制御編集": the time curve of one number item with a time-control movement in
// the curve editor, below a title bar that names the target and chooses another, loads curve
// presets and saves the current curve as one.
#include <memory>

#include "Component/Status/WindowTitleControl.h"
#include "Component/TimeSetting/EffectTimeSettingControl.h"
#include "Event/EventInstance.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

namespace Edit {
class UpdateSection;
}

namespace Component {

class EffectTimeSettingComponent : public Window::WindowClientRenderTarget,
                                   public Event::EventInstance,
                                   public System::Singleton<EffectTimeSettingComponent> {
public:
  EffectTimeSettingComponent();
  ~EffectTimeSettingComponent() override;

  // The first number item with a time-control movement of the object's first effect (its
  // output when that is an input); the target is cleared without one or while hidden.
  void updateTarget(const std::shared_ptr<Edit::Object>& object);
  // The item of the object as the target, and the window shown; nothing when no effect of the
  // object holds the item.
  void setTargetItem(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item);
  void updateTitle();
  void showTargetMenu();
  void showPresetMenu();
  // Saves the editor's curve under a name the user gives (asked again after a refused name).
  void createPreset();
  // "中間点の位置を表示", "中間点の時間を表示" and the options sub-menu.
  void appendOptionEntries(Window::BaseMenu& menu);

  void procPaint() override;
  void procMove() override;
  void procMenu(Window::BaseMenu& menu) override;
  void recreateInstance() override;

  int DisplaySectionPosition = 1;
  int DisplaySectionTime = 1;
  int ShowWindowTargetMovement = 1;
  int titleHeight;
  Window::ControlContainer controls;
  std::unique_ptr<WindowTitleControl> title;
  std::unique_ptr<EffectTimeSettingControl> editor;

private:
  void refresh(const Edit::UpdateSection& section);
};

} // namespace Component
