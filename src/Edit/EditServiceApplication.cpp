// The edit service at the start and the end of the run: the first project, the resume project
// and the recovery project after a crash.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Event/EventService.h"
#include "System/ApplicationFlags.h"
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
  System::ReplacingFile::copy(System::FileName::toExpandedPath(source), System::FileName::toExpandedPath(destination),
                              "Edit::EditService::applicationRecovery");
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

void EditService::applicationBegin()
{
  openFirstProject();
  projectHistory_.setMaximum(std::clamp(HistoryFileMax, 0, 100));
  projectHistory_.trim();
  // At least one backup stays: a maximum of 0 only means that no new ones are written.
  backupHistory_.setMaximum(std::clamp(AutoBackupFileMax, 1, 100));
  backupHistory_.trim();
  backupHistory_.updateAutoBackupTimer();
}

void EditService::openFirstProject()
{
  bool opened = false;
  if (exists(kRecoverFile)) {
    if (Dialog::showConfirm(L"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？")) {
      // Nothing else is opened; the recovery project goes only once it was read.
      if (loadProject(kRecoverFile, false, false, false)) {
        removeFile(kRecoverFile);
      } else if (eventService_ && currentScene_) {
        eventService_->sceneChanged.call(currentScene_->id);
      }
      return;
    }
    removeFile(kRecoverFile);
  }
  if (commandLine_.restart) {
    // The restart project goes only once it was read, so that a failed read loses nothing.
    if (exists(kRestartFile) && loadProject(kRestartFile, false, false, false)) {
      removeFile(kRestartFile);
      opened = true;
    }
  } else if (!commandLine_.project.empty()) {
    opened = loadProject(commandLine_.project, false, true, false);
  } else if (EditResume && exists(kResumeFile)) {
    opened = loadProject(kResumeFile, false, false, false);
  }
  // Whatever was not opened, the fresh project is the scene everyone starts from.
  if (!opened && eventService_ && currentScene_)
    eventService_->sceneChanged.call(currentScene_->id);
}

void EditService::applicationEnd()
{
  backupHistory_.stopAutoBackup();
  if (EditResume && !System::isCrashFlag())
    saveProject(kResumeFile, true);
}

void EditService::applicationRecovery()
{
  System::setCrashFlag();
  const std::wstring name = backupHistory_.makeName(L"ExceptionBackup");
  System::Log::infoWide("Edit::EditService::applicationRecovery", L"exception backup : %ls", name.c_str());
  // Written without the listeners and without the lock: the UI thread may be hung holding it.
  try {
    System::File::createDirectory(System::FileName::getDirectory(name));
    project_.saveProjectFile(name);
    copyFile(name, kRecoverFile);
  } catch (const std::exception& e) {
    // Without a recovery project the resume project is the newest state left: it stays.
    System::Log::error("Edit::EditService::applicationRecovery", "%s", e.what());
    return;
  }
  // The resume project goes only once the crash backup stands in for it.
  removeFile(kResumeFile);
}

void EditService::saveSessionRecovery()
{
  System::Log::info("Edit::EditService::saveSessionRecovery", "session end with unsaved changes");
  saveProject(kRecoverFile, true);
}

void EditService::removeSessionRecovery() { removeFile(kRecoverFile); }

} // namespace Edit
