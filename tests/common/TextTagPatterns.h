// The patterns the inline tags were once matched with, right after the "<": the reference the tag
// scanner is held to, for texts short enough for the patterns' recursion (the tests and the fuzz
// target share it).
#pragma once

#include <regex>

namespace TextTagPatterns {

inline const std::wregex* pattern(wchar_t kind)
{
  static const std::wregex color(L"#([^,>]*)?(?:,([^,>]*))?>"), font(L"@([^>]*)?>"),
      size(L"s([*+-]?[0-9.]+)?(?:,([^,>]*))?(?:,([BIS]*))?(?:,([0-9.]+))?>"),
      position(L"p([+-]?[0-9.]+)?(?:,([+-]?[0-9.]+))?(?:,([+-]?[0-9.]+))?>"), speed(L"r([0-9.]+)?>"),
      wait(L"w([*]?[0-9.]+)>"), clear(L"c([*]?[0-9.]+)?>");
  switch (kind) {
  case L'#':
    return &color;
  case L'@':
    return &font;
  case L's':
    return &size;
  case L'p':
    return &position;
  case L'r':
    return &speed;
  case L'w':
    return &wait;
  case L'c':
    return &clear;
  default:
    return nullptr;
  }
}

} // namespace TextTagPatterns
