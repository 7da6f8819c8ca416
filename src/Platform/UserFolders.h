#pragma once
// Stands in for the module file name and the shell's known folders: the executable's folder
// (/proc/self/exe) and the per-user configuration folder of the XDG base directories.
#include <string>

namespace Platform {

// Full path of the running executable; empty when it cannot be read.
std::string executablePath();
// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is known.
std::string userConfigDirectory();

} // namespace Platform
