/*
 * Finds, loads and registers native script modules and looks them up by name. The service's
 * constructor scans the script folder and passes each accepted file to registerPlugin, which
 * builds a ScriptModule and gives it to add. A module from a file owns its library until it is
 * destroyed, while one made from a table has none. Failures arrive as exceptions and end in a
 * message box.
 */
#include "Plugin/Script/ScriptModuleService.h"

#include "Dialog/MessageBox.h"
#include "Plugin/Host/ModuleService.h"
#include "System/Exception.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

namespace {

constexpr const char* kModulePlace = "Plugin::ScriptModule::ScriptModule";

std::wstring fileNameOf(const std::wstring& path)
{
  const std::size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

ScriptModule::ScriptModule(const std::wstring& path) : library_(std::make_unique<PluginLibrary>())
{
  // The library is loaded and initialized before its table is asked for, since the table function
  // is the module's own code.
  library_->load(path, kModulePlace);
  library_->initialize(kModulePlace);
  using GetTable = SCRIPT_MODULE_TABLE* (*)();
  auto get = reinterpret_cast<GetTable>(library_->symbol("GetScriptModuleTable"));
  if (!get)
    throw System::makeException(kModulePlace, "GetProcAddress failed.", std::string("GetScriptModuleTable"));
  SCRIPT_MODULE_TABLE* table = nullptr;
  System::StructuredExceptionInfo info;
  // Module code runs guarded, so a structured exception in it becomes a C++ exception that
  // registerPlugin can show.
  if (!Platform::runGuarded([&] { table = get(); }, info))
    throw System::makePluginStructuredException("(SCRIPT_MODULE_TABLE * (*)())proc", kModulePlace, info, path);
  if (!table)
    throw System::makeException(kModulePlace, "invalid script module table.", path);
  // Copying follows pointers the module supplied, so it is guarded as well.
  if (!Platform::runGuarded([&] { copyTable(*table, path); }, info))
    throw System::makePluginStructuredException("initializeScriptModule", kModulePlace, info, path);
}

ScriptModule::ScriptModule(const SCRIPT_MODULE_TABLE& table, const std::wstring& pluginPath)
{
  copyTable(table, pluginPath);
}

ScriptModule::~ScriptModule()
{
  if (library_)
    library_->unload("Plugin::ScriptModule::~ScriptModule");
}

// The entries are copied, but their name and func pointers still lead to what the module provided,
// so a file module's library has to stay loaded while they are in use.
void ScriptModule::copyTable(const SCRIPT_MODULE_TABLE& table, const std::wstring& path)
{
  name = System::FileName::getBaseName(System::FileName::toExpandedPath(path));
  information = table.information ? table.information : L"";
  // At most 4096 entries: a list without its end is cut there, not read without bound.
  for (const SCRIPT_MODULE_FUNCTION* f = table.functions; f && f->name && functions.size() < 4096; ++f)
    functions.push_back(*f);
}

System::ServiceHolder<ScriptModuleService>& ScriptModuleService::holder()
{
  static System::ServiceHolder<ScriptModuleService> h;
  return h;
}

ScriptModuleService& ScriptModuleService::acquire() { return holder().acquire(); }
void ScriptModuleService::release() { holder().release(); }
ScriptModuleService* ScriptModuleService::Get() { return holder().get(); }

ScriptModuleService::ScriptModuleService()
{
  ModuleService* trust = ModuleService::Get();
  // Without a ModuleService no file is loaded, yet the service still exists and accepts tables.
  if (!trust)
    return;
  for (const System::FileEntry& file : System::FileName::listFiles(L"%Script%/*.mod2"))
    if (trust->isTrustedModule(file.path))
      registerPlugin(file.path);
  for (const System::FileEntry& folder : System::FileName::getDirectoryList(L"%Script%/*")) {
    const std::wstring sub = System::FileName::toExpandedPath(L"%Script%/" + folder.path);
    for (const System::FileEntry& file : System::FileName::getFileList(sub + L"/*.mod2", sub))
      if (trust->confirmTrust(fileNameOf(file.path), folder.path, false, ModuleService::hashFile(file.path)))
        registerPlugin(file.path);
  }
}

ScriptModuleService::~ScriptModuleService() = default;

void ScriptModuleService::add(std::shared_ptr<ScriptModule> module)
{
  // The first module of a name stays. A rejected one is already loaded by now and is unloaded when
  // its last shared pointer goes.
  if (modules_.count(module->name)) {
    Dialog::showError(L"Failed to register script module. [%ls]\n\n%ls", module->name.c_str(),
                      L"Duplicate effects with the same key exist.");
    return;
  }
  System::Log::infoWide("Plugin::ScriptModuleService::registerPlugin", L"register script module [%ls]",
                        module->name.c_str());
  // The key is copied out first, so it does not depend on the pointer moved in the same call.
  const std::wstring name = module->name;
  modules_.emplace(name, std::move(module));
}

void ScriptModuleService::registerPlugin(const std::wstring& path)
{
  // Exceptions stop here, so one failing module does not end the scan in the constructor.
  try {
    add(std::make_shared<ScriptModule>(path));
  } catch (const std::exception& e) {
    Dialog::showError("Failed to register script module.\n\n%s", e.what());
  }
}

void ScriptModuleService::registerPlugin(const SCRIPT_MODULE_TABLE& table, const std::wstring& pluginPath)
{
  try {
    add(std::make_shared<ScriptModule>(table, pluginPath));
  } catch (const std::exception& e) {
    Dialog::showError("Failed to register script module.\n\n%s", e.what());
  }
}

// The map keeps ownership, and nothing in this class removes entries, so the pointer holds while
// the service lives.
ScriptModule* ScriptModuleService::find(const std::wstring& name) const
{
  const auto it = modules_.find(name);
  return it == modules_.end() ? nullptr : it->second.get();
}

} // namespace Plugin
