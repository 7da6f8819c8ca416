#pragma once
// The panel "テキスト編集": the text of the focused text object in a large editor. It follows the
// focused object while shown, and can show itself when a text object gets the focus
// ("ShowWindowFocusTextObject").
#include <memory>

#include "Component/Setting/SettingTarget.h"
#include "Component/Status/WindowTitleControl.h"
#include "Component/TextSetting/EffectTextSettingControl.h"
#include "Control/EditScrollBarControl.h"
#include "Control/LayoutControl.h"
#include "Event/EventInstance.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

namespace Edit {
class UpdateSection;
}

namespace Component {

class EffectTextSettingComponent : public Window::WindowClientRenderTarget,
                                   public Event::EventInstance,
                                   public System::Singleton<EffectTextSettingComponent> {
public:
  EffectTextSettingComponent();
  ~EffectTextSettingComponent() override;

  static SettingTarget<Effect::EffectItemText> getTextItem(const std::shared_ptr<Edit::Object>& object)
  {
    return Component::getTextItem(object);
  }

  void setTarget(const std::shared_ptr<Edit::Object>& object);
  // The start of editing ("オブジェクトのテキストを編集"): shown, the focused object's text, the caret
  // and the keyboard focus in the editor.
  void startEditing();

  void procShow(bool show) override;
  void procPaint() override;
  void procMove() override;
  void procMouseWheel(int x, int y, int delta) override;
  void procMenu(Window::BaseMenu& menu) override;
  void recreateInstance() override;

  int ShowWindowFocusTextObject = 0;
  int titleHeight;
  Window::ControlContainer controls;
  std::unique_ptr<WindowTitleControl> title;
  std::unique_ptr<Control::LayoutControl> area;
  std::unique_ptr<EffectTextSettingControl> editor;
  std::unique_ptr<Control::EditScrollBarControl> scrollBar;

private:
  void focusChanged(const std::shared_ptr<Edit::Object>& object);
  void refresh(const Edit::UpdateSection& section);
};

} // namespace Component
