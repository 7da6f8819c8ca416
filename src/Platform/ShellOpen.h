#pragma once
// Stands in for the shell's "open" verb (explorer.exe on a folder, the browser on an address):
// the desktop's handler through QDesktopServices. Tests install an opener so that no file
// manager or browser starts.
#include <functional>
#include <string>

class QUrl;

namespace Platform {

// A folder or file path, or a web address ("http(s)://..."); the result is the opener's.
bool shellOpen(const std::wstring& target);
// Replaces the desktop's handler (an empty function restores it).
void setShellOpener(std::function<bool(const QUrl&)> opener);

} // namespace Platform
