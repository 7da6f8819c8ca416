#pragma once
// The owner of the document: the project, the project lock, the current scene and the edit
// counter that update sections use.
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "Edit/Project.h"
#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "System/ServiceHolder.h"

namespace Event {
class EventService;
}
namespace Undo {
class UndoService;
}

namespace Edit {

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
  std::shared_mutex& getProjectLock() { return projectLock_; }
  const std::shared_ptr<Scene>& getCurrentScene() const { return currentScene_; }
  Undo::UndoService* getUndoService() const { return undoService_; }
  Event::EventService* getEventService() const { return eventService_; }

  // The name of a layer of the current scene, or "Layer" and its number from 1.
  std::wstring getLayerName(int index) const;

  // Makes the scene current and points undo at its history. Call with the project lock held
  // exclusively (inside an update section) once readers may run.
  void setCurrentScene(const std::shared_ptr<Scene>& scene);

  // Stops playback of the current scene before the document changes; nothing plays while no
  // player is attached.
  void stopPlayback();

  // Counts every opened update section; never reset.
  static uint64_t getEditCounter() { return editCounter_; }
  static void countEdit() { ++editCounter_; }

  bool isUiThread() const { return std::this_thread::get_id() == uiThread_; }

  // The options of the command line: "-restart", and the last argument whose extension is
  // "tvp2" (other arguments are ignored).
  struct CommandLine {
    bool restart = false;
    std::wstring project;
  };
  static CommandLine parseCommandLine(const std::vector<std::wstring>& arguments);
  void setCommandLine(const std::vector<std::wstring>& arguments) { commandLine_ = parseCommandLine(arguments); }

  // Start of the run: opens the first project. A recovery project left by a crash is offered
  // first (and deleted either way); else "-restart" opens and deletes the restart project, else
  // the project named on the command line, else, with "EditResume" on, the resume project.
  void applicationBegin();
  // End of the run: with "EditResume" on and no crash, the project is saved as the resume project.
  void applicationEnd();
  // After a crash: sets the crash flag, saves the project as a time-stamped "ExceptionBackup"
  // in %Backup%, copies it over the recovery project and deletes the resume project.
  void applicationRecovery();

  // Replaces the project with the file; false (project unchanged) when it cannot be read. With
  // asOwnFile the project's path becomes the file's path; else (the resume, restart and recovery
  // projects) it keeps the path stored in the file.
  bool loadProject(const std::wstring& path, bool asOwnFile);
  // Writes the project to the file through a temporary file; false when it failed.
  bool saveProject(const std::wstring& path);

  int32_t EditResume = 0;
  // Played when a file export has finished (empty: no sound).
  std::wstring OutputCompleteSoundFile;

private:
  void openFirstProject();
  static System::ServiceHolder<EditService>& holder();
  Undo::UndoService* undoService_;
  Event::EventService* eventService_;
  std::thread::id uiThread_;
  std::shared_mutex projectLock_;
  Project project_;
  std::shared_ptr<Scene> currentScene_;
  CommandLine commandLine_;
  static uint64_t editCounter_;

  // Settings section "Edit" (the keys of the edit service).
  System::Config::Section section_{"Edit"};
  System::Config::Int pEditResume_{section_, "EditResume", &EditResume, 0};
  System::Config::String pOutputCompleteSoundFile_{section_, "OutputCompleteSoundFile", &OutputCompleteSoundFile, L""};
  Setting::SectionBinding binding_{section_};
};

} // namespace Edit
