#pragma once
// The row of a font item: a label button opening the font menu (the current font checked) and a
// value button with the drop-down list of the fonts. Each pick is one undo step and reaches the
// same item of every other selected object.
#include <memory>
#include <string>

#include "Component/Setting/EffectItemSelectControl.h"

namespace Media {
class FontDefine;
}

namespace Component {

class EffectItemFontSelectControl : public EffectItemControl<Effect::EffectItemSelect>,
                                    public EffectItemSelectBase<Effect::EffectItemSelect> {
public:
  EffectItemFontSelectControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                              Effect::EffectItem& item);
  ~EffectItemFontSelectControl() override;
  void updateValue() override;
  void selectValue(int value) override;
  // The font's value in the item's list (the default font's for a font without a name).
  void selectFont(const Media::FontDefine* font);
  void showFontMenu();

  std::unique_ptr<Control::TextButtonControl> label;
  std::unique_ptr<Control::TextButtonWheelControl> value;
};

} // namespace Component
