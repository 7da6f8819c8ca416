#pragma once
// What the edit commands share: the service and scene they act on, their targets, the run of a
// change that leaves nothing behind when it fails, and the steps several commands take.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Edit/EditService.h"
#include "Edit/Selection.h"
#include "Edit/UpdateSection.h"
#include "Undo/UndoService.h"

namespace Effect {
class EffectBase;
}

namespace Edit {

class Group;
class Object;
class ObjectList;
class Scene;

namespace CommandSupport {

// The edit service the commands act on, and its current scene; both throw when missing.
EditService& service();
Scene& currentScene();

// The selected objects that are in the scene, in selection order; else the focused object when
// it is in the scene; else none. Taken once, before a command changes anything.
std::vector<std::shared_ptr<Object>> targets(const Scene& scene);

// The undo service of the section, with the section's step open (null without an undo service).
Undo::UndoService* openStep(UpdateSection& section);

// What a command changes besides the records of its step: the focus, the selection, the selected
// frame range, the cursor and the object clipboard.
struct SavedState {
  explicit SavedState(UpdateSection& section);
  void restore(UpdateSection& section) const;

  Scene* scene;
  std::vector<std::shared_ptr<Object>> clipboard;
  std::shared_ptr<Object> focus;
  Selection selection;
  int selectFirstFrame = -1;
  int selectLastFrame = -1;
  int cursorFrame = 0;
};

// Runs the change of an open section. When it throws, every record pushed in the step writes its
// before-state back and is dropped and the saved state returns, so the scene is as it was; the
// exception is passed on.
template <class Change>
void runChange(UpdateSection& section, Change&& change)
{
  const SavedState saved(section);
  try {
    change();
  } catch (...) {
    if (Undo::UndoService* undo = section.service.getUndoService())
      undo->rollbackStep(section);
    saved.restore(section);
    throw;
  }
}

// The object leaves the scene: its layer drops it when the section closes.
void leaveScene(Scene& scene, const std::shared_ptr<Object>& object);
// The same with its delete record pushed first.
void removeRecorded(UpdateSection& section, const std::shared_ptr<Object>& object);
// Start and end move by the shift; the layer sorts again.
void moveObject(Scene& scene, Object& object, int64_t shift);
// The object becomes the scene's focused object (the focus listeners are told at closing).
void setFocus(UpdateSection& section, const std::shared_ptr<Object>& object);
// The part joins the group (when there is one), with its group record.
void joinGroupOf(UpdateSection& section, const std::shared_ptr<Object>& part, const std::shared_ptr<Group>& group);
// Throws "frame number out of range." / "layer index out of range." outside the limits.
void checkFrame(int64_t frame, const char* place);
void checkLayer(int64_t layer, const char* place);

// The refreshes of a change of the object's effects: the setting panels and the object setting
// window rebuilt for the object.
void setEffectFlags(UpdateSection& section, const std::shared_ptr<Object>& object);
// Adds effects to the object's chain at the effect `before` (or where they belong), and the same
// to the other selected objects the change applies to, found before anything changes: with an
// effect, those with an effect of the same kind at its position (each at its own); without, those
// whose input is of the same class. With replace the effect at that place goes; every chain is
// normalised. Nothing stays when one of the objects refuses.
void addEffectsWithCompanions(UpdateSection& section, const std::shared_ptr<Object>& object,
                              const Effect::EffectBase* before, bool replace,
                              const std::function<void(Object&, const Effect::EffectBase* at)>& add);
// A change of an object's chain with its record; a chain that starts or stops governing layers
// has its layer's ranges rebuilt.
void changeChain(UpdateSection& section, const std::shared_ptr<Object>& object,
                 const std::function<void(Object&)>& change);

// Pastes the list with its first layer at the layer and its first frame at the frame, moved right
// until every layer of the block is free. Offsets that would put an object past the layer or
// frame limits are refused before anything changes.
void pasteAt(EditService& edit, ObjectList& list, int layer, int frame, bool setFocus, const char* place);

// The two parts of an object cut at a frame: new objects on its layer, recorded as new, the
// first ending at frame - 1; each part's input is told it was cut from the object. False (and
// nothing added) when the frame is not inside the object (start excluded).
struct Parts {
  std::shared_ptr<Object> first;
  std::shared_ptr<Object> second;
};
bool makeParts(UpdateSection& section, const std::shared_ptr<Object>& object, int frame, Parts& parts);

} // namespace CommandSupport
} // namespace Edit
