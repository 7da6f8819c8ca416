#pragma once
// The panel "色設定": edits one colour item of one object (the target) through a swatch, RGB and
// HSV rows, a colour circle and a palette grid. Every change becomes the current colour and is
// written at once into the target, and into the same item of the other selected objects when the
// target was chosen with the selection.
#include <memory>
#include <string>

#include "Component/Setting/SettingTarget.h"
#include "Event/EventInstance.h"
#include "Media/Draw/Color.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

namespace Edit {
class Object;
class UpdateSection;
} // namespace Edit
namespace Effect {
class EffectItemColor;
}
namespace Control {
class RectControl;
}

namespace Component {

class WindowTitleControl;
class EffectColorPreviewControl;
class EffectColorInputRGBControl;
class EffectColorInputHSVControl;
class EffectColorCircleControl;
class EffectColorPaletteControl;

class EffectColorSettingComponent : public Window::WindowClientRenderTarget,
                                    public Event::EventInstance,
                                    public System::Singleton<EffectColorSettingComponent> {
public:
  EffectColorSettingComponent();
  ~EffectColorSettingComponent() override;

  // A colour item of an object becomes the target; with the selection, the same effect of the
  // other selected objects are further targets. Shows the window.
  void setTargetItem(const std::shared_ptr<Edit::Object>& object, Effect::EffectItem* item, bool withSelection);
  // Follows the focused object while shown: the first colour item of its first effect.
  void updateTarget(const std::shared_ptr<Edit::Object>& focused);
  void updateTitle();
  // A colour whose bytes differ from the current ones becomes current; the hue survives greys
  // and the saturation black. The target is not written.
  void setCurrentColor(const Media::ColorF& color);
  // The current colour into the target(s), one undo step unless a gesture's step is open.
  void applyColor();
  // Re-reads the target item (after an edit, undo or redo).
  void updateTargetColor();
  void showTargetMenu();
  void redrawControls();
  void startColorPick();
  void showAngleDialog();
  bool hasTarget() const { return target.item != nullptr; }

  // A continuous edit (circle drag, slide, swatch click): one undo step from begin to end, with
  // the target's effects (and, for the swatch, both colours) recorded at the begin.
  void beginGesture(bool withColorSetting = false);
  void endGesture();
  bool gestureOpen() const { return gestureOpen_; }

  void procPaint() override;
  void procMove() override;
  void procMenu(Window::BaseMenu& menu) override;
  void recreateInstance() override;

  int ColorCircleAngle = 60;
  std::wstring SelectPalette;

  SettingTarget<Effect::EffectItemColor> target;
  Media::ColorF currentColor{0, 0, 0, 1};
  Media::ColorF previousColor{0, 0, 0, 1};
  Media::ColorF copiedColor{0, 0, 0, 1};
  Media::HSV currentHsv;
  int margin;
  int itemHeight;

  Window::ControlContainer controls;
  std::unique_ptr<WindowTitleControl> title;
  std::unique_ptr<Control::RectControl> separator;
  std::unique_ptr<EffectColorPreviewControl> preview;
  std::unique_ptr<EffectColorInputRGBControl> rgb;
  std::unique_ptr<EffectColorCircleControl> circle;
  std::unique_ptr<EffectColorInputHSVControl> hsv;
  std::unique_ptr<EffectColorPaletteControl> palette;

private:
  void refresh(const Edit::UpdateSection& section);
  void pickedColor(const unsigned char* rgb);
  void clearTarget();
  void reloadRows();
  bool gestureOpen_ = false;
};

} // namespace Component
