#pragma once
// A named palette slot offered in the menus of colour items, with the menu settings of the
// section "Color.<name>".
#include <string>

#include "Media/Draw/Color.h"
#include "Menu/MenuDefineBase.h"

namespace Effect {

class PresetColorDefine : public Menu::MenuDefineBase {
public:
  PresetColorDefine(std::wstring name, const Media::ColorF& color, int order)
      : MenuDefineBase("Color", name, order, L"", true), color(color), name(std::move(name))
  {}

  std::wstring getName() const override { return name; }

  Media::ColorF color;
  std::wstring name;
};

} // namespace Effect
