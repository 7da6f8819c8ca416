#pragma once
// The process-wide figure list: the built-in figures, then the SVG files of "%Figure%", with an
// option list of their names whose values are the list positions (0 "背景", 1 "円", ...).
#include <string>
#include <vector>

#include "Effect/EffectItemSelect.h"

namespace Resource {

class FigureResource {
public:
  struct Figure {
    std::wstring name;
    std::wstring path; // empty for built-in figures
  };

  // Built on first use.
  static const std::vector<Figure>& getFigures();
  static const Effect::EffectItemSelect::SharedList& getFigureList();
  static constexpr int kBuiltinCount = 8;
};

} // namespace Resource
