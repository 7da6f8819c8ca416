#pragma once
// Colour forms: float RGBA 0..1, three bytes, hexadecimal text and HSV.
#include <cstdint>
#include <string>

namespace Media {

struct ColorF {
  float r = 0, g = 0, b = 0, a = 0;
};

struct HSV {
  float h = 0, s = 0, v = 0; // hue 0..1 for a full turn
};

struct RGB8 {
  std::uint8_t r = 0, g = 0, b = 0;
  // "%02x%02x%02x": six lower-case digits, red first.
  std::string toString() const;
};

HSV rgbToHsv(const ColorF& c);
ColorF hsvToRgb(const HSV& hsv);
RGB8 colorToRGB8(const ColorF& c);
// Six or eight hexadecimal digits (surrounding blanks ignored); any other length throws
// "RGB argument is invalid.".
ColorF stringToColor(const std::string& text);
ColorF wstringToColor(const std::wstring& text);
// Six digits update the colour; another length leaves it; blanks only throw.
void stringToRGB8(const std::string& text, RGB8& color);
void wstringToRGB8(const std::wstring& text, RGB8& color);

} // namespace Media
