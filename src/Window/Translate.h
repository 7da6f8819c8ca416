#pragma once
// Displayed built-in texts pass through the tables of the active language file.
#include <string>

#include "Translate/TranslateService.h"

namespace Window {

inline std::wstring translate(const char* table, const std::wstring& text)
{
  return Translate::TranslateService::isActive() ? Translate::TranslateService::translate(table, text) : text;
}
inline std::wstring translateMenu(const std::wstring& text) { return translate("Menu", text); }

} // namespace Window
