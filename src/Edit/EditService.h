#pragma once
// The owner of the document: the project, the project lock, the current scene, the settings of
// section "Edit", the project and backup histories and the edit counter that update sections use.
// Every operation runs on the UI thread, except applicationRecovery (any thread, at a crash).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Edit/File/BackupHistory.h"
#include "Edit/File/ProjectHistory.h"
#include "Edit/ObjectList.h"
#include "Edit/Project.h"
#include "Setting/SectionBinding.h"
#include "Sync/ReadWriteLock.h"
#include "System/Config.h"
#include "System/ServiceHolder.h"

namespace Event {
class EventService;
}
namespace Undo {
class UndoService;
}
namespace Window {
class WindowMouse;
}

namespace Edit {

class Object;
class Scene;

class EditService {
public:
  EditService(Undo::UndoService* undoService, Event::EventService* eventService);
  ~EditService();
  EditService(const EditService&) = delete;
  EditService& operator=(const EditService&) = delete;

  // The process-wide service, built on the UI thread after the undo and event services (which it
  // takes when they exist).
  static EditService& acquire();
  static void release();
  static EditService* Get();

  Project& getProject() { return project_; }
  // The object clipboard: copies of objects, independent of scenes, kept for the whole run.
  ObjectList& getObjectClipboard() { return objectClipboard_; }
  Sync::ReadWriteLock& getProjectLock() { return projectLock_; }
  const std::shared_ptr<Scene>& getCurrentScene() const { return currentScene_; }
  Undo::UndoService* getUndoService() const { return undoService_; }
  Event::EventService* getEventService() const { return eventService_; }
  ProjectHistory& getProjectHistory() { return projectHistory_; }
  BackupHistory& getBackupHistory() { return backupHistory_; }

  // The name of a layer of the current scene, or "Layer" and its number from 1.
  std::wstring getLayerName(int index) const;

  // Stops playback of the current scene before the document changes; nothing plays while no
  // player is attached.
  void stopPlayback();
  // The player attaches its stop here (and an empty function when it goes).
  void setPlaybackStop(std::function<void()> stop) { playbackStop_ = std::move(stop); }

  // Counts every opened update section; never reset. Read on other threads too (the backup
  // writer checks that nothing was edited since its tick).
  static uint64_t getEditCounter() { return editCounter_.load(std::memory_order_acquire); }
  static void countEdit() { editCounter_.fetch_add(1, std::memory_order_acq_rel); }

  bool isUiThread() const { return std::this_thread::get_id() == uiThread_; }

  // ---- project lifecycle -------------------------------------------------------------------

  // Asks for the format of the new project (scene dialog), then starts an empty project with it.
  bool createProject(int width, int height, int rate, int scale, int audioRate, const std::array<float, 4>& background);
  // An empty project with a fresh root scene and no path.
  void clearProject();
  // Replaces the project with the file. The file is read into a separate project first: a file
  // that cannot be read is reported and leaves the open project, its path and the history as
  // they were (false). repairPaths offers to move media paths along with a moved project;
  // folderOnly (backups) keeps only the folder of the stored path, so the next save asks for a
  // name; with neither the stored path stays (resume, restart and recovery projects).
  bool loadProject(const std::wstring& path, bool confirm, bool repairPaths, bool folderOnly);
  // Writes the project through a temporary file. Quiet saves (backups, resume, restart) touch
  // neither the footer, the history nor the modified flag. False when the write failed (the old
  // file, the modified flag and the history then stay as they were).
  bool saveProject(const std::wstring& path, bool quiet);
  // The save-file dialog; the project path changes only once the write succeeded.
  bool saveProjectAs();
  bool saveCurrentProject();
  // True when the caller may discard the project (saved, not modified, or the user said so).
  bool confirmSaveProject();
  // Changes the save question would ask about (none before a restart).
  bool hasUnsavedChanges() const;
  // The text of the project file as a quiet save writes it (after the project-saved listeners),
  // into `text`, whose capacity it reuses.
  void makeProjectText(std::string& text);
  // The same in two steps, for a writer on another thread: the head on the UI thread (after the
  // project-saved listeners), then the text from it, with the layers and objects read under the
  // project lock taken shared by the caller; false when `giveWay` ended it early.
  Project::SaveHead takeProjectHead();
  bool makeProjectText(std::string& text, const Project::SaveHead& head, const std::function<bool()>& giveWay) const;

  // ---- start, end and crash ----------------------------------------------------------------

  // The options of the command line: "-restart", and the last argument whose extension is
  // "tvp2" (other arguments are ignored).
  struct CommandLine {
    bool restart = false;
    std::wstring project;
  };
  static CommandLine parseCommandLine(const std::vector<std::wstring>& arguments);
  void setCommandLine(const std::vector<std::wstring>& arguments) { commandLine_ = parseCommandLine(arguments); }

  // Start of the run: opens the first project, sets the maxima of both histories and starts the
  // auto-backup timer. A recovery project left by a crash is offered first; else "-restart" opens
  // the restart project, else the project named on the command line, else, with "EditResume" on,
  // the resume project.
  void applicationBegin();
  // End of the run: stops auto backup (waiting for a backup being written); with "EditResume" on
  // and no crash the project is saved as the resume project.
  void applicationEnd();
  // After a crash: sets the crash flag, saves the project as a time-stamped "ExceptionBackup"
  // in %Backup%, copies it over the recovery project and, when both succeeded, deletes the
  // resume project.
  void applicationRecovery();
  // The desktop session ends while the project holds unsaved changes: the project is written
  // quietly as the recovery project first, so that it is offered at the next start should the
  // question go unanswered; removed again once the question was answered.
  void saveSessionRecovery();
  void removeSessionRecovery();

  // ---- scenes ------------------------------------------------------------------------------

  // Makes the scene current (created with its defaults when missing) and points undo at its
  // history. Call inside an update section.
  void setCurrentScene(int id);
  void setCurrentScene(const std::shared_ptr<Scene>& scene);
  // Switches to the scene in an update section of its own (scene list, scene button).
  void updateScene(int id);
  bool createSceneLikeCurrent(int targetId);
  bool createScene(const std::wstring& name, int width, int height, int rate, int scale, int audioRate,
                   const std::array<float, 4>& background, int targetId);
  void duplicateScene(int id);
  void deleteScene(int id);
  void copyScene(int id);
  void pasteScene(int targetId);
  void renameScene(int id);
  struct VideoBlock {
    int rate = 30;
    int scale = 1;
    int width = 1920;
    int height = 1080;
    std::array<float, 4> background{0.0f, 0.0f, 0.0f, 0.0f};
  };
  void settingScene(int id, const std::wstring& name, const VideoBlock& video, int audioRate);
  bool loadScene(const std::wstring& path, int targetId);
  bool saveScene(int id);
  // A legacy object file as a new scene, which becomes current.
  bool createSceneFromSvo(const std::wstring& path);
  std::wstring getSceneName(int id) const;
  // A movie dropped on an empty scene: the current scene takes the file's size, rate and audio
  // rate (not undoable). Other files change nothing.
  void updateSceneSetting(const std::wstring& path);
  // The cursor frame of the current scene rendered once and put on the clipboard (by the render
  // service's hook; nothing happens while there is none).
  void copyFrameImage(int format);

  // The frame copy of the render side (installed where the preview's copy entries are built).
  // The caches drop the renders of scenes themselves when a scene change is announced.
  std::function<void(const std::shared_ptr<Scene>& scene, int frame, int format)> frameImageCopier;

  // The footer's progress text ("Loading...", "Saving...", "" to end it), installed by the
  // window layer.
  std::function<void(const std::wstring& text)> progressText;

  // ---- cursor, focus and selection (no update section; the listeners are called here) -------

  // The input dispatcher's side of a selection made by clicking (installed by the window layer):
  // claim makes the control the holder of the gesture with the code (17 while Ctrl is held,
  // 0x10000 while an input object holds the keyboard focus) when there is none, and tells whether
  // the holder now has that code; ctrlHeld and focusHeld tell what keeps the selection.
  struct SelectionGesture {
    std::function<bool(Window::WindowMouse* control, int code)> claim;
    std::function<bool()> ctrlHeld;
    std::function<bool()> focusHeld;
  };
  SelectionGesture selectionGesture;

  void setCursorFrame(int frame);
  bool setCursorLayer(int layer);
  // The selected frame range of the current scene (first and last frame, -1, -1 for none). Every
  // change of it ends in showFrameRange; false when the range was that already.
  bool setFrameRange(int first, int last);
  // The current scene's range is shown: the timeline redraws it, then event list 2 is called. A
  // command that stores the range inside its update section calls it after the section.
  void showFrameRange();
  // The timeline's redraw of the range (installed by the timeline panel).
  std::function<void()> frameRangeRedraw;
  void setFocusObject(const std::shared_ptr<Object>& object);
  // Moves the cursor by a custom amount: "<n>f" frames, or seconds ("1", "0.5"); other texts
  // do nothing.
  void parseFrameAmount(const std::wstring& text, int direction);
  bool selectObject(const std::shared_ptr<Object>& object, bool notify);
  void clearSelection(bool notify);
  void selectObjectOrGroup(Window::WindowMouse* control, const std::shared_ptr<Object>& object, bool withGroup);
  void clearSelectionUnlessAdditive(Window::WindowMouse* control);

  // ---- settings of section "Edit" ----------------------------------------------------------

  int32_t EditResume = 0;
  int32_t AutoBackup = 1;
  int32_t AutoBackupInterval = 5;
  int32_t AutoBackupFileMax = 20;
  int32_t HistoryFileMax = 10;
  int32_t LayerObjectMoveSnap = 1;
  int32_t AnchorObjectMoveSnap = 1;
  int32_t SingleClickFocusLayerObject = 1;
  int32_t SingleClickFocusAnchorObject = 0;
  int32_t ClickLayerObjectSelectGroup = 1;
  int32_t ClickAnchorObjectSelectGroup = 1;
  int32_t DisplayObjectMovePoint = 1;
  int32_t DisplayObjectCenterAnchor = 0;
  int32_t MouseHoverHideOtherAnchor = 0;
  int32_t AddSectionSplitByCursorFrame = 0;
  int32_t FixedMovieTimeRange = 0;
  int32_t MoveFrameSelectRangeMode = 1;
  int32_t MoveFrameFollowFocusObject = 0;
  std::wstring CustomMoveFrameA = L"5f";
  std::wstring CustomMoveFrameB = L"1";
  std::wstring CustomMoveFrameC = L"30";
  std::wstring CustomMoveFrameD = L"60";
  std::wstring OutputCompleteSoundFile;
  int32_t AltLeftClickToRightClick = 0;
  int32_t AdjustSceneByDropFile = 0;

private:
  void openFirstProject();
  void setProgressText(const std::wstring& text) const;
  // Event list 17 (project replaced); every listener runs even when one throws.
  void callProjectLoad();
  // "set current scnene [%s](%d)" with the current scene (place "Edit::EditService::updateScene").
  void logCurrentScene() const;
  // Event list 18 (project about to be saved); every listener runs even when one throws.
  void callProjectSave();
  static System::ServiceHolder<EditService>& holder();

  Undo::UndoService* undoService_;
  Event::EventService* eventService_;
  std::function<void()> playbackStop_;
  std::thread::id uiThread_;

  // Settings section "Edit" (the keys of the edit service), in registration order.
  System::Config::Section section_{"Edit"};
  System::Config::Int pEditResume_{section_, "EditResume", &EditResume, 0};
  System::Config::Int pAutoBackup_{section_, "AutoBackup", &AutoBackup, 1};
  System::Config::Int pAutoBackupInterval_{section_, "AutoBackupInterval", &AutoBackupInterval, 5};
  System::Config::Int pAutoBackupFileMax_{section_, "AutoBackupFileMax", &AutoBackupFileMax, 20};
  System::Config::Int pHistoryFileMax_{section_, "HistoryFileMax", &HistoryFileMax, 10};
  System::Config::Int pLayerObjectMoveSnap_{section_, "LayerObjectMoveSnap", &LayerObjectMoveSnap, 1};
  System::Config::Int pAnchorObjectMoveSnap_{section_, "AnchorObjectMoveSnap", &AnchorObjectMoveSnap, 1};
  System::Config::Int pSingleClickFocusLayerObject_{section_, "SingleClickFocusLayerObject",
                                                    &SingleClickFocusLayerObject, 1};
  System::Config::Int pSingleClickFocusAnchorObject_{section_, "SingleClickFocusAnchorObject",
                                                     &SingleClickFocusAnchorObject, 0};
  System::Config::Int pClickLayerObjectSelectGroup_{section_, "ClickLayerObjectSelectGroup",
                                                    &ClickLayerObjectSelectGroup, 1};
  System::Config::Int pClickAnchorObjectSelectGroup_{section_, "ClickAnchorObjectSelectGroup",
                                                     &ClickAnchorObjectSelectGroup, 1};
  System::Config::Int pDisplayObjectMovePoint_{section_, "DisplayObjectMovePoint", &DisplayObjectMovePoint, 1};
  System::Config::Int pDisplayObjectCenterAnchor_{section_, "DisplayObjectCenterAnchor", &DisplayObjectCenterAnchor, 0};
  System::Config::Int pMouseHoverHideOtherAnchor_{section_, "MouseHoverHideOtherAnchor", &MouseHoverHideOtherAnchor, 0};
  System::Config::Int pAddSectionSplitByCursorFrame_{section_, "AddSectionSplitByCursorFrame",
                                                     &AddSectionSplitByCursorFrame, 0};
  System::Config::Int pFixedMovieTimeRange_{section_, "FixedMovieTimeRange", &FixedMovieTimeRange, 0};
  System::Config::Int pMoveFrameSelectRangeMode_{section_, "MoveFrameSelectRangeMode", &MoveFrameSelectRangeMode, 1};
  System::Config::Int pMoveFrameFollowFocusObject_{section_, "MoveFrameFollowFocusObject", &MoveFrameFollowFocusObject,
                                                   0};
  System::Config::String pCustomMoveFrameA_{section_, "CustomMoveFrameA", &CustomMoveFrameA, L"5f"};
  System::Config::String pCustomMoveFrameB_{section_, "CustomMoveFrameB", &CustomMoveFrameB, L"1"};
  System::Config::String pCustomMoveFrameC_{section_, "CustomMoveFrameC", &CustomMoveFrameC, L"30"};
  System::Config::String pCustomMoveFrameD_{section_, "CustomMoveFrameD", &CustomMoveFrameD, L"60"};
  System::Config::String pOutputCompleteSoundFile_{section_, "OutputCompleteSoundFile", &OutputCompleteSoundFile, L""};
  System::Config::Int pAltLeftClickToRightClick_{section_, "AltLeftClickToRightClick", &AltLeftClickToRightClick, 0};
  System::Config::Int pAdjustSceneByDropFile_{section_, "AdjustSceneByDropFile", &AdjustSceneByDropFile, 0};
  Setting::SectionBinding binding_{section_};

  // Reader-preferring: a render job that reads while its task already reads is never held up by a
  // waiting writer. A preview render sees the waiting writer and gives way (Render::RenderVideoWorker).
  Sync::ReadWriteLock projectLock_;
  Project project_;
  ObjectList objectClipboard_;
  ProjectHistory projectHistory_;
  BackupHistory backupHistory_;
  std::shared_ptr<Scene> currentScene_;
  CommandLine commandLine_;
  static std::atomic<uint64_t> editCounter_;
};

// The scenes of the list for which the predicate holds, in list order.
std::vector<std::shared_ptr<Scene>> filterSceneList(const std::vector<std::shared_ptr<Scene>>& list,
                                                    const std::function<bool(const Scene&)>& predicate);

} // namespace Edit
