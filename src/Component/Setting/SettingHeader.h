#pragma once
// The strip across the top of the object setting window: the section gauge of the target and two
// buttons acting on the whole object (apply a preset, add a filter). The wheel over it steps the
// cursor frame through the object.
#include <memory>

#include "Control/ButtonControl.h"
#include "Control/LayoutControl.h"
#include "Control/SettingHeaderGaugeControl.h"
#include "Window/WindowControl.h"

namespace Component {

class SettingComponent;

class SettingHeader : public Window::WindowControlRenderTarget, public Control::SettingHeaderGaugeControl::Host {
public:
  SettingHeader(Window::ControlContainer* container, SettingComponent& window, int height);
  ~SettingHeader() override;

  void update();
  void procMouseWheel(int x, int y, int delta) override;
  void procContextMenu(int x, int y) override;
  void procPaint() override;

  int sectionViewMode() const override;
  int currentSection() const override;
  void setCursorFrame(int frame) override;
  void fillMenu(Window::BaseMenu& menu, int hoveredSection) override;

  // Mid-points at equal distances ((k + 1) L / (n + 1)), one undo step.
  static void changeSectionSpaceEvenly(const std::shared_ptr<Edit::Object>& object);

  SettingComponent& window;
  std::unique_ptr<Control::SettingHeaderGaugeControl> gauge;
  std::unique_ptr<Control::LayoutControl> buttonRow;
  std::unique_ptr<Control::IconButtonControl> presetButton, filterButton;
};

} // namespace Component
