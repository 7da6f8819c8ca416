/*
 * Converts colours between hexadecimal text, float channels, bytes and HSV. Narrow and wide
 * strings share the same templates, which trim blanks and read the digits in pairs through
 * pairValue. All functions are stateless, and bad text is reported by exception.
 */
#include "Media/Draw/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "System/Text.h"

namespace Media {

namespace {
bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

template <class S>
S trimmed(const S& text)
{
  std::size_t b = 0, e = text.size();
  while (b < e && isBlank(char32_t(text[b])))
    ++b;
  while (e > b && isBlank(char32_t(text[e - 1])))
    --e;
  return text.substr(b, e - b);
}

// One pair read as a hexadecimal number: a pair that does not start with a digit is an error, a
// second character that is not a digit ends the number after the first.
template <class S>
int pairValue(const S& t, std::size_t i)
{
  const int hi = System::hexDigitValue(char32_t(t[i]));
  if (hi < 0)
    throw std::invalid_argument("invalid stoi argument");
  const int lo = System::hexDigitValue(char32_t(t[i + 1]));
  // "7f" gives 127, while "7x" gives 7.
  return lo < 0 ? hi : hi * 16 + lo;
}

template <class S>
ColorF toColor(const S& text)
{
  const S t = trimmed(text);
  // The length check also keeps the fixed pair offsets below inside the text. "ff8000" gives 1,
  // about 0.502, 0 and, without an alpha pair, full opacity.
  if (t.size() != 6 && t.size() != 8)
    throw std::runtime_error("RGB argument is invalid.");
  ColorF c;
  c.r = float(pairValue(t, 0)) / 255.0f;
  c.g = float(pairValue(t, 2)) / 255.0f;
  c.b = float(pairValue(t, 4)) / 255.0f;
  c.a = t.size() == 8 ? float(pairValue(t, 6)) / 255.0f : 1.0f;
  return c;
}

template <class S>
void toRGB8(const S& text, RGB8& color)
{
  const S t = trimmed(text);
  if (t.empty())
    throw std::runtime_error("RGB argument is invalid.");
  if (t.size() != 6)
    return;
  color.r = std::uint8_t(pairValue(t, 0));
  color.g = std::uint8_t(pairValue(t, 2));
  color.b = std::uint8_t(pairValue(t, 4));
}
} // namespace

std::string RGB8::toString() const
{
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", r, g, b);
  return text;
}

// The greatest channel picks the base of the hue in sixths of a turn (red 0, green 2, blue 4), and
// the difference of the other two moves it by at most 1 either way.
HSV rgbToHsv(const ColorF& c)
{
  float max, delta, h;
  if (c.r >= c.g && c.r >= c.b) {
    max = c.r;
    delta = c.r - std::min(c.g, c.b);
    h = (c.g - c.b) / delta;
  } else if (c.g >= c.b) {
    max = c.g;
    delta = c.g - std::min(c.r, c.b);
    h = (c.b - c.r) / delta + 2;
  } else {
    max = c.b;
    delta = c.b - std::min(c.r, c.g);
    h = (c.r - c.g) / delta + 4;
  }
  HSV out;
  // For grey delta is 0 and the quotient above is meaningless, so the hue is set to 0. fmod keeps
  // the sign: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which the next step turns into 0.917.
  out.h = std::fmod((delta > 0 ? h : 0.0f) / 6.0f, 1.0f);
  if (out.h < 0)
    out.h += 1.0f;
  out.s = max > 0 ? delta / max : 0.0f;
  out.v = max;
  return out;
}

ColorF hsvToRgb(const HSV& hsv)
{
  float a = std::fmod(hsv.h, 1.0f) * 6.0f;
  if (a < 0)
    a += 6.0f;
  // In each sector one channel is v, one is lo and the third ramps between them. Hue 0.25 with s
  // and v of 1 gives a = 1.5, sector 1 and the colour (0.5, 1, 0).
  const float v = hsv.v, lo = (1.0f - hsv.s) * v, span = v - lo;
  const int sector = int(a);
  switch (sector) {
  case 0:
    return {v, lo + span * a, lo, 1.0f};
  case 1:
    return {lo + span * (2 - a), v, lo, 1.0f};
  case 2:
    return {lo, v, lo + span * (a - 2), 1.0f};
  case 3:
    return {lo, lo + span * (4 - a), v, 1.0f};
  case 4:
    return {lo + span * (a - 4), lo, v, 1.0f};
  // Takes sector 5, and also a = 6, which a tiny negative hue can round up to; the ramp is then 0
  // and the result joins sector 0.
  default:
    return {v, lo, lo + span * (6 - a), 1.0f};
  }
}

RGB8 colorToRGB8(const ColorF& c)
{
  // Clamped before the cast, because converting an out-of-range float to a byte is undefined. 0.5
  // becomes 128 and 1.2 becomes 255.
  auto byte = [](float v) { return std::uint8_t(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

ColorF stringToColor(const std::string& text) { return toColor(text); }
ColorF wstringToColor(const std::wstring& text) { return toColor(text); }
void stringToRGB8(const std::string& text, RGB8& color) { toRGB8(text, color); }
void wstringToRGB8(const std::wstring& text, RGB8& color) { toRGB8(text, color); }

} // namespace Media
