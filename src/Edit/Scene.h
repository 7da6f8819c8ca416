#pragma once
// One timeline: its layers and objects, video and audio format, cursor and view state, grid and
// tempo display, focused object, selection and undo history.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Edit/FrameZoom.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/SceneDefaults.h"
#include "Edit/Selection.h"
#include "Effect/Control/CameraView.h"
#include "System/IniFile.h"
#include "Undo/UndoHistory.h"

namespace Effect {
class EffectBase;
}

namespace Edit {

class Object;

class Scene : public LayerObjectManager {
public:
  Scene(int id, int displayOrder);
  ~Scene() override;

  Undo::UndoHistory undoHistory;
  std::wstring name;
  int id = 0;
  int videoRate = 30;
  int videoScale = 1;
  int width = 1920;
  int height = 1080;
  std::array<float, 4> background{0.0f, 0.0f, 0.0f, 0.0f};
  int audioRate = 48000;
  int cursorFrame = 0;
  int cursorLayer = 0;
  // The UI thread also changes the focus outside update sections (a click, the cursor following
  // the focused object); such a change goes through assignFocus, and a render thread reads it with
  // readFocus. Inside an update section the exclusive project lock keeps the readers out.
  std::shared_ptr<Object> focusObject;
  int selectFirstFrame = -1;
  int selectLastFrame = -1;
  int rangeAnchorFrame = 0;
  bool playing = false;
  int playPosition = 0;
  float tempoBeatPerMinute = 120.0f;
  int tempoBeatTime = 4;
  float tempoOffsetTime = 0.0f;
  std::vector<int> gridX;
  std::vector<int> gridY;
  int gridWidth = 200;
  int gridHeight = 200;
  float gridStep = 200.0f;
  float gridRange = 10000.0f;
  Effect::CameraView cameraView;
  int displayFrame = 0;
  int displayLayer = 0;
  FrameZoom zoom;
  Selection selection;
  int displayOrder = 0;

  void assignFocus(std::shared_ptr<Object> object);
  const Object* readFocus() const;

  static std::wstring makeDefaultName(int id);
  static std::vector<int> parseIntList(const std::wstring& text);
  static std::wstring formatIntList(const std::vector<int>& list);

  // Copies format, cursor, view state, every object and every layer's settings of another scene;
  // name, id, display order, focus, selection and undo history stay.
  void copyFrom(const Scene& other);
  // The scene keys of project and scene files; "scene" only in project files.
  void saveIniSection(System::IniFile::Save& save, bool withId) const;
  void loadIniSection(const System::IniFile::SectionRef& section);
  // The main section of a legacy object file: name (the default name for an empty one), size,
  // rate and audio rate; a bad value throws and changes nothing.
  void loadSvoSection(const System::IniFile::SectionRef& section, const std::wstring& sceneName);
  // Takes the format, view state, layers and objects of a scene read from a file.
  void takeContentFrom(Scene& other);

  // Effects at the same chain position and of the same kind in the other selected objects.
  std::vector<std::shared_ptr<Effect::EffectBase>> getSameEffects(const Object* object,
                                                                  const Effect::EffectBase* effect) const;
  std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>>
  getSameEffectObjects(const Object* object, const Effect::EffectBase* effect) const;
  // The other selected objects whose first effect is of the same class as the object's.
  std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>>
  getSameInputObjects(const Object* object) const;

  // The scene's name, length, video and audio format as the information tip shows them.
  std::wstring makeInformationText() const;
  // Shows that text below the mouse cursor until the mouse moves.
  void showInformationTip() const;

  bool anyTargetObject(const std::function<bool(const Object&)>& predicate) const;

private:
  // Format, cursor, tempo, grid and view state.
  void copySettingsFrom(const Scene& other);

  mutable std::mutex focusMutex_;
};

} // namespace Edit
