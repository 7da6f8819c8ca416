#pragma once
// A named set of 64 colour slots, each optionally named; a named slot is also a preset colour.
// The slots are `colors` ("slots" is a toolkit keyword).
#include <memory>
#include <string>
#include <vector>

#include "Media/Draw/Color.h"

namespace Effect {

struct PaletteColor {
  Media::ColorF color{0, 0, 0, 1};
  std::wstring name; // empty: the slot is no preset colour
};

class Palette {
public:
  static constexpr int kSlotCount = 64;

  Palette(std::wstring name, std::vector<PaletteColor> colors) : name(std::move(name)), colors(std::move(colors)) {}

  // Eight rows, one per named colour (white, red, yellow, green, aqua, blue, magenta, black),
  // each running from full intensity down to an eighth; a row's first slot takes the colour's name.
  void setDefaultColors();

  std::wstring name; // the file name without folder and extension
  std::vector<PaletteColor> colors;
};

} // namespace Effect
