#pragma once
// A movement whose value a track-bar script computes ("tra2" files). Its header lines set the
// movement's fields; every evaluation runs the script's movement function.
#include <atomic>
#include <memory>
#include <string>

#include "Effect/Movement/MovementBase.h"
#include "Effect/Script/ScriptEffect.h"

namespace Effect {

class ScriptMovement : public MovementBase {
public:
  ScriptMovement();
  explicit ScriptMovement(const std::wstring& name);

  // The script's value; a failing script logs "script exception: %s" and gives 0.
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;

  // Name, text and folder, then the header (a --label line changes `label` when given).
  void loadScript(const ScriptFileParser::Script& script, const std::wstring& folder, std::wstring* label,
                  const std::string* engineKey);
  void makeScriptParams(std::wstring* label, const std::string* engineKey);
  void setScriptText(const ScriptFileParser::Script& script) { info_->text = script.text; }

  // The script's name, text, folder and engine (the same shape as a script effect's).
  const std::shared_ptr<ScriptEffect::CommonResource>& getScriptInfo() const { return info_; }

private:
  std::shared_ptr<ScriptEffect::CommonResource> info_;
  mutable std::atomic<bool> cannotRunNoted_{false}; // the missing engine is told once
};

} // namespace Effect
