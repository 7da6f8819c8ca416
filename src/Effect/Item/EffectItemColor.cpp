/*
 * Keeps a colour as three bytes plus a none flag and converts it between saved text, legacy
 * parameters and render floats. Legacy input is sorted by its key first and by the number flag
 * second. The colour readers change the members only after the whole value has been decoded, so a
 * malformed colour leaves the old one in place.
 */
#include "Effect/Item/EffectItemColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Effect/Filter/ColorFilters.h"
#include "Render/ObjectContext.h"
#include "System/Exception.h"
#include "System/Text.h"

namespace Effect {

namespace {

// The caller must make sure that at + 1 is inside text. "7f" gives 7 * 16 + 15 = 127; on a bad
// digit, value is left untouched.
bool hexByte(const std::string& text, size_t at, int& value)
{
  const int hi = System::hexDigitValue(text[at]), lo = System::hexDigitValue(text[at + 1]);
  if (hi < 0 || lo < 0)
    return false;
  value = hi * 16 + lo;
  return true;
}

} // namespace

EffectItemColor::EffectItemColor(ItemList* list, std::wstring name, uint8_t red, uint8_t green, uint8_t blue, bool none,
                                 EffectItemKind kind)
    : EffectItem(list, kind, std::move(name)), red(red), green(green), blue(blue), none(none ? 1 : 0)
{}

void EffectItemColor::copyValue(const EffectItem& other)
{
  const auto& o = sameItem<EffectItemColor>(other);
  red = o.red;
  green = o.green;
  blue = o.blue;
  none = o.none;
}

bool EffectItemColor::equals(const EffectItem& other) const
{
  const auto& o = sameItem<EffectItemColor>(other);
  return red == o.red && green == o.green && blue == o.blue && none == o.none;
}

std::unique_ptr<EffectItem> EffectItemColor::clone() const
{
  auto item = std::make_unique<EffectItemColor>(nullptr, name, red, green, blue, none != 0, kind);
  item->copyBase(*this);
  return item;
}

std::string EffectItemColor::toString() const
{
  if (none)
    return {};
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02x%02x%02x", red, green, blue);
  return buffer;
}

void EffectItemColor::fromString(const std::string& text)
{
  if (text.empty()) {
    red = green = blue = 0;
    none = 1;
    return;
  }
  const auto first = text.find_first_not_of(' ');
  // Empty text means none, but text of spaces alone is an error and throws.
  if (first == std::string::npos)
    throw System::makeException("Effect::EffectItemColor::fromString", "RGB argument is invalid.");
  const auto last = text.find_last_not_of(' ');
  const std::string digits = text.substr(first, last - first + 1);
  int r, g, b;
  // Anything but exactly six hex digits sets nothing.
  if (digits.size() != 6 || !hexByte(digits, 0, r) || !hexByte(digits, 2, g) || !hexByte(digits, 4, b))
    return;
  red = static_cast<uint8_t>(r);
  green = static_cast<uint8_t>(g);
  blue = static_cast<uint8_t>(b);
  none = 0;
}

void EffectItemColor::fromNumberText(const std::string& text)
{
  long long n;
  try {
    // The number is packed as 0xRRGGBB: 16744448 is 0xff8000 and gives 255, 128, 0. Only when
    // std::stoll throws, as it does for "ff8000", is the text read as hex digits.
    n = std::stoll(text);
  } catch (const std::exception&) {
    fromString(text);
    return;
  }
  red = static_cast<uint8_t>((n >> 16) & 0xff);
  green = static_cast<uint8_t>((n >> 8) & 0xff);
  blue = static_cast<uint8_t>(n & 0xff);
  none = 0;
}

bool EffectItemColor::fromYCbCrText(const std::string& text, uint8_t& r, uint8_t& g, uint8_t& b)
{
  if (text.size() != 12)
    return false;
  int16_t v[3];
  for (int i = 0; i < 3; ++i) {
    int lo, hi;
    if (!hexByte(text, i * 4, lo) || !hexByte(text, i * 4 + 2, hi))
      return false;
    // The low byte comes first, and the final cast to int16_t restores the sign: "00f0" becomes
    // 0xf000, which is -4096.
    v[i] = static_cast<int16_t>(static_cast<uint16_t>(hi * 256 + lo));
  }
  const float y = v[0], cb = v[1], cr = v[2];
  const auto channel = [](float x) {
    // 4096 is full scale: y = 4096 without chroma gives 255 in each channel, and y = 2048 gives
    // 127.5, rounded to 128. Strong chroma can push a sum out of range, so it is clamped before
    // the cast could wrap it.
    return static_cast<uint8_t>(std::clamp<long>(std::lround(x * 255.0f / 4096.0f), 0, 255));
  };
  r = channel(y + 1.402f * cr);
  g = channel(y - 0.344f * cb - 0.714f * cr);
  b = channel(y + 1.772f * cb);
  return true;
}

void EffectItemColor::fromLegacyParameter(const std::string& value, const std::wstring& legacyKey, const wchar_t*,
                                          bool valueIsNumber)
{
  // rfind at position 0 tests for a prefix. A "no_" key carries only the flag: a positive number
  // sets none, while zero or less leaves the colour as it is.
  if (legacyKey.rfind(L"no_", 0) == 0) {
    if (std::stoi(value) > 0) {
      red = green = blue = 0;
      none = 1;
    }
    return;
  }
  if (legacyKey.rfind(L"color_yc", 0) == 0) {
    uint8_t r, g, b;
    if (fromYCbCrText(value, r, g, b)) {
      red = r;
      green = g;
      blue = b;
      none = 0;
    }
    return;
  }
  if (valueIsNumber)
    fromNumberText(value);
  else
    fromString(value);
}

std::array<float, 4> EffectItemColor::getColor() const { return {red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f}; }

std::array<float, 4> EffectItemColor::getColor(const Render::ObjectContext& context) const
{
  if (!context.flags[Render::ObjectContext::ExtendedColor])
    return getColor();
  const std::array<std::uint8_t, 3> c = ExpandedColorFilter::getItemColor(context, *this);
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
}

} // namespace Effect
