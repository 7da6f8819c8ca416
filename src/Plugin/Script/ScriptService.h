#pragma once
// The registry of the script engines ("lua", "luaJIT" the default) and the script lock: one
// recursive mutex that every script instance holds from its construction to its destruction, so
// scripts of both engines run on one thread at a time and a script may start further scripts on
// its own thread. Typed arithmetic (executeCalc) takes the default engine's immediate state and
// its own mutex, not the script lock.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "System/ServiceHolder.h"

namespace Plugin {

class ScriptPlugin;

class ScriptService {
public:
  // Registers "lua" and "luaJIT" (their libraries load at the first script).
  ScriptService();
  ~ScriptService();
  ScriptService(const ScriptService&) = delete;
  ScriptService& operator=(const ScriptService&) = delete;

  static ScriptService& acquire();
  static void release();
  static ScriptService* Get();
  // Throws "script service not created." when there is none.
  static ScriptService& require();

  // Makes the engine and adds it under its key ("register script plugin [%s]"); a key already
  // present keeps the first. A failure shows "failed to register script plugin. [%s]\n\n%s".
  template <class T>
  void registerPlugin(const char* className)
  {
    try {
      addPlugin(std::make_shared<T>());
    } catch (const std::exception& e) {
      showRegisterError(className, e);
    }
  }
  void addPlugin(std::shared_ptr<ScriptPlugin> engine);

  // The engine of the key, "luaJIT" for none; a missing key throws "not found script plugin.".
  std::shared_ptr<ScriptPlugin> findScriptPlugin(const char* key) const;
  // The value of an arithmetic text with the default engine ("return " + text); throws "no
  // default script plugin." without one, and the engine's errors.
  double executeCalc(const std::wstring& text);

  std::recursive_mutex& scriptLock() { return lock_; }

private:
  static System::ServiceHolder<ScriptService>& holder();
  static void showRegisterError(const char* className, const std::exception& e);

  std::unordered_map<std::string, std::shared_ptr<ScriptPlugin>> engines_;
  ScriptPlugin* defaultEngine_ = nullptr;
  std::recursive_mutex lock_;
};

} // namespace Plugin
