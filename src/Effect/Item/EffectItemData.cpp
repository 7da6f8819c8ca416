/*
 * Stores a block of bytes and saves it as two hex digits per byte. The constructor sets the size
 * and copyValue takes over that of its source, but reading text never resizes the block.
 */
#include "Effect/Item/EffectItemData.h"

#include <cstring>

#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

EffectItemData::EffectItemData(ItemList* list, std::wstring name, size_t size, const void* initial)
    : EffectItem(nullptr, EffectItemKind::Data, std::move(name))
{
  // The limit is checked before the block is allocated; a size of exactly kMaxSize is accepted.
  if (size > kMaxSize)
    throw System::makeException("Effect::EffectItemData::EffectItemData", "invalid data size");
  bytes.assign(size, 0);
  if (initial && size)
    std::memcpy(bytes.data(), initial, size);
  // Registered only once it is complete, so a refused size leaves no dangling entry.
  if (list)
    list->push_back(this);
}

void EffectItemData::copyValue(const EffectItem& other)
{
  const auto& o = sameItem<EffectItemData>(other);
  bytes = o.bytes;
  link = o.link;
}

// link plays no part in equality, although copyValue and clone both carry it over. Being a plain
// pointer, it is shared by the copies, not duplicated.
bool EffectItemData::equals(const EffectItem& other) const { return bytes == sameItem<EffectItemData>(other).bytes; }

std::unique_ptr<EffectItem> EffectItemData::clone() const
{
  auto item = std::make_unique<EffectItemData>(nullptr, name, bytes.size(), bytes.data());
  item->copyBase(*this);
  item->link = link;
  return item;
}

std::string EffectItemData::toString() const
{
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

void EffectItemData::fromString(const std::string& text)
{
  // The text must fit this item's size exactly: a block of 4 bytes takes 8 characters, and any
  // other length leaves it unchanged.
  if (text.size() != bytes.size() * 2)
    return;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = System::hexDigitValue(text[i * 2]), lo = System::hexDigitValue(text[i * 2 + 1]);
    if (hi < 0 || lo < 0) {
      System::Log::warn("Effect::EffectItemData::fromString", "invalid hex format");
      return;
    }
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
}

} // namespace Effect
