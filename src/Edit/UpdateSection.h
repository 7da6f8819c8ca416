#pragma once
// One edit transaction on the UI thread: holds the project lock exclusively while the document
// changes, then normalises layers, commits the undo step, releases the lock and only then tells
// the listeners what changed.
#include <functional>
#include <memory>

#include "Event/EventInstance.h"

namespace Sync {
class ReadWriteLock;
}

namespace Edit {

class EditService;
class Object;
class Scene;

class UpdateSection : public Event::EventInstance {
public:
  explicit UpdateSection(EditService& service);
  ~UpdateSection();
  UpdateSection(const UpdateSection&) = delete;
  UpdateSection& operator=(const UpdateSection&) = delete;

  // Opens the pending undo step of this section once; call before the first push. While a step
  // is already open (a gesture's), the records join that one instead.
  void beginUndoStep();

  // Update sections open right now (on the UI thread, which alone opens them).
  static int openCount() { return openCount_; }

  // The setting panels refresh themselves from a closing section, after the lock is released
  // and before the event lists run. A panel sets its entry when it is built and clears it when
  // it goes; an empty entry is skipped. Each entry reads the flags it serves.
  struct PanelRefresh {
    std::function<void(const UpdateSection&)>
        settingWindow;                                      // resetSettingSection, rebuildSetting, refreshSettingValues
    std::function<void(const UpdateSection&)> timeSetting;  // refreshTimeSetting
    std::function<void(const UpdateSection&)> colorSetting; // refreshColorSetting
    std::function<void(const UpdateSection&)> textSetting;  // refreshTextSetting
  };
  static PanelRefresh& panelRefresh();

  EditService& service;
  std::shared_ptr<Scene> scene;
  bool updateLayers = false;
  bool rebuildSetting = false;
  bool resetSettingSection = false;
  bool refreshSettingValues = false;
  bool refreshTimeSetting = false;
  bool refreshColorSetting = false;
  bool refreshTextSetting = false;
  bool notifyObjectEdited = false;
  bool notifyLayerEdited = false;
  bool notifyScene = false;
  bool notifyFocus = false;
  bool notifyCursorFrame = false;
  bool notifyCursorLayer = false;
  std::shared_ptr<Object> editedObject;
  int sceneId = 0;
  bool undoStepOpened = false;
  bool undoStepJoined = false;

private:
  void close() noexcept;
  void refreshPanels() noexcept;
  void callListeners() noexcept;
  static void reportCloseFailure(const char* text) noexcept;

  Sync::ReadWriteLock* heldLock_ = nullptr;
  static inline int openCount_ = 0;
};

} // namespace Edit
