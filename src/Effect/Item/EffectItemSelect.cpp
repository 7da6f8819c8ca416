/*
 * Stores a choice as an integer and writes it as the option's name, so saved text survives a
 * renumbering of the options. A list keeps two maps, value to name for writing and name to value
 * for reading. Items refer to their list by raw pointer, with an optional shared pointer beside it
 * that keeps a list alive when it is not process-wide.
 */
#include "Effect/Item/EffectItemSelect.h"

#include <stdexcept>

#include "System/Text.h"

namespace Effect {

EffectItemSelect::SharedList::SharedList(std::initializer_list<std::pair<int32_t, const wchar_t*>> options)
{
  for (const auto& [value, name] : options)
    addItem(value, name);
}

// A value that is already in the list keeps its first name, because emplace does not replace
// entries.
void EffectItemSelect::SharedList::addItem(int32_t value, const std::wstring& name)
{
  items_.emplace(value, name);
  for (const auto& [v, n] : items_)
    values_.emplace(n, v);
}

int32_t EffectItemSelect::SharedList::getValue(const std::wstring& name) const
{
  const auto it = values_.find(name);
  if (it == values_.end())
    throw std::out_of_range("invalid unordered_map<K, T> key");
  return it->second;
}

bool EffectItemSelect::SharedList::hasName(const std::wstring& name) const { return values_.count(name) != 0; }

const std::wstring* EffectItemSelect::SharedList::findName(int32_t value) const
{
  const auto it = items_.find(value);
  return it == items_.end() ? nullptr : &it->second;
}

const std::wstring& optionName(const EffectItemSelect::SharedList& list, int32_t value)
{
  const std::wstring* name = list.findName(value);
  if (!name)
    throw std::out_of_range("invalid map<K, T> key");
  return *name;
}

// options is the pointer the methods use; keeper is null for a process-wide list, which then has
// to outlive the item.
EffectItemSelect::EffectItemSelect(ItemList* list, EffectItemKind kind, std::wstring name, int32_t value,
                                   const SharedList* options, std::shared_ptr<const SharedList> keeper)
    : EffectItem(list, kind, std::move(name)), options(options), value(value), keeper(std::move(keeper))
{}

EffectItemSelect::EffectItemSelect(ItemList* list, std::wstring name, int32_t value, const SharedList& options)
    : EffectItemSelect(list, EffectItemKind::Select, std::move(name), value, &options, nullptr)
{}

// The shared pointer is copied, not moved, into the last argument: arguments are evaluated in no
// fixed order, and a move could empty it before options.get() runs.
EffectItemSelect::EffectItemSelect(ItemList* list, std::wstring name, int32_t value,
                                   std::shared_ptr<const SharedList> options)
    : EffectItemSelect(list, EffectItemKind::Select, std::move(name), value, options.get(), options)
{}

// List pointer and keeper travel together; copying options alone could leave it dangling once the
// last keeper is gone.
void EffectItemSelect::copySelect(const EffectItemSelect& other)
{
  copyBase(other);
  options = other.options;
  value = other.value;
  keeper = other.keeper;
}

// Takes the number but not the list, so both items should use lists that know the value; otherwise
// toString throws.
void EffectItemSelect::copyValue(const EffectItem& other) { value = sameItem<EffectItemSelect>(other).value; }

bool EffectItemSelect::equals(const EffectItem& other) const
{
  return value == sameItem<EffectItemSelect>(other).value;
}

std::unique_ptr<EffectItem> EffectItemSelect::clone() const
{
  // Plain new, because make_unique cannot reach the protected constructor, which is the one that
  // takes the kind.
  std::unique_ptr<EffectItemSelect> item(new EffectItemSelect(nullptr, kind, name, value, options, keeper));
  item->copySelect(*this);
  return item;
}

std::string EffectItemSelect::toString() const { return System::wideToUtf8(optionName(*options, value)); }

void EffectItemSelect::fromString(const std::string& text)
{
  const std::wstring name = System::utf8ToWide(text);
  // An unknown name leaves the current value in place.
  if (!options->hasName(name))
    return;
  const int32_t v = options->getValue(name);
  value = options->hasValue(v) ? v : options->smallestValue();
}

void EffectItemSelect::fromLegacyParameter(const std::string& text, const std::wstring&, const wchar_t*, bool)
{
  // Text of one or two characters is first tried as a number: "5" selects value 5, or the smallest
  // value if the list has no 5. Longer text, and short text that stoi rejects (empty included), is
  // looked up as an option name.
  if (text.size() <= 2) {
    try {
      const int32_t v = std::stoi(text);
      value = options->hasValue(v) ? v : options->smallestValue();
      return;
    } catch (const std::exception&) {
    }
  }
  fromString(text);
}

EffectItemSelectButton::EffectItemSelectButton(ItemList* list, std::wstring name, int32_t value,
                                               const SharedList& options, float left, float right)
    : EffectItemSelect(list, EffectItemKind::SelectButton, std::move(name), value, &options, nullptr), left(left),
      right(right)
{}

std::unique_ptr<EffectItem> EffectItemSelectButton::clone() const
{
  auto item = std::make_unique<EffectItemSelectButton>(nullptr, name, value, *options, left, right);
  // The public constructor leaves keeper null, so this call is what makes the clone share
  // ownership of the list.
  item->copySelect(*this);
  return item;
}

} // namespace Effect
