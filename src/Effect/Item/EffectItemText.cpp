/*
 * Keeps a text whole or as the changed middle of an edit. trimToDifference shortens two versions
 * to their differing parts, and copyValue splices such a part back into the full text of the
 * receiving item. Reading from files, in the escaped or the older hex form, bounds the input
 * before decoding and cuts the result to kMaxLength.
 */
#include "Effect/Item/EffectItemText.h"

#include <algorithm>
#include <string_view>

#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

EffectItemText::EffectItemText(ItemList* list, std::wstring name, std::wstring text)
    : EffectItem(list, EffectItemKind::Text, std::move(name)), text(std::move(text))
{}

// A record with common ends replaces only the middle: prefix 1, suffix 1 and text "X" turn "abcd"
// into "aXd". The receiver must therefore hold the other full version of the same edit. The two
// min calls keep substr within a shorter text and stop the ends from overlapping.
void EffectItemText::copyValue(const EffectItem& other)
{
  const auto& o = sameItem<EffectItemText>(other);
  if (o.prefix != 0 || o.suffix != 0) {
    const size_t p = std::min<size_t>(o.prefix, text.size());
    const size_t s = std::min<size_t>(o.suffix, text.size() - p);
    text = text.substr(0, p) + o.text + text.substr(text.size() - s);
  } else {
    text = o.text;
  }
}

bool EffectItemText::equals(const EffectItem& other) const { return text == sameItem<EffectItemText>(other).text; }

std::unique_ptr<EffectItem> EffectItemText::clone() const
{
  auto item = std::make_unique<EffectItemText>(nullptr, name, text);
  item->copyBase(*this);
  item->prefix = prefix;
  item->suffix = suffix;
  return item;
}

std::string EffectItemText::toString() const
{
  std::wstring escaped;
  escaped.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\\') {
      escaped += L"\\\\";
    } else if (c == L'\r') {
      escaped += L"\\n";
      // A "\r\n" pair becomes one escaped break; a lone "\r" or "\n" gives one as well.
      if (i + 1 < text.size() && text[i + 1] == L'\n')
        ++i;
    } else if (c == L'\n') {
      escaped += L"\\n";
    } else {
      escaped += c;
    }
  }
  return System::wideToUtf8(escaped);
}

void EffectItemText::cutToMaxLength(std::wstring& text, const char* place)
{
  if (text.size() <= kMaxLength)
    return;
  text.resize(kMaxLength);
  System::Log::warn(place, "text too long, cut to %zu characters", kMaxLength);
}

void EffectItemText::fromString(const std::string& value)
{
  // A character takes at most four bytes: what lies past the longest text is not decoded.
  std::string_view bytes = value;
  if (bytes.size() > 4 * kMaxLength + 4) {
    std::size_t end = 4 * kMaxLength + 4;
    // Steps back while the first dropped byte is a UTF-8 continuation byte (10xxxxxx), so the cut
    // never splits a character.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
      --end;
    bytes = bytes.substr(0, end);
  }
  const std::wstring wide = System::utf8ToWide(bytes);
  std::wstring result;
  result.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    // Only a doubled backslash and "\n" are escapes; a backslash before anything else, or at the
    // very end, is kept as it is.
    if (wide[i] == L'\\' && i + 1 < wide.size()) {
      if (wide[i + 1] == L'\\') {
        result += L'\\';
        ++i;
        continue;
      }
      if (wide[i + 1] == L'n') {
        result += L'\n';
        ++i;
        continue;
      }
    }
    result += wide[i];
  }
  cutToMaxLength(result, "Effect::EffectItemText::fromString");
  text = std::move(result);
}

void EffectItemText::fromLegacyParameter(const std::string& value, const std::wstring& legacyKey, const wchar_t*, bool)
{
  if (legacyKey != L"text") {
    fromString(value);
    return;
  }
  // UTF-16 code units as hex, low byte first, four digits each.
  std::u16string units;
  // Four digits a unit, at most two units a character.
  const size_t digits = std::min(value.size(), 8 * kMaxLength + 8);
  // An incomplete last group is ignored, and a non-hex digit ends the reading with the units
  // before it kept.
  for (size_t i = 0; i + 4 <= digits; i += 4) {
    int d[4];
    for (int k = 0; k < 4; ++k)
      d[k] = System::hexDigitValue(value[i + k]);
    if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0)
      break;
    // "4230" gives low byte 0x42 and high byte 0x30, so the unit is 0x3042.
    units += static_cast<char16_t>((d[2] * 16 + d[3]) << 8 | (d[0] * 16 + d[1]));
  }
  std::wstring wide;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // Joins a surrogate pair into one character: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600. An unpaired surrogate is passed on unchanged.
    if (u >= 0xd800 && u < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000) {
      wide += static_cast<wchar_t>(0x10000 + ((u - 0xd800) << 10) + (units[i + 1] - 0xdc00));
      ++i;
    } else {
      wide += static_cast<wchar_t>(u);
    }
  }
  cutToMaxLength(wide, "Effect::EffectItemText::fromLegacyParameter");
  text = std::move(wide);
}

// Both items must hold full texts on entry. Equal texts are left whole; if nothing is common at
// either end, both lengths are 0 and copyValue later replaces the entire text.
void EffectItemText::trimToDifference(EffectItemText& other)
{
  if (text == other.text)
    return;
  const std::wstring& a = text;
  const std::wstring& b = other.text;
  size_t p = 0;
  while (p < a.size() && p < b.size() && a[p] == b[p])
    ++p;
  size_t s = 0;
  // Counts only what lies behind the prefix, so the ends cannot overlap: for "aa" and "aaa" the
  // prefix takes 2, the suffix 0, leaving "" and "a".
  while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s])
    ++s;
  text = a.substr(p, a.size() - p - s);
  other.text = b.substr(p, b.size() - p - s);
  prefix = other.prefix = static_cast<int32_t>(p);
  suffix = other.suffix = static_cast<int32_t>(s);
}

} // namespace Effect
