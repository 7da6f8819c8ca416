#include "Edit/EditService.h"

#include "Edit/Scene.h"
#include "Event/EventService.h"
#include "Translate/TranslateService.h"
#include "Undo/UndoService.h"

namespace Edit {

uint64_t EditService::editCounter_ = 0;

EditService::EditService(Undo::UndoService* undoService, Event::EventService* eventService)
    : undoService_(undoService), eventService_(eventService), uiThread_(std::this_thread::get_id())
{
  if (undoService_)
    undoService_->setEditService(this);
  setCurrentScene(project_.getOrCreateScene(0));
  if (eventService_) {
    eventService_->startup.add(this, [this] { applicationBegin(); });
    eventService_->exit.add(this, [this] { applicationEnd(); });
  }
}

EditService::~EditService()
{
  // The hub may be gone already (released by an owner that outlived it).
  if (eventService_ && Event::EventService::Get() == eventService_)
    eventService_->removeListener(this);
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

System::ServiceHolder<EditService>& EditService::holder()
{
  static System::ServiceHolder<EditService> h;
  return h;
}

EditService& EditService::acquire() { return holder().acquire(Undo::UndoService::Get(), Event::EventService::Get()); }
void EditService::release() { holder().release(); }
EditService* EditService::Get() { return holder().get(); }

void EditService::stopPlayback() {}

std::wstring EditService::getLayerName(int index) const
{
  if (currentScene_) {
    const auto settings = currentScene_->getLayerEntry(index).settings();
    if (!settings->name.empty())
      return settings->name;
  }
  return Translate::TranslateService::translate(Translate::TableType::Name, L"Layer") + std::to_wstring(index + 1);
}

} // namespace Edit
