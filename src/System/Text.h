#pragma once
// Text, number and time helpers shared by the whole program.
//
// Wide text is std::wstring (UTF-32 on Linux); where a caller depends on UTF-16 code units it
// converts with toUtf16. The "ANSI code page" is CP932 (legacy files and scripts).
#include <array>
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace System {

// Encoding conversions; a conversion that yields nothing gives an empty string, never an error.
std::wstring utf8ToWide(const char* text); // invalid sequences become U+FFFD
std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(const wchar_t* text); // surrogates and invalid code points become U+FFFD
std::string wideToUtf8(std::wstring_view text);
std::wstring ansiToWide(const char* text);
std::wstring ansiToWide(std::string_view text);
std::string wideToAnsi(const wchar_t* text); // characters CP932 lacks become '?'
std::string wideToAnsi(std::wstring_view text);
// Strict check: true when the bytes are well-formed UTF-8 (no overlongs, surrogates or > U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// UTF-16 code units of a wide text, for code-unit order, hashing and lengths passed to plug-ins.
std::u16string toUtf16(std::wstring_view text);

// Splitting and joining: n separators give n + 1 pieces, empty pieces included.
std::vector<std::string> splitString(std::string_view text, char separator);
std::vector<std::string> splitByComma(std::string_view text);
std::vector<std::wstring> splitWideString(std::wstring_view text, wchar_t separator);

template <class It>
std::wstring joinStrings(It first, It last, const std::wstring& initial, wchar_t separator)
{
  std::wstring out = initial;
  for (; first != last; ++first) {
    out.push_back(separator);
    out += *first;
  }
  return out;
}

// Every occurrence replaced left to right; the search resumes after each inserted replacement.
void replaceAll(std::wstring& text, std::wstring_view search, std::wstring_view replacement);
// Every "{name}" of the text as it was is replaced by resolver(name); results are not searched again.
void expandBraceVariables(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& resolver);
bool startsWith(std::string_view text, std::string_view prefix);
// Leading and trailing U+0020 only; a text of spaces only becomes empty.
void trimSpaces(std::wstring& text);
// Line feeds and carriage returns, which a one-line text (a name, a path in a file) cannot hold.
bool hasLineBreak(std::wstring_view text);
void removeLineBreaks(std::wstring& text);
// Forward to the character or to a code below 32; just after the character when found.
const char* skipPastChar(const char* text, char c);

// Value of one hexadecimal digit (either case), -1 for any other character.
constexpr int hexDigitValue(char32_t c)
{
  if (c >= '0' && c <= '9')
    return int(c - '0');
  if (c >= 'a' && c <= 'f')
    return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return int(c - 'A' + 10);
  return -1;
}

// printf-style formatting, cut at 1023 characters (wide) / 1023 bytes (narrow, never inside a
// UTF-8 sequence). The V forms take a va_list.
std::wstring formatText(const wchar_t* format, ...);
std::wstring formatTextV(const wchar_t* format, va_list args);
std::string formatNarrow(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatNarrowV(const char* format, va_list args);

namespace Array {
template <class T, class Pred>
T* find(const std::vector<T*>& list, Pred pred)
{
  for (T* p : list) {
    if (pred(p)) {
      return p;
    }
  }
  return nullptr;
}
} // namespace Array

// Numbers and times.
std::wstring toNumberText(double value); // "%f" without trailing zeros and point
void trimTrailingZeros(std::string& numberText);
// A decimal number (sign, digits, point, exponent; spaces around allowed) that is finite; false
// for anything else, "nan", "inf" and hexadecimal forms among them, and for a text with more after it.
bool parseDecimal(std::string_view text, double& value);
// The shortest decimal without exponent that reads back as the same double ("0.125", "1").
std::string toExactNumberText(double value);
void formatTimeSeconds(double seconds, wchar_t* buffer16); // "%s%02d:%02d:%02d"
std::wstring formatTimeSeconds(double seconds);
void formatTimeHundredths(double seconds, wchar_t* buffer16); // "%s%02d:%02d:%02d.%02d"
std::wstring formatTimeHundredths(double seconds);

// Curves.
using Point3D = std::array<double, 3>;
double solveCubicBezier(double x0, double x1, double x2, double x3, double x, double tolerance);
Point3D interpolateSpline3D(double t, const Point3D& p0, const Point3D& p1, const Point3D& p2, const Point3D& p3);
double computeSplineControl(double a, double b, double c);

} // namespace System
