#pragma once
// On/off items: a check box, the check of script parameters and a toggle button sharing a row.
#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemCheck : public EffectItem {
public:
  EffectItemCheck(ItemList* list, std::wstring name, bool value, bool hasControl = true);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  uint8_t value;
  uint8_t hasControl;

protected:
  EffectItemCheck(ItemList* list, EffectItemKind kind, std::wstring name, bool value, bool hasControl);
};

// The check that script parameters declare.
class EffectItemCheckInteger : public EffectItemCheck {
public:
  EffectItemCheckInteger(ItemList* list, std::wstring name, bool value);
  std::unique_ptr<EffectItem> clone() const override;
};

// A toggle button; left and right are its extent in the row as fractions 0..1.
class EffectItemCheckButton : public EffectItemCheck {
public:
  EffectItemCheckButton(ItemList* list, std::wstring name, bool value, float left, float right);
  std::unique_ptr<EffectItem> clone() const override;

  float left;
  float right;
};

} // namespace Effect
