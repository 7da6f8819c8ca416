/*
 * Logs once per effect, from whichever thread's atomic exchange comes first, why its scripts
 * cannot run, keeping only the first line of the reason.
 */
#include "Plugin/Script/ScriptInstance.h"

#include "Effect/EffectBase.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

void ScriptInstance::noteCannotRun(const char* place, const std::string& reason)
{
  if (cannotRunNoted_.exchange(true))
    return;
  const wchar_t* name = scriptEffect().displayName;
  System::Log::warnWide(place, L"%ls can not run: %ls", name && *name ? name : L"script",
                        System::utf8ToWide(reason.substr(0, reason.find('\n'))).c_str());
}

} // namespace Plugin
