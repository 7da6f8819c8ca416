#pragma once
// A block of bytes of a script or filter plug-in, at most 1024; written as lower-case hex.
#include <vector>

#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemData : public EffectItem {
public:
  static constexpr size_t kMaxSize = 1024;

  // Throws "invalid data size" for more than 1024 bytes.
  EffectItemData(ItemList* list, std::wstring name, size_t size, const void* initial = nullptr);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  std::vector<uint8_t> bytes;
  void* link = nullptr; // attached by the creator; copied with the value
};

} // namespace Effect
