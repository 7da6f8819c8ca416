/*
 * Recognises one inline tag at a given position and reports its kind, its total length and where
 * its fields lie in the text. scan checks only the form of a tag; converting numbers and applying
 * values is left to the caller, which fetches field contents through field(). Searches for the end
 * of a tag use sorted position lists that the first search builds once, so the text must not
 * change after that.
 */
#include "Media/Text/TextTag.h"

#include <algorithm>
#include <cwchar>

namespace Media {
namespace {

constexpr size_t npos = std::wstring::npos;

// Dots count as digits without limit, so "1.2.3" passes as a number here and its value is settled
// at conversion.
bool isDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'.'; }
bool isStyle(wchar_t c) { return c == L'B' || c == L'I' || c == L'S'; }
bool isDelimiter(wchar_t c) { return c == L',' || c == L'>'; }

} // namespace

// With the lists a search is a bisection. Without them, each unclosed '<' in a long text could
// mean a walk to its end.
void TextTagScanner::index() const
{
  if (indexed_)
    return;
  indexed_ = true;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == L'>')
      closes_.push_back(i);
    if (isDelimiter(text_[i]))
      delimiters_.push_back(i);
  }
}

size_t TextTagScanner::nextClose(size_t from) const
{
  index();
  // The position from itself counts as a match, which is how scan notices an empty field: the
  // delimiter found equals the start.
  const auto it = std::lower_bound(closes_.begin(), closes_.end(), from);
  return it == closes_.end() ? npos : *it;
}

size_t TextTagScanner::nextDelimiter(size_t from) const
{
  index();
  const auto it = std::lower_bound(delimiters_.begin(), delimiters_.end(), from);
  return it == delimiters_.end() ? npos : *it;
}

std::wstring TextTagScanner::field(const TextTag& tag, size_t index) const
{
  const TextTag::Field& f = tag.fields[index];
  return f.present() ? text_.substr(f.start, f.length) : std::wstring();
}

// On false the tag may be partly filled and must not be used.
bool TextTagScanner::scan(size_t pos, TextTag& tag) const
{
  const std::wstring& t = text_;
  const size_t n = t.size();
  if (pos + 1 >= n || t[pos] != L'<')
    return false;
  const auto at = [&](size_t i) { return i < n ? t[i] : wchar_t(0); };
  // the end of the run of number characters from i
  const auto digits = [&](size_t i) {
    while (i < n && isDigit(t[i]))
      ++i;
    return i;
  };
  // the end of [sign]?[0-9.]+ from i, npos when there is none
  const auto number = [&](size_t i, const wchar_t* signs) {
    // wcschr would match a zero character with the end of signs, so that case is excluded and not
    // skipped as a sign.
    const size_t from = i < n && std::wcschr(signs, t[i]) && t[i] != 0 ? i + 1 : i;
    const size_t end = digits(from);
    return end > from ? end : npos;
  };
  const auto span = [](size_t start, size_t end) { return TextTag::Field{start, end - start}; };
  const auto close = [&](size_t gt) {
    // The length runs from '<' to '>' inclusive: "<w0.5>" at position 3 closes at 8 and gives 6.
    tag.length = gt + 1 - pos;
    return true;
  };

  tag = TextTag{};
  tag.kind = t[pos + 1];
  const size_t s = pos + 2;
  switch (tag.kind) {
  case L'#': {
    const size_t d1 = nextDelimiter(s);
    if (d1 == npos)
      return false;
    if (d1 > s)
      tag.fields[0] = span(s, d1);
    if (t[d1] == L'>')
      return close(d1);
    const size_t d2 = nextDelimiter(d1 + 1);
    if (d2 == npos || t[d2] != L'>')
      return false;
    if (d2 > d1 + 1)
      tag.fields[1] = span(d1 + 1, d2);
    return close(d2);
  }
  case L'@': {
    // Only '>' ends this field, so a font name may contain commas.
    const size_t gt = nextClose(s);
    if (gt == npos)
      return false;
    if (gt > s)
      tag.fields[0] = span(s, gt);
    return close(gt);
  }
  case L's': {
    size_t i = s;
    const size_t size = number(s, L"*+-");
    if (size != npos) {
      tag.fields[0] = span(s, size);
      i = size;
    }
    if (at(i) == L'>')
      return close(i);
    if (at(i) != L',')
      return false;
    // the font field: anything up to the next delimiter
    const size_t d1 = nextDelimiter(i + 1);
    if (d1 == npos)
      return false;
    // Set even when empty: in "<s40,,B>" the length 0 tells the caller to keep the current font.
    tag.fields[1] = span(i + 1, d1);
    if (t[d1] == L'>')
      return close(d1);
    // then styles, outline, or styles and outline
    size_t style = d1 + 1;
    while (style < n && isStyle(t[style]))
      ++style;
    // Style letters count only if a delimiter follows them. In "<s40,,3>" the run is empty and '3'
    // is no delimiter, so the outline is read below; "B3" fails there, as it does not begin with a
    // number.
    if (isDelimiter(at(style))) {
      tag.fields[2] = span(d1 + 1, style);
      if (t[style] == L'>')
        return close(style);
      const size_t outline = number(style + 1, L"");
      if (outline == npos || at(outline) != L'>')
        return false;
      tag.fields[3] = span(style + 1, outline);
      return close(outline);
    }
    const size_t outline = number(d1 + 1, L"");
    if (outline == npos || at(outline) != L'>')
      return false;
    tag.fields[3] = span(d1 + 1, outline);
    return close(outline);
  }
  case L'p': {
    size_t i = s;
    const size_t x = number(s, L"+-");
    if (x != npos) {
      tag.fields[0] = span(s, x);
      i = x;
    }
    // A comma must be followed by a number. A missing x is let through here, and the caller then
    // turns the tag down.
    for (size_t f = 1; f <= 2 && at(i) == L','; ++f) {
      const size_t end = number(i + 1, L"+-");
      if (end == npos)
        return false;
      tag.fields[f] = span(i + 1, end);
      i = end;
    }
    return at(i) == L'>' && close(i);
  }
  case L'r': {
    const size_t end = digits(s);
    if (end > s)
      tag.fields[0] = span(s, end);
    return at(end) == L'>' && close(end);
  }
  case L'w':
  case L'c': {
    const size_t end = number(s, L"*");
    // A wait needs its number, while a clear may stand alone as "<c>".
    if (end != npos)
      tag.fields[0] = span(s, end);
    else if (tag.kind == L'w')
      return false;
    const size_t gt = end != npos ? end : s;
    return at(gt) == L'>' && close(gt);
  }
  default:
    return false;
  }
}

} // namespace Media
