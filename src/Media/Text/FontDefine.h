#pragma once
// One font family of the system font list: its name and its registration order, with the menu
// settings of the section "Font.<name>".
#include <cstdint>
#include <string>
#include <vector>

#include "Menu/MenuDefineBase.h"

namespace Media {

class FontDefine : public Menu::MenuDefineBase {
public:
  FontDefine(std::wstring name, int32_t order, bool shown)
      : MenuDefineBase("Font", name, order, L"", shown), name(std::move(name)), family(this->name)
  {}

  std::wstring getName() const override { return name; }
  // The name or one of the family's names in other languages.
  bool hasName(const std::wstring& other) const
  {
    if (other == name)
      return true;
    for (const std::wstring& n : names)
      if (n == other)
        return true;
    return false;
  }

  std::wstring name;
  // The name the font database knows the family by (the one faces are asked for with).
  std::wstring family;
  // Every name of the family, in any language.
  std::vector<std::wstring> names;
  // Weight (1..999) of the face that stands for the family.
  int32_t weight = 400;
};

} // namespace Media
