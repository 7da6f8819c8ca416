#pragma once
// A caption row ("描画", "音声", ...); its name is the caption, it has no value.
#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemGroupLabel : public EffectItem {
public:
  EffectItemGroupLabel(ItemList* list, std::wstring name);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
};

} // namespace Effect
