#pragma once
// The Lua engines: the bound library, the pool of states scripts borrow by nesting depth (at most
// four), the restricted template that runs code from documents ("スクリプト制御") with a fresh
// environment per run, and the immediate state of typed arithmetic (its own mutex, never the
// script lock: the UI thread must not wait for a render thread's script).
//
// Restricted and immediate states have no dofile, loadfile, string.dump, newproxy, io, os,
// package or require, refuse binary chunks, and end a run that passes the time limit with "script
// timeout": from then on every hook call and every pattern step raises again, so no pcall inside
// the run can go on. Their memory is capped (256 MB; past it "not enough memory").
// A state whose call faulted (the guard caught a signal inside the library) is left as it is and
// never used again. Compiled chunks are kept per state by their exact text, up to about 8 MB of
// them; a restricted run's chunk lets go of the run's environment when the run ends.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Plugin/Script/LuaModule.h"
#include "Plugin/Script/ScriptPlugin.h"

namespace Plugin {

class ScriptFrameBudget;

class LuaBase : public ScriptPlugin {
public:
  static constexpr int kMaxDepth = 4;

  LuaBase(std::wstring label, std::string key, std::wstring libraryFileName);
  // Closes the pooled states, the template and the immediate state, then frees the library.
  ~LuaBase() override;

  std::unique_ptr<ScriptPluginInstance> createMovementInstance(const Effect::MovementBase& movement,
                                                               const ScriptInformation& information,
                                                               const Effect::EffectItemNumber& item,
                                                               const Render::SectionInfo& section,
                                                               const Render::ObjectContext& context) override;
  std::unique_ptr<ScriptPluginInstance> createEffectInstance(ScriptInstance& effect,
                                                             Render::ObjectContext& context) override;
  // "return 1+2*3" gives 7: no library, no script function. Throws "loadstring failed" or
  // "pcall failed" (no log line), "script timeout" past the time limit.
  double executeScript(const std::string& text) override;

  // The script lock must be held for these.
  // The pooled state of the current depth (made when missing); the fifth level throws "lua
  // recursive call limit exceeded.".
  lua_State* createLuaState();
  // Gives the state of the innermost borrow back; a faulted one leaves the pool.
  void releaseLuaState(lua_State* L, bool faulted);
  // The restricted template, or a state of its own when the template is in use (owned = true,
  // close it with releaseRestrictedState).
  lua_State* createLuaStateRestricted(bool& owned);
  void releaseRestrictedState(lua_State* L, bool owned, bool faulted);
  // Pushes a table fit as the environment of one restricted run: the template's functions,
  // copies of string, table, math, coroutine and obj, its own load and loadstring. The run's
  // globals (getfenv(0)) and the strings' metatable are made anew too: nothing another run
  // changed is seen.
  void pushRestrictedEnvironment(lua_State* L);
  // The environment of the restricted run going on in the state.
  void pushCurrentEnvironment(lua_State* L) const;
  // The restricted template's own globals (a run's thread globals are the run's environment).
  void pushTemplateGlobals(lua_State* L) const;

  // Pushes the compiled text (cached per state by its exact text) and returns 0, or pushes the
  // error message and returns the load's error code.
  int loadChunk(lua_State* L, const std::string& text);
  // lua_pcall inside the fault guard; a fault throws the structured exception naming the call
  // and the place, and sets `faulted`.
  int callProtected(lua_State* L, int nargs, int nresults, const char* calledName, const char* place, bool& faulted);

  LuaModule& module() { return module_; }
  // Bytes the restricted template holds now (0 before it is made), with `live` what it holds
  // after a full collection; the script lock must be held.
  std::size_t restrictedMemory(bool live = false) const;

  // How long a restricted or immediate run may take (5 s); tests shorten it.
  static void setRunTimeLimit(std::chrono::milliseconds limit);
  static std::chrono::milliseconds runTimeLimit();
  // How much memory a restricted or immediate state may hold during a run (256 MB); tests
  // lower it.
  static void setMemoryLimit(std::size_t bytes);
  // From a C function of a limited state that loops: raises "script timeout" (and stops the
  // run) once the run on this thread has passed its time.
  static void checkRunLimit(const LuaModule& module, lua_State* L);

  // Starts and ends the time and memory limits of a run of the limited state on this thread
  // (nests: the outer limit comes back, an inner run ends no later than the outer). The
  // outermost run on a thread working for a frame also ends when the frame's script time is
  // spent or the frame is given up (ScriptFrameBudget); with no time left it throws
  // ScriptSkipped and nothing runs.
  class RunLimit {
  public:
    RunLimit(const LuaModule& module, lua_State* L);
    ~RunLimit();
    RunLimit(const RunLimit&) = delete;
    RunLimit& operator=(const RunLimit&) = delete;
    // The run's frame is given up: whatever the run ended with is of no use.
    bool frameAbandoned() const;

  private:
    const LuaModule* savedModule_;
    std::int64_t savedDeadline_;
    void* savedBudget_;
    ScriptFrameBudget* savedFrame_;
    lua_State* L_;
    void* budget_ = nullptr;
    bool budgetWasActive_ = false;
    ScriptFrameBudget* frame_ = nullptr;
    std::int64_t start_ = 0;
    std::uint64_t ticket_ = 0;
  };

private:
  lua_State* newState(const char* place);
  lua_State* newRestrictedState(const char* place);
  void openRestrictedLibraries(lua_State* L);
  void limitRuns(lua_State* L);
  void closeState(lua_State* L);

  LuaModule module_;
  std::vector<lua_State*> pool_;
  int depth_ = 0;
  lua_State* restricted_ = nullptr;
  bool restrictedBusy_ = false;
  std::mutex immediateMutex_;
  lua_State* immediate_ = nullptr;
};

// "lua": the reference Lua 5.1 library.
class LuaScript : public LuaBase {
public:
  LuaScript();
};

// "luaJIT": LuaJIT 2.1, the default engine.
class LuaJitScript : public LuaBase {
public:
  LuaJitScript();
};

} // namespace Plugin
