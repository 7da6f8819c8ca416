// Script functions whose bodies belong to the drawing, shader, audio, anchor and module
// parts of the library: until those are built each ends the run with a script error naming it.
#include "Plugin/LuaFunctionBodies.h"

namespace Plugin::LuaFunctions {
namespace {

int pending(lua_State* L, const char* name) { return LuaModule::current->luaL_error(L, "not implement. [%s]", name); }

} // namespace

#define TAVRIN2_PENDING(f, name)                                                                                       \
  int f(lua_State* L) { return pending(L, name); }
TAVRIN2_PENDING(getpoint, "obj.getpoint")
TAVRIN2_PENDING(setanchor, "obj.setanchor")
TAVRIN2_PENDING(getaudio, "obj.getaudio")
#undef TAVRIN2_PENDING

} // namespace Plugin::LuaFunctions
