#pragma once
// Program name, version and the titles built from them.
namespace System {

inline constexpr const char* kAppName = "Tavrin Sorvel2";
inline constexpr const char* kAppVersion = "2.0beta23";
// Host version handed to plug-ins and written into project files.
inline constexpr int kHostVersion = 2002300;

} // namespace System
