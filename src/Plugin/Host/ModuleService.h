#pragma once
// The trust list: no plug-in file is loaded until the user has once said it is trusted. The
// answers live in "%AppData%/module.ini", one section per module key with "trust" and "hash" (a
// SHA-256 of the file's bytes when it was trusted): a trusted name whose file has changed since
// is asked about again. UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "System/ServiceHolder.h"

namespace Plugin {

class ModuleService {
public:
  // Asks the user about one module: install mode (a dropped file) or check mode (a file met at
  // start); true trusts it. The dialog layer installs it; without one every module is refused.
  using TrustDialog = std::function<bool(bool install, const std::wstring& key)>;

  struct Entry {
    std::int32_t trust = 0;
    bool seen = false;
    bool added = false;
    std::string hash; // hex SHA-256 of the trusted file; empty when not known
  };

  ModuleService();
  ~ModuleService();
  ModuleService(const ModuleService&) = delete;
  ModuleService& operator=(const ModuleService&) = delete;

  static ModuleService& acquire();
  static void release();
  static ModuleService* Get();

  static void setTrustDialog(TrustDialog dialog);

  void loadModuleList();
  // Writes the list when an entry was not met in this run or was added or changed; entries not
  // met are dropped. A failure is logged only.
  void saveModuleList();

  // The decision for one module. The key is folder + "\" + file name when a folder is given. The
  // hash is the file's current content hash (empty: not checked).
  bool confirmTrust(const std::wstring& fileName, const std::wstring& folder, bool installMode,
                    const std::string& hash = {});
  // Check mode for a plug-in file before its library is loaded: key = the file's name.
  bool isTrustedModule(const std::wstring& path);
  // Check mode for a script of "%Script%" (folder: its sub-folder, empty directly in it).
  bool isTrustedScript(const std::wstring& path, const std::wstring& folder);

  // The hex SHA-256 of a file's bytes; empty when it cannot be read.
  static std::string hashFile(const std::wstring& path);

  const std::unordered_map<std::wstring, Entry>& entries() const { return entries_; }

  // Installing dropped files. Plug-ins ("tvi2", "tvo2", "tvf2", "tvx2") are type 1, scripts
  // ("mod2", "anm2", "obj2", "cam2", "scn2", "tra2") type 2; an empty list is installable.
  static bool isInstallFileList(const std::vector<std::wstring>& paths);
  // Throws "invalid install file type" for another extension.
  static int getInstallFileType(const std::wstring& fileName);
  // The first sub-folder of "%Script%" that holds a file of that name; empty when none does.
  static std::wstring findInstalledScriptFolder(const std::wstring& fileName);
  static std::wstring getInstallPluginScriptPath(int type, const std::wstring& folder);
  // Asks about each file; the accepted ones are copied at release, after the program saved the
  // project as "%AppData%/restart.tvp2" and ended to start again. When that save fails the
  // copies are dropped, the program stays open and the failure is shown. True when the restart
  // was started.
  bool installFiles(const std::vector<std::wstring>& paths);
  // Copies the pending files (each through a temporary file in its target folder); a failed copy
  // is shown and the others go on. Runs at release.
  void executeInstallPluginScriptFile();
  const std::vector<std::pair<std::wstring, std::wstring>>& pendingInstall() const { return pending_; }
  // Ends the message loop for the restart (tests replace it).
  static void setQuitHandler(std::function<void()> quit);

private:
  static System::ServiceHolder<ModuleService>& holder();

  std::unordered_map<std::wstring, Entry> entries_;
  bool changed_ = false;                                       // a hash was recorded or replaced
  std::vector<std::pair<std::wstring, std::wstring>> pending_; // {dropped file, destination}
};

} // namespace Plugin
