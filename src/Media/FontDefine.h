#pragma once
// One font family of the system font list: its name and its registration order, with the menu
// settings of the section "Font.<name>".
#include <cstdint>
#include <string>

#include "Menu/MenuDefineBase.h"

namespace Media {

class FontDefine : public Menu::MenuDefineBase {
public:
  FontDefine(std::wstring name, int32_t order, bool shown)
      : MenuDefineBase("Font", name, order, L"", shown), name(std::move(name))
  {}

  std::wstring getName() const override { return name; }

  std::wstring name;
};

} // namespace Media
