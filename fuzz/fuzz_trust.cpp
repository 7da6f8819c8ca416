// The trust list (module.ini): each module it names asked about in check mode, with and without
// the file's hash, and decided by the list alone (no dialog: nothing new is trusted); the list
// saved and read again holds the same trust and hashes (but for names that cannot be written).
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "Plugin/Host/ModuleService.h"
#include "System/File.h"
#include "System/FileName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::initialise();
  Fuzz::writeInput(L"%AppData%", L"module.ini", data, size);
  {
    Plugin::ModuleService list;
    const auto read = list.entries();
    const std::string other(64, 'a');
    for (const auto& [key, entry] : read) {
      for (const std::string& hash : {std::string(), entry.hash, other}) {
        const bool known = read.at(key).hash.empty() || hash.empty() || hash == read.at(key).hash;
        const bool trusted = list.confirmTrust(key, L"", false, hash);
        Fuzz::check(trusted == (entry.trust != 0 && known), "a module decided otherwise than the list says");
        if (trusted && !hash.empty() && read.at(key).hash.empty())
          Fuzz::check(list.entries().at(key).hash == hash, "the hash of a module trusted before is not recorded");
      }
    }
    list.saveModuleList();
    Plugin::ModuleService again;
    Fuzz::check(again.entries().size() <= list.entries().size(), "the saved list holds more modules");
    for (const auto& [key, entry] : list.entries()) {
      // a line break cannot be written: such a module is asked about again
      if (key.find_first_of(L"\r\n") != std::wstring::npos || entry.hash.find_first_of("\r\n") != std::string::npos)
        continue;
      const auto it = again.entries().find(key);
      Fuzz::check(it != again.entries().end(), "a module of the list is not read back");
      Fuzz::check(it->second.trust == entry.trust, "a module's trust reads back otherwise");
      Fuzz::check(it->second.hash == entry.hash, "a module's hash reads back otherwise");
    }
  }
  Fuzz::forgetBoxes();
  return 0;
}
