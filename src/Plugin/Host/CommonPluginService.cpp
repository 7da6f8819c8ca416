/*
 * Loads the general plug-ins and lends them host functions as C tables, through which they
 * register menus, windows, project handlers and other plug-in kinds. A plug-in's entry point
 * receives the host table and calls back into static functions; these take no plug-in argument, so
 * g_service and registering_ tell them who is calling. Registering works only during that entry
 * call. Project handlers later get a second table, whose parameter functions use the project
 * section named by the current plug-in key, set just before the handler runs. At teardown windows,
 * edit handles and menu entries go before the plug-ins themselves.
 */
#include "Plugin/Host/CommonPluginService.h"

#include <cstring>
#include <cwchar>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Event/EventService.h"
#include "Plugin/Host/CommonPlugin.h"
#include "Plugin/Host/ExternalInputPlugin.h"
#include "Plugin/Host/ExternalOutputPlugin.h"
#include "Plugin/Host/FilterPluginService.h"
#include "Plugin/Host/PluginFiles.h"
#include "Plugin/InputService.h"
#include "Plugin/OutputService.h"
#include "Plugin/Script/ScriptModuleService.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

System::ServiceHolder<CommonPluginService> CommonPluginService::holder_;

namespace {

constexpr std::size_t kMaxText = 4096;
constexpr std::size_t kMaxBinary = 4096;

// The service while it is being built and afterwards (the holder knows it only once built).
CommonPluginService* g_service = nullptr;
// Kept outside the service so it can be set before one exists: the constructor already runs
// plug-ins that may ask for a window client.
CommonPluginService::WindowClientFactory g_windowClientFactory;
CommonPluginService::TimelinePointHook g_timelinePoint;

// Null becomes an empty string, and the scan stops after kMaxText characters, so text without a
// terminator is not read past that limit.
std::wstring boundedText(const wchar_t* text) { return text ? std::wstring(text, wcsnlen(text, kMaxText)) : L""; }
std::string boundedUtf8(const char* text) { return text ? std::string(text, strnlen(text, kMaxText)) : ""; }

// The data section of the current plug-in key in the open project, or null.
Edit::Project::PluginData* projectData()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? &edit->getProject().pluginData : nullptr;
}

// The result points into the project's own stored string, so it holds only until that value is
// changed or erased. Null means there is no project, section or key; a stored empty value comes
// back as "" instead. The key is cut as in setParamString, so an overlong key still finds its
// entry.
const char* getParamString(const char* key)
{
  Edit::Project::PluginData* data = projectData();
  if (!data || !key || !g_service)
    return nullptr;
  const auto section = data->find(g_service->currentPluginKey());
  if (section == data->end())
    return nullptr;
  const auto value = section->second.find(boundedUtf8(key));
  return value == section->second.end() ? nullptr : value->second.c_str();
}

// The section and the key are created on first use. A null value is stored as an empty string and
// does not remove the key.
void setParamString(const char* key, const char* value)
{
  Edit::Project::PluginData* data = projectData();
  if (!data || !key || !g_service)
    return;
  try {
    (*data)[g_service->currentPluginKey()][boundedUtf8(key)] = boundedUtf8(value);
  } catch (const std::exception& e) {
    System::Log::error("Plugin::CommonPlugin::setParamString", "%s", e.what());
  }
}

// The size must match the stored data exactly: with size 3 the text must have 6 hex digits,
// otherwise the result is false and the buffer stays untouched.
bool getParamBinary(const char* key, void* buffer, int size)
{
  const char* text = getParamString(key);
  if (!text || !buffer || size < 0)
    return false;
  return CommonPluginService::fromHex(text, buffer, std::size_t(size));
}

void setParamBinary(const char* key, const void* buffer, int size)
{
  // The sign is tested before the cast, which would turn a negative size into a huge one. A null
  // buffer is accepted with size 0 and stores an empty text.
  if (size < 0 || std::size_t(size) > kMaxBinary || (!buffer && size > 0)) {
    // Refused here: an exception would cross the plug-in's C frames.
    System::Log::error("Plugin::CommonPlugin::setParamBinary", "invalid binary size");
    return;
  }
  std::string hex;
  try {
    hex = CommonPluginService::toHex(buffer, std::size_t(size));
  } catch (const std::exception& e) {
    System::Log::error("Plugin::CommonPlugin::setParamBinary", "%s", e.what());
    return;
  }
  setParamString(key, hex.c_str());
}

// Erases the current plug-in's whole section and leaves those of other keys alone. Pointers
// obtained earlier from getParamString for this section are dead afterwards.
void clearParams()
{
  Edit::Project::PluginData* data = projectData();
  if (data && g_service)
    data->erase(g_service->currentPluginKey());
}

const wchar_t* getProjectFilePath()
{
  // The string must outlive the call because the plug-in receives a bare pointer. Being per
  // thread, it is overwritten only by the next call on the same thread; without an edit service it
  // is empty.
  thread_local std::wstring path;
  Edit::EditService* edit = Edit::EditService::Get();
  path = edit ? edit->getProject().filePath : L"";
  return path.c_str();
}

// Gives 0 to 15, so 'c' and 'C' both yield 12, and -1 for a character that is no hex digit. toHex
// writes lower case only, but upper case is read too.
int hexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace

CommonPluginService::CommonPluginService(bool loadFiles)
{
  // Set before the first plug-in loads, since the static host functions reach the service through
  // this pointer while the constructor is still running.
  g_service = this;
  // The entries are matched to the table's fields by position. Several share a signature, such as
  // the four edit menu functions or the load and save handlers, so swapping two of them would
  // compile and silently misroute registrations.
  hostTable_ = {setPluginInformation, registerInputPlugin,        registerOutputPlugin,       registerFilterPlugin,
                registerScriptModule, registerImportMenu,         registerExportMenu,         registerWindowClient,
                createEditHandle,     registerProjectLoadHandler, registerProjectSaveHandler, registerLayerMenu,
                registerObjectMenu,   registerConfigMenu};
  projectFile_ = {getParamString, setParamString, getParamBinary, setParamBinary, clearParams, getProjectFilePath};
  // Returning here skips closed_, so plug-ins passed to registerPlugin later can still register.
  if (!loadFiles)
    return;
  for (const PluginFile& file : findPluginFiles(L"tvx2"))
    registerPlugin(file.path);
  // From here on openFor refuses registrations, even if a plug-in kept the host table.
  closed_ = true;
}

CommonPluginService::~CommonPluginService()
{
  // Runs while g_service is still set, so plug-in code called during unloading can still find the
  // service. The pointer is then cleared only if no other service has taken it over.
  clearRegistrations();
  if (g_service == this)
    g_service = nullptr;
}

CommonPluginService& CommonPluginService::acquire() { return holder_.acquire(); }

void CommonPluginService::release() { holder_.release(); }

// Non-null already during construction, so a caller reached from a plug-in's entry point may see a
// service whose plug-in list is still growing.
CommonPluginService* CommonPluginService::Get() { return g_service; }

void CommonPluginService::setWindowClientFactory(WindowClientFactory factory)
{
  g_windowClientFactory = std::move(factory);
}

void CommonPluginService::setTimelinePointHook(TimelinePointHook hook) { g_timelinePoint = std::move(hook); }

const CommonPluginService::TimelinePointHook& CommonPluginService::timelinePointHook() { return g_timelinePoint; }

void CommonPluginService::clearRegistrations()
{
  windowClients_.clear(); // the panels let go of the plug-ins' windows while the plug-ins are loaded
  // Menu entries hold raw plug-in pointers and callbacks into plug-in code, so they too must be
  // gone before the libraries are unloaded.
  editHandles_.clear();
  for (auto& menu : menus_)
    menu.clear();
  configMenus_.clear();
  // In list order; each removes its listeners and unloads.
  for (auto& plugin : plugins_)
    plugin.reset();
  // Only null pointers are left by now. Calling clear() alone would not do, as the standard does
  // not fix the order in which a vector destroys its elements.
  plugins_.clear();
}

// A failure is shown to the user and not passed on, so one bad file does not stop the
// constructor's loop from loading the rest.
void CommonPluginService::registerPlugin(const std::wstring& path)
{
  constexpr const char* place = "Plugin::CommonPluginService::registerPlugin";
  g_service = this;
  try {
    auto plugin = std::make_shared<CommonPlugin>(path);
    System::Log::infoWide(place, L"register common plugin [%ls]", path.c_str());
    // The list takes ownership before the entry point runs, because menu entries and event
    // listeners made there keep raw pointers to this plug-in.
    plugins_.push_back(plugin);
    auto* entry = reinterpret_cast<void (*)(HOST_APP_TABLE*)>(plugin->symbol("RegisterPlugin"));
    if (!entry)
      throw System::makeException(place, "GetProcAddress failed.", "RegisterPlugin");
    // Marks whose registrations are coming in. Clear resets it on leaving the block, also by an
    // exception, so a later call is not credited to this plug-in.
    registering_ = plugin.get();
    struct Clear {
      CommonPlugin*& slot;
      ~Clear() { slot = nullptr; }
    } clear{registering_};
    plugin->guard.call("(void(*)(HOST_APP_TABLE*))proc", place, path, [&] { entry(&hostTable_); });
  } catch (const std::exception& e) {
    Dialog::showError("%s", e.what());
  }
}

// Gate for the register functions: it yields the service only while it is open and a plug-in's
// entry call is running. Otherwise it logs the refusal and returns null, and callers must then do
// nothing.
CommonPluginService* CommonPluginService::openFor(const char* place, const char* refusal)
{
  CommonPluginService* service = g_service;
  if (!service || service->closed_ || !service->registering_) {
    System::Log::error(place, "%s", refusal);
    return nullptr;
  }
  return service;
}

void CommonPluginService::setPluginInformation(const wchar_t* information)
{
  if (CommonPluginService* s = openFor("Plugin::CommonPluginService::setPluginInformation"))
    s->registering_->information = boundedText(information);
}

void CommonPluginService::registerInputPlugin(INPUT_PLUGIN_TABLE* table)
{
  CommonPluginService* s = openFor("Plugin::CommonPluginService::registerInputPlugin");
  InputService* input = InputService::Get();
  if (!s || !input)
    return;
  // The lambda captures the table's address, not its contents, so the plug-in must keep the table
  // alive for as long as input plug-ins may be created from it.
  input->registerPlugin("class Plugin::ExternalInputPlugin",
                        [table] { return std::make_shared<ExternalInputPlugin>(table); });
  input->updateExtTypeList();
}

void CommonPluginService::registerOutputPlugin(OUTPUT_PLUGIN_TABLE* table)
{
  CommonPluginService* s = openFor("Plugin::CommonPluginService::registerOutputPlugin");
  OutputService* output = OutputService::Get();
  if (!s || !output)
    return;
  // The constructor and the registration may both throw; the error is shown here because the
  // caller is the plug-in's own code.
  try {
    output->registerPlugin(std::make_shared<ExternalOutputPlugin>(table));
  } catch (const std::exception& e) {
    Dialog::showError("failed to register output plugin. [%s]\n\n%s", "class Plugin::ExternalOutputPlugin", e.what());
  }
}

void CommonPluginService::registerFilterPlugin(FILTER_PLUGIN_TABLE* table)
{
  CommonPluginService* s = openFor("Plugin::CommonPluginService::registerFilterPlugin");
  FilterPluginService* filters = FilterPluginService::Get();
  if (s && filters)
    filters->registerPlugin(table); // reports its own failures
}

void CommonPluginService::registerScriptModule(struct SCRIPT_MODULE_TABLE* table)
{
  CommonPluginService* s = openFor("Plugin::CommonPluginService::registerScriptModule");
  ScriptModuleService* modules = ScriptModuleService::Get();
  if (!s || !modules)
    return;
  // Checked here because the table is passed on by reference, which a null pointer cannot provide.
  if (!table) {
    System::Log::error("Plugin::CommonPluginService::registerScriptModule", "invalid script module table");
    return;
  }
  // named after the plug-in's file, as a module file is after its own
  modules->registerPlugin(*table, s->registering_->path());
}

// Shared by the four edit menus. The log argument is a format string that must hold exactly one
// %s, filled with the UTF-8 name. Entries are appended without a check for duplicates, and an
// entry's position is the index callMenu expects.
void CommonPluginService::addMenu(Menu menu, const char* place, const char* log, const wchar_t* name,
                                  void (*callback)(EDIT_SECTION*))
{
  if (!name || !*name || !callback) {
    System::Log::error(place, "invalid menu entry");
    return;
  }
  MenuEntry entry{registering_, boundedText(name), callback};
  System::Log::info(place, log, System::wideToUtf8(entry.name).c_str());
  menus_[int(menu)].push_back(std::move(entry));
}

void CommonPluginService::registerImportMenu(const wchar_t* name, void (*callback)(EDIT_SECTION*))
{
  constexpr const char* place = "Plugin::CommonPluginService::registerImportMenu";
  if (CommonPluginService* s = openFor(place))
    s->addMenu(Menu::Import, place, "register import menu [%s]", name, callback);
}

void CommonPluginService::registerExportMenu(const wchar_t* name, void (*callback)(EDIT_SECTION*))
{
  constexpr const char* place = "Plugin::CommonPluginService::registerExportMenu";
  if (CommonPluginService* s = openFor(place))
    s->addMenu(Menu::Export, place, "register export menu [%s]", name, callback);
}

void CommonPluginService::registerLayerMenu(const wchar_t* name, void (*callback)(EDIT_SECTION*))
{
  constexpr const char* place = "Plugin::CommonPluginService::registerLayerMenu";
  if (CommonPluginService* s = openFor(place))
    s->addMenu(Menu::Layer, place, "register layer menu [%s]", name, callback);
}

void CommonPluginService::registerObjectMenu(const wchar_t* name, void (*callback)(EDIT_SECTION*))
{
  constexpr const char* place = "Plugin::CommonPluginService::registerObjectMenu";
  if (CommonPluginService* s = openFor(place))
    s->addMenu(Menu::Object, place, "register object menu [%s]", name, callback);
}

// Separate from addMenu because the callback has another signature: it takes a window and a module
// handle instead of an edit section.
void CommonPluginService::registerConfigMenu(const wchar_t* name, void (*callback)(void*, void*))
{
  constexpr const char* place = "Plugin::CommonPluginService::registerConfigMenu";
  CommonPluginService* s = openFor(place);
  if (!s)
    return;
  if (!name || !*name || !callback) {
    System::Log::error(place, "invalid menu entry");
    return;
  }
  ConfigMenuEntry entry{s->registering_, boundedText(name), callback};
  System::Log::info(place, "register config menu [%s]", System::wideToUtf8(entry.name).c_str());
  s->configMenus_.push_back(std::move(entry));
}

void CommonPluginService::registerWindowClient(const wchar_t* name, void* window)
{
  constexpr const char* place = "Plugin::CommonPluginService::registerWindowClient";
  CommonPluginService* s = openFor(place);
  if (!s)
    return;
  // A null name turns into an empty text here, so the one test below covers both cases.
  const std::wstring text = boundedText(name);
  if (text.empty() || !window) {
    System::Log::error(place, "invalid window client");
    return;
  }
  if (!g_windowClientFactory) {
    System::Log::errorWide(place, L"window clients are not supported. [%ls]", text.c_str());
    return;
  }
  try {
    std::shared_ptr<void> client = g_windowClientFactory(text, window);
    if (!client)
      return; // the factory said why
    System::Log::infoWide(place, L"register window client [%ls]", text.c_str());
    // Holding the client keeps it alive until clearRegistrations, which drops it ahead of the
    // plug-in that owns the window.
    s->windowClients_.push_back(std::move(client));
  } catch (const std::exception& e) {
    // no exception may reach the plug-in's C code
    System::Log::errorWide(place, L"%ls [%ls]", System::utf8ToWide(e.what()).c_str(), text.c_str());
  }
}

void CommonPluginService::registerProjectLoadHandler(void (*callback)(PROJECT_FILE*))
{
  constexpr const char* place = "Plugin::CommonPluginService::registerProjectLoadHandler";
  CommonPluginService* s = openFor(place);
  Event::EventService* events = Event::EventService::Get();
  if (!s || !events || !callback)
    return;
  CommonPlugin* plugin = s->registering_;
  System::Log::infoWide(place, L"register project load handler [%ls]", plugin->name.c_str());
  // The plug-in pointer passed to add is the same one ~CommonPlugin gives to removeListener, which
  // is what ties the listener to the plug-in's life. The lambda itself holds only raw pointers.
  events->projectLoad.add(plugin, [s, plugin, callback] {
    if (plugin->guard.faulted())
      return; // reported once, at its fault
    // Must come before the callback, since the parameter functions pick their section by this key.
    // It derives from the file name, so a renamed plug-in file looks in a different section.
    s->setCurrentPluginKey(System::wideToUtf8(plugin->name));
    plugin->guard.call("funcProjectLoad", "Plugin::CommonPlugin::registerProjectLoadHandler", plugin->name,
                       [&] { callback(s->projectFile()); });
  });
}

void CommonPluginService::registerProjectSaveHandler(void (*callback)(PROJECT_FILE*))
{
  constexpr const char* place = "Plugin::CommonPluginService::registerProjectSaveHandler";
  CommonPluginService* s = openFor(place);
  Event::EventService* events = Event::EventService::Get();
  if (!s || !events || !callback)
    return;
  CommonPlugin* plugin = s->registering_;
  System::Log::infoWide(place, L"register project save handler [%ls]", plugin->name.c_str());
  events->projectSave.add(plugin, [s, plugin, callback] {
    if (plugin->guard.faulted())
      return; // reported once, at its fault
    // Each handler sets its own key again, as the previous listener may have left another
    // plug-in's key behind; values would otherwise be saved in the wrong section.
    s->setCurrentPluginKey(System::wideToUtf8(plugin->name));
    plugin->guard.call("funcProjectSave", "Plugin::CommonPlugin::registerProjectSaveHandler", plugin->name,
                       [&] { callback(s->projectFile()); });
  });
}

void CommonPluginService::callMenu(Menu menu, std::size_t index)
{
  // Both arrays are indexed by the Menu value, so their order has to follow the enumerators:
  // import, export, layer, object.
  static const char* const places[] = {
      "Plugin::CommonPluginService::importMenuCallback", "Plugin::CommonPluginService::exportMenuCallback",
      "Plugin::CommonPluginService::layerMenuCallback", "Plugin::CommonPluginService::objectMenuCallback"};
  static const char* const missing[] = {"not found import menu.", "not found export menu.", "not found layer menu.",
                                        "not found object menu."};
  const auto& list = menus_[int(menu)];
  // Indexes count from 0 in registration order: with two entries, 0 and 1 are valid and 2 throws.
  // The exception is for the host's caller to handle, as no plug-in code is running yet.
  if (index >= list.size())
    throw System::makeException(places[int(menu)], missing[int(menu)]);
  callEditSection(list[index].plugin, list[index].callback);
}

void CommonPluginService::callConfigMenu(std::size_t index, void* window)
{
  if (index >= configMenus_.size())
    throw System::makeException("Plugin::CommonPluginService::configMenuCallback", "not found config menu.");
  const ConfigMenuEntry& entry = configMenus_[index];
  // Goes through the plug-in's guard like the project handlers, but leaves the current plug-in key
  // unchanged.
  entry.plugin->guard.call("callback", "Plugin::CommonPluginService::configMenuCallback", entry.plugin->name,
                           [&] { entry.callback(window, entry.plugin->moduleHandle()); });
}

std::string CommonPluginService::toHex(const void* data, std::size_t size)
{
  static const char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    // The high half comes first: byte 63 gives 63 >> 4 = 3 and 63 & 15 = 15, hence "3f".
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

bool CommonPluginService::fromHex(const std::string& text, void* data, std::size_t size)
{
  // Comparing lengths first keeps the loop inside both the text and the buffer, and rejects data
  // stored with another size before a byte is written.
  if (text.size() != 2 * size)
    return false;
  auto* out = static_cast<std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    const int high = hexDigit(text[2 * i]);
    if (high < 0) {
      System::Log::warn("Plugin::CommonPlugin::getParamBinary", "invalid hex format");
      return false;
    }
    const int low = hexDigit(text[2 * i + 1]);
    // For "3f" this is 3 * 16 + 15 = 63, the inverse of toHex.
    out[i] = std::uint8_t(low < 0 ? high : high * 16 + low);
  }
  return true;
}

} // namespace Plugin
