#pragma once
// One general plug-in (".tvx2"): its library, its name (the file name without its extension, also
// its key in the project file) and its information text. Its event listeners go with it.
#include <string>

#include "Plugin/Host/PluginLibrary.h"

namespace Plugin {

class CommonPlugin {
public:
  // Loads the library and calls its optional exports; throws on failure.
  explicit CommonPlugin(const std::wstring& path);
  ~CommonPlugin(); // removes its listeners, calls "UninitializePlugin", unloads
  CommonPlugin(const CommonPlugin&) = delete;
  CommonPlugin& operator=(const CommonPlugin&) = delete;

  void* symbol(const char* name) const { return library_.symbol(name); }
  void* moduleHandle() const { return library_.handle(); }
  const std::wstring& path() const { return library_.path(); }

  std::wstring name;
  std::wstring information;
  PluginGuard guard;

private:
  PluginLibrary library_;
};

} // namespace Plugin
