/*
 * Turns the plug-ins of the filter plug-in service into registry effects. Each plug-in gets its
 * own prototype, which is inserted, told that it is registered, and then looked up by the
 * plug-in's name so that its definition can be labelled.
 */
#include <typeinfo>

#include "Effect/EffectService.h"
#include "Plugin/Host/FilterPlugin.h"
#include "Plugin/Host/FilterPluginEffect.h"
#include "Plugin/Host/FilterPluginService.h"
#include "Setting/SettingService.h"
#include "System/Exception.h"
#include "System/Text.h"

namespace Effect {

void EffectService::registerFilterPlugin()
{
  Plugin::FilterPluginService* service = Plugin::FilterPluginService::Get();
  if (!service)
    return;
  // A copy: a general plug-in may register while the walk runs.
  for (const std::shared_ptr<Plugin::FilterPlugin>& plugin : service->getPlugins()) {
    std::shared_ptr<EffectBase> prototype;
    try {
      prototype = std::make_shared<Plugin::FilterPluginEffect>(*plugin);
    } catch (const std::exception& e) {
      reportFailure("effect", typeid(Plugin::FilterPluginEffect).name(), e.what());
      continue;
    }
    const std::string section = "Effect." + System::wideToUtf8(plugin->name);
    // Asked before the insertion, so the answer shows whether a section existed before this
    // definition did.
    const System::IniFile* settings = Setting::SettingService::getMainSettings();
    const bool hasSection = settings && settings->findSection(section).exists();
    // A refused insertion still uses up its order number; a prototype that failed to construct
    // used none.
    if (!insertEffect(prototype, counter_++))
      continue;
    prototype->onRegistered();
    const auto found = effects_.find(plugin->name);
    if (found == effects_.end())
      throw System::makeException("Effect::EffectService::registerFilterPlugin", "not found script effect.");
    if (!hasSection)
      found->second->label = plugin->menuLabel();
  }
}

} // namespace Effect
