#pragma once
// A script engine: its label, the key scripts name it by and the file name of its library. The
// engines ("lua" over Lua 5.1, "luaJIT" over LuaJIT 2.1) make the instances that run one script
// for one evaluation, and evaluate plain expressions (typed arithmetic).
#include <memory>
#include <string>

namespace Effect {
class MovementBase;
class EffectItemNumber;
} // namespace Effect
namespace Render {
struct ObjectContext;
struct SectionInfo;
} // namespace Render

namespace Plugin {

class ScriptInstance;
class ScriptPluginInstance;
struct ScriptInformation;

class ScriptPlugin {
public:
  ScriptPlugin(std::wstring label, std::string key, std::wstring libraryFileName);
  virtual ~ScriptPlugin();
  ScriptPlugin(const ScriptPlugin&) = delete;
  ScriptPlugin& operator=(const ScriptPlugin&) = delete;

  // One run of a movement script for a number item at a context (always a pooled state); the
  // information is the movement's own (its name and folder).
  virtual std::unique_ptr<ScriptPluginInstance> createMovementInstance(const Effect::MovementBase& movement,
                                                                       const ScriptInformation& information,
                                                                       const Effect::EffectItemNumber& item,
                                                                       const Render::SectionInfo& section,
                                                                       const Render::ObjectContext& context) = 0;
  // One run of an effect's script (a pooled state; "スクリプト制御" gets a restricted one).
  virtual std::unique_ptr<ScriptPluginInstance> createEffectInstance(ScriptInstance& effect,
                                                                     Render::ObjectContext& context) = 0;
  // The value of a text of plain expressions ("return 1+2"); the base throws "not implement.".
  virtual double executeScript(const std::string& text);

  std::wstring label;
  std::string key;
  std::wstring libraryFileName;
};

} // namespace Plugin
