/*
 * Finds the plug-in files with a given extension in two folders, the program's own and the user's.
 * Shipped files come first and are taken without a trust question; a user file is added only if no
 * shipped file has its name and ModuleService trusts it. Each group is sorted by name, which makes
 * the load order repeatable.
 */
#include "Plugin/Host/PluginFiles.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "Plugin/Host/ModuleService.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"

namespace Plugin {

namespace {
std::vector<std::wstring> listFolder(const std::wstring& folder, const std::wstring& extension)
{
  namespace fs = std::filesystem;
  std::vector<std::wstring> names;
  std::error_code ec;
  // The extension comes without its dot, but path::extension includes it: "tvf2" is compared as
  // ".tvf2".
  std::string dot = System::File::nativePath(extension);
  dot.insert(dot.begin(), '.');
  // The error_code forms do not throw on file system errors: a folder that cannot be opened gives
  // an empty list, and an error midway keeps the names found so far.
  for (fs::directory_iterator it(System::File::nativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileError;
    if (it->is_regular_file(fileError) && it->path().extension().string() == dot) {
      names.push_back(System::File::fromNativePath(it->path().filename().string()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}
} // namespace

std::vector<PluginFile> findPluginFiles(const std::wstring& extension)
{
  std::vector<PluginFile> files;
  std::set<std::wstring> names;
  std::wstring shipped = L"%AppInstall%/Plugin", user = L"%Plugin%";
  try {
    System::FileName::expandVariable(shipped);
    System::FileName::expandVariable(user);
  } catch (const std::exception&) {
    return files; // logged by the exception builder
  }
  for (const std::wstring& name : listFolder(shipped, extension)) {
    names.insert(name);
    files.push_back({shipped + L"/" + name, true});
  }
  ModuleService* modules = ModuleService::Get();
  for (const std::wstring& name : listFolder(user, extension)) {
    // Checked before the trust question, so the user is not asked about a file that would be
    // skipped anyway.
    if (names.count(name)) {
      System::Log::infoWide("Plugin::findPluginFiles", L"skip plugin shipped with the program [%ls]", name.c_str());
      continue;
    }
    const std::wstring path = user + L"/" + name;
    // Without a module service no user file is accepted, while the shipped ones are still
    // returned.
    if (!modules || !modules->isTrustedModule(path)) {
      continue;
    }
    files.push_back({path, false});
  }
  return files;
}

} // namespace Plugin
