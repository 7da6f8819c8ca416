#pragma once
// An RGB colour, or none (kind 14 may be left unspecified; its text is then empty). Also reads
// the colour forms of legacy object files.
#include <array>

#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemColor : public EffectItem {
public:
  EffectItemColor(ItemList* list, std::wstring name, uint8_t red, uint8_t green, uint8_t blue, bool none = false,
                  EffectItemKind kind = EffectItemKind::Color);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void fromNumberText(const std::string& text) override;
  void fromLegacyParameter(const std::string& value, const std::wstring& legacyKey, const wchar_t* effectName,
                           bool valueIsNumber) override;

  // Red, green, blue / 255 and alpha 1 (also when none is set).
  std::array<float, 4> getColor() const;
  // The same at render time: where the context's chain holds "拡張色設定", the bytes come from
  // the one that serves this item (ExpandedColorFilter::getItemColor).
  std::array<float, 4> getColor(const Render::ObjectContext& context) const;
  // The 12-character legacy YCbCr form: three signed 16-bit values, low byte first.
  static bool fromYCbCrText(const std::string& text, uint8_t& red, uint8_t& green, uint8_t& blue);

  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t none;
};

} // namespace Effect
