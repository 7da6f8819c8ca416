#include "Edit/EditService.h"

#include "Edit/Scene.h"
#include "Undo/UndoService.h"

namespace Edit {

uint64_t EditService::editCounter_ = 0;

EditService::EditService(Undo::UndoService* undoService, Event::EventService* eventService)
    : undoService_(undoService), eventService_(eventService), uiThread_(std::this_thread::get_id())
{
  if (undoService_)
    undoService_->setEditService(this);
  setCurrentScene(project_.getOrCreateScene(0));
}

EditService::~EditService()
{
  if (undoService_) {
    undoService_->setCurrentHistory(nullptr);
    undoService_->setEditService(nullptr);
  }
  currentScene_.reset();
  project_.clear();
}

void EditService::setCurrentScene(const std::shared_ptr<Scene>& scene)
{
  currentScene_ = scene;
  if (scene)
    project_.currentSceneId = scene->id;
  if (undoService_)
    undoService_->setCurrentHistory(scene ? &scene->undoHistory : nullptr);
}

void EditService::stopPlayback() {}

} // namespace Edit
