/*
 * Fetches one layout style value by key as an integer, and throws when there is no settings
 * service to ask.
 */
#include "Component/Setting/SettingLayout.h"

#include "Setting/SettingService.h"
#include "System/Exception.h"

namespace Component {

int layoutValue(const char* key)
{
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings)
    throw System::makeException("Component::layoutValue", "Setting::SettingService not created.");
  return settings->styleLayout.getValue(key).toInt();
}

} // namespace Component
