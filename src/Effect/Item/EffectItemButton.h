#pragma once
// A push button with a callback; it has no value.
#include <functional>

#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemButton : public EffectItem {
public:
  EffectItemButton(ItemList* list, std::wstring name, std::function<void()> callback, float left, float right);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  std::function<void()> callback;
  float left;
  float right;
};

} // namespace Effect
