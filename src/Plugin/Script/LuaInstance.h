#pragma once
// The Lua run of a script instance: holds the script lock for its life, borrows a pooled state
// (or the restricted one of "スクリプト制御") and is the current instance while it lives.
#include <chrono>
#include <mutex>
#include <string>

#include "Plugin/Script/LuaModule.h"
#include "Plugin/Script/ScriptPluginInstance.h"

namespace Plugin {

class LuaBase;

class LuaInstance : public ScriptPluginInstance {
public:
  // An effect run (restricted state for "スクリプト制御").
  LuaInstance(LuaBase& engine, ScriptInstance& effect, Render::ObjectContext& context);
  // A movement run (always a pooled state).
  LuaInstance(LuaBase& engine, const Effect::MovementBase& movement, const ScriptInformation& information,
              const Effect::EffectItemNumber& item, const Render::SectionInfo& section,
              const Render::ObjectContext& context);
  // Gives the state back (a faulted one is dropped), restores the previous current instance and
  // module, then lets the script lock go.
  ~LuaInstance() override;

  void executeEffect(const std::string& text) override;
  double executeMovement(const std::string& text) override;
  void setObjectVariables() override;
  void getObjectVariables() override;
  void setScriptVariables() override;
  double getFieldNumber(const char* name) override;
  void setFieldNumber(const char* name, double value) override;
  void setFieldBoolean(const char* name, bool value) override;

  // package.path = the script's folder + "/?.lua"; package.cpath empty (no native modules).
  void setPackagePath();
  // One SCRIPT line: the message and up to three source lines around the failing one, each after
  // "\r\n> "; an error without "[chunk]:line:" is logged as it is.
  void reportError(const char* message, const std::string& text) const;
  // Appends "name=value;" to the assignment prefix (value printed as "%f", locale-free).
  void appendNumberVariable(const char* name, double value);

  // Puts `obj` of the run's globals on top of the stack for its life; throws "obj table not
  // defined" when `obj` is not a table.
  class VariableAccessSection {
  public:
    explicit VariableAccessSection(LuaInstance& instance);
    ~VariableAccessSection();
    VariableAccessSection(const VariableAccessSection&) = delete;
    VariableAccessSection& operator=(const VariableAccessSection&) = delete;

  private:
    LuaInstance& instance_;
  };

  // The instance whose script runs now (valid only under the script lock).
  static LuaInstance* current;
  // Resets the text drawing state of the script functions before each effect run (installed by
  // the drawing functions; none: nothing to reset).
  static void (*resetDrawingState)();

  // Pushes the run's global of the name (raw: no metamethod runs), from the run's own
  // environment in a restricted run.
  void pushGlobal(lua_State* L, const char* name) const;

  lua_State* state() const { return L_; }
  const LuaModule& module() const { return module_; }
  LuaBase& engine() const { return engine_; }
  const std::string& prefix() const { return prefix_; }
  // The moment the script's call started (obj.getinfo "script_time").
  std::chrono::steady_clock::time_point startTime;

private:
  void acquireState(bool restricted);
  // Loads and calls the text; on failure logs it and throws its message.
  void run(const std::string& text, int results, const char* place);
  [[noreturn]] void fail(const std::string& text);

  LuaBase& engine_;
  const LuaModule& module_;
  std::unique_lock<std::recursive_mutex> lock_;
  lua_State* L_ = nullptr;
  LuaModule* savedModule_ = nullptr;
  LuaInstance* savedInstance_ = nullptr;
  bool restricted_ = false;
  bool ownedState_ = false;
  bool faulted_ = false;
  int globals_ = LUA_GLOBALSINDEX; // the restricted run's environment sits at stack index 1
  std::string prefix_;
};

} // namespace Plugin
