/*
 * Opens a Lua library at run time and fills a table of function pointers from it, so that the rest
 * of the program can call Lua without linking it. loadModule opens the library and has resolve
 * look up each function by name; a missing one undoes the load. A mutex guards the handle, and a
 * non-null handle means that the library is loaded and resolved. Calls through the pointers take
 * no lock, so they must come after a successful load and before freeModule.
 */
#include "Plugin/Script/LuaModule.h"

#include <dlfcn.h>

#include <cerrno>

#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

// LuaInstance sets this for a run and puts the former value back at its end, so nested runs each
// see their own library.
LuaModule* LuaModule::current = nullptr;

namespace {

constexpr const char* kPlace = "Plugin::LuaModule::loadModule";

// The name of the last dlerror, as the note of the exception.
std::runtime_error loaderError(const char* call)
{
  // dlerror clears the error as it returns it, so it is read once and kept.
  const char* reason = dlerror();
  return System::makeException(kPlace, call, reason ? reason : "unknown");
}

// The type comes from the slot alone: dlsym knows no signatures, so the declaration in the header
// must match the library's function.
template <class F>
void bind(void* handle, F& slot, const char* name)
{
  void* symbol = dlsym(handle, name);
  if (!symbol)
    throw loaderError("dlsym");
  slot = reinterpret_cast<F>(symbol);
}

} // namespace

LuaModule::~LuaModule()
{
  // freeModule can throw, and an exception leaving a destructor would end the program.
  try {
    freeModule();
  } catch (...) {
  }
}

bool LuaModule::isLoaded() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr;
}

void LuaModule::loadModule(const std::wstring& fileName)
{
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle_)
    return;
  System::Log::infoWide(kPlace, L"load script module [%ls]", fileName.c_str());
  const std::string name = System::wideToUtf8(fileName);
  // Drops an error left by an earlier call, so that a later message belongs to this load.
  dlerror();
  // RTLD_LOCAL keeps the library's symbols out of the global scope, where two Lua libraries would
  // offer the same names; RTLD_NOW makes unresolved symbols fail here rather than at a first call.
  handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_)
    throw loaderError("dlopen");
  try {
    resolve();
  } catch (...) {
    // Clearing the handle as well lets isLoaded report false and a later call try again.
    dlclose(handle_);
    handle_ = nullptr;
    throw;
  }
}

void LuaModule::resolve()
{
// Slot and symbol name come from the same token, so they cannot drift apart.
#define TAVRIN2_BIND(name) bind(handle_, name, #name)
  TAVRIN2_BIND(luaL_checknumber);
  TAVRIN2_BIND(luaL_checkinteger);
  TAVRIN2_BIND(luaL_checklstring);
  TAVRIN2_BIND(lua_pcall);
  TAVRIN2_BIND(lua_tolstring);
  TAVRIN2_BIND(luaL_loadstring);
  TAVRIN2_BIND(lua_settop);
  TAVRIN2_BIND(luaL_register);
  TAVRIN2_BIND(luaL_openlibs);
  TAVRIN2_BIND(luaL_newstate);
  TAVRIN2_BIND(lua_close);
  TAVRIN2_BIND(lua_pushnumber);
  TAVRIN2_BIND(lua_setfield);
  TAVRIN2_BIND(lua_pushnil);
  TAVRIN2_BIND(lua_getfield);
  TAVRIN2_BIND(lua_tonumber);
  TAVRIN2_BIND(lua_tointeger);
  TAVRIN2_BIND(lua_pushinteger);
  TAVRIN2_BIND(lua_gettop);
  TAVRIN2_BIND(lua_createtable);
  TAVRIN2_BIND(lua_pushboolean);
  TAVRIN2_BIND(lua_isnumber);
  TAVRIN2_BIND(lua_isstring);
  TAVRIN2_BIND(lua_sethook);
  TAVRIN2_BIND(luaL_error);
  TAVRIN2_BIND(lua_settable);
  TAVRIN2_BIND(lua_type);
  TAVRIN2_BIND(lua_gettable);
  TAVRIN2_BIND(lua_pushstring);
  TAVRIN2_BIND(lua_pushlightuserdata);
  TAVRIN2_BIND(lua_touserdata);
  TAVRIN2_BIND(lua_toboolean);
  TAVRIN2_BIND(lua_isuserdata);
  TAVRIN2_BIND(lua_newuserdata);
  TAVRIN2_BIND(lua_next);
  TAVRIN2_BIND(lua_objlen);
  TAVRIN2_BIND(lua_rawget);
  TAVRIN2_BIND(lua_rawgeti);
  TAVRIN2_BIND(lua_rawseti);
  TAVRIN2_BIND(luaopen_base);
  TAVRIN2_BIND(luaopen_math);
  TAVRIN2_BIND(luaopen_string);
  TAVRIN2_BIND(luaopen_table);
  TAVRIN2_BIND(lua_pushcclosure);
  TAVRIN2_BIND(lua_call);
  TAVRIN2_BIND(lua_checkstack);
  TAVRIN2_BIND(lua_gc);
  TAVRIN2_BIND(lua_setfenv);
  TAVRIN2_BIND(lua_setmetatable);
  TAVRIN2_BIND(lua_pushvalue);
  TAVRIN2_BIND(lua_remove);
  TAVRIN2_BIND(lua_insert);
  TAVRIN2_BIND(lua_rawset);
  TAVRIN2_BIND(lua_pushlstring);
  TAVRIN2_BIND(lua_error);
  TAVRIN2_BIND(lua_replace);
  TAVRIN2_BIND(lua_concat);
  TAVRIN2_BIND(lua_getallocf);
  TAVRIN2_BIND(lua_setallocf);
  TAVRIN2_BIND(luaL_argerror);
  TAVRIN2_BIND(lua_typename);
  TAVRIN2_BIND(luaL_optinteger);
  TAVRIN2_BIND(lua_tothread);
  TAVRIN2_BIND(lua_getupvalue);
  TAVRIN2_BIND(luaL_where);
#undef TAVRIN2_BIND
  // Looked up without bind, because its absence is no error: callers must test it for null.
  luaJIT_setmode = reinterpret_cast<int (*)(lua_State*, int, int)>(dlsym(handle_, "luaJIT_setmode"));
}

// States created by the library must be closed before this, since their code is unmapped with it.
// The pointers keep their old values.
void LuaModule::freeModule()
{
  std::lock_guard<std::mutex> lock(mutex_);
  if (!handle_)
    return;
  System::Log::info("Plugin::LuaModule::freeModule", "free script module");
  // On failure the handle stays set, so the module still counts as loaded.
  if (dlclose(handle_) != 0) {
    const char* reason = dlerror();
    throw System::makeException("Plugin::LuaModule::freeModule", "dlclose", reason ? reason : "unknown");
  }
  handle_ = nullptr;
}

} // namespace Plugin
