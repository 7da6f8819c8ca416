// obj.module(name): a table of the module's functions, each a closure of the dispatcher with the
// function's entry as its upvalue. A call hands the module the parameter table, through which it
// reads the call's arguments and pushes its results; its error text becomes the script error.
#include <cstring>
#include <deque>
#include <string>

#include "Platform/SignalGuard.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/ScriptModuleService.h"
#include "System/Exception.h"
#include "System/Text.h"

namespace Plugin::LuaFunctions {
namespace {

// The one call in progress (valid under the script lock, on the script's thread).
struct CallContext {
  lua_State* L = nullptr;
  const LuaModule* m = nullptr;
  // Fixed when the call starts, so results pushed later are not mistaken for arguments.
  int arguments = 0;
  // Counts completed pushes and becomes the number of values returned to Lua.
  int results = 0;
  // Empty means no error; any other text turns the finished call into a script error.
  std::string error;
  bool failed = false;
  // Texts handed to the module: copies that live until the call ends.
  std::deque<std::string> texts;
};
// Null outside a call. The getters check it through inRange; the push functions dereference it
// directly and so need a call in progress.
CallContext* g_call = nullptr;

bool inRange(int index) { return g_call && index >= 0 && index < g_call->arguments; }
// The module counts arguments from 0, the Lua stack from 1: argument 0 is slot 1.
int slot(int index) { return index + 1; }

const char* keep(const char* text, size_t length)
{
  if (!text)
    return nullptr;
  // A deque does not move its elements when it grows at the end, so pointers handed out earlier
  // stay valid. A vector would move short strings and break them.
  g_call->texts.emplace_back(text, length);
  return g_call->texts.back().c_str();
}

// A value converted to text (numbers too), copied; null for other types. Pops nothing.
const char* textAt(int stackIndex)
{
  const int type = g_call->m->lua_type(g_call->L, stackIndex);
  if (type != LUA_TSTRING && type != LUA_TNUMBER)
    return nullptr;
  // A number is converted on a copy, so the argument itself stays a number.
  g_call->m->lua_pushvalue(g_call->L, stackIndex);
  size_t length = 0;
  const char* text = g_call->m->lua_tolstring(g_call->L, -1, &length);
  // Copied before the pop, since Lua may collect the string once the stack no longer holds it.
  const char* kept = keep(text, length);
  g_call->m->pop(g_call->L, 1);
  return kept;
}

// Pushes the field or element of a table argument; false (nothing pushed) for a non-table.
bool pushField(int index, const char* key)
{
  if (!inRange(index) || !key || g_call->m->lua_type(g_call->L, slot(index)) != LUA_TTABLE)
    return false;
  g_call->m->lua_checkstack(g_call->L, 2);
  g_call->m->lua_pushstring(g_call->L, key);
  // A raw read runs no metamethods. A missing key pushes nil and the function still returns true,
  // so the caller has one value to pop in either case. The slot is absolute, so the pushed key
  // does not shift it.
  g_call->m->lua_rawget(g_call->L, slot(index));
  return true;
}
bool pushElement(int index, int i)
{
  if (!inRange(index) || g_call->m->lua_type(g_call->L, slot(index)) != LUA_TTABLE)
    return false;
  g_call->m->lua_checkstack(g_call->L, 2);
  // Element 0 for the module is index 1 in the Lua table.
  g_call->m->lua_rawgeti(g_call->L, slot(index), i + 1);
  return true;
}

// Every push grows the stack first (a module may push any number of results).
void grow(int n) { g_call->m->lua_checkstack(g_call->L, n + 2); }

int getParamNum() { return g_call ? g_call->arguments : 0; }
// An index out of range gives 0, as does a value that Lua cannot convert to a number, so the
// module cannot tell either from a real 0.
int getParamInt(int index) { return inRange(index) ? int(g_call->m->lua_tointeger(g_call->L, slot(index))) : 0; }
double getParamDouble(int index) { return inRange(index) ? g_call->m->lua_tonumber(g_call->L, slot(index)) : 0.0; }
// The pointer leads to a copy in the call's texts and ends with the call; a module has to copy
// what it wants to keep.
const char* getParamString(int index) { return inRange(index) ? textAt(slot(index)) : nullptr; }
void* getParamData(int index)
{
  if (!inRange(index))
    return nullptr;
  // Only full and light userdata have an address to give; other types return null.
  const int type = g_call->m->lua_type(g_call->L, slot(index));
  return type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA ? g_call->m->lua_touserdata(g_call->L, slot(index))
                                                             : nullptr;
}
// Reads the value that pushField or pushElement left on top, then pops it, so the stack is level
// again. When nothing was pushed it returns the default and pops nothing.
template <class T, class Read>
T popped(bool pushed, T none, Read read)
{
  if (!pushed)
    return none;
  T value = read();
  g_call->m->pop(g_call->L, 1);
  return value;
}
int getParamTableInt(int index, const char* key)
{
  return popped(pushField(index, key), 0, [] { return int(g_call->m->lua_tointeger(g_call->L, -1)); });
}
double getParamTableDouble(int index, const char* key)
{
  return popped(pushField(index, key), 0.0, [] { return double(g_call->m->lua_tonumber(g_call->L, -1)); });
}
const char* getParamTableString(int index, const char* key)
{
  // textAt copies the text before popped removes the field, so the returned pointer does not
  // depend on the table.
  return popped(pushField(index, key), static_cast<const char*>(nullptr), [] { return textAt(-1); });
}
bool getParamTableBoolean(int index, const char* key)
{
  // Follows Lua's idea of truth: nil and false are false, while 0 and an empty string are true.
  return popped(pushField(index, key), false, [] { return g_call->m->lua_toboolean(g_call->L, -1) != 0; });
}
int getParamArrayNum(int index)
{
  // lua_objlen gives the element count of a table without holes; with nil gaps the result may be
  // any border.
  return inRange(index) && g_call->m->lua_type(g_call->L, slot(index)) == LUA_TTABLE
             ? int(g_call->m->lua_objlen(g_call->L, slot(index)))
             : 0;
}
int getParamArrayInt(int index, int i)
{
  return popped(pushElement(index, i), 0, [] { return int(g_call->m->lua_tointeger(g_call->L, -1)); });
}
double getParamArrayDouble(int index, int i)
{
  return popped(pushElement(index, i), 0.0, [] { return double(g_call->m->lua_tonumber(g_call->L, -1)); });
}
const char* getParamArrayString(int index, int i)
{
  return popped(pushElement(index, i), static_cast<const char*>(nullptr), [] { return textAt(-1); });
}
bool getParamBoolean(int index) { return inRange(index) && g_call->m->lua_toboolean(g_call->L, slot(index)) != 0; }

// Called once per finished result. A table or an array counts as one, however many elements it
// has.
void pushed() { ++g_call->results; }
void pushResultInt(int value)
{
  grow(1);
  g_call->m->lua_pushinteger(g_call->L, value);
  pushed();
}
void pushResultDouble(double value)
{
  grow(1);
  g_call->m->lua_pushnumber(g_call->L, value);
  pushed();
}
void pushResultString(const char* text)
{
  grow(1);
  // A null text becomes nil and still counts, so the results after it keep their positions.
  if (text)
    g_call->m->lua_pushstring(g_call->L, text);
  else
    g_call->m->lua_pushnil(g_call->L);
  pushed();
}
void pushResultData(void* p)
{
  grow(1);
  // Only the address is passed: Lua neither owns nor frees the memory behind it.
  g_call->m->lua_pushlightuserdata(g_call->L, p);
  pushed();
}
void pushResultBoolean(bool value)
{
  grow(1);
  g_call->m->lua_pushboolean(g_call->L, value ? 1 : 0);
  pushed();
}
// Builds one table result from parallel key and value arrays. Null arrays or a count of zero or
// less give an empty table, not a missing result.
template <class T, class Push>
void pushTable(const char** keys, T* values, int count, Push push)
{
  grow(3);
  g_call->m->lua_createtable(g_call->L, 0, count > 0 ? count : 0);
  for (int i = 0; keys && values && i < count; ++i) {
    // A null key is skipped together with its value, before anything is pushed.
    if (!keys[i])
      continue;
    push(values[i]);
    // Takes the value off the stack, so the table is on top again for the next round. A nil value,
    // as pushText gives for null, leaves the key absent.
    g_call->m->lua_setfield(g_call->L, -2, keys[i]);
  }
  pushed();
}
template <class T, class Push>
void pushArray(T* values, int count, Push push)
{
  grow(3);
  g_call->m->lua_createtable(g_call->L, count > 0 ? count : 0, 0);
  for (int i = 0; values && i < count; ++i) {
    push(values[i]);
    // Values go to indices 1 .. count; a null text stores nil at its index and leaves a hole
    // there.
    g_call->m->lua_rawseti(g_call->L, -2, i + 1);
  }
  pushed();
}
// The element writers push without counting. Using pushResultInt inside a table would raise the
// result count and return wrong values.
void pushInt(int v) { g_call->m->lua_pushinteger(g_call->L, v); }
void pushDouble(double v) { g_call->m->lua_pushnumber(g_call->L, v); }
void pushText(const char* v)
{
  if (v)
    g_call->m->lua_pushstring(g_call->L, v);
  else
    g_call->m->lua_pushnil(g_call->L);
}
void pushResultTableInt(const char** keys, int* values, int count) { pushTable(keys, values, count, pushInt); }
void pushResultTableDouble(const char** keys, double* values, int count) { pushTable(keys, values, count, pushDouble); }
void pushResultTableString(const char** keys, const char** values, int count)
{
  pushTable(keys, values, count, pushText);
}
void pushResultArrayInt(int* values, int count) { pushArray(values, count, pushInt); }
void pushResultArrayDouble(double* values, int count) { pushArray(values, count, pushDouble); }
void pushResultArrayString(const char** values, int count) { pushArray(values, count, pushText); }
void setError(const char* message)
{
  if (g_call)
    g_call->error = message ? message : "";
}

// Filled by position, so the order has to match the members of SCRIPT_MODULE_PARAM_TABLE. One
// table serves every call, as the state lies in g_call.
SCRIPT_MODULE_PARAM_TABLE g_table = {getParamNum,
                                     getParamInt,
                                     getParamDouble,
                                     getParamString,
                                     getParamData,
                                     getParamTableInt,
                                     getParamTableDouble,
                                     getParamTableString,
                                     getParamArrayNum,
                                     getParamArrayInt,
                                     getParamArrayDouble,
                                     getParamArrayString,
                                     pushResultInt,
                                     pushResultDouble,
                                     pushResultString,
                                     pushResultData,
                                     pushResultTableInt,
                                     pushResultTableDouble,
                                     pushResultTableString,
                                     pushResultArrayInt,
                                     pushResultArrayDouble,
                                     pushResultArrayString,
                                     setError,
                                     getParamBoolean,
                                     pushResultBoolean,
                                     getParamTableBoolean};

// The dispatcher of one module function.
int call(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  // The upvalue is the address that module() bound to this closure.
  auto* entry = static_cast<SCRIPT_MODULE_FUNCTION*>(m.lua_touserdata(L, lua_upvalueindex(1)));
  if (!entry || !entry->func)
    return m.luaL_error(L, "undefine function");
  // A plain array outside the inner block. luaL_error jumps out without running destructors, so
  // the context and its strings have to be gone by then while the message survives. Longer texts
  // are cut to 1023 bytes.
  char message[1024];
  int results = 0;
  {
    CallContext context;
    context.L = L;
    context.m = &m;
    context.arguments = m.lua_gettop(L);
    // Saved and put back, so that a module call made during another one returns to the outer
    // call's context.
    CallContext* outer = g_call;
    g_call = &context;
    System::StructuredExceptionInfo info;
    // A fault inside the module ends the script run, not the program.
    const bool ran = Platform::runGuarded([&] { entry->func(&g_table); }, info);
    // Restored before the outcome is looked at, so a fault does not leave g_call pointing at a
    // dead context.
    g_call = outer;
    if (!ran) {
      const std::string text =
          System::makePluginStructuredException("func", "Plugin::ScriptModule::call", info, entry->name).what();
      std::snprintf(message, sizeof message, "%s", text.c_str());
      results = -1;
    } else if (!context.error.empty()) {
      std::snprintf(message, sizeof message, "%s", context.error.c_str());
      results = -1;
    } else {
      // Lua takes this many values from the top of the stack and drops the arguments below them.
      results = context.results;
    }
  }
  // Reached after the context is destroyed. The "%s" keeps percent signs in the module's text from
  // being read as a format.
  if (results < 0)
    return m.luaL_error(L, "%s", message);
  return results;
}

} // namespace

int module(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  size_t length = 0;
  const char* name = m.luaL_checklstring(L, 1, &length);
  ScriptModule* found = nullptr;
  if (ScriptModuleService* service = ScriptModuleService::Get())
    found = service->find(System::utf8ToWide(std::string_view(name, length)));
  if (!found)
    return m.luaL_error(L, "module not found");
  m.lua_checkstack(L, 4);
  // A new table is made on each call; the size is only a hint that saves growing it.
  m.lua_createtable(L, 0, int(found->functions.size()));
  // By reference, because the address of the element itself becomes the upvalue. The functions
  // must not move or be freed while a script can still call one of these closures.
  for (SCRIPT_MODULE_FUNCTION& f : found->functions) {
    char key[256];
    // Copied into a plain array, so the temporary string is gone before the Lua calls below, which
    // may raise an error. A name is cut to 255 bytes.
    std::snprintf(key, sizeof key, "%s", System::wideToUtf8(f.name).c_str());
    m.lua_pushlightuserdata(L, &f);
    m.lua_pushcclosure(L, call, 1);
    m.lua_setfield(L, -2, key);
  }
  return 1;
}

} // namespace Plugin::LuaFunctions
