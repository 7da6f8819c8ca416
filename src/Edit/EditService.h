#pragma once
// The owner of the document: the project, the project lock, the current scene and the edit
// counter that update sections use.
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>

#include "Edit/Project.h"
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

private:
  static System::ServiceHolder<EditService>& holder();
  Undo::UndoService* undoService_;
  Event::EventService* eventService_;
  std::thread::id uiThread_;
  std::shared_mutex projectLock_;
  Project project_;
  std::shared_ptr<Scene> currentScene_;
  static uint64_t editCounter_;
};

} // namespace Edit
