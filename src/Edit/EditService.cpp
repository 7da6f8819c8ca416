/*
 * Builds and tears down the document's owner and keeps its current scene, the project's scene id
 * and the undo history in step. The constructor ties the service to the undo and event services,
 * either of which may be null, and opens scene 0; the destructor undoes those ties before the
 * scenes go. Scene changes by id end in the overload that takes the scene, which updates all three
 * together.
 */
#include "Edit/EditService.h"

#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Event/EventService.h"
#include "System/Log.h"
#include "Translate/TranslateService.h"
#include "Undo/UndoService.h"

namespace Edit {
namespace {

// A new language: one section asks every panel to show its texts again; the setting window
// builds its rows anew, since their labels are fixed when a row is made, and the layer window
// takes its layer's name again (the layer refresh).
void showLanguage()
{
  EditService* edit = EditService::Get();
  if (!edit || !edit->getCurrentScene())
    return;
  UpdateSection section(*edit);
  section.rebuildSetting = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
}

} // namespace

std::atomic<uint64_t> EditService::editCounter_{0};

// The constructing thread is remembered as the UI thread, which isUiThread() compares against.
EditService::EditService(Undo::UndoService* undoService, Event::EventService* eventService)
    : undoService_(undoService), eventService_(eventService), uiThread_(std::this_thread::get_id()),
      backupHistory_(*this)
{
  if (undoService_)
    undoService_->setEditService(this);
  projectHistory_.load();
  backupHistory_.load();
  if (eventService_) {
    eventService_->startup.add(this, [this] { applicationBegin(); });
    eventService_->exit.add(this, [this] { applicationEnd(); });
  }
  // A static initialiser runs once per process, so a service released and built again does not
  // register the listener twice. The listener holds no pointer to this service: showLanguage looks
  // up the live one at each call.
  static const bool listening = [] {
    Translate::TranslateService::addApplyListener(showLanguage, Translate::TranslateService::ApplyStep::Panels);
    return true;
  }();
  (void)listening;
  // Setting the current scene needs an open update section; this one closes when the constructor
  // returns.
  UpdateSection section(*this);
  setCurrentScene(0);
}

EditService::~EditService()
{
  // The hub may be gone already (released by an owner that outlived it).
  if (eventService_ && Event::EventService::Get() == eventService_)
    eventService_->removeListener(this);
  // The timed backups end before the histories are saved and the project is cleared.
  backupHistory_.stopAutoBackup();
  projectHistory_.save();
  backupHistory_.save();
  if (undoService_) {
    // The undo service holds a plain pointer to the history inside the current scene, so it must
    // let go before the scene is released below.
    undoService_->setCurrentHistory(nullptr);
    undoService_->setEditService(nullptr);
  }
  currentScene_.reset();
  project_.clear();
}

void EditService::setCurrentScene(int id)
{
  project_.currentSceneId = id;
  setCurrentScene(project_.getOrCreateScene(id));
}

void EditService::setCurrentScene(const std::shared_ptr<Scene>& scene)
{
  currentScene_ = scene;
  // With a null scene the project keeps its last id, while undo is left without a history.
  if (scene)
    project_.currentSceneId = scene->id;
  if (undoService_)
    undoService_->setCurrentHistory(scene ? &scene->undoHistory : nullptr);
}

void EditService::logCurrentScene() const
{
  // Needs a current scene: the pointer is used without a test.
  System::Log::infoWide("Edit::EditService::updateScene", L"set current scnene [%ls](%d)", currentScene_->name.c_str(),
                        currentScene_->id);
}

void EditService::callProjectLoad()
{
  if (eventService_)
    eventService_->projectLoad.callGuarded();
}

void EditService::callProjectSave()
{
  if (eventService_)
    eventService_->projectSave.callGuarded();
}

System::ServiceHolder<EditService>& EditService::holder()
{
  static System::ServiceHolder<EditService> h;
  return h;
}

EditService& EditService::acquire() { return holder().acquire(Undo::UndoService::Get(), Event::EventService::Get()); }
void EditService::release() { holder().release(); }
EditService* EditService::Get() { return holder().get(); }

void EditService::stopPlayback()
{
  if (playbackStop_)
    playbackStop_();
}

std::wstring EditService::getLayerName(int index) const
{
  if (currentScene_) {
    const auto settings = currentScene_->getLayerEntry(index).settings();
    if (!settings->name.empty())
      return settings->name;
  }
  // The index counts from 0 and the shown number from 1: an unnamed layer 2 gives the translated
  // "Layer" followed directly by 3. The same text serves when there is no current scene.
  return Translate::TranslateService::translate(Translate::TableType::Name, L"Layer") + std::to_wstring(index + 1);
}

} // namespace Edit
