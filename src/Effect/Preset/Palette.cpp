/*
 * Fills a palette's 64 slots from a table of eight base colours, each row fading its colour.
 */
#include "Effect/Preset/Palette.h"

namespace Effect {
namespace {

struct NamedColor {
  const wchar_t* name;
  float r, g, b;
};

constexpr NamedColor kNamedColors[] = {
    {L"white", 1, 1, 1}, {L"red", 1, 0, 0},  {L"yellow", 1, 1, 0},  {L"green", 0, 1, 0},
    {L"aqua", 0, 1, 1},  {L"blue", 0, 0, 1}, {L"magenta", 1, 0, 1}, {L"black", 0, 0, 0},
};

} // namespace

void Palette::setDefaultColors()
{
  colors.resize(kSlotCount);
  for (int k = 0; k < 8; ++k) {
    const NamedColor& c = kNamedColors[k];
    for (int i = 0; i < 8; ++i) {
      // The factor falls from 1.0 at i = 0 to 0.125 at i = 7; red at i = 4 becomes (0.5, 0, 0).
      const float f = float(8 - i) / 8.0f;
      colors[8 * k + i].color = {c.r * f, c.g * f, c.b * f, 1.0f};
    }
    colors[8 * k].name = c.name;
  }
}

} // namespace Effect
