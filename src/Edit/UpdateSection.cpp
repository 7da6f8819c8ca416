/*
 * Wraps a change to the project in the lifetime of one object: construction stops playback and
 * takes the project lock, destruction does the closing work. Code in between changes the scene and
 * sets the public update, refresh and notify flags, which are read only on closing, so setting one
 * has no immediate effect. Closing logs failures of its steps and goes on, because it runs in a
 * destructor and the lock must be released.
 */
#include "Edit/UpdateSection.h"

#include <exception>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "System/Log.h"
#include "Undo/UndoService.h"

namespace Edit {

UpdateSection::UpdateSection(EditService& editService) : service(editService)
{
  EditService::countEdit();
  service.stopPlayback();
  scene = service.getCurrentScene();
  // The lock's address is kept so that closing releases the very lock taken here.
  heldLock_ = &service.getProjectLock();
  heldLock_->lock();
  ++openCount_;
}

UpdateSection::~UpdateSection() { close(); }

void UpdateSection::beginUndoStep()
{
  if (undoStepOpened || undoStepJoined)
    return;
  auto* undo = service.getUndoService();
  if (undo && undo->isStepOpen()) {
    // a gesture (a slider held or typed into, a drag) holds the step: what this section records
    // joins it, and the gesture's end commits the whole as one step
    undoStepJoined = true;
    return;
  }
  // Set even without an undo service; closing then asks for the service again and commits only if
  // there is one.
  undoStepOpened = true;
  if (undo)
    undo->beginStep();
}

void UpdateSection::close() noexcept
{
  try {
    if (updateLayers && scene) {
      scene->updateLayers();
      // A focused object whose layer index is -1 after the layer update loses the focus, and
      // listeners are told of the null focus even if the caller did not ask for it.
      if (scene->focusObject && scene->focusObject->layerIndex == -1) {
        scene->focusObject.reset();
        notifyFocus = true;
      }
    }
  } catch (const std::exception& e) {
    reportCloseFailure(e.what());
  }
  // Runs after a failed layer update too, so the opened step is still committed; a joined step is
  // left to its gesture.
  if (undoStepOpened) {
    try {
      if (auto* undo = service.getUndoService())
        undo->commitStep();
    } catch (const std::exception& e) {
      reportCloseFailure(e.what());
    }
  }
  // Panels and listeners run after the unlock, and this section no longer counts as open for them.
  --openCount_;
  heldLock_->unlock();
  heldLock_ = nullptr;
  refreshPanels();
  callListeners();
  // Dropped last, since the hooks and listeners above still read the edited object and the scene.
  editedObject.reset();
  scene.reset();
}

UpdateSection::PanelRefresh& UpdateSection::panelRefresh()
{
  static PanelRefresh hooks;
  return hooks;
}

void UpdateSection::refreshPanels() noexcept
{
  const PanelRefresh& hooks = panelRefresh();
  auto run = [this](bool wanted, const std::function<void(const UpdateSection&)>& hook) {
    if (!wanted || !hook)
      return;
    try {
      hook(*this);
    } catch (const std::exception& e) {
      System::Log::error("Edit::UpdateSection::~UpdateSection", "panel refresh failed: %s", e.what());
    } catch (...) {
      System::Log::error("Edit::UpdateSection::~UpdateSection", "panel refresh failed.");
    }
  };
  run(resetSettingSection || rebuildSetting || refreshSettingValues, hooks.settingWindow);
  run(refreshTimeSetting, hooks.timeSetting);
  run(refreshColorSetting, hooks.colorSetting);
  run(refreshTextSetting, hooks.textSetting);
}

void UpdateSection::callListeners() noexcept
{
  Event::EventService* events = eventService;
  if (!events)
    return;
  // A listener that throws is logged; the lists after it still run.
  auto guarded = [](const char* list, auto&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      System::Log::error("Edit::UpdateSection::~UpdateSection", "listener of %s failed: %s", list, e.what());
    } catch (...) {
      System::Log::error("Edit::UpdateSection::~UpdateSection", "listener of %s failed.", list);
    }
  };
  if (notifyObjectEdited)
    guarded("objectEdited", [&] { events->objectEdited.call(editedObject); });
  if (notifyLayerEdited)
    guarded("layerRefresh", [&] { events->layerRefresh.call(); });
  if (notifyScene)
    guarded("sceneChanged", [&] { events->sceneChanged.call(sceneId); });
  if (notifyFocus)
    guarded("focusObject", [&] { events->focusObject.call(scene ? scene->focusObject : nullptr); });
  if (notifyCursorFrame)
    guarded("cursorFrame", [&] { events->cursorFrame.call(scene ? scene->cursorFrame : 0); });
  if (notifyCursorLayer)
    guarded("cursorLayer", [&] { events->cursorLayer.call(scene ? scene->cursorLayer : 0); });
}

void UpdateSection::reportCloseFailure(const char* text) noexcept
{
  System::Log::error("Edit::UpdateSection::~UpdateSection", "%s", text);
}

} // namespace Edit
