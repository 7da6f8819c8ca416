/*
 * Keeps the script engines in a map by key and hands them out on request. Construction first
 * registers both engines and then looks up the default, since the lookup reads the map just
 * filled. A failed registration ends in a dialog rather than an exception, so a missing default
 * shows up only later, when executeCalc throws.
 */
#include "Plugin/Script/ScriptService.h"

#include "Dialog/MessageBox.h"
#include "Plugin/Script/LuaBase.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

System::ServiceHolder<ScriptService>& ScriptService::holder()
{
  static System::ServiceHolder<ScriptService> h;
  return h;
}

ScriptService& ScriptService::acquire() { return holder().acquire(); }
void ScriptService::release() { holder().release(); }
ScriptService* ScriptService::Get() { return holder().get(); }

ScriptService& ScriptService::require()
{
  if (ScriptService* service = Get())
    return *service;
  throw std::runtime_error("script service not created.");
}

ScriptService::ScriptService()
{
  engines_.max_load_factor(1.0f);
  registerPlugin<LuaScript>("class Plugin::LuaScript");
  registerPlugin<LuaJitScript>("class Plugin::LuaJitScript");
  try {
    // A plain pointer is enough: the map shares ownership of the engine and nothing here erases
    // entries.
    defaultEngine_ = findScriptPlugin(nullptr).get();
  } catch (const std::exception&) {
    defaultEngine_ = nullptr;
  }
}

ScriptService::~ScriptService() = default;

void ScriptService::addPlugin(std::shared_ptr<ScriptPlugin> engine)
{
  // Copied first, because the engine pointer is given away by the move below and the log line
  // still needs the name.
  const std::wstring label = engine->label;
  engines_.emplace(engine->key, std::move(engine));
  System::Log::infoWide("Plugin::ScriptService::registerPlugin", L"register script plugin [%ls]", label.c_str());
}

void ScriptService::showRegisterError(const char* className, const std::exception& e)
{
  Dialog::showError("failed to register script plugin. [%s]\n\n%s", className, e.what());
}

std::shared_ptr<ScriptPlugin> ScriptService::findScriptPlugin(const char* key) const
{
  // A null key selects the default engine, which is how the constructor finds it.
  const std::string name = key ? key : "luaJIT";
  auto found = engines_.find(name);
  if (found == engines_.end())
    throw System::makeException("Plugin::ScriptService::findScriptPlugin", "not found script plugin.", name);
  return found->second;
}

double ScriptService::executeCalc(const std::wstring& text)
{
  if (!defaultEngine_)
    throw System::makeException("Plugin::ScriptService::executeCalc", "no default script plugin.");
  // The prefix turns an expression into a chunk with a result: "1+2" runs as "return 1+2".
  return defaultEngine_->executeScript("return " + System::wideToUtf8(text));
}

} // namespace Plugin
