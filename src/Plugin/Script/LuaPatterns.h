#pragma once
// string.find, match, gmatch and gsub of the limited states: the library's pattern matcher runs
// in C without ever reaching the count hook, so a pattern that backtracks over a long subject
// ('.-.-b' over some hundred thousand characters) would hold the render past any time limit.
// These do the same matching (the same results, captures and error texts) and check the run's
// time limit as they go; recursion stops at "pattern too complex". Plain searches are linear.
#include "Plugin/Script/LuaModule.h"

namespace Plugin {

// Replaces the four functions (and gfind, where the library has it) in the state's string table,
// the one strings index through their metatable.
void installBoundedPatterns(const LuaModule& module, lua_State* L);

} // namespace Plugin
