/*
 * Decides whether a module may be loaded and keeps the answers between runs. The constructor reads
 * the list into entries_, confirmTrust compares a file's hash with its entry and asks the
 * installed dialog when that does not settle it, and saveModuleList writes back the entries met in
 * this run. The seen, added and changed_ flags link these steps: they decide which entries are
 * written and whether the file is touched at all.
 */
#include "Plugin/Host/ModuleService.h"

#include <QCryptographicHash>
#include <algorithm>
#include <mutex>
#include <vector>

#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

namespace {
constexpr const wchar_t* kListPath = L"%AppData%/module.ini";

ModuleService::TrustDialog& trustDialog()
{
  // Kept outside the service, so a dialog can be set before a service exists and outlives each
  // one.
  static ModuleService::TrustDialog dialog;
  return dialog;
}

bool holdsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

std::wstring fileNameOf(const std::wstring& path)
{
  const std::size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
} // namespace

System::ServiceHolder<ModuleService>& ModuleService::holder()
{
  static System::ServiceHolder<ModuleService> h;
  return h;
}

ModuleService& ModuleService::acquire() { return holder().acquire(); }
void ModuleService::release() { holder().release(); }
ModuleService* ModuleService::Get() { return holder().get(); }

void ModuleService::setTrustDialog(TrustDialog dialog) { trustDialog() = std::move(dialog); }

ModuleService::ModuleService() { loadModuleList(); }

ModuleService::~ModuleService()
{
  try {
    executeInstallPluginScriptFile();
  } catch (...) {
    // Shown by the copy itself; a destructor never throws.
  }
}

void ModuleService::loadModuleList()
{
  try {
    std::wstring path = kListPath;
    System::FileName::expandVariable(path);
    System::IniFile ini;
    ini.loadFile(path);
    // Sections in file order are not kept by the store; a section without "trust" ends the
    // reading, and the sections read before it stay. Read them sorted so that is repeatable.
    std::vector<std::string> names;
    for (const auto& [name, keys] : ini.getSections()) {
      if (!name.empty()) {
        names.push_back(name);
      }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const System::IniFile::SectionRef section = ini.findSection(name);
      Entry entry;
      // A value that is zero counts as not trusted, so confirmTrust asks about that module again.
      entry.trust = section.getValue("trust").toInt(0);
      const System::IniFile::VALUE& hash = section.findValue("hash");
      entry.hash = hash.text;
      // An entry already in the map wins, so reading the list again does not overwrite answers
      // given in this run. New entries start with seen false until confirmTrust meets them.
      entries_.try_emplace(System::utf8ToWide(name), entry);
    }
  } catch (const std::exception&) {
    // Logged by the exception builder; what was read stays.
  }
}

void ModuleService::saveModuleList()
{
  // With a and b in the list and only a met in this run, b is unseen, so the list is written again
  // with a alone. If both were met and nothing was added or changed, the file is left untouched.
  const bool write = changed_ || std::any_of(entries_.begin(), entries_.end(),
                                             [](const auto& e) { return !e.second.seen || e.second.added; });
  if (!write) {
    return;
  }
  try {
    std::wstring path = kListPath;
    System::FileName::expandVariable(path);
    System::Log::verboseWide("System::IniFile::Save::Save", L"saveFile : %ls", path.c_str());
    // Pointers into the map avoid copying the entries; they stay valid because nothing is inserted
    // or erased before the writing ends.
    std::vector<const std::pair<const std::wstring, Entry>*> seen;
    for (const auto& e : entries_) {
      if (!e.second.seen) {
        continue;
      }
      // a line break cannot be written into the list: that module is asked about again, and the
      // others are still saved
      if (holdsLineBreak(System::wideToUtf8(e.first)) || holdsLineBreak(e.second.hash)) {
        System::Log::warnWide("Plugin::ModuleService::saveModuleList",
                              L"module entry with a line break not saved [%ls]", e.first.c_str());
        continue;
      }
      seen.push_back(&e);
    }
    // An unordered map has no stable order; sorting by key makes equal lists give equal files.
    std::sort(seen.begin(), seen.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    System::IniFile::Save save(path);
    for (const auto* e : seen) {
      save.writeSection(e->first);
      save.writeValue("trust", e->second.trust);
      if (!e->second.hash.empty()) {
        save.writeValue("hash", e->second.hash);
      }
    }
    save.close();
    // Cleared only after the close has returned, so a failed save leaves the flag set and the next
    // call tries again.
    changed_ = false;
  } catch (const std::exception&) {
    // Logged by the exception builder; the old file stays.
  }
}

bool ModuleService::confirmTrust(const std::wstring& fileName, const std::wstring& folder, bool installMode,
                                 const std::string& hash)
{
  // Folder "sub" and file "a.anm2" give the key "sub\a.anm2"; without a folder the key is
  // "a.anm2". Equal file names in different folders thus have separate entries.
  const std::wstring key = folder.empty() ? fileName : folder + L"\\" + fileName;
  // Install mode skips the stored answer: a dropped file is put to the user even when its name is
  // already trusted.
  if (!installMode) {
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
      Entry& entry = found->second;
      // Set before the trust is judged, so a module that is then refused still keeps its section
      // in the list.
      entry.seen = true;
      if (entry.trust != 0) {
        if (hash.empty() || entry.hash == hash) {
          return true;
        }
        if (entry.hash.empty()) {
          // Trusted before hashes were kept: the trust stays and the file's hash is recorded.
          entry.hash = hash;
          changed_ = true;
          return true;
        }
        System::Log::warnWide("Plugin::ModuleService::confirmTrust", L"module changed since it was trusted [%ls]",
                              key.c_str());
      }
    }
  }
  // Reached in install mode, for an unknown key, for trust 0 and for a changed hash. Without a
  // dialog the answer stays no.
  bool accepted = false;
  if (const TrustDialog& dialog = trustDialog()) {
    accepted = dialog(installMode, key);
  } else {
    System::Log::infoWide("Plugin::ModuleService::confirmTrust", L"not trusted [%ls]", key.c_str());
  }
  // A refusal leaves the stored entry as it was: after a changed file is refused, the old trust
  // and hash remain, and the file with the old content would pass without a question.
  if (!accepted) {
    return false;
  }
  // Creates the entry or reuses the one under this key; the new hash replaces the old, so the next
  // check compares with the content just accepted. The added flag makes the next save write the
  // list.
  Entry& entry = entries_[key];
  entry.trust = 1;
  entry.seen = true;
  entry.added = true;
  entry.hash = hash;
  return true;
}

bool ModuleService::isTrustedModule(const std::wstring& path)
{
  return confirmTrust(fileNameOf(path), L"", false, hashFile(path));
}

bool ModuleService::isTrustedScript(const std::wstring& path, const std::wstring& folder)
{
  return confirmTrust(fileNameOf(path), folder, false, hashFile(path));
}

std::string ModuleService::hashFile(const std::wstring& path)
{
  std::string bytes;
  if (!System::File::readBytes(path, bytes)) {
    return {};
  }
  // The view does not copy, so bytes must live through the call. An empty file still hashes to 64
  // hex digits, so an empty result means only that reading failed.
  const QByteArray digest =
      QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256);
  return digest.toHex().toStdString();
}

} // namespace Plugin
