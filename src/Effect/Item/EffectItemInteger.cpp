/*
 * Keeps an integer with its default and range, and derives scene and layer-range items that differ
 * in kind and, for the latter, in how text is read. Each clone first builds its own type and then
 * runs copyInteger to fill in what the constructor call did not carry over.
 */
#include "Effect/Item/EffectItemInteger.h"

#include <algorithm>

namespace Effect {

EffectItemInteger::EffectItemInteger(ItemList* list, std::wstring name, int32_t value, int32_t minimum, int32_t maximum,
                                     bool hasControl, EffectItemKind kind)
    : EffectItem(list, kind, std::move(name)), value(value), defaultValue(value), minimum(minimum), maximum(maximum),
      hasControl(hasControl ? 1 : 0)
{}

// Needed after construction because the constructor makes defaultValue equal to value: an item
// with default 5 and value 8 would otherwise be cloned with default 8.
void EffectItemInteger::copyInteger(const EffectItemInteger& other)
{
  copyBase(other);
  value = other.value;
  defaultValue = other.defaultValue;
  minimum = other.minimum;
  maximum = other.maximum;
  zeroText = other.zeroText;
  hasControl = other.hasControl;
}

// The default and the range travel with the value, while zeroText and hasControl stay those of the
// receiving item.
void EffectItemInteger::copyValue(const EffectItem& other)
{
  const auto& o = sameItem<EffectItemInteger>(other);
  value = o.value;
  defaultValue = o.defaultValue;
  minimum = o.minimum;
  maximum = o.maximum;
}

bool EffectItemInteger::equals(const EffectItem& other) const
{
  return value == sameItem<EffectItemInteger>(other).value;
}

std::unique_ptr<EffectItem> EffectItemInteger::clone() const
{
  auto item = std::make_unique<EffectItemInteger>(nullptr, name, value, minimum, maximum);
  item->copyInteger(*this);
  return item;
}

std::string EffectItemInteger::toString() const { return std::to_string(value); }

void EffectItemInteger::fromString(const std::string& text) { value = std::stoi(text); }

EffectItemScene::EffectItemScene(ItemList* list, std::wstring name, int32_t value, int32_t minimum, int32_t maximum)
    : EffectItemInteger(list, std::move(name), value, minimum, maximum, true, EffectItemKind::Scene)
{}

std::unique_ptr<EffectItem> EffectItemScene::clone() const
{
  auto item = std::make_unique<EffectItemScene>(nullptr, name, value, minimum, maximum);
  item->copyInteger(*this);
  return item;
}

EffectItemLayerRange::EffectItemLayerRange(ItemList* list, std::wstring name, int32_t value, int32_t minimum,
                                           int32_t maximum)
    : EffectItemInteger(list, std::move(name), value, minimum, maximum, true, EffectItemKind::LayerRange)
{}

std::unique_ptr<EffectItem> EffectItemLayerRange::clone() const
{
  auto item = std::make_unique<EffectItemLayerRange>(nullptr, name, value, minimum, maximum);
  item->copyInteger(*this);
  return item;
}

void EffectItemLayerRange::fromString(const std::string& text)
{
  // With a range of 1 to 100, "500" becomes 100 and "0" becomes 1. std::clamp requires that
  // minimum is not above maximum.
  value = std::clamp(std::stoi(text), minimum, maximum);
}

} // namespace Effect
