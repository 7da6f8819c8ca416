#pragma once
// The process-wide figure list: the built-in figures, then the SVG files of "%Figure%", with an
// option list of their names whose values are the list positions (0 "背景", 1 "円", ...).
#include <string>
#include <vector>

#include "Effect/Item/EffectItemSelect.h"

namespace Resource {

class PathData;

class FigureResource {
public:
  // 0 plain shape, 1 background (takes the scene's size), 2 square, 3 circle (drawn on pixel centres).
  enum Kind { Shape = 0, Background = 1, SquareKind = 2, CircleKind = 3 };
  struct Figure {
    std::wstring name;
    std::wstring path;               // the SVG file; empty for built-in figures
    const PathData* shape = nullptr; // the built-in path; none for SVG files
    int kind = Shape;
  };

  // Built on first use.
  static const std::vector<Figure>& getFigures();
  static const Effect::EffectItemSelect::SharedList& getFigureList();
  static constexpr int kBuiltinCount = 8;
};

} // namespace Resource
