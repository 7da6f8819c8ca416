#pragma once
// Items that choose an option of a list by its value and save it by its name: select, select
// button, and the shared option lists they refer to.
#include <map>
#include <memory>
#include <unordered_map>

#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemSelect : public EffectItem {
public:
  // Options ordered by value; names answer for the smallest value that carries them.
  class SharedList {
  public:
    SharedList() = default;
    SharedList(std::initializer_list<std::pair<int32_t, const wchar_t*>> options);
    SharedList(const SharedList&) = delete;
    SharedList& operator=(const SharedList&) = delete;

    void addItem(int32_t value, const std::wstring& name);
    // Throws std::out_of_range "invalid unordered_map<K, T> key" for an unknown name.
    int32_t getValue(const std::wstring& name) const;
    bool hasName(const std::wstring& name) const;
    // The name of a value, or none.
    const std::wstring* findName(int32_t value) const;
    bool hasValue(int32_t value) const { return items_.count(value) != 0; }
    int32_t smallestValue() const { return items_.empty() ? 0 : items_.begin()->first; }
    const std::map<int32_t, std::wstring>& getItems() const { return items_; }
    size_t size() const { return items_.size(); }

  private:
    std::map<int32_t, std::wstring> items_;
    std::unordered_map<std::wstring, int32_t> values_;
  };

  // A process-wide list (referenced, never copied).
  EffectItemSelect(ItemList* list, std::wstring name, int32_t value, const SharedList& options);
  // A list owned by a definition and kept alive by its items.
  EffectItemSelect(ItemList* list, std::wstring name, int32_t value, std::shared_ptr<const SharedList> options);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  // The option name; throws std::out_of_range "invalid map<K, T> key" for a value without one.
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void fromLegacyParameter(const std::string& value, const std::wstring& legacyKey, const wchar_t* effectName,
                           bool valueIsNumber) override;

  const SharedList* options;
  int32_t value;
  std::shared_ptr<const SharedList> keeper;

protected:
  EffectItemSelect(ItemList* list, EffectItemKind kind, std::wstring name, int32_t value, const SharedList* options,
                   std::shared_ptr<const SharedList> keeper);
  void copySelect(const EffectItemSelect& other);
};

// A select drawn as a button sharing its row; left and right are its extent (0..1).
class EffectItemSelectButton : public EffectItemSelect {
public:
  EffectItemSelectButton(ItemList* list, std::wstring name, int32_t value, const SharedList& options, float left,
                         float right);
  std::unique_ptr<EffectItem> clone() const override;

  float left;
  float right;
};

// The option name of a value of a list, or throws like a select item's text form.
const std::wstring& optionName(const EffectItemSelect::SharedList& list, int32_t value);

} // namespace Effect
