/*
 * Converts strings between UTF-8, wide text (one code point per wchar_t), UTF-16 and code page
 * 932, and gives the rest of the program its small text, number and time helpers, with some curve
 * arithmetic at the end. Strict decoding sits in decodeUtf8, which both the conversion to wide
 * text and the validity check go through, so they agree on what is malformed. Conversion to wide,
 * UTF-8 or UTF-16 does not fail on bad input but puts U+FFFD in its place. The variadic formatters
 * forward to their va_list forms, which cut long output to 1023 characters or bytes. No state is
 * kept between calls except one constant regular expression.
 */
#include "System/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <regex>

#include "Platform/CodePage.h"

namespace System {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is malformed.
size_t decodeUtf8(std::string_view text, size_t i, char32_t& c)
{
  // The lead byte gives the length, the first payload bits and the smallest code point that needs
  // this length. A stray continuation byte (80 to BF) or F8 and above matches no pattern and ends
  // as malformed.
  const auto b0 = static_cast<unsigned char>(text[i]);
  size_t len;
  char32_t min;
  if (b0 < 0x80) {
    c = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; this check also keeps the loop below
  // from reading past the view.
  if (i + len > text.size()) {
    return 0;
  }
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      return 0;
    }
    // Each continuation byte adds six bits: E3 81 82 starts as 3, becomes 0xC1 and then 0x3042.
    c = (c << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (C0 80 would give 0, below the minimum 0x80), values past the Unicode
  // range and surrogates. By now c has been written, so callers must go by the returned length and
  // not by c.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return 0;
  }
  return len;
}

// Length of the longest prefix of s that does not end inside a UTF-8 sequence.
size_t utf8SafeLength(const char* s, size_t n)
{
  if (n == 0) {
    return 0;
  }
  size_t i = n;
  size_t back = 0;
  // Steps back over the trailing continuation bytes to reach the lead byte they belong to.
  while (i > 0 && back < 4 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
    --i;
    ++back;
  }
  if (i == 0) {
    return n;
  }
  const auto lead = static_cast<unsigned char>(s[i - 1]);
  size_t need = 1;
  if ((lead & 0xE0) == 0xC0) {
    need = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 4;
  } else {
    return n;
  }
  // The last sequence has back + 1 bytes; when its lead asks for more, the cut goes before the
  // lead. For "ab" followed by E3 81, n is 4, back is 1 and need is 3, so 2 is returned and only
  // "ab" stays.
  return (back + 1 < need) ? i - 1 : n;
}

} // namespace

std::wstring utf8ToWide(std::string_view text)
{
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    const size_t len = decodeUtf8(text, i, c);
    if (len == 0) {
      // One replacement stands for the whole broken sequence: E3 81 41 becomes U+FFFD and "A". The
      // step past the bad byte also guarantees that the loop advances.
      out.push_back(static_cast<wchar_t>(kReplacement));
      ++i;
      // skip the continuation bytes of the broken sequence
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
        ++i;
      }
      continue;
    }
    out.push_back(static_cast<wchar_t>(c));
    i += len;
  }
  return out;
}

// The pointer overloads here and below take null as empty text, since a string_view must not be
// built from a null pointer.
std::wstring utf8ToWide(const char* text) { return text ? utf8ToWide(std::string_view(text)) : std::wstring(); }

std::string wideToUtf8(std::wstring_view text)
{
  // Sized first, then written in place: appending byte by byte made the conversion of a script
  // text a large part of a short script's run.
  const auto valid = [](wchar_t wc) {
    const auto c = static_cast<char32_t>(wc);
    return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c;
  };
  // This count and the writing loop must use the same limits and the same replacement rule,
  // because the second loop writes through a bare pointer with no bounds check.
  size_t length = 0;
  for (wchar_t wc : text) {
    const char32_t c = valid(wc);
    length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  std::string out(length, '\0');
  char* p = out.data();
  for (wchar_t wc : text) {
    const char32_t c = valid(wc);
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (c >> 12));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (c >> 18));
      *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string wideToUtf8(const wchar_t* text) { return text ? wideToUtf8(std::wstring_view(text)) : std::string(); }

// "Ansi" means code page 932 here, whatever the system's locale is.
std::wstring ansiToWide(std::string_view text) { return Platform::cp932ToWide(text); }
std::wstring ansiToWide(const char* text) { return text ? ansiToWide(std::string_view(text)) : std::wstring(); }
std::string wideToAnsi(std::wstring_view text) { return Platform::wideToCp932(text); }
std::string wideToAnsi(const wchar_t* text) { return text ? wideToAnsi(std::wstring_view(text)) : std::string(); }

bool isValidUtf8(std::string_view bytes)
{
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t c;
    // An empty text is valid, and so is plain ASCII; the first malformed sequence ends the check.
    const size_t len = decodeUtf8(bytes, i, c);
    if (len == 0) {
      return false;
    }
    i += len;
  }
  return true;
}

std::u16string toUtf16(std::wstring_view text)
{
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    char32_t c = static_cast<char32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      c = kReplacement;
    }
    if (c >= 0x10000) {
      // Code points past 0xFFFF become a surrogate pair, ten bits in each half: U+1F600 less
      // 0x10000 is 0xF600, which gives D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::vector<std::string> splitString(std::string_view text, char separator)
{
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t pos = text.find(separator, start);
    if (pos == std::string_view::npos) {
      // The remainder is added even when empty, so there is one piece more than there are
      // separators: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

std::vector<std::string> splitByComma(std::string_view text) { return splitString(text, ','); }

std::vector<std::wstring> splitWideString(std::wstring_view text, wchar_t separator)
{
  std::vector<std::wstring> out;
  size_t start = 0;
  for (;;) {
    const size_t pos = text.find(separator, start);
    if (pos == std::wstring_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

void replaceAll(std::wstring& text, std::wstring_view search, std::wstring_view replacement)
{
  // An empty search text would be found at each position, and the loop below would not end.
  if (search.empty()) {
    return;
  }
  size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::wstring::npos) {
    text.replace(pos, search.size(), replacement);
    // Continues behind the inserted text, so replacing "a" with "aa" ends instead of matching its
    // own output.
    pos += replacement.size();
  }
}

void expandBraceVariables(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& resolver)
{
  // The shortest match ends at the first closing brace after at least one character, so "{}" by
  // itself is no placeholder.
  static const std::wregex placeholder(L"\\{(.+?)\\}");
  // Collect the placeholders of the original text first, then replace each one everywhere.
  std::vector<std::pair<std::wstring, std::wstring>> found;
  for (auto it = std::wsregex_iterator(text.begin(), text.end(), placeholder); it != std::wsregex_iterator(); ++it) {
    const std::wstring whole = (*it)[0].str();
    bool seen = false;
    for (const auto& f : found) {
      seen = seen || f.first == whole;
    }
    // A repeated placeholder is listed once, so the resolver runs once for each distinct name, in
    // order of first appearance.
    if (!seen) {
      found.emplace_back(whole, (*it)[1].str());
    }
  }
  if (found.empty()) {
    return;
  }
  std::vector<std::wstring> values;
  values.reserve(found.size());
  for (const auto& f : found) {
    // Without a resolver the placeholders are replaced by nothing.
    values.push_back(resolver ? resolver(f.second) : std::wstring());
  }
  // Single left-to-right pass so that resolver results are never searched again.
  std::wstring out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t best = std::wstring::npos;
    size_t which = 0;
    for (size_t k = 0; k < found.size(); ++k) {
      const size_t p = text.find(found[k].first, pos);
      // npos is the largest size_t, so a placeholder that does not occur again never wins, and
      // best stays npos when none is left.
      if (p < best) {
        best = p;
        which = k;
      }
    }
    if (best == std::wstring::npos) {
      break;
    }
    out.append(text, pos, best - pos);
    out += values[which];
    // Moves on in the original text, not in the output: with a giving "{b}" and b giving "x",
    // "{a}-{b}" becomes "{b}-x".
    pos = best + found[which].first.size();
  }
  out.append(text, pos, std::wstring::npos);
  text.swap(out);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void trimSpaces(std::wstring& text)
{
  // Only the space character counts; tabs and full-width spaces stay.
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) {
    text.clear();
    return;
  }
  const size_t last = text.find_last_not_of(L' ');
  text = text.substr(first, last - first + 1);
}

bool hasLineBreak(std::wstring_view text) { return text.find_first_of(L"\r\n") != std::wstring_view::npos; }

void removeLineBreaks(std::wstring& text)
{
  text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }), text.end());
}

const char* skipPastChar(const char* text, char c)
{
  if (!text) {
    return text;
  }
  // The scan ends at the first control character, the terminator included, and then returns a
  // pointer to that character instead of one past c. The unsigned cast keeps bytes from 0x80 up
  // from counting as negative and stopping it.
  while (static_cast<unsigned char>(*text) >= 32) {
    if (*text == c) {
      return text + 1;
    }
    ++text;
  }
  return text;
}

std::wstring formatTextV(const wchar_t* format, va_list args)
{
  if (!format) {
    return {};
  }
  // vswprintf reports -1 when the output does not fit; grow, then cut to 1023 characters.
  for (size_t size = 1024; size <= (1u << 20); size *= 8) {
    std::wstring buf(size, L'\0');
    va_list copy;
    // Each vswprintf call uses up its argument list, so each try needs a fresh copy.
    va_copy(copy, args);
    const int n = std::vswprintf(buf.data(), size, format, copy);
    va_end(copy);
    if (n >= 0) {
      buf.resize(std::min<size_t>(static_cast<size_t>(n), 1023));
      return buf;
    }
  }
  return {};
}

std::wstring formatText(const wchar_t* format, ...)
{
  va_list args;
  va_start(args, format);
  std::wstring out = formatTextV(format, args);
  va_end(args);
  return out;
}

std::string formatNarrowV(const char* format, va_list args)
{
  if (!format) {
    return {};
  }
  char buf[1024];
  const int n = std::vsnprintf(buf, sizeof(buf), format, args);
  if (n < 0) {
    return {};
  }
  size_t len = std::min<size_t>(static_cast<size_t>(n), sizeof(buf) - 1);
  // vsnprintf returns the full length it wanted, so n above len means the output was cut, perhaps
  // in the middle of a UTF-8 sequence; only then is the end checked.
  if (static_cast<size_t>(n) > len) {
    len = utf8SafeLength(buf, len);
  }
  return std::string(buf, len);
}

std::string formatNarrow(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string out = formatNarrowV(format, args);
  va_end(args);
  return out;
}

std::wstring toNumberText(double value)
{
  char buf[512];
  // Six decimals, rounded, then stripped: 1.5 goes through "1.500000" to "1.5", and 2 ends as "2".
  // The widening below copies byte by byte, which suits ASCII digits.
  std::snprintf(buf, sizeof(buf), "%f", value);
  std::string s(buf);
  trimTrailingZeros(s);
  return std::wstring(s.begin(), s.end());
}

void trimTrailingZeros(std::string& text)
{
  // Without a point the zeros belong to the integer, so "100" stays as it is, while "10.00" loses
  // its zeros and then the point. The text must be in fixed notation, as an exponent's zeros would
  // be cut too.
  if (text.find('.') == std::string::npos) {
    return;
  }
  while (!text.empty() && text.back() == '0') {
    text.pop_back();
  }
  if (!text.empty() && text.back() == '.') {
    text.pop_back();
  }
}

namespace {
void formatTime(double seconds, wchar_t* buffer, bool hundredths)
{
  // The sign is taken off first so that the divisions and remainders work on a positive number:
  // -3725.5 gives "-01:02:05", or "-01:02:05.50" with hundredths.
  const bool negative = seconds < 0;
  const double magnitude = std::fabs(seconds);
  const long long s = static_cast<long long>(magnitude);
  if (hundredths) {
    // Cut, not rounded, so 59.999 shows as 59.99 and never carries into the seconds.
    const long long h = static_cast<long long>(magnitude * 100) % 100;
    std::swprintf(buffer, 16, L"%ls%02lld:%02lld:%02lld.%02lld", negative ? L"-" : L"", s / 3600, s % 3600 / 60, s % 60,
                  h);
  } else {
    std::swprintf(buffer, 16, L"%ls%02lld:%02lld:%02lld", negative ? L"-" : L"", s / 3600, s % 3600 / 60, s % 60);
  }
  // Keeps the buffer terminated when a very large hour count does not fit the 16 characters.
  buffer[15] = L'\0';
}
} // namespace

// The caller's buffer must hold at least 16 wchar_t, since the last of them is written each time.
void formatTimeSeconds(double seconds, wchar_t* buffer16) { formatTime(seconds, buffer16, false); }
void formatTimeHundredths(double seconds, wchar_t* buffer16) { formatTime(seconds, buffer16, true); }

std::wstring formatTimeSeconds(double seconds)
{
  wchar_t buf[16] = {};
  formatTime(seconds, buf, false);
  return buf;
}

std::wstring formatTimeHundredths(double seconds)
{
  wchar_t buf[16] = {};
  formatTime(seconds, buf, true);
  return buf;
}

bool parseDecimal(std::string_view text, double& value)
{
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  // from_chars does not accept a leading plus sign, so it is taken off here.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  // from_chars alone would take "inf" and "nan": only the characters of decimal forms pass.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  if (text.empty())
    return false;
  double parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
  // The number must use up the whole text: "1-2" passes the character filter but stops at the
  // minus. "1e999" is out of range. On failure value keeps what the caller had in it.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(parsed))
    return false;
  value = parsed;
  return true;
}

std::string toExactNumberText(double value)
{
  char buffer[512]; // the longest fixed form of a double (a subnormal) is about 330 characters
  // Without a precision, to_chars writes the fewest digits that read back as the same double, so
  // 0.1 gives "0.1" where "%f" would round to six places. It adds no terminator; the length comes
  // from result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

double solveCubicBezier(double x0, double x1, double x2, double x3, double x, double tolerance)
{
  const double d = x3 - x0;
  // Written as a negation so that NaN is caught along with an empty or reversed range; the middle
  // of the curve is the answer then.
  if (!(d > 0)) {
    return 0.5;
  }
  auto clamp01 = [](double v) { return v < 0 ? 0.0 : (v > 1 ? 1.0 : v); };
  // Everything is scaled to the range from x0 to x3, so the tolerance is a fraction of that range:
  // from 10 to 20, a tolerance of 0.01 means 0.1 in x. Control points held within 0 to 1 keep the
  // curve from running backwards in x.
  const double u = clamp01((x - x0) / d);
  const double c1 = clamp01((x1 - x0) / d);
  const double c2 = clamp01((x2 - x0) / d);
  // Newton's method starts at u, which is already the answer when the control points lie at one
  // and two thirds.
  double t = u;
  for (int i = 0; i < 64; ++i) {
    const double mt = 1 - t;
    const double X = 3 * c1 * t * mt * mt + 3 * c2 * t * t * mt + t * t * t;
    const double err = X - u;
    if (std::fabs(err) < tolerance) {
      break;
    }
    const double dX = c1 * (9 * t * t - 12 * t + 3) + c2 * (6 * t - 9 * t * t) + 3 * t * t;
    // A flat spot gives no direction for a step, so the current t is returned, as it is after 64
    // rounds.
    if (dX == 0) {
      break;
    }
    t -= err / dX;
  }
  return t;
}

Point3D interpolateSpline3D(double t, const Point3D& p0, const Point3D& p1, const Point3D& p2, const Point3D& p3)
{
  // The control points weigh the neighbours by the lengths of the chords between the points.
  const auto distance = [](const Point3D& a, const Point3D& b) {
    return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
  };
  const double r = distance(p0, p1), u = distance(p1, p2), w = distance(p2, p3);
  // Coinciding middle points leave no segment to cross. Past this check u is positive, so neither
  // divisor below can be zero, even when an outer point repeats its neighbour.
  if (u == 0) {
    return p1;
  }
  Point3D out{};
  const double mt = 1 - t;
  for (int k = 0; k < 3; ++k) {
    // The curve is a cubic Bezier from p1 (t = 0) to p2 (t = 1) with q1 and q2 as its inner
    // points. For 0, 1, 2 on one axis, r and u are 1 and q1 is 1 + 2 / 4 = 1.5. When p0 equals p1,
    // q1 falls on p1.
    const double q1 = p1[k] + ((p2[k] - p1[k]) * r + (p1[k] - p0[k]) * u) / (2 * (u + r));
    const double q2 = p2[k] - ((p3[k] - p2[k]) * u + (p2[k] - p1[k]) * w) / (2 * (w + u));
    out[k] = mt * mt * mt * p1[k] + 3 * mt * mt * t * q1 + 3 * mt * t * t * q2 + t * t * t * p2[k];
  }
  return out;
}

double computeSplineControl(double a, double b, double c)
{
  const double d = (b - c) * (b - c) + (a - b) * (a - b);
  const double e = d + (c - a) * (c - a);
  // Three nearly equal values give b itself, which also avoids dividing zero by zero.
  if (e < 1) {
    return b;
  }
  // Shifts b along the direction from a to c. For 0, 10, 20, d is 200 and e is 600, so the result
  // is 10 + 10 / 3, a third of the way to c; when a equals c there is no shift.
  return b + 0.5 * (c - a) * d / e;
}

} // namespace System
