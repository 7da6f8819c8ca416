#pragma once
// Base of every effect parameter: a named value with a kind, three flags and a text form for
// files. Items register themselves in their effect's list when constructed, so declaration order
// is display order and file key order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Effect/EffectTypes.h"

namespace Effect {

enum class EffectItemKind : uint8_t {
  Integer = 0,
  Number = 1,
  Check = 2,
  CheckButton = 3,
  Text = 4,
  ScriptString = 5, // a script value in double quotes
  File = 6,
  Color = 7,
  Select = 8,
  SelectButton = 9,
  PlayPosition = 10,
  Scene = 11,
  LayerRange = 12,
  FigureSelect = 13,
  OptionalColor = 14,
  MaskSelect = 15,
  FontSelect = 16,
  ScriptFigureSelect = 17, // the figure select of scripts
  YUV = 18,
  Data = 19,
  MediaFile = 20,
  String = 100,
  String2 = 101,
  CheckInteger = 102,
  HiddenInteger = 200,
  NumberGroup = 201,
  Button = 202,
  GroupLabel = 203,
};

using ItemList = std::vector<EffectItem*>;

class EffectItem {
public:
  virtual ~EffectItem() = default;
  EffectItem(const EffectItem&) = delete;
  EffectItem& operator=(const EffectItem&) = delete;

  // Copies the value part from another item of the same class.
  virtual void copyValue(const EffectItem& other) = 0;
  virtual bool equals(const EffectItem& other) const = 0;
  // A new item with kind, name, flags and value; registered in no list.
  virtual std::unique_ptr<EffectItem> clone() const = 0;
  // The text form written into files (UTF-8).
  virtual std::string toString() const = 0;
  // Reads the text form; may throw.
  virtual void fromString(const std::string& text) = 0;
  // A number given by a script.
  virtual void fromNumberText(const std::string& text);
  // A value of a legacy object file.
  virtual void fromLegacyParameter(const std::string& value, const std::wstring& legacyKey, const wchar_t* effectName,
                                   bool valueIsNumber);
  // The control of the object setting window: the window code installs the maker of the
  // built-in item controls (setControlFactory); empty while none is installed.
  virtual ItemControl createControl(Window::WindowClient* owner, Component::EffectSetting& block);
  using ControlFactory = ItemControl (*)(EffectItem& item, Window::WindowClient* owner,
                                         Component::EffectSetting& block);
  static void setControlFactory(ControlFactory factory);
  // Gives the item's row in the block the popup callback: whenever the row asks for its popup (the
  // mouse rests on it) the row's effect gets item event 100. False when the block has no row for
  // the item or no window installed the hook (the window installs it with its control factory).
  bool setPopupCallback(Component::EffectSetting& block);
  using PopupHook = bool (*)(EffectItem& item, Component::EffectSetting& block);
  static void setPopupHook(PopupHook hook);
  virtual const std::wstring* getFilePath() const;
  virtual void setFilePath(const std::wstring& path);
  // The name as the interface shows it (labels, titles, captions): through the language file's
  // "Effect" table while a language is active. Files, lookups and logs keep `name`.
  std::wstring getShownName() const;

  EffectItemKind kind;
  std::wstring name;
  uint8_t notify = 0;
  uint8_t notSaved = 0;
  uint8_t hidden = 0;
  // A group label folded in the object setting window (for an effect's head: its first item).
  uint8_t folded = 0;

protected:
  // Registers the item in `list` (none for clones and free items).
  EffectItem(ItemList* list, EffectItemKind kind, std::wstring name);
  // Copies kind, name and flags for clone().
  void copyBase(const EffectItem& other);
};

// Checks that `other` is of the item's class (a programming error otherwise).
template <class T>
const T& sameItem(const EffectItem& other)
{
  return dynamic_cast<const T&>(other);
}

} // namespace Effect
