/*
 * Turns the text of dialog controls into checked values and tells the user why a text is refused.
 * The parse functions and the character test judge plain strings and show nothing. The functions
 * that take a control build on them, add the range or path rules, and report a refusal through
 * DialogItem::showTip.
 */
#include "Dialog/DialogCheck.h"

#include <QLineEdit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <regex>
#include <stdexcept>
#include <string>

#include "Dialog/DialogItem.h"
#include "System/Text.h"

namespace Dialog {

const wchar_t* const kInvalidValue = L"\u5024\u304C\u4E0D\u6B63\u3067\u3059";
const wchar_t* const kRequired = L"\u5FC5\u9808\u9805\u76EE\u3067\u3059";
const wchar_t* const kRefusedCharacter =
    L"\u4F7F\u7528\u3067\u304D\u306A\u3044\u6587\u5B57\u304C\u542B\u307E\u308C\u3066\u3044\u307E\u3059";
const wchar_t* const kBadFormat = L"\u30D5\u30A9\u30FC\u30DE\u30C3\u30C8\u304C\u6B63\u3057\u304F\u3042\u308A"
                                  L"\u307E\u305B\u3093";
// Shown to the user only; the test itself uses the string in hasRefusedNameCharacter(), so a
// change there must be repeated in both lists.
const wchar_t* const kRefusedNameList = L"  \\ / :*? \"'<>|%=,.";
const wchar_t* const kRefusedFolderList = L"  / :*? \"'<>|%=,.";

namespace {

std::wstring trimmedText(QLineEdit* control)
{
  // A null control reads as empty text, which both parsers refuse.
  std::wstring text = control ? control->text().toStdWString() : std::wstring();
  System::trimSpaces(text);
  return text;
}

} // namespace

bool parseIntegerValue(const std::wstring& text, int& value)
{
  static const std::wregex pattern(L"^[+-]?[0-9]+$");
  std::wstring t = text;
  System::trimSpaces(t);
  // The pattern has already accepted the whole text, so the end pointer of wcstoll needs no check.
  if (!std::regex_match(t, pattern))
    return false;
  // wcstoll sets errno only on overflow and does not clear it, so an old ERANGE would refuse a
  // good number.
  errno = 0;
  wchar_t* end = nullptr;
  const long long v = std::wcstoll(t.c_str(), &end, 10);
  // ERANGE catches what exceeds long long; the bounds catch values such as 3000000000, which fit
  // there but not in an int.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return false;
  value = int(v);
  return true;
}

bool parseNumberValue(const std::wstring& text, double& value)
{
  std::wstring t = text;
  System::trimSpaces(t);
  // The leading number counts, as std::stod reads it: "3abc" is 3, "0x10" is 16.
  double v = 0;
  try {
    v = std::stod(t);
  } catch (const std::invalid_argument&) {
    // Thrown when no number starts the text, as for "" or "abc"; "1e999" goes to the other
    // handler. Either way value stays untouched.
    return false;
  } catch (const std::out_of_range&) {
    return false;
  }
  // stod also takes "nan" and "inf", which no value of a dialog may hold.
  if (!std::isfinite(v))
    return false;
  value = v;
  return true;
}

bool parseIntegerText(QLineEdit* control, int& value, int minimum, int maximum)
{
  int v = 0;
  const bool number = parseIntegerValue(trimmedText(control), v);
  // With limits 1 to 100, "500" stores 500 and is still refused, while "abc" leaves the old value.
  if (number)
    value = v;
  if (number && v >= minimum && v <= maximum)
    return true;
  DialogItem::showTip(control, kInvalidValue, System::formatText(L"(%d - %d)", minimum, maximum));
  return false;
}

bool parseNumberText(QLineEdit* control, double& value, double minimum, double maximum)
{
  double v = 0;
  const bool number = parseNumberValue(trimmedText(control), v);
  if (number)
    value = v;
  if (number && v >= minimum && v <= maximum)
    return true;
  // The format gives up to 16 significant digits without trailing zeros, so a limit of 0.5 shows
  // as 0.5.
  DialogItem::showTip(control, kInvalidValue, System::formatText(L"(%.16lg - %.16lg)", minimum, maximum));
  return false;
}

bool hasRefusedNameCharacter(const std::wstring& text, bool allowBackslash)
{
  static const std::wstring refused = L"\\/:*?\"'<>|%=,.";
  for (wchar_t c : text) {
    if (c == L'\\' && allowBackslash)
      continue;
    if (refused.find(c) != std::wstring::npos)
      return true;
  }
  return false;
}

bool checkNameText(QWidget* control, const std::wstring& value)
{
  if (value.empty() || !hasRefusedNameCharacter(value, false))
    return true;
  DialogItem::showTip(control, kRefusedCharacter, kRefusedNameList);
  return false;
}

bool checkFolderText(QWidget* control, const std::wstring& value)
{
  if (value.empty())
    return true;
  // These are the places where a separator would leave a folder name empty: "\a", "a\" and "a\\b".
  // The test for empty text must come first, because front() and back() need a character.
  if (value.front() == L'\\' || value.back() == L'\\' || value.find(L"\\\\") != std::wstring::npos) {
    DialogItem::showTip(control, kBadFormat);
    return false;
  }
  if (hasRefusedNameCharacter(value, true)) {
    DialogItem::showTip(control, kRefusedCharacter, kRefusedFolderList);
    return false;
  }
  return true;
}

bool isMoveFrameText(const std::wstring& text)
{
  // Digits must stand on both sides of the point, and "f" cannot follow a fraction: "2.", ".5" and
  // "2.5f" fail. Blanks are not trimmed, so " 5" fails too.
  static const std::wregex pattern(L"^[0-9]+([.]?[0-9]+|f)?$");
  return std::regex_match(text, pattern);
}

} // namespace Dialog
