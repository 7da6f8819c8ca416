#pragma once
// The native functions every Lua state offers scripts: twelve globals and the `obj` table.
// Each reaches Lua only through the current module and the running instance through
// LuaInstance::current. Lua raises errors with longjmp, so a body keeps no C++ object alive
// across a luaL_check* or luaL_error call; C++ exceptions are caught by luaGuard and raised as a
// Lua error once their destructors ran.
#include <cxxabi.h>

#include <cstdio>
#include <exception>

#include "Plugin/Script/LuaModule.h"

namespace Plugin {

class LuaInstance;

namespace LuaFunctions {
// The module of the running state.
inline const LuaModule& api() { return *LuaModule::current; }
// The instance of the run; the functions only run inside one.
LuaInstance& currentInstance();
} // namespace LuaFunctions

// Registers the globals (under "_G") and the table `obj` in a state.
void registerScriptFunctions(const LuaModule& module, lua_State* L);

// The table of a function library: name and function, in registration order.
struct ScriptFunction {
  const char* name;
  lua_CFunction function;
};
const ScriptFunction* globalScriptFunctions(int& count);
const ScriptFunction* objScriptFunctions(int& count);

// Runs a body returning the number of its results; an exception becomes a Lua error with its
// text, raised after the exception object is gone.
template <class Body>
int luaGuard(lua_State* L, Body&& body)
{
  char message[1024];
  try {
    return body();
  } catch (const std::exception& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
  } catch (...) {
    // LuaJIT raises its errors as a foreign exception (no C++ type): that one goes on to Lua.
    if (!abi::__cxa_current_exception_type())
      throw;
    std::snprintf(message, sizeof message, "%s", "unknown exception");
  }
  return LuaModule::current->luaL_error(L, "%s", message);
}

} // namespace Plugin
