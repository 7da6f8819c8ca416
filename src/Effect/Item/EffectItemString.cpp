/*
 * Holds one wide string and converts it to and from UTF-8 without any escaping.
 */
#include "Effect/Item/EffectItemString.h"

#include "System/Text.h"

namespace Effect {

EffectItemString::EffectItemString(ItemList* list, std::wstring name, std::wstring text, EffectItemKind kind)
    : EffectItem(list, kind, std::move(name)), text(std::move(text))
{}

void EffectItemString::copyValue(const EffectItem& other) { text = sameItem<EffectItemString>(other).text; }

bool EffectItemString::equals(const EffectItem& other) const { return text == sameItem<EffectItemString>(other).text; }

std::unique_ptr<EffectItem> EffectItemString::clone() const
{
  // Passes the kind on, since the constructor's default would turn any other kind into String.
  auto item = std::make_unique<EffectItemString>(nullptr, name, text, kind);
  item->copyBase(*this);
  return item;
}

// Going through c_str() ends the saved text at its first null character, though equals compares
// the whole string.
std::string EffectItemString::toString() const { return System::wideToUtf8(text.c_str()); }

void EffectItemString::fromString(const std::string& value) { text = System::utf8ToWide(value.c_str()); }

} // namespace Effect
