#pragma once
// The general plug-ins: the trusted "%Plugin%/*.tvx2" files, each handed HOST_APP_TABLE in its
// "RegisterPlugin" call, through which it registers input, output and filter plug-ins, menu
// entries, project handlers and edit handles. Registration closes when the start-up scan ends.
// The last plug-in service: created after the filter plug-in service and before the registry.
//
// No C++ exception reaches a plug-in's C code: an entry that refuses (too late, bad argument)
// logs the reason and returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Plugin/Host/PluginTables.h"
#include "System/ServiceHolder.h"

namespace Plugin {

class CommonPlugin;

class CommonPluginService {
public:
  struct MenuEntry {
    CommonPlugin* plugin = nullptr;
    std::wstring name;
    void (*callback)(EDIT_SECTION*) = nullptr;
  };
  struct ConfigMenuEntry {
    CommonPlugin* plugin = nullptr;
    std::wstring name;
    void (*callback)(void*, void*) = nullptr;
  };
  enum class Menu { Import, Export, Layer, Object };
  // Makes the panel of a plug-in's window (name, native window); the window layer installs it at
  // start-up, as this layer may not see panels. The result owns the panel (null: refused, logged).
  using WindowClientFactory = std::function<std::shared_ptr<void>(const std::wstring& name, void* window)>;
  static void setWindowClientFactory(WindowClientFactory factory);
  // Where a point falls on the timeline: the last mouse position the timeline saw (fromMouse) or a
  // point of the screen; layer and frame are at least 0, false when outside its object area. The
  // timeline panel installs it while it lives.
  using TimelinePointHook = std::function<bool(bool fromMouse, int x, int y, int& layer, int& frame)>;
  static void setTimelinePointHook(TimelinePointHook hook);
  static const TimelinePointHook& timelinePointHook();

  // Loads the plug-in files (none with loadFiles false; registration then stays open until
  // closeRegistration).
  explicit CommonPluginService(bool loadFiles = true);
  ~CommonPluginService(); // clearRegistrations
  CommonPluginService(const CommonPluginService&) = delete;
  CommonPluginService& operator=(const CommonPluginService&) = delete;

  static CommonPluginService& acquire();
  static void release();
  static CommonPluginService* Get();

  // Loads one file and calls its "RegisterPlugin"; a failure shows the error box, the plug-in stays
  // in the list once it loaded.
  void registerPlugin(const std::wstring& path);
  void closeRegistration() { closed_ = true; }
  bool registrationClosed() const { return closed_; }

  const std::vector<std::shared_ptr<CommonPlugin>>& getPlugins() const { return plugins_; }
  const std::vector<MenuEntry>& getMenu(Menu menu) const { return menus_[int(menu)]; }
  const std::vector<ConfigMenuEntry>& getConfigMenu() const { return configMenus_; }
  std::size_t windowClientCount() const { return windowClients_.size(); }

  // A menu entry's callback inside an edit section; "not found import menu." (and the like) for
  // an index outside the list. A fault in the plug-in throws its structured exception.
  void callMenu(Menu menu, std::size_t index);
  // A configuration entry's callback, outside any edit section.
  void callConfigMenu(std::size_t index, void* window);

  // Runs the callback inside an update section (one undo step); false when it cannot run: no
  // project, inside another section. A fault throws after the section closed.
  bool callEditSection(CommonPlugin* plugin, void (*callback)(EDIT_SECTION*));
  bool callEditSectionParam(CommonPlugin* plugin, void* param, void (*callback)(void*, EDIT_SECTION*));

  // PROJECT_FILE acts on the data section of this key.
  void setCurrentPluginKey(const std::string& key) { currentKey_ = key; }
  const std::string& currentPluginKey() const { return currentKey_; }
  PROJECT_FILE* projectFile() { return &projectFile_; }
  HOST_APP_TABLE* hostTable() { return &hostTable_; }

  // The table entries (static: they are handed to C code).
  static void setPluginInformation(const wchar_t* information);
  static void registerInputPlugin(INPUT_PLUGIN_TABLE* table);
  static void registerOutputPlugin(OUTPUT_PLUGIN_TABLE* table);
  static void registerFilterPlugin(FILTER_PLUGIN_TABLE* table);
  static void registerScriptModule(struct SCRIPT_MODULE_TABLE* table);
  static void registerImportMenu(const wchar_t* name, void (*callback)(EDIT_SECTION*));
  static void registerExportMenu(const wchar_t* name, void (*callback)(EDIT_SECTION*));
  static void registerWindowClient(const wchar_t* name, void* hwnd);
  static EDIT_HANDLE* createEditHandle();
  static void registerProjectLoadHandler(void (*callback)(PROJECT_FILE*));
  static void registerProjectSaveHandler(void (*callback)(PROJECT_FILE*));
  static void registerLayerMenu(const wchar_t* name, void (*callback)(EDIT_SECTION*));
  static void registerObjectMenu(const wchar_t* name, void (*callback)(EDIT_SECTION*));
  static void registerConfigMenu(const wchar_t* name, void (*callback)(void*, void*));

  // The hexadecimal form of binary values: two lower-case digits a byte.
  static std::string toHex(const void* data, std::size_t size);
  // False for another length or a pair that does not start with a digit ("invalid hex format"
  // logged); a pair whose second character is no digit gives the first digit's value.
  static bool fromHex(const std::string& text, void* data, std::size_t size);

private:
  struct EditHandle {
    EDIT_HANDLE table{};
    CommonPlugin* plugin = nullptr;
  };
  // The service during a registration entry; null (and the reason logged) when it is closed.
  static CommonPluginService* openFor(const char* place, const char* refusal = "not register except initialize");
  void addMenu(Menu menu, const char* place, const char* log, const wchar_t* name, void (*callback)(EDIT_SECTION*));
  void clearRegistrations();

  HOST_APP_TABLE hostTable_{};
  PROJECT_FILE projectFile_{};
  bool closed_ = false;
  CommonPlugin* registering_ = nullptr;
  std::string currentKey_;
  std::vector<std::shared_ptr<CommonPlugin>> plugins_;
  std::vector<MenuEntry> menus_[4];
  std::vector<ConfigMenuEntry> configMenus_;
  std::vector<std::unique_ptr<EditHandle>> editHandles_;
  std::vector<std::shared_ptr<void>> windowClients_; // panels, destroyed before the plug-ins unload
  static System::ServiceHolder<CommonPluginService> holder_;
};

} // namespace Plugin
