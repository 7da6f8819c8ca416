#pragma once
// The panel "レイヤー設定": X and Y offset, volume and balance and the lock of one layer of the
// current scene, following the cursor layer always or only when told to
// ("ClickLayerChangeTarget"). A slide is one undo step; a typed value is a step of its own. A
// layer without an entry gets one before it is written (the shared empty layer stays as it is).
#include <array>
#include <memory>

#include "Component/Status/WindowTitleControl.h"
#include "Control/CheckButtonControl.h"
#include "Control/LayoutControl.h"
#include "Control/RectControl.h"
#include "Control/SliderInputControl.h"
#include "Control/TextControl.h"
#include "Event/EventInstance.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"

namespace Edit {
class Layer;
}

namespace Component {

class LayerSettingComponent : public Window::WindowClientRenderTarget,
                              public Event::EventInstance,
                              public System::Singleton<LayerSettingComponent> {
public:
  LayerSettingComponent();
  ~LayerSettingComponent() override;

  enum Field { X, Y, Volume, Balance };

  void updateTarget(bool forced);
  void procPaint() override;
  void procMove() override;
  void procMenu(Window::BaseMenu& menu) override;
  void procShow(bool show) override;
  void recreateInstance() override;

  int ClickLayerChangeTarget = 0;
  std::shared_ptr<Edit::Layer> target;
  int targetNumber = -1;
  int margin, rowHeight, labelWidth;
  Window::ControlContainer controls;
  std::unique_ptr<WindowTitleControl> title;
  std::unique_ptr<Control::RectControl> separator;
  std::unique_ptr<Control::LayoutControl> rows;
  std::array<std::unique_ptr<Control::TextControl>, 4> labels;
  std::array<std::unique_ptr<Control::SliderInputControl>, 4> sliders;
  Control::BitmapButtonControl* lockButton = nullptr;
  // The target layer's lock, one undo step.
  void toggleLock();

private:
  bool validTarget() const;
  // The layer to write: the target, after its entry was made when it had none.
  Edit::Layer* writableTarget();
  void begin();
  void change(Field field);
  void end();
  void write(Edit::Layer& layer, Field field, double value);
  bool slideOpen_ = false;
};

} // namespace Component
