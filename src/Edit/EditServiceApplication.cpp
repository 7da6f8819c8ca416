// The edit service at the start and the end of the run: the first project, the resume project
// and the recovery project after a crash.
#include <filesystem>
#include <system_error>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Event/EventService.h"
#include "Startup/ApplicationFlags.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Edit {
namespace {

const wchar_t* const kRecoverFile = L"%AppData%/recover.tvp2";
const wchar_t* const kRestartFile = L"%AppData%/restart.tvp2";
const wchar_t* const kResumeFile = L"%AppData%/resume.tvp2";

std::filesystem::path native(const std::wstring& path)
{
  return System::File::nativePath(System::FileName::toExpandedPath(path));
}

bool exists(const std::wstring& path)
{
  std::error_code ec;
  return std::filesystem::is_regular_file(native(path), ec);
}

void removeFile(const std::wstring& path)
{
  std::error_code ec;
  std::filesystem::remove(native(path), ec);
}

// Copies through a temporary file in the destination's folder, so that a failed copy leaves the
// old destination whole.
void copyFile(const std::wstring& source, const std::wstring& destination)
{
  const std::wstring target = System::FileName::toExpandedPath(destination);
  const std::wstring temporary = target + L".tmp";
  std::filesystem::copy_file(native(source), System::File::nativePath(temporary),
                             std::filesystem::copy_options::overwrite_existing);
  System::File::replaceFile(temporary, target);
}

} // namespace

EditService::CommandLine EditService::parseCommandLine(const std::vector<std::wstring>& arguments)
{
  CommandLine options;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    if (!argument.empty() && argument[0] == L'-') {
      if (argument == L"-restart") {
        options.restart = true;
        System::Log::info("Edit::EditService::parseCommandLine", "option : restart");
      }
      continue;
    }
    if (System::FileName::getExtension(System::FileName::toExpandedPath(argument)) == L"tvp2") {
      options.project = argument;
      System::Log::infoWide("Edit::EditService::parseCommandLine", L"project : %ls", argument.c_str());
    }
  }
  return options;
}

bool EditService::loadProject(const std::wstring& path, bool asOwnFile)
{
  const std::wstring expanded = System::FileName::toExpandedPath(path);
  if (!exists(expanded)) {
    Dialog::showError(L"指定のファイルが存在しません");
    return false;
  }
  System::Log::infoWide("Edit::EditService::loadProject", L"load project file : %ls", expanded.c_str());
  if (asOwnFile && System::hasLineBreak(expanded)) {
    // The project's path is written into its file as one line.
    System::Log::errorWide("Edit::EditService::loadProject", L"project path holds a line break : %ls",
                           expanded.c_str());
    Dialog::postError(L"プロジェクトの読み込みに失敗しました");
    return false;
  }
  try {
    std::unique_lock<std::shared_mutex> lock(projectLock_);
    if (!project_.loadProjectFile(expanded)) {
      System::Log::warnWide("Edit::EditService::loadProject", L"some objects could not be read : %ls",
                            expanded.c_str());
    }
    if (asOwnFile) {
      project_.filePath = expanded;
    }
    std::shared_ptr<Scene> scene = project_.findScene(project_.currentSceneId);
    setCurrentScene(scene ? scene : project_.getOrCreateScene(0));
  } catch (const std::exception& e) {
    System::Log::error("Edit::EditService::loadProject", "%s", e.what());
    Dialog::postError(L"プロジェクトの読み込みに失敗しました");
    return false;
  }
  return true;
}

bool EditService::saveProject(const std::wstring& path)
{
  try {
    std::shared_lock<std::shared_mutex> lock(projectLock_);
    project_.saveProjectFile(System::FileName::toExpandedPath(path));
    return true;
  } catch (const std::exception& e) {
    System::Log::error("Edit::EditService::saveProject", "%s", e.what());
    return false;
  }
}

void EditService::applicationBegin()
{
  openFirstProject();
  // Whatever was opened (or the fresh project) is the scene everyone starts from.
  if (eventService_ && currentScene_) {
    eventService_->sceneChanged.call(currentScene_->id);
  }
}

void EditService::openFirstProject()
{
  bool recovered = false;
  if (exists(kRecoverFile)) {
    // A recovery project that could not be read stays for the next start.
    if (Dialog::showConfirm(L"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？")) {
      recovered = true;
      if (loadProject(kRecoverFile, false))
        removeFile(kRecoverFile);
    } else {
      removeFile(kRecoverFile);
    }
  }
  if (recovered) {
    return;
  }
  if (commandLine_.restart) {
    // The restart project goes only once it was read, so that a failed read loses nothing.
    if (exists(kRestartFile) && loadProject(kRestartFile, false)) {
      removeFile(kRestartFile);
    }
  } else if (!commandLine_.project.empty()) {
    loadProject(commandLine_.project, true);
  } else if (EditResume && exists(kResumeFile)) {
    loadProject(kResumeFile, false);
  }
}

void EditService::applicationEnd()
{
  if (EditResume && !Startup::isCrashFlag()) {
    saveProject(kResumeFile);
  }
}

void EditService::applicationRecovery()
{
  Startup::setCrashFlag();
  const std::wstring name = System::FileName::makeTimeStampedName(L"%Backup%/", L"ExceptionBackup", L"tvp2");
  System::Log::infoWide("Edit::EditService::applicationRecovery", L"exception backup : %ls", name.c_str());
  try {
    System::File::createDirectory(System::FileName::getDirectory(name));
    project_.saveProjectFile(name);
    copyFile(name, kRecoverFile);
  } catch (const std::exception& e) {
    // Without a recovery project the resume project is the newest state left: it stays.
    System::Log::error("Edit::EditService::applicationRecovery", "%s", e.what());
    return;
  }
  removeFile(kResumeFile);
}

} // namespace Edit
