// Installing plug-in and script files dropped on the preview: trust asked per file, the project
// saved quietly as the restart project, the program ended and started again; the copies are made
// at the end of the shutdown, when no plug-in library is loaded any more.
#include <QCoreApplication>
#include <algorithm>
#include <filesystem>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Plugin/Host/ModuleService.h"
#include "System/ApplicationFlags.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

namespace {

std::function<void()>& quitHandler()
{
  static std::function<void()> quit;
  return quit;
}

std::wstring lowerExtension(const std::wstring& path)
{
  const std::size_t dot = path.find_last_of(L'.');
  const std::size_t slash = path.find_last_of(L'/');
  std::wstring ext =
      dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash) ? L"" : path.substr(dot + 1);
  for (wchar_t& c : ext)
    if (c >= L'A' && c <= L'Z')
      c = wchar_t(c - L'A' + L'a');
  return ext;
}

std::wstring fileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'/') + 1); }

// 1 for a plug-in, 2 for a script, 0 for any other file. Deciding a drop asks this for every
// dragged file, so a media file must cost no exception (the exception builder logs an ERROR).
int installTypeOf(const std::wstring& path)
{
  const std::wstring ext = lowerExtension(path);
  for (const wchar_t* plugin : {L"tvi2", L"tvo2", L"tvf2", L"tvx2"})
    if (ext == plugin)
      return 1;
  for (const wchar_t* script : {L"mod2", L"anm2", L"obj2", L"cam2", L"scn2", L"tra2"})
    if (ext == script)
      return 2;
  return 0;
}

} // namespace

void ModuleService::setQuitHandler(std::function<void()> quit) { quitHandler() = std::move(quit); }

int ModuleService::getInstallFileType(const std::wstring& fileName)
{
  if (const int type = installTypeOf(fileName))
    return type;
  throw System::makeException("Plugin::ModuleService::getInstallFileType", "invalid install file type");
}

bool ModuleService::isInstallFileList(const std::vector<std::wstring>& paths)
{
  return std::all_of(paths.begin(), paths.end(), [](const std::wstring& path) { return installTypeOf(path) != 0; });
}

std::wstring ModuleService::findInstalledScriptFolder(const std::wstring& fileName)
{
  namespace fs = std::filesystem;
  const std::wstring script = System::FileName::toExpandedPath(L"%Script%");
  std::vector<std::wstring> folders;
  std::error_code ec;
  for (fs::directory_iterator it(System::File::nativePath(script), ec), end; !ec && it != end; it.increment(ec)) {
    const std::wstring name = System::File::fromNativePath(it->path().filename().string());
    std::error_code e;
    if (!name.empty() && name[0] != L'.' && it->is_directory(e))
      folders.push_back(name);
  }
  std::sort(folders.begin(), folders.end());
  for (const std::wstring& folder : folders) {
    std::error_code e;
    if (fs::exists(System::File::nativePath(script + L"/" + folder + L"/" + fileName), e))
      return folder;
  }
  return L"";
}

std::wstring ModuleService::getInstallPluginScriptPath(int type, const std::wstring& folder)
{
  if (type == 1)
    return L"%Plugin%/";
  if (type == 2)
    return folder.empty() ? L"%Script%/" : L"%Script%/" + folder + L"/";
  throw System::makeException("Plugin::ModuleService::getInstallPluginScriptPath", "invalid install file type");
}

bool ModuleService::installFiles(const std::vector<std::wstring>& paths)
{
  std::vector<std::pair<std::wstring, std::wstring>> accepted;
  for (const std::wstring& path : paths) {
    try {
      const std::wstring name = fileNameOf(path);
      const int type = getInstallFileType(name);
      const std::wstring folder = type == 2 ? findInstalledScriptFolder(name) : L"";
      if (!confirmTrust(name, folder, true, hashFile(path)))
        continue;
      accepted.emplace_back(path, System::FileName::toExpandedPath(getInstallPluginScriptPath(type, folder) + name));
    } catch (const std::exception& e) {
      Dialog::showException(e);
    }
  }
  if (accepted.empty())
    return false;
  saveModuleList();
  Edit::EditService* edit = Edit::EditService::Get();
  const std::wstring restart = System::FileName::toExpandedPath(L"%AppData%/restart.tvp2");
  if (!edit || !edit->saveProject(restart, true)) {
    // The project could not be kept for the restart: the program stays open with it and
    // nothing is installed.
    Dialog::showError(L"プロジェクトを保存できませんでした\n\n%ls", restart.c_str());
    return false;
  }
  pending_.insert(pending_.end(), accepted.begin(), accepted.end());
  System::setRestartFlag();
  if (quitHandler())
    quitHandler()();
  else
    QCoreApplication::exit(0);
  return true;
}

void ModuleService::executeInstallPluginScriptFile()
{
  namespace fs = std::filesystem;
  for (const auto& [source, destination] : pending_) {
    System::Log::infoWide("Plugin::ModuleService::executeInstallPluginScriptFile", L"install : %ls",
                          destination.c_str());
    const fs::path target(System::File::nativePath(destination));
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Through a temporary file in the target folder: a failed copy leaves the old file whole.
    try {
      System::ReplacingFile::copy(source, destination, "Plugin::ModuleService::executeInstallPluginScriptFile");
    } catch (const std::exception& e) {
      Dialog::showException(e);
    }
  }
  pending_.clear();
}

} // namespace Plugin
