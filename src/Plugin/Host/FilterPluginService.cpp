/*
 * Builds the list of filter plug-ins, from files found at construction and from tables handed in
 * later. Both registerPlugin forms pass a small factory to add, which runs it, logs the plug-in's
 * name and appends the result, so one failing plug-in costs a message and not the rest of the
 * list.
 */
#include "Plugin/Host/FilterPluginService.h"

#include "Dialog/MessageBox.h"
#include "Plugin/Host/FilterPlugin.h"
#include "Plugin/Host/PluginFiles.h"
#include "System/Log.h"

namespace Plugin {

System::ServiceHolder<FilterPluginService> FilterPluginService::holder_;

FilterPluginService::FilterPluginService(bool loadFiles)
{
  if (!loadFiles)
    return;
  for (const PluginFile& file : findPluginFiles(L"tvf2"))
    registerPlugin(file.path);
}

// The loop fixes the order, which a vector's own destructor does not promise.
FilterPluginService::~FilterPluginService()
{
  // Last registered, first unloaded.
  while (!plugins_.empty())
    plugins_.pop_back();
}

FilterPluginService& FilterPluginService::acquire() { return holder_.acquire(); }

void FilterPluginService::release() { holder_.release(); }

FilterPluginService* FilterPluginService::Get() { return holder_.get(); }

template <class F>
void FilterPluginService::add(F&& make)
{
  // The factory runs inside the try, so a throwing constructor is caught before anything is
  // appended.
  try {
    auto plugin = make();
    System::Log::infoWide("Plugin::FilterPluginService::registerPlugin", L"register filter plugin [%ls]",
                          plugin->name.c_str());
    plugins_.push_back(std::move(plugin));
  } catch (const std::exception& e) {
    Dialog::showError("Failed to register filter plugin.\n\n%s", e.what());
  } catch (...) {
    Dialog::showError("Failed to register filter plugin.\n\n%s", "unknown exception.");
  }
}

void FilterPluginService::registerPlugin(const std::wstring& path)
{
  add([&] { return std::make_shared<FilterPlugin>(path); });
}

void FilterPluginService::registerPlugin(const FILTER_PLUGIN_TABLE* table)
{
  add([&] { return std::make_shared<FilterPlugin>(table); });
}

} // namespace Plugin
