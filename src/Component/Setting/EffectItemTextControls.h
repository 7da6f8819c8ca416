#pragma once
// The rows of text items: a one-line string field (no line breaks) and the four-row editor of a
// multi-line text (no variation selectors; Ctrl+Z and Ctrl+Shift+Z take back and redo this item's
// text changes only). A burst of typing is one undo step.
#include <memory>

#include "Component/Setting/EffectItemControl.h"
#include "Component/Setting/TextUndoBurst.h"
#include "Control/EditControl.h"
#include "Control/EditScrollBarControl.h"
#include "Control/TextControl.h"
#include "Effect/Item/EffectItemString.h"
#include "Effect/Item/EffectItemText.h"

namespace Component {

class EffectItemStringControl : public EffectItemControl<Effect::EffectItemString> {
public:
  EffectItemStringControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                          Effect::EffectItem& item);
  ~EffectItemStringControl() override;
  void updateValue() override;

  std::unique_ptr<Control::TextControl> label;
  std::unique_ptr<Control::EditControl> edit;

private:
  void apply();
};

class EffectItemTextControl : public EffectItemControl<Effect::EffectItemText> {
public:
  static constexpr int kRows = 4;
  EffectItemTextControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                        Effect::EffectItem& item);
  ~EffectItemTextControl() override;
  void updateValue() override;
  void procPaint() override;

  std::unique_ptr<Control::EditControl> edit;
  std::unique_ptr<Control::EditScrollBarControl> scrollBar;

private:
  void apply();
  bool key(int key);
  TextUndoBurst burst_;
};

// Ctrl+Z / Ctrl+Shift+Z of a text item through the shortcut table: true when the key is one of
// them (it is then handled, whether or not a step was taken back).
bool handleTextUndoKey(int key, const Effect::EffectItem* item);

} // namespace Component
