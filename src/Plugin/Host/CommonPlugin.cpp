/*
 * Ties a library's lifetime to one object, dropping its event listeners before the unload because
 * their callbacks point into that library.
 */
#include "Plugin/Host/CommonPlugin.h"

#include "Event/EventService.h"
#include "System/FileName.h"

namespace Plugin {

CommonPlugin::CommonPlugin(const std::wstring& path)
{
  constexpr const char* place = "Plugin::CommonPlugin::CommonPlugin";
  library_.load(path, place);
  library_.initialize(place);
  // "a/b.c.tvx2" gives "b.c"; without a slash, npos + 1 wraps to 0.
  const std::wstring file = path.substr(path.find_last_of(L'/') + 1);
  const std::size_t dot = file.find_last_of(L'.');
  name = dot == std::wstring::npos ? file : file.substr(0, dot);
  information = path;
}

CommonPlugin::~CommonPlugin()
{
  if (Event::EventService* events = Event::EventService::Get())
    events->removeListener(this);
  library_.unload("Plugin::CommonPlugin::~CommonPlugin");
}

} // namespace Plugin
