#pragma once
// Displayed built-in texts pass through the tables of the active language file.
#include <functional>
#include <string>

namespace Window {

// Set by the translation service while a language file is active; empty otherwise.
inline std::function<std::wstring(const char* table, const std::wstring& text)> translator;

inline std::wstring translate(const char* table, const std::wstring& text)
{
  return translator ? translator(table, text) : text;
}
inline std::wstring translateMenu(const std::wstring& text) { return translate("Menu", text); }

} // namespace Window
