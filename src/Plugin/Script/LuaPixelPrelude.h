#pragma once
// getpixel and putpixel the LuaJIT compiler can trace: a native function call ends a trace, so a
// loop over every pixel of an object would run interpreted and pay a C call per pixel. In the
// pooled LuaJIT states obj.getpixel and obj.putpixel are Lua functions of a prelude that read the
// read-back copy and write the object image's CPU copy through the FFI (Plugin::ScriptPixelView)
// for the common forms, and call the native functions for every other form and whenever nothing is
// handed over. The values and error texts are the native functions' own.
#include "Plugin/Script/LuaModule.h"

namespace Plugin {

struct ScriptPixelView;

// Runs the prelude in a new pooled LuaJIT state: the view lives in the state's memory (kept in
// its registry); none when the prelude could not be run (the native functions stay).
ScriptPixelView* installPixelPrelude(const LuaModule& module, lua_State* L);
// The view of a state with the prelude; none without.
ScriptPixelView* findPixelView(const LuaModule& module, lua_State* L);

// Whether states made from now on get the prelude (on by default; tests compare both paths).
void setPixelPreludeEnabled(bool enabled);
bool pixelPreludeEnabled();

} // namespace Plugin
