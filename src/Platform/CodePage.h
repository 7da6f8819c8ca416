#pragma once
// Stands in for the Windows "ANSI code page": the Japanese code page CP932 through iconv.
// Used for legacy object files and scripts and as the fallback for text files that are not UTF-8.
#include <string>
#include <string_view>

namespace Platform {

// CP932 bytes to UTF-32 wide text; bytes that do not decode become U+FFFD.
std::wstring cp932ToWide(std::string_view bytes);
// Wide text to CP932; characters the code page lacks become '?', its default character.
std::string wideToCp932(std::wstring_view text);
// How many converters this process opened so far (each call above opens one).
long cp932ConvertersOpened();

} // namespace Platform
