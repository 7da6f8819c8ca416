// Script functions whose bodies belong to the drawing, buffer, shader, audio, anchor and module
// parts of the library: until those are built each ends the run with a script error naming it.
#include "Plugin/LuaFunctionBodies.h"

namespace Plugin::LuaFunctions {
namespace {

int pending(lua_State* L, const char* name) { return LuaModule::current->luaL_error(L, "not implement. [%s]", name); }

} // namespace

#define TAVRIN2_PENDING(f, name)                                                                                       \
  int f(lua_State* L) { return pending(L, name); }
TAVRIN2_PENDING(setfont, "setfont")
TAVRIN2_PENDING(draw, "obj.draw")
TAVRIN2_PENDING(load, "obj.load")
TAVRIN2_PENDING(drawpoly, "obj.drawpoly")
TAVRIN2_PENDING(pixelshader, "obj.pixelshader")
TAVRIN2_PENDING(computeshader, "obj.computeshader")
TAVRIN2_PENDING(setoption, "obj.setoption")
TAVRIN2_PENDING(getoption, "obj.getoption")
TAVRIN2_PENDING(copybuffer, "obj.copybuffer")
TAVRIN2_PENDING(clearbuffer, "obj.clearbuffer")
TAVRIN2_PENDING(getpixel, "obj.getpixel")
TAVRIN2_PENDING(putpixel, "obj.putpixel")
TAVRIN2_PENDING(copypixel, "obj.copypixel")
TAVRIN2_PENDING(pixeloption, "obj.pixeloption")
TAVRIN2_PENDING(getpixeldata, "obj.getpixeldata")
TAVRIN2_PENDING(putpixeldata, "obj.putpixeldata")
#undef TAVRIN2_PENDING

} // namespace Plugin::LuaFunctions
