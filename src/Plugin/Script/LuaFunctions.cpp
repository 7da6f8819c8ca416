/*
 * Binds the script-visible names to their native bodies and puts them into a Lua state. Two
 * constant lists hold the pairs; registration copies each into a Lua table, and the accessors hand
 * out the same lists, so a name added to a list reaches both paths. The bodies find their running
 * instance through a thrown check here.
 */
#include "Plugin/Script/LuaFunctions.h"

#include <stdexcept>

#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaInstance.h"

namespace Plugin {
namespace {

const ScriptFunction kGlobals[] = {
    {"OR", LuaFunctions::bitOr},          {"AND", LuaFunctions::bitAnd},      {"XOR", LuaFunctions::bitXor},
    {"SHIFT", LuaFunctions::bitShift},    {"RGB", LuaFunctions::rgb},         {"HSV", LuaFunctions::hsv},
    {"mes", LuaFunctions::mes},           {"rand", LuaFunctions::rand},       {"rand1", LuaFunctions::rand1},
    {"rotation", LuaFunctions::rotation}, {"setfont", LuaFunctions::setfont}, {"debug_print", LuaFunctions::debugPrint},
};

// mes, rand, rand1 and setfont share their bodies with the globals, so a change to one of those
// bodies shows under both names.
const ScriptFunction kObj[] = {
    {"getpoint", LuaFunctions::getpoint},
    {"mes", LuaFunctions::mes},
    {"rand", LuaFunctions::rand},
    {"rand1", LuaFunctions::rand1},
    {"interpolation", LuaFunctions::interpolation},
    {"effect", LuaFunctions::effect},
    {"draw", LuaFunctions::draw},
    {"load", LuaFunctions::load},
    {"setfont", LuaFunctions::setfont},
    {"drawpoly", LuaFunctions::drawpoly},
    {"pixelshader", LuaFunctions::pixelshader},
    {"computeshader", LuaFunctions::computeshader},
    {"setoption", LuaFunctions::setoption},
    {"getoption", LuaFunctions::getoption},
    {"getvalue", LuaFunctions::getvalue},
    {"setanchor", LuaFunctions::setanchor},
    {"getaudio", LuaFunctions::getaudio},
    {"copybuffer", LuaFunctions::copybuffer},
    {"clearbuffer", LuaFunctions::clearbuffer},
    {"getpixel", LuaFunctions::getpixel},
    {"putpixel", LuaFunctions::putpixel},
    {"copypixel", LuaFunctions::copypixel},
    {"pixeloption", LuaFunctions::pixeloption},
    {"getpixeldata", LuaFunctions::getpixeldata},
    {"putpixeldata", LuaFunctions::putpixeldata},
    {"getinfo", LuaFunctions::getinfo},
    {"data", LuaFunctions::data},
    {"module", LuaFunctions::module},
    {"filter", LuaFunctions::filter},
};

void registerTable(const LuaModule& m, lua_State* L, const char* name, const ScriptFunction* functions, int count)
{
  // Room for 63 functions and the end entry; nothing checks count, so a longer list needs a larger
  // array. obj uses 30 places now.
  luaL_Reg entries[64];
  for (int i = 0; i < count; ++i)
    entries[i] = {functions[i].name, functions[i].function};
  // luaL_register takes no count and stops at the null name.
  entries[count] = {nullptr, nullptr};
  m.luaL_register(L, name, entries);
  // luaL_register leaves the table on the stack; popping it keeps the stack level as the caller
  // had it.
  m.pop(L, 1);
}

} // namespace

// The list has no null end entry, so a caller must stop at count.
const ScriptFunction* globalScriptFunctions(int& count)
{
  count = int(std::size(kGlobals));
  return kGlobals;
}

const ScriptFunction* objScriptFunctions(int& count)
{
  count = int(std::size(kObj));
  return kObj;
}

void registerScriptFunctions(const LuaModule& module, lua_State* L)
{
  // luaL_register adds to a table already known by that name, so with the base library open these
  // become plain globals.
  registerTable(module, L, "_G", kGlobals, int(std::size(kGlobals)));
  registerTable(module, L, "obj", kObj, int(std::size(kObj)));
}

// Call it inside a luaGuard body: the exception becomes a Lua error there instead of unwinding
// through the Lua library.
LuaInstance& LuaFunctions::currentInstance()
{
  if (!LuaInstance::current)
    throw std::runtime_error("no script instance.");
  return *LuaInstance::current;
}

} // namespace Plugin
