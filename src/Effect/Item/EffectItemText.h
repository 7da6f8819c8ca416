#pragma once
// A multi-line text. In files backslashes are doubled and line breaks written as "\n"; undo
// records may keep only the changed middle of two versions (prefix and suffix lengths).
#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemText : public EffectItem {
public:
  EffectItemText(ItemList* list, std::wstring name, std::wstring text);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void fromLegacyParameter(const std::string& value, const std::wstring& legacyKey, const wchar_t* effectName,
                           bool valueIsNumber) override;

  // Longest text an item holds from a file: 4 Mi characters (16 MiB in memory). No text that can
  // be drawn comes near it (a text image is at most 16384 pixels a side), and a longer one cost
  // seconds a frame, or ended the load without memory.
  static constexpr std::size_t kMaxLength = std::size_t(1) << 22;
  // Cuts a longer text to kMaxLength characters, with a WARN line at the place.
  static void cutToMaxLength(std::wstring& text, const char* place);

  // Both records keep only the part where they differ, with the lengths of the common ends.
  void trimToDifference(EffectItemText& other);

  std::wstring text;
  int32_t prefix = 0;
  int32_t suffix = 0;
};

} // namespace Effect
