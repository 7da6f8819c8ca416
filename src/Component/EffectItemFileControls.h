#pragma once
// The rows that choose a file: any file (a label that opens the file dialog, the file's name with a
// clear icon) and a choice or a file (a label that opens the file dialog, the choice list on the
// value). A path is written into the focused object's item only; a choice reaches the same item
// of every other selected object.
#include <memory>
#include <string>

#include "Component/EffectItemControl.h"
#include "Component/EffectItemSelectControl.h"
#include "Control/TextButtonControl.h"
#include "Control/TextClearButtonControl.h"
#include "Control/TextIconButtonControl.h"
#include "Effect/EffectItemFile.h"

namespace Component {

// The part of a path after its last separator.
std::wstring fileNameOf(const std::wstring& path);

class EffectItemFileControl : public EffectItemControl<Effect::EffectItemFile> {
public:
  EffectItemFileControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                        Effect::EffectItem& item);
  ~EffectItemFileControl() override;
  void updateValue() override;
  void updateFile(const std::wstring& path) override;

  std::unique_ptr<Control::TextIconButtonControl> label;
  std::unique_ptr<Control::TextClearButtonControl> value;
};

class EffectItemComboFileControl : public EffectItemControl<Effect::EffectItemComboFile> {
public:
  EffectItemComboFileControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                             Effect::EffectItem& item);
  ~EffectItemComboFileControl() override;
  void updateValue() override;
  void updateFile(const std::wstring& path) override;
  void selectValue(int value);

  std::unique_ptr<Control::TextButtonControl> label;
  std::unique_ptr<Control::TextButtonWheelControl> value;
};

} // namespace Component
