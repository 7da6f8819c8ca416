#include "Edit/UpdateSection.h"

#include <exception>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "System/Log.h"
#include "Undo/UndoService.h"

namespace Edit {

UpdateSection::UpdateSection(EditService& editService)
    : service(editService), eventService(editService.getEventService())
{
  EditService::countEdit();
  service.stopPlayback();
  scene = service.getCurrentScene();
  heldLock_ = &service.getProjectLock();
  heldLock_->lock();
}

UpdateSection::~UpdateSection() { close(); }

void UpdateSection::beginUndoStep()
{
  if (undoStepOpened)
    return;
  undoStepOpened = true;
  if (auto* undo = service.getUndoService())
    undo->beginStep();
}

void UpdateSection::close() noexcept
{
  try {
    if (updateLayers && scene) {
      scene->updateLayers();
      if (scene->focusObject && scene->focusObject->layerIndex == -1) {
        scene->focusObject.reset();
        notifyFocus = true;
      }
    }
  } catch (const std::exception& e) {
    reportCloseFailure(e.what());
  }
  if (undoStepOpened) {
    try {
      if (auto* undo = service.getUndoService())
        undo->commitStep();
    } catch (const std::exception& e) {
      reportCloseFailure(e.what());
    }
  }
  heldLock_->unlock();
  heldLock_ = nullptr;
  callListeners();
  editedObject.reset();
  scene.reset();
}

void UpdateSection::callListeners() noexcept {}

void UpdateSection::reportCloseFailure(const char* text) noexcept
{
  System::Log::error("Edit::UpdateSection::~UpdateSection", "%s", text);
}

} // namespace Edit
