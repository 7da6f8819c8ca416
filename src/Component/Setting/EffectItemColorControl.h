#pragma once
// The row of a colour item: a label button, six hexadecimal digits to type, a screen pick button,
// a swatch and the decimal bytes. Every way writes the colour into the same item of the other
// selected objects too; a kind-14 item may be left unset ("未指定").
#include <functional>
#include <memory>
#include <string>

#include "Component/Setting/EffectItemControl.h"
#include "Control/ButtonInputControl.h"
#include "Control/RectControl.h"
#include "Control/TextControl.h"
#include "Control/TextIconButtonControl.h"
#include "Effect/Item/EffectItemColor.h"

namespace Component {

class EffectItemColorControl : public EffectItemControl<Effect::EffectItemColor> {
public:
  EffectItemColorControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                         Effect::EffectItem& item);
  ~EffectItemColorControl() override;

  void updateValue() override;
  void procPickColor(const unsigned char* rgb) override;
  // One step: the bytes into this item and the matching items, the unset flag cleared.
  void applyColor(uint8_t red, uint8_t green, uint8_t blue);
  void startPick();
  // The preset colours at the cursor; a choice is one step.
  void showPresetMenu();

  // Opens the colour setting window on this row's item; the label's icon is greyed while the
  // program has none.
  static inline std::function<void(EffectItemColorControl&)> openColorSetting;

  // The hexadecimal text of the item ("" when unset) and the decimal bytes.
  static std::wstring hexText(const Effect::EffectItemColor& item);
  static std::wstring infoText(const Effect::EffectItemColor& item);
  // Six hexadecimal digits (blanks around ignored); false for anything else.
  static bool parseHex(const std::wstring& text, uint8_t& red, uint8_t& green, uint8_t& blue);
  // The swatch outline's grey for a colour (0.66 for an unset item).
  static float outlineGrey(const Effect::EffectItemColor& item);

  std::unique_ptr<Control::TextIconButtonControl> label;
  std::unique_ptr<Control::ButtonInputControl> hex;
  std::unique_ptr<Control::BitmapButtonControl> pick;
  std::unique_ptr<Control::RectControl> swatch;
  std::unique_ptr<Control::TextControl> info;
  bool picking = false;

private:
  void typed();
};

} // namespace Component
