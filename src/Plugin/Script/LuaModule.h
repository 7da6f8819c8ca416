#pragma once
// The C API of one Lua library, resolved by name with dlsym: the reference Lua 5.1 library
// ("liblua5.1.so.0") or LuaJIT ("libluajit-5.1.so.2"). Neither is linked; script functions reach
// Lua only through these pointers (the current module while a script runs). The header of Lua 5.1
// gives the types and constants, which both libraries share.
#include <mutex>
#include <string>

extern "C" {
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
}

namespace Plugin {

class LuaModule {
public:
  LuaModule() = default;
  ~LuaModule();
  LuaModule(const LuaModule&) = delete;
  LuaModule& operator=(const LuaModule&) = delete;

  // Loads the library once (the system's search order finds it) and resolves every function.
  // Throws the "dlopen" / "dlsym" error at "Plugin::LuaModule::loadModule"; a library that misses
  // a function is released again, so the next request tries anew. Safe from several threads.
  void loadModule(const std::wstring& fileName);
  // Releases the library; nothing without one.
  void freeModule();
  bool isLoaded() const;

  // The module of the script that runs now (valid only under the script lock).
  static LuaModule* current;

  // The functions every engine needs, in resolution order.
  lua_Number (*luaL_checknumber)(lua_State*, int) = nullptr;
  lua_Integer (*luaL_checkinteger)(lua_State*, int) = nullptr;
  const char* (*luaL_checklstring)(lua_State*, int, size_t*) = nullptr;
  int (*lua_pcall)(lua_State*, int, int, int) = nullptr;
  const char* (*lua_tolstring)(lua_State*, int, size_t*) = nullptr;
  int (*luaL_loadstring)(lua_State*, const char*) = nullptr;
  void (*lua_settop)(lua_State*, int) = nullptr;
  void (*luaL_register)(lua_State*, const char*, const luaL_Reg*) = nullptr;
  void (*luaL_openlibs)(lua_State*) = nullptr;
  lua_State* (*luaL_newstate)() = nullptr;
  void (*lua_close)(lua_State*) = nullptr;
  void (*lua_pushnumber)(lua_State*, lua_Number) = nullptr;
  void (*lua_setfield)(lua_State*, int, const char*) = nullptr;
  void (*lua_pushnil)(lua_State*) = nullptr;
  void (*lua_getfield)(lua_State*, int, const char*) = nullptr;
  lua_Number (*lua_tonumber)(lua_State*, int) = nullptr;
  lua_Integer (*lua_tointeger)(lua_State*, int) = nullptr;
  void (*lua_pushinteger)(lua_State*, lua_Integer) = nullptr;
  int (*lua_gettop)(lua_State*) = nullptr;
  void (*lua_createtable)(lua_State*, int, int) = nullptr;
  void (*lua_pushboolean)(lua_State*, int) = nullptr;
  int (*lua_isnumber)(lua_State*, int) = nullptr;
  int (*lua_isstring)(lua_State*, int) = nullptr;
  int (*lua_sethook)(lua_State*, lua_Hook, int, int) = nullptr;
  int (*luaL_error)(lua_State*, const char*, ...) = nullptr;
  void (*lua_settable)(lua_State*, int) = nullptr;
  int (*lua_type)(lua_State*, int) = nullptr;
  void (*lua_gettable)(lua_State*, int) = nullptr;
  void (*lua_pushstring)(lua_State*, const char*) = nullptr;
  void (*lua_pushlightuserdata)(lua_State*, void*) = nullptr;
  void* (*lua_touserdata)(lua_State*, int) = nullptr;
  int (*lua_toboolean)(lua_State*, int) = nullptr;
  int (*lua_isuserdata)(lua_State*, int) = nullptr;
  void* (*lua_newuserdata)(lua_State*, size_t) = nullptr;
  int (*lua_next)(lua_State*, int) = nullptr;
  size_t (*lua_objlen)(lua_State*, int) = nullptr;
  void (*lua_rawget)(lua_State*, int) = nullptr;
  void (*lua_rawgeti)(lua_State*, int, int) = nullptr;
  void (*lua_rawseti)(lua_State*, int, int) = nullptr;
  int (*luaopen_base)(lua_State*) = nullptr;
  int (*luaopen_math)(lua_State*) = nullptr;
  int (*luaopen_string)(lua_State*) = nullptr;
  int (*luaopen_table)(lua_State*) = nullptr;
  void (*lua_pushcclosure)(lua_State*, lua_CFunction, int) = nullptr;
  void (*lua_call)(lua_State*, int, int) = nullptr;
  // Beyond those: stack room for long pushes, environments of the restricted runs, garbage
  // collection, raw sets and the plain error raise.
  int (*lua_checkstack)(lua_State*, int) = nullptr;
  int (*lua_gc)(lua_State*, int, int) = nullptr;
  int (*lua_setfenv)(lua_State*, int) = nullptr;
  int (*lua_setmetatable)(lua_State*, int) = nullptr;
  void (*lua_pushvalue)(lua_State*, int) = nullptr;
  void (*lua_remove)(lua_State*, int) = nullptr;
  void (*lua_insert)(lua_State*, int) = nullptr;
  void (*lua_rawset)(lua_State*, int) = nullptr;
  void (*lua_pushlstring)(lua_State*, const char*, size_t) = nullptr;
  int (*lua_error)(lua_State*) = nullptr;
  // The bounded pattern functions and the memory cap of the limited states.
  void (*lua_replace)(lua_State*, int) = nullptr;
  void (*lua_concat)(lua_State*, int) = nullptr;
  lua_Alloc (*lua_getallocf)(lua_State*, void**) = nullptr;
  void (*lua_setallocf)(lua_State*, lua_Alloc, void*) = nullptr;
  int (*luaL_argerror)(lua_State*, int, const char*) = nullptr;
  const char* (*lua_typename)(lua_State*, int) = nullptr;
  lua_Integer (*luaL_optinteger)(lua_State*, int, lua_Integer) = nullptr;
  // The watched coroutines of the limited states.
  lua_State* (*lua_tothread)(lua_State*, int) = nullptr;
  const char* (*lua_getupvalue)(lua_State*, int, int) = nullptr;
  void (*luaL_where)(lua_State*, int) = nullptr;
  // LuaJIT only (null for Lua 5.1): switches the compiler of a state.
  int (*luaJIT_setmode)(lua_State*, int, int) = nullptr;

  // Shorthands for the macros of the header, which would call the unlinked library.
  void pop(lua_State* L, int n) const { lua_settop(L, -n - 1); }
  const char* toString(lua_State* L, int index) const { return lua_tolstring(L, index, nullptr); }
  void newTable(lua_State* L) const { lua_createtable(L, 0, 0); }

private:
  void resolve();

  mutable std::mutex mutex_;
  void* handle_ = nullptr;
};

} // namespace Plugin
