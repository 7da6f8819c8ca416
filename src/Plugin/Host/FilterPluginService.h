#pragma once
// The loaded filter plug-ins in registration order: the trusted "%Plugin%/*.tvf2" files at start-up
// (after the script service), then the tables that general plug-ins register. The effect registry
// makes one effect of each; it is created after this service and destroyed before it, so no effect
// outlives its plug-in.
#include <memory>
#include <string>
#include <vector>

#include "Plugin/Host/PluginTables.h"
#include "System/ServiceHolder.h"

namespace Plugin {

class FilterPlugin;

class FilterPluginService {
public:
  // Registers the plug-in files (none with loadFiles false).
  explicit FilterPluginService(bool loadFiles = true);
  ~FilterPluginService();
  FilterPluginService(const FilterPluginService&) = delete;
  FilterPluginService& operator=(const FilterPluginService&) = delete;

  static FilterPluginService& acquire();
  static void release();
  static FilterPluginService* Get();

  // Loads and appends a plug-in; any failure shows "Failed to register filter plugin.\n\n%s" and
  // the plug-in is skipped. Nothing throws (the table form is called from a plug-in's C code).
  void registerPlugin(const std::wstring& path);
  void registerPlugin(const FILTER_PLUGIN_TABLE* table);

  // A copy of the list (the registry walks it while a general plug-in may append).
  std::vector<std::shared_ptr<FilterPlugin>> getPlugins() const { return plugins_; }

private:
  template <class F>
  void add(F&& make);
  std::vector<std::shared_ptr<FilterPlugin>> plugins_;
  static System::ServiceHolder<FilterPluginService> holder_;
};

} // namespace Plugin
