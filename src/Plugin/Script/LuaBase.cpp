#include "Plugin/Script/LuaBase.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/SignalGuard.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Plugin/Script/LuaPatterns.h"
#include "Plugin/Script/LuaPixelPrelude.h"
#include "Plugin/Script/ScriptFrameBudget.h"
#include "System/Exception.h"

namespace Plugin {
namespace {

std::atomic<std::int64_t> gRunLimitMs{5000};
std::atomic<std::size_t> gMemoryLimit{std::size_t(256) << 20};

// The memory of one limited state: what it holds now, counted by an allocator put in front of
// the library's own. Growth past the limit is refused while a run goes on (the library raises
// "not enough memory"); outside runs our own set-up code is never refused.
struct MemoryBudget {
  lua_Alloc inner = nullptr;
  void* innerData = nullptr;
  std::int64_t used = 0;
  // What a full collection left (or what the state held when made): held memory past it may be
  // garbage.
  std::int64_t live = 0;
  bool active = false;
  bool refused = false;
};

void* budgetAlloc(void* data, void* block, size_t oldSize, size_t newSize)
{
  auto* budget = static_cast<MemoryBudget*>(data);
  if (!block)
    oldSize = 0;
  if (budget->active && newSize > oldSize &&
      budget->used + std::int64_t(newSize - oldSize) > std::int64_t(gMemoryLimit.load(std::memory_order_relaxed))) {
    budget->refused = true;
    return nullptr;
  }
  void* result = budget->inner(budget->innerData, block, oldSize, newSize);
  if (result || newSize == 0)
    budget->used = std::max<std::int64_t>(0, budget->used + std::int64_t(newSize) - std::int64_t(oldSize));
  return result;
}

// The budget of a limited state (shared by its coroutines); null for the others.
MemoryBudget* budgetOf(const LuaModule& m, lua_State* L)
{
  void* data = nullptr;
  return m.lua_getallocf(L, &data) == budgetAlloc ? static_cast<MemoryBudget*>(data) : nullptr;
}

// The deadline of this thread's limited run (steady-clock nanoseconds; 0 none), the module whose
// error function ends it and the budget that names its state.
thread_local std::int64_t tDeadline = 0;
thread_local const LuaModule* tLimitModule = nullptr;
thread_local void* tLimitBudget = nullptr;
// The frame whose script time the outermost limited run on this thread spends, if any.
thread_local ScriptFrameBudget* tFrameBudget = nullptr;

std::int64_t nowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void timeoutHook(lua_State* L, lua_Debug*);

// Whether L is the state of the limited run going on (not a state whose set-up runs inside it).
bool isLimitedRun(const LuaModule& m, lua_State* L)
{
  if (tDeadline == 0)
    return false;
  void* data = nullptr;
  m.lua_getallocf(L, &data);
  return data == tLimitBudget;
}

// Past the deadline: the hook now fires at every instruction, so whatever pcall catches the
// error, the code around it raises again at once, up to the run's own call.
[[noreturn]] void stopRun(const LuaModule& m, lua_State* L)
{
  m.lua_sethook(L, timeoutHook, LUA_MASKCOUNT, 1);
  m.luaL_error(L, "script timeout");
  __builtin_unreachable();
}

// Also when the frame of the run is given up: its result will not be used.
bool pastDeadline(const LuaModule& m, lua_State* L)
{
  return isLimitedRun(m, L) && (nowNs() >= tDeadline || (tFrameBudget && tFrameBudget->abandoned()));
}

// Count hook of the limited states: raises "script timeout" once the run's deadline passed.
void timeoutHook(lua_State* L, lua_Debug*)
{
  if (tLimitModule && pastDeadline(*tLimitModule, L))
    stopRun(*tLimitModule, L);
}

// The message handler of the restricted xpcall. An error raised by the hook reaches the handler
// while the hooks are still off, so once the run has passed its time the script's own handler
// is not called: it could loop unhooked.
int guardedMessageHandler(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  if (pastDeadline(m, L)) {
    m.lua_pushstring(L, "script timeout");
    return 1;
  }
  m.lua_pushvalue(L, lua_upvalueindex(1));
  m.lua_insert(L, 1);
  m.lua_call(L, m.lua_gettop(L) - 1, 1);
  return 1;
}

// xpcall(f, handler [, ...]) as the library's: the extra arguments reach f where the engine
// passes them (LuaJIT).
int restrictedXpcall(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  if (m.lua_gettop(L) < 2)
    m.luaL_error(L, "bad argument #2 to 'xpcall' (value expected)");
  if (!m.luaJIT_setmode)
    m.lua_settop(L, 2);
  const int arguments = m.lua_gettop(L) - 2;
  m.lua_pushvalue(L, 2);
  m.lua_pushcclosure(L, guardedMessageHandler, 1);
  m.lua_insert(L, 1); // guarded handler, f, handler, arguments
  m.lua_remove(L, 3);
  const int status = m.lua_pcall(L, arguments, LUA_MULTRET, 1);
  m.lua_pushboolean(L, status == 0);
  m.lua_replace(L, 1);
  return m.lua_gettop(L);
}

constexpr int kHookCount = 10000;

// Stops a limited run whose few instructions are each a long library call (an upper of a large
// string, a sort of a large table), which the count hook would see only minutes late: a thread
// waits for the earliest deadline of the runs going on and then sets the every-instruction hook
// on that run's state (lua_sethook may be called from another thread), so the hook raises
// "script timeout" right after the call. It also polls the frames of the runs that spend one, so
// a long call of a frame that is given up ends soon too.
class RunWatch {
public:
  static RunWatch& instance()
  {
    // Never destroyed: a run may end on another thread while the process exits.
    static RunWatch* watch = new RunWatch;
    return *watch;
  }

  // `restart`: a run starts with the plain count, set here so the thread never undoes a hook it
  // set (a coroutine resumed inside a run keeps its hook).
  std::uint64_t watch(const LuaModule& module, lua_State* L, std::int64_t deadline, const ScriptFrameBudget* frame,
                      bool restart = true)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (restart)
      module.lua_sethook(L, timeoutHook, LUA_MASKCOUNT, kHookCount);
    if (!started_) {
      std::thread([this] { run(); }).detach();
      started_ = true;
    }
    const std::uint64_t ticket = ++lastTicket_;
    runs_.push_back({ticket, &module, L, deadline, frame});
    wake_.notify_one();
    return ticket;
  }

  // After this the state is not touched by the watch (it may be closed).
  void unwatch(std::uint64_t ticket)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(runs_.begin(), runs_.end(), [ticket](const Run& r) { return r.ticket == ticket; });
    if (it != runs_.end()) {
      *it = runs_.back();
      runs_.pop_back();
    }
  }

  // At exit the thread ends by itself; what it uses is never destroyed.
  void stop()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }

private:
  struct Run {
    std::uint64_t ticket;
    const LuaModule* module;
    lua_State* L;
    std::int64_t deadline;
    const ScriptFrameBudget* frame;
    bool stopped = false;
  };
  static constexpr std::int64_t kFramePollNs = 20 * 1000000;

  void run()
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      const std::int64_t now = nowNs();
      std::int64_t next = INT64_MAX;
      for (Run& r : runs_) {
        if (r.stopped)
          continue;
        if (now >= r.deadline || (r.frame && r.frame->abandoned())) {
          r.module->lua_sethook(r.L, timeoutHook, LUA_MASKCOUNT, 1);
          r.stopped = true;
          continue;
        }
        next = std::min(next, r.frame ? std::min(r.deadline, now + kFramePollNs) : r.deadline);
      }
      if (next == INT64_MAX)
        wake_.wait(lock);
      else
        wake_.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next)));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Run> runs_;
  std::uint64_t lastTicket_ = 0;
  bool started_ = false;
  bool stopping_ = false;
};

struct RunWatchAtExit {
  ~RunWatchAtExit() { RunWatch::instance().stop(); }
} gRunWatchAtExit;

// Lua 5.1 keeps a hook per coroutine (LuaJIT one per state): while a limited run resumes a
// coroutine, the watch knows it too. What resume or the wrapped function raise goes on after the
// coroutine has left the watch.
std::uint64_t watchCoroutine(const LuaModule& m, lua_State* L, lua_State* co)
{
  if (!co || !isLimitedRun(m, L))
    return 0;
  return RunWatch::instance().watch(m, co, tDeadline, tFrameBudget, false);
}

int watchedResume(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  const std::uint64_t ticket = watchCoroutine(m, L, m.lua_tothread(L, 1));
  m.lua_pushvalue(L, lua_upvalueindex(1));
  m.lua_insert(L, 1);
  const int status = m.lua_pcall(L, m.lua_gettop(L) - 1, LUA_MULTRET, 0);
  if (ticket)
    RunWatch::instance().unwatch(ticket);
  if (status != 0)
    m.lua_error(L);
  return m.lua_gettop(L);
}

int watchedWrapCall(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  m.lua_pushvalue(L, lua_upvalueindex(1));
  lua_State* co = nullptr;
  if (m.lua_getupvalue(L, -1, 1)) {
    co = m.lua_tothread(L, -1);
    m.pop(L, 1);
  }
  const std::uint64_t ticket = watchCoroutine(m, L, co);
  m.lua_insert(L, 1);
  const int status = m.lua_pcall(L, m.lua_gettop(L) - 1, LUA_MULTRET, 0);
  if (ticket)
    RunWatch::instance().unwatch(ticket);
  if (status != 0) {
    // The position the library's wrapped function gives: where it was called.
    if (m.lua_isstring(L, -1)) {
      m.luaL_where(L, 1);
      m.lua_insert(L, -2);
      m.lua_concat(L, 2);
    }
    m.lua_error(L);
  }
  return m.lua_gettop(L);
}

int watchedWrap(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  m.lua_pushvalue(L, lua_upvalueindex(1));
  m.lua_insert(L, 1);
  m.lua_call(L, m.lua_gettop(L) - 1, 1);
  m.lua_pushcclosure(L, watchedWrapCall, 1);
  return 1;
}
// What the compiled chunks kept per state may hold before the cache starts anew (item values that
// change every frame make new texts; a text object's blocks are a chunk each).
constexpr std::size_t kChunkCacheBytes = std::size_t(8) << 20;
constexpr const char* kChunkCacheKey = "tavrin2.chunks";
constexpr const char* kChunkBytesKey = "tavrin2.chunkbytes";
constexpr const char* kEnvironmentKey = "tavrin2.environment";

// About what one chunk of that many bytes of text holds: its text (the key, and the chunk's
// name), its bytecode and constants, the prototype and the closure.
double chunkCost(std::size_t textBytes) { return 256.0 + 3.0 * double(textBytes); }

// Runs once in the restricted template, as trusted code: keeps the raw loaders as upvalues and
// returns what one run's environment is made of (metatables, the two loaders). Binary chunks
// (first byte 0x1B) are refused; loaded text runs in the environment of the current run.
// No run reaches a table that the next run sees: a run reads the template's functions and plain
// values through its own environment, and its own copies of the libraries through to the
// template's; where the library would hand out the template's globals (getfenv of level 0, of a
// library function) a run gets its own environment, the template's own Lua functions keep
// theirs, and the strings' metatable is made anew for every run around the run's string table.
constexpr const char* kRestrictedPrelude = R"lua(
local rawload, rawloadstring, rawgetfenv, rawsetfenv, type, concat, sub, next, rawequal, rawset, tonumber, error =
  load, loadstring, getfenv, setfenv, type, table.concat, string.sub, next, rawequal, rawset, tonumber, error
local base = _G
base.load, base.loadstring = nil, nil
local parts = {}
local shared = {} -- the template's own Lua functions
-- A run's libraries and obj are empty tables that read through to the template's, so what a run
-- writes into them stays in that run.
local function through(t) return { __index = t, __metatable = false } end
parts.string, parts.table, parts.math, parts.coroutine, parts.obj =
  through(base.string), through(base.table), through(base.math), through(base.coroutine), through(base.obj)
local refusal = "binary chunks are not loaded"
local function loadtext(s, name)
  if type(s) == "string" and sub(s, 1, 1) == "\27" then return nil, refusal end
  local f, e = rawloadstring(s, name)
  if f then rawsetfenv(f, parts.current) end
  return f, e
end
parts.loadstring = loadtext
parts.load = function(reader, name)
  if type(reader) == "string" then return loadtext(reader, name) end
  if type(reader) ~= "function" then return rawload(reader, name) end
  local pieces = {}
  while true do
    local piece = reader()
    if piece == nil or piece == "" then break end
    if type(piece) ~= "string" then return nil, "reader function must return a string" end
    pieces[#pieces + 1] = piece
  end
  return loadtext(concat(pieces), name)
end
-- A level as the raw functions count it from inside the two below (one call deeper).
local function level(f)
  if f == nil then return 2 end
  local n = type(f) ~= "function" and tonumber(f)
  if n and n > 0 then return n + 1 end
  return f
end
base.getfenv = function(f)
  local env = rawgetfenv(level(f))
  if rawequal(env, base) then return parts.current end
  return env
end
base.setfenv = function(f, t)
  local result = rawsetfenv(level(f), t)
  for fn in next, shared do
    if not rawequal(rawgetfenv(fn), base) then
      rawsetfenv(fn, base)
      error("'setfenv' cannot change environment of given object", 2)
    end
  end
  return result
end
shared[loadtext], shared[parts.load], shared[base.getfenv], shared[base.setfenv] = true, true, true, true
local visible = {}
for k, v in next, base do
  if type(v) ~= "table" then visible[k] = v end
end
parts.meta = through(visible)
local strings = getmetatable("")
parts.strings = strings
-- One run's environment around the run's own obj (made with room for the object's fields).
local setmetatable, meta, lstring, ltable, lmath, lcoroutine, lobj, lload =
  setmetatable, parts.meta, parts.string, parts.table, parts.math, parts.coroutine, parts.obj, parts.load
parts.fresh = function(obj)
  local runString = setmetatable({}, lstring)
  local env = setmetatable({ string = runString, table = setmetatable({}, ltable), math = setmetatable({}, lmath),
    coroutine = setmetatable({}, lcoroutine), obj = setmetatable(obj, lobj), loadstring = loadtext, load = lload },
    meta)
  env._G = env
  parts.current = env
  rawsetfenv(0, env)
  for k in next, strings do rawset(strings, k, nil) end
  rawset(strings, "__index", runString)
  return env
end
parts.base = base
return parts
)lua";

} // namespace

LuaBase::RunLimit::RunLimit(const LuaModule& module, lua_State* L)
    : savedModule_(tLimitModule), savedDeadline_(tDeadline), savedBudget_(tLimitBudget), savedFrame_(tFrameBudget),
      L_(L)
{
  const std::int64_t now = nowNs();
  std::int64_t deadline = now + gRunLimitMs.load() * 1000000;
  // The outermost run spends the time of its frame; a nested one ends with the outer.
  ScriptFrameBudget* frame = savedDeadline_ == 0 ? ScriptFrameBudget::current().get() : nullptr;
  if (frame) {
    const std::int64_t frameDeadline = frame->startRun(now);
    if (frameDeadline == 0)
      throw ScriptSkipped();
    deadline = std::min(deadline, frameDeadline);
    frame_ = frame;
    start_ = now;
  }
  MemoryBudget* budget = budgetOf(module, L);
  budget_ = budget;
  budgetWasActive_ = budget && budget->active;
  if (budget)
    budget->active = true;
  const std::int64_t effective = savedDeadline_ != 0 && savedDeadline_ < deadline ? savedDeadline_ : deadline;
  // A run that was stopped before starts with the plain count again.
  ticket_ = RunWatch::instance().watch(module, L, effective, frame ? frame : savedFrame_);
  tLimitModule = &module;
  tLimitBudget = budget;
  if (frame)
    tFrameBudget = frame;
  tDeadline = effective;
}

LuaBase::RunLimit::~RunLimit()
{
  RunWatch::instance().unwatch(ticket_);
  const LuaModule* module = tLimitModule;
  tLimitModule = savedModule_;
  tDeadline = savedDeadline_;
  tLimitBudget = savedBudget_;
  tFrameBudget = savedFrame_;
  if (frame_)
    frame_->endRun(start_, nowNs());
  auto* budget = static_cast<MemoryBudget*>(budget_);
  if (!budget)
    return;
  budget->active = budgetWasActive_;
  // After a fault (an exception on its way) the state is not touched again.
  if (budget->refused && !budget->active && std::uncaught_exceptions() == 0) {
    // The library collects only at its own pace: what the refused run left is garbage now, and
    // the next run must not meet a full budget. A full collection only where it can free much:
    // when the memory is held, not garbage, collecting again after every run frees nothing.
    budget->refused = false;
    const auto limit = std::int64_t(gMemoryLimit.load(std::memory_order_relaxed));
    if (budget->used - budget->live >= limit / 8) {
      module->lua_gc(L_, LUA_GCCOLLECT, 0);
      budget->live = budget->used;
    } else {
      module->lua_gc(L_, LUA_GCSTEP, 64);
    }
  }
}

std::size_t LuaBase::restrictedMemory(bool live) const
{
  if (!restricted_)
    return 0;
  if (live)
    module_.lua_gc(restricted_, LUA_GCCOLLECT, 0);
  return std::size_t(module_.lua_gc(restricted_, LUA_GCCOUNT, 0)) * 1024 +
         std::size_t(module_.lua_gc(restricted_, LUA_GCCOUNTB, 0));
}

bool LuaBase::RunLimit::frameAbandoned() const
{
  // A nested run works for the frame of the run around it.
  const ScriptFrameBudget* frame = frame_ ? frame_ : savedFrame_;
  return frame && frame->abandoned();
}

void LuaBase::setRunTimeLimit(std::chrono::milliseconds limit) { gRunLimitMs = limit.count(); }
std::chrono::milliseconds LuaBase::runTimeLimit() { return std::chrono::milliseconds(gRunLimitMs.load()); }
void LuaBase::setMemoryLimit(std::size_t bytes) { gMemoryLimit = bytes; }

void LuaBase::checkRunLimit(const LuaModule& module, lua_State* L)
{
  if (pastDeadline(module, L))
    stopRun(module, L);
}

LuaBase::LuaBase(std::wstring label, std::string key, std::wstring libraryFileName)
    : ScriptPlugin(std::move(label), std::move(key), std::move(libraryFileName))
{}

LuaBase::~LuaBase()
{
  if (module_.isLoaded()) {
    for (lua_State* L : pool_)
      closeState(L);
    closeState(restricted_);
    closeState(immediate_);
  }
  pool_.clear();
  depth_ = 0;
  restricted_ = nullptr;
  immediate_ = nullptr;
  try {
    module_.freeModule();
  } catch (const std::exception&) {
  }
}

void LuaBase::closeState(lua_State* L)
{
  if (!L)
    return;
  MemoryBudget* budget = budgetOf(module_, L);
  // The library's own allocator back first: LuaJIT releases its memory arena only when it
  // closes a state that still uses it.
  if (budget)
    module_.lua_setallocf(L, budget->inner, budget->innerData);
  module_.lua_close(L);
  delete budget;
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createMovementInstance(const Effect::MovementBase& movement,
                                                                      const ScriptInformation& information,
                                                                      const Effect::EffectItemNumber& item,
                                                                      const Render::SectionInfo& section,
                                                                      const Render::ObjectContext& context)
{
  return std::make_unique<LuaInstance>(*this, movement, information, item, section, context);
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createEffectInstance(ScriptInstance& effect,
                                                                    Render::ObjectContext& context)
{
  return std::make_unique<LuaInstance>(*this, effect, context);
}

lua_State* LuaBase::newState(const char* place)
{
  module_.loadModule(libraryFileName);
  lua_State* L = module_.luaL_newstate();
  if (!L)
    throw System::makeException(place, "luaL_newstate() failed.");
  return L;
}

lua_State* LuaBase::createLuaState()
{
  if (depth_ < int(pool_.size()))
    return pool_[depth_++];
  if (depth_ >= kMaxDepth)
    throw System::makeException("Plugin::LuaBase::createLuaState", "lua recursive call limit exceeded.");
  lua_State* L = newState("Plugin::LuaBase::createLuaState");
  module_.luaL_openlibs(L);
  registerScriptFunctions(module_, L);
  // LuaJIT: getpixel and putpixel its compiler can trace.
  if (module_.luaJIT_setmode && pixelPreludeEnabled())
    installPixelPrelude(module_, L);
  pool_.push_back(L);
  ++depth_;
  return L;
}

void LuaBase::releaseLuaState(lua_State* L, bool faulted)
{
  if (depth_ <= 0)
    return;
  --depth_;
  if (faulted && depth_ < int(pool_.size()) && pool_[depth_] == L)
    // Its stack, call depth and whatever a script function held are unknown: leave it unclosed
    // and let the next borrow at this depth make a new one.
    pool_.erase(pool_.begin() + depth_);
}

void LuaBase::limitRuns(lua_State* L)
{
  auto* budget = new MemoryBudget;
  budget->inner = module_.lua_getallocf(L, &budget->innerData);
  budget->used = std::int64_t(module_.lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + module_.lua_gc(L, LUA_GCCOUNTB, 0);
  budget->live = budget->used;
  module_.lua_setallocf(L, budgetAlloc, budget);
  module_.lua_sethook(L, timeoutHook, LUA_MASKCOUNT, kHookCount);
  // Compiled traces never call the hook: the limited states run interpreted.
  if (module_.luaJIT_setmode)
    module_.luaJIT_setmode(L, 0, 0);
}

void LuaBase::openRestrictedLibraries(lua_State* L)
{
  const struct {
    lua_CFunction open;
    const char* name;
  } libraries[] = {
      {module_.luaopen_base, ""},
      {module_.luaopen_table, "table"},
      {module_.luaopen_string, "string"},
      {module_.luaopen_math, "math"},
  };
  for (const auto& library : libraries) {
    module_.lua_pushcclosure(L, library.open, 0);
    module_.lua_pushstring(L, library.name);
    module_.lua_call(L, 1, 0);
  }
  module_.lua_settop(L, 0);
  // What reads files or makes binary chunks goes, and newproxy: the finalizer of its userdata
  // runs with the hooks off, where no time limit reaches.
  for (const char* name : {"dofile", "loadfile", "newproxy"}) {
    module_.lua_pushnil(L);
    module_.lua_setfield(L, LUA_GLOBALSINDEX, name);
  }
  module_.lua_pushcclosure(L, restrictedXpcall, 0);
  module_.lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");
  module_.lua_getfield(L, LUA_GLOBALSINDEX, "string");
  module_.lua_pushnil(L);
  module_.lua_setfield(L, -2, "dump");
  module_.pop(L, 1);
  if (!module_.luaJIT_setmode) {
    module_.lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    const std::pair<const char*, lua_CFunction> watched[] = {{"resume", watchedResume}, {"wrap", watchedWrap}};
    for (const auto& [name, function] : watched) {
      module_.lua_getfield(L, -1, name);
      module_.lua_pushcclosure(L, function, 1);
      module_.lua_setfield(L, -2, name);
    }
    module_.pop(L, 1);
  }
}

lua_State* LuaBase::newRestrictedState(const char* place)
{
  lua_State* L = newState(place);
  openRestrictedLibraries(L);
  installBoundedPatterns(module_, L);
  registerScriptFunctions(module_, L);
  if (module_.luaL_loadstring(L, kRestrictedPrelude) != 0 || module_.lua_pcall(L, 0, 1, 0) != 0) {
    const std::string message = module_.toString(L, -1) ? module_.toString(L, -1) : "";
    closeState(L);
    throw System::makeException(place, "restricted state failed.", message);
  }
  module_.lua_setfield(L, LUA_REGISTRYINDEX, kEnvironmentKey);
  limitRuns(L);
  return L;
}

lua_State* LuaBase::createLuaStateRestricted(bool& owned)
{
  constexpr const char* place = "Plugin::LuaBase::createLuaStateRestricted";
  if (restrictedBusy_) {
    owned = true;
    return newRestrictedState(place);
  }
  if (!restricted_)
    restricted_ = newRestrictedState(place);
  owned = false;
  restrictedBusy_ = true;
  return restricted_;
}

void LuaBase::releaseRestrictedState(lua_State* L, bool owned, bool faulted)
{
  if (owned) {
    if (!faulted)
      closeState(L);
    return;
  }
  restrictedBusy_ = false;
  if (faulted && L == restricted_)
    restricted_ = nullptr;
}

void LuaBase::pushRestrictedEnvironment(lua_State* L)
{
  // Built by the prelude's function in one call: a table constructor whose keys are constants
  // of the function, where the same made through the C interface interns every key anew.
  const LuaModule& m = module_;
  m.lua_getfield(L, LUA_REGISTRYINDEX, kEnvironmentKey);
  // A metatable an earlier run put on the strings' metatable goes (the library's setmetatable
  // cannot take a protected one off).
  m.lua_getfield(L, -1, "strings");
  m.lua_pushnil(L);
  m.lua_setmetatable(L, -2);
  m.pop(L, 1);
  m.lua_getfield(L, -1, "fresh");
  m.lua_remove(L, -2);
  // The run writes the object's fields (some 40) into its own obj: room for them at once, not a
  // table grown step by step in every run.
  m.lua_createtable(L, 0, 48);
  m.lua_call(L, 1, 1);
}

void LuaBase::pushTemplateGlobals(lua_State* L) const
{
  const LuaModule& m = module_;
  m.lua_getfield(L, LUA_REGISTRYINDEX, kEnvironmentKey);
  m.lua_getfield(L, -1, "base");
  m.lua_remove(L, -2);
}

void LuaBase::pushCurrentEnvironment(lua_State* L) const
{
  const LuaModule& m = module_;
  m.lua_getfield(L, LUA_REGISTRYINDEX, kEnvironmentKey);
  m.lua_getfield(L, -1, "current");
  m.lua_remove(L, -2);
}

int LuaBase::loadChunk(lua_State* L, const std::string& text)
{
  const LuaModule& m = module_;
  m.lua_getfield(L, LUA_REGISTRYINDEX, kChunkCacheKey);
  if (m.lua_type(L, -1) != LUA_TTABLE) {
    m.pop(L, 1);
    m.newTable(L);
    m.lua_pushvalue(L, -1);
    m.lua_setfield(L, LUA_REGISTRYINDEX, kChunkCacheKey);
    m.lua_pushnumber(L, 0);
    m.lua_setfield(L, LUA_REGISTRYINDEX, kChunkBytesKey);
  }
  m.lua_pushlstring(L, text.data(), text.size());
  m.lua_rawget(L, -2);
  if (m.lua_type(L, -1) == LUA_TFUNCTION) {
    m.lua_remove(L, -2);
    return 0;
  }
  m.pop(L, 1);
  const int status = m.luaL_loadstring(L, text.c_str());
  if (status != 0) {
    m.lua_remove(L, -2);
    return status;
  }
  // cache, function
  m.lua_getfield(L, LUA_REGISTRYINDEX, kChunkBytesKey);
  double bytes = m.lua_tonumber(L, -1) + chunkCost(text.size());
  m.pop(L, 1);
  if (bytes > double(kChunkCacheBytes)) {
    // Full: the cache starts anew and the old one, with its chunks, is garbage.
    m.lua_remove(L, -2);
    m.newTable(L);
    m.lua_pushvalue(L, -1);
    m.lua_setfield(L, LUA_REGISTRYINDEX, kChunkCacheKey);
    m.lua_insert(L, -2);
    bytes = chunkCost(text.size());
  }
  m.lua_pushnumber(L, bytes);
  m.lua_setfield(L, LUA_REGISTRYINDEX, kChunkBytesKey);
  m.lua_pushlstring(L, text.data(), text.size());
  m.lua_pushvalue(L, -2);
  m.lua_rawset(L, -4);
  m.lua_remove(L, -2);
  return 0;
}

int LuaBase::callProtected(lua_State* L, int nargs, int nresults, const char* calledName, const char* place,
                           bool& faulted)
{
  int result = 0;
  System::StructuredExceptionInfo info;
  const auto pcall = module_.lua_pcall;
  if (!Platform::runGuarded([&] { result = pcall(L, nargs, nresults, 0); }, info)) {
    faulted = true;
    throw System::makeStructuredException(calledName, place, info);
  }
  return result;
}

double LuaBase::executeScript(const std::string& text)
{
  std::lock_guard<std::mutex> lock(immediateMutex_);
  if (!immediate_) {
    immediate_ = newState("Plugin::LuaBase::getImmediateLuaState");
    limitRuns(immediate_);
  }
  lua_State* L = immediate_;
  module_.lua_settop(L, 0);
  if (module_.luaL_loadstring(L, text.c_str()) != 0) {
    module_.pop(L, 1);
    throw std::runtime_error("loadstring failed");
  }
  bool faulted = false;
  int status = 0;
  try {
    RunLimit limit(module_, L);
    status = callProtected(L, 0, 1, "pcall", "Plugin::LuaBase::executeScript", faulted);
  } catch (...) {
    if (faulted)
      immediate_ = nullptr;
    throw;
  }
  if (status != 0) {
    module_.pop(L, 1);
    throw std::runtime_error("pcall failed");
  }
  return module_.lua_tonumber(L, 1);
}

LuaScript::LuaScript() : LuaBase(L"Lua5.1.4", "lua", L"liblua5.1.so.0") {}

LuaJitScript::LuaJitScript() : LuaBase(L"LuaJIT2.1", "luaJIT", L"libluajit-5.1.so.2") {}

} // namespace Plugin
