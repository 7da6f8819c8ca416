#pragma once
// Integer items: a plain integer (kind 0, or 200 when never shown), a scene id and the number of
// governed layers. The range only limits the control; a value read from a file is kept as is.
#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemInteger : public EffectItem {
public:
  EffectItemInteger(ItemList* list, std::wstring name, int32_t value, int32_t minimum, int32_t maximum,
                    bool hasControl = true, EffectItemKind kind = EffectItemKind::Integer);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  int32_t value;
  int32_t defaultValue;
  int32_t minimum;
  int32_t maximum;
  const wchar_t* zeroText = nullptr; // shown by the control instead of 0
  uint8_t hasControl;

protected:
  void copyInteger(const EffectItemInteger& other);
};

class EffectItemScene : public EffectItemInteger {
public:
  EffectItemScene(ItemList* list, std::wstring name, int32_t value, int32_t minimum, int32_t maximum);
  std::unique_ptr<EffectItem> clone() const override;
};

// The number of governed layers. A count read from a file is clamped to the item's range before
// anything uses it.
class EffectItemLayerRange : public EffectItemInteger {
public:
  EffectItemLayerRange(ItemList* list, std::wstring name, int32_t value, int32_t minimum, int32_t maximum);
  std::unique_ptr<EffectItem> clone() const override;
  void fromString(const std::string& text) override;
};

} // namespace Effect
