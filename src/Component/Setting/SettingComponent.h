#pragma once
// The panel "オブジェクト設定": the focused object's effects, one block per effect (an input and
// its output share one), one row per item. It follows the focused object, the cursor frame and
// every edit of its object; it owns the current section shown by the number items, the effect
// clipboard of the blocks, and the settings section "Setting" that also steers every slider.
#include <functional>
#include <memory>
#include <vector>

#include "Control/ScrollBarControl.h"
#include "Control/SliderSetting.h"
#include "Event/EventInstance.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

namespace Effect {
class EffectBase;
}
namespace Edit {
class Object;
class Scene;
class UpdateSection;
} // namespace Edit

namespace Component {

class EffectSetting;
class SettingHeader;

class SettingComponent : public Window::WindowClientRenderTarget,
                         public Event::EventInstance,
                         public System::Singleton<SettingComponent> {
public:
  SettingComponent();
  ~SettingComponent() override;

  // The section state of an object at a frame (see setCurrentSection).
  struct SectionState {
    int section = 0;
    int point = 0;
    int count = 0;
  };
  static SectionState computeSection(const Edit::Object& object, int frame, int viewMode);
  // The slack below the last block and the largest scroll offset, for a window height.
  static int scrollSlack(int height, int rowPitch);

  void setTarget(const std::shared_ptr<Edit::Object>& object);
  void setCurrentSection(int frame);
  void updateNumberItems();
  void updateFrame(int frame);
  void rebuildEffectSettings();
  void layoutEffectSettings();
  void scrollTo(int offset);
  void setScrollPosition(int offset);
  // After an option changed: rebuilt at the cursor frame, laid out, painted.
  void refreshOptions();
  void appendOptionMenu(Window::BaseMenu& menu);
  // The media kind the effect menus are filtered with.
  int mediaKind() const;
  Edit::Scene* scene() const;

  // Block commands of the window.
  void pasteEffect(const Effect::EffectBase* reference);
  void removeEffect(const Effect::EffectBase* effect);
  void foldAllEffects();
  void restoreStandardDefaults(Effect::EffectBase& effect);
  // Every item of the effect gets its default value (the reset of "設定を初期化").
  static void resetEffectItems(Edit::Object& object, Effect::EffectBase& effect);

  // Deletes a control or block only after the handler that may still run on it has returned.
  void retire(std::shared_ptr<void> thing);
  void dropRetired();

  void procMouseDrag(int dx, int dy) override;
  void procRButtonDown(int x, int y) override;
  void procMouseWheel(int x, int y, int delta) override;
  void procContextMenu(int x, int y) override;
  void procPaint() override;
  void procMove() override;
  void procMenu(Window::BaseMenu& menu) override;
  void procShow(bool show) override;
  void recreateInstance() override;

  // The section commands of the gauge's menu (the edit commands install them).
  std::function<void(const std::shared_ptr<Edit::Object>&, int frame)> createSection;
  std::function<void(const std::shared_ptr<Edit::Object>&, int section)> deleteSection;
  std::function<void(const std::shared_ptr<Edit::Object>&, int section)> changeSectionLength;

  Control::SliderSetting settings;
  std::shared_ptr<Edit::Object> target;
  std::vector<std::unique_ptr<EffectSetting>> blocks;
  std::vector<std::shared_ptr<Effect::EffectBase>> clipboard;
  int currentSection = 0;
  int currentPoint = 0;
  int sectionCount = 0;
  int contentHeight = 0;
  int scrollOffset = 0;
  int grabStart = 0;
  int headerHeight;

  Window::ControlContainer controls;
  Window::Rect blockRect, blockClip;
  Window::ControlContainer blockArea;
  std::unique_ptr<SettingHeader> header;
  std::unique_ptr<Control::ScrollBarControl> scrollBar;

private:
  void objectEdited(const std::shared_ptr<Edit::Object>& object);
  void sectionClosed(const Edit::UpdateSection& section);
  void clearBlocks();
  void fillEmptyArea();
  int cursorFrame() const;
  std::vector<std::shared_ptr<void>> retired_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool dropPosted_ = false;
};

} // namespace Component
