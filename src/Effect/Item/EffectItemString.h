#pragma once
// One-line text of script parameters, stored and written unescaped.
#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemString : public EffectItem {
public:
  EffectItemString(ItemList* list, std::wstring name, std::wstring text, EffectItemKind kind = EffectItemKind::String);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  std::wstring text;
};

} // namespace Effect
