#pragma once
// The trust list: no plug-in file is loaded until the user has once said it is trusted. The
// answers live in "%AppData%/module.ini", one section per module key with "trust" and "hash" (a
// SHA-256 of the file's bytes when it was trusted): a trusted name whose file has changed since
// is asked about again. UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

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

private:
  static System::ServiceHolder<ModuleService>& holder();

  std::unordered_map<std::wstring, Entry> entries_;
  bool changed_ = false; // a hash was recorded or replaced
};

} // namespace Plugin
