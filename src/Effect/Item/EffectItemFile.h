#pragma once
// File items: a plain path, and a choice between the options of a list and a file (the figure
// select of the figure input is one).
#include "Effect/Item/EffectItemSelect.h"

namespace Effect {

// A file-dialog filter ("description\0patterns\0\0") from a text such as "ObjFile (*.obj)".
std::wstring makeFileFilter(const std::wstring& description);

class EffectItemFile : public EffectItem {
public:
  // The default path is stored with its leading path variable expanded.
  EffectItemFile(ItemList* list, std::wstring name, const std::wstring& defaultPath, std::wstring filter);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  const std::wstring* getFilePath() const override;
  void setFilePath(const std::wstring& path) override;

  // A path the user chose: the path it replaces is kept until the effect has judged the choice,
  // so that a refused file leaves the item as it was.
  void choosePath(const std::wstring& chosen);
  // The path the last choice replaced, once; empty when the path came otherwise.
  std::wstring takeReplacedPath();

  std::wstring filter;
  std::wstring path;
  const wchar_t* emptyText = nullptr; // shown by the control while the path is empty

private:
  std::wstring replaced_;
};

class EffectItemComboFile : public EffectItem {
public:
  EffectItemComboFile(ItemList* list, EffectItemKind kind, std::wstring name,
                      const EffectItemSelect::SharedList& options, std::wstring filter, int32_t choice);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void fromLegacyParameter(const std::string& value, const std::wstring& legacyKey, const wchar_t* effectName,
                           bool valueIsNumber) override;
  const std::wstring* getFilePath() const override;
  void setFilePath(const std::wstring& path) override;

  // The option name, or the file name of the path.
  std::wstring getDisplayName() const;

  const EffectItemSelect::SharedList* options;
  std::wstring filter;
  int32_t choice; // option value, -1 when the file is chosen
  std::wstring path;
};

// A built-in figure of the figure list, or a figure file.
class EffectItemFigureSelect : public EffectItemComboFile {
public:
  // A figure name gives its option value (an unknown name throws), none gives 1 ("円").
  EffectItemFigureSelect(ItemList* list, std::wstring name, const wchar_t* defaultFigure = nullptr);
  std::unique_ptr<EffectItem> clone() const override;
};

} // namespace Effect
