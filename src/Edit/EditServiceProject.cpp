// The project lifecycle of the edit service: new, clear, open, save, save as and the question
// about unsaved changes.
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "Dialog/MessageBox.h"
#include "Dialog/MessageBoxRefusal.h"
#include "Edit/Command/EditDialogs.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "System/ApplicationFlags.h"
#include "System/ExceptionReason.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"
#include "Undo/UndoService.h"

namespace Edit {
namespace {

bool isRegularFile(const std::wstring& path)
{
  std::error_code ec;
  return std::filesystem::is_regular_file(System::File::nativePath(path), ec);
}

bool hasFileName(const std::wstring& path)
{
  const size_t slash = path.rfind(L'/');
  return !path.empty() && (slash == std::wstring::npos || slash + 1 < path.size());
}

const wchar_t* const kLoadFailed = L"プロジェクトの読み込みに失敗しました";

// The files a loaded project names and that are not there: one box, with so many names at most.
constexpr size_t kMissingFilesShown = 10;

void reportMissingFiles(const std::vector<std::wstring>& missing)
{
  if (missing.empty())
    return;
  std::wstring names;
  for (size_t i = 0; i < missing.size(); ++i) {
    System::Log::warnWide("Edit::EditService::loadProject", L"file not found : %ls", missing[i].c_str());
    if (i < kMissingFilesShown)
      names += (i ? L"\n" : L"") + missing[i];
  }
  if (missing.size() > kMissingFilesShown)
    names += System::formatText(L"\n他 %d 個のファイル", int(missing.size() - kMissingFilesShown));
  // Posted like the refusal of a load, so the box comes after the load has settled.
  Dialog::postError(L"%ls", Dialog::refusalText(L"プロジェクトで使用しているファイルが見つかりません", names).c_str());
}

bool equalsIgnoringCase(const std::wstring& a, const std::wstring& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i]))
      return false;
  return true;
}

} // namespace

void EditService::setProgressText(const std::wstring& text) const
{
  if (progressText)
    progressText(text);
}

void EditService::clearProject()
{
  UpdateSection section(*this);
  if (undoService_)
    undoService_->setModified(false);
  objectClipboard_.clear();
  project_.clear();
  callProjectLoad();
  section.notifyScene = true;
  section.sceneId = 0;
  setCurrentScene(0);
  logCurrentScene();
}

bool EditService::createProject(int width, int height, int rate, int scale, int audioRate,
                                const std::array<float, 4>& background)
{
  EditDialogs::SceneValues values;
  values.withName = false;
  values.width = width;
  values.height = height;
  values.rate = rate;
  values.scale = scale;
  values.audioRate = audioRate;
  values.background = background;
  if (!EditDialogs::showSceneDialog(L"プロジェクトを新規作成", values))
    return false;
  clearProject();
  System::Log::info("Edit::EditService::createProject", "create project file");
  {
    UpdateSection section(*this);
    section.notifyScene = true;
    section.sceneId = 0;
    setCurrentScene(0);
    logCurrentScene();
    Scene& scene = *currentScene_;
    scene.width = values.width;
    scene.height = values.height;
    scene.videoRate = values.rate;
    scene.videoScale = values.scale;
    scene.audioRate = values.audioRate;
    scene.background = values.background;
  }
  backupHistory_.updateAutoBackupTimer();
  return true;
}

bool EditService::loadProject(const std::wstring& path, bool confirm, bool repairPaths, bool folderOnly)
{
  const std::wstring opened = System::FileName::toExpandedPath(path);
  if (!isRegularFile(opened)) {
    Dialog::showError(L"指定のファイルが存在しません");
    return false;
  }
  if (confirm && !confirmSaveProject())
    return false;
  System::Log::infoWide("Edit::EditService::loadProject", L"load project file : %ls", opened.c_str());
  if (repairPaths && !folderOnly && System::hasLineBreak(opened)) {
    // The project's path is written into its file as one line.
    System::Log::errorWide("Edit::EditService::loadProject", L"project path holds a line break : %ls", opened.c_str());
    Dialog::postError(L"%ls", Dialog::refusalText(kLoadFailed, opened, L"project path holds a line break").c_str());
    return false;
  }
  setProgressText(L"Loading...");

  // Read into a project of its own: a file that cannot be read leaves the open one as it was.
  Project loaded;
  try {
    loaded.loadProjectFile(opened);
  } catch (const std::exception& e) {
    System::Log::error("Edit::EditService::loadProject", "%s", e.what());
    setProgressText(L"");
    Dialog::postError(L"%ls", Dialog::refusalText(kLoadFailed, opened, System::exceptionReason(e)).c_str());
    return false;
  }
  const std::wstring stored = loaded.filePath;
  if (folderOnly) {
    const std::wstring folder = System::FileName::getDirectory(stored);
    loaded.filePath = folder.empty() ? std::wstring() : System::FileName::toExpandedPath(folder + L"/");
  } else if (repairPaths) {
    // Asked before the project is taken in, so no section is open while the question waits.
    if (hasFileName(stored) && !equalsIgnoringCase(stored, opened))
      loaded.updateEffectItemFilePath(opened, stored);
    loaded.filePath = opened;
  }

  clearProject();
  {
    UpdateSection section(*this);
    project_.swapContent(loaded);
    callProjectLoad();
    section.notifyScene = true;
    section.sceneId = project_.currentSceneId;
    setCurrentScene(project_.currentSceneId);
    logCurrentScene();
  }
  setProgressText(L"");
  if (!folderOnly)
    projectHistory_.add(project_.filePath);
  reportMissingFiles(project_.getMissingFiles());
  return true;
}

void EditService::makeProjectText(std::string& text)
{
  callProjectSave();
  project_.saveProjectText(text);
}

Project::SaveHead EditService::takeProjectHead()
{
  callProjectSave();
  return project_.takeSaveHead();
}

bool EditService::makeProjectText(std::string& text, const Project::SaveHead& head,
                                  const std::function<bool()>& giveWay) const
{
  return project_.saveProjectText(text, head, giveWay);
}

bool EditService::saveProject(const std::wstring& path, bool quiet)
{
  const std::wstring target = System::FileName::toExpandedPath(path);
  System::Log::infoWide("Edit::EditService::saveProject", L"save project file : %ls", target.c_str());
  if (!quiet)
    setProgressText(L"Saving...");
  callProjectSave();
  bool written = true;
  try {
    // Only the UI thread changes the project, and this is the UI thread: no lock is needed to
    // read it (taking one would deadlock a save asked for inside an update section).
    project_.saveProjectFile(target);
  } catch (const std::exception& e) {
    System::Log::error("Edit::EditService::saveProject", "%s", e.what());
    Dialog::postError(L"%ls", L"プロジェクトの保存に失敗しました");
    written = false;
  }
  if (!quiet) {
    setProgressText(L"");
    if (written) {
      if (undoService_)
        undoService_->setModified(false);
      projectHistory_.add(target);
    }
  }
  return written;
}

bool EditService::saveProjectAs()
{
  std::wstring chosen = project_.filePath;
  if (!EditDialogs::showSaveFile(chosen, EditDialogs::projectFilter()))
    return false;
  chosen = System::FileName::toExpandedPath(chosen);
  if (chosen == project_.filePath)
    return saveProject(chosen, false);
  // The file records the path it is saved to; the project keeps the new path only when the
  // file was written.
  const std::wstring previous = project_.filePath;
  auto setPath = [this](const std::wstring& value) {
    UpdateSection section(*this);
    section.notifyScene = true;
    section.sceneId = currentScene_->id;
    project_.filePath = value;
  };
  setPath(chosen);
  if (saveProject(chosen, false))
    return true;
  setPath(previous);
  return false;
}

bool EditService::saveCurrentProject()
{
  if (hasFileName(project_.filePath))
    return saveProject(project_.filePath, false);
  return saveProjectAs();
}

bool EditService::hasUnsavedChanges() const
{
  return !System::isRestartFlag() && undoService_ && undoService_->isModified();
}

bool EditService::confirmSaveProject()
{
  if (!hasUnsavedChanges())
    return true;
  switch (EditDialogs::askSave(L"現在の編集データは更新されています\nプロジェクトを保存しますか？")) {
  case EditDialogs::Yes:
    return saveCurrentProject();
  case EditDialogs::No:
    return true;
  default:
    return false;
  }
}

} // namespace Edit
