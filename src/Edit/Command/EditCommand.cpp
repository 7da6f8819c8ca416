// The common pattern of the edit commands, and the commands that remove objects, cut them in two,
// trim them to the selected frame range and close the gaps removed objects leave.
#include "Edit/Command/EditCommand.h"

#include <algorithm>
#include <unordered_map>

#include "Edit/Command/EditCommandSupport.h"
#include "Edit/EditService.h"
#include "Edit/Group.h"
#include "Edit/Object.h"
#include "Edit/ObjectList.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectEvent.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "Undo/UndoService.h"

namespace Edit {

// ---- the common pattern ------------------------------------------------------------------------

namespace CommandSupport {

EditService& service()
{
  EditService* edit = EditService::Get();
  if (!edit)
    throw System::makeException("Edit::EditCommand", "edit service not created.");
  return *edit;
}

Scene& currentScene()
{
  const auto& scene = service().getCurrentScene();
  if (!scene)
    throw System::makeException("Edit::EditCommand", "no current scene.");
  return *scene;
}

// Collects what a command works on: the selected objects, or the focused one when none of them is
// usable. Layer -1 marks an object that has left the scene, so it is skipped. The returned list
// holds its own shares, which lets commands clear the selection or remove objects while walking
// it.
std::vector<std::shared_ptr<Object>> targets(const Scene& scene)
{
  std::vector<std::shared_ptr<Object>> list;
  for (const auto& o : scene.selection.objects)
    if (o->layerIndex != -1)
      list.push_back(o);
  if (list.empty() && scene.focusObject && scene.focusObject->layerIndex != -1)
    list.push_back(scene.focusObject);
  return list;
}

// Starts the undo step before the command records anything. The result can be null, so callers
// test it before pushing records.
Undo::UndoService* openStep(UpdateSection& section)
{
  section.beginUndoStep();
  return section.service.getUndoService();
}

// Takes a snapshot of the clipboard and, if there is a scene, of its focus, selection, frame range
// and cursor. The objects' own contents are not copied, only shares of them.
SavedState::SavedState(UpdateSection& section)
    : scene(section.scene.get()), clipboard(section.service.getObjectClipboard().objects)
{
  if (scene) {
    focus = scene->focusObject;
    selection = scene->selection;
    selectFirstFrame = scene->selectFirstFrame;
    selectLastFrame = scene->selectLastFrame;
    cursorFrame = scene->cursorFrame;
  }
}

void SavedState::restore(UpdateSection& section) const
{
  section.service.getObjectClipboard().objects = clipboard;
  if (!scene)
    return;
  scene->focusObject = focus;
  // The selected flag lives on the object as well as in the list. Flags of the present selection
  // are dropped before the list is replaced; otherwise objects selected since the snapshot would
  // stay marked without being listed.
  for (const auto& o : scene->selection.objects)
    o->selected = false;
  scene->selection = selection;
  for (const auto& o : scene->selection.objects)
    o->selected = true;
  scene->selectFirstFrame = selectFirstFrame;
  scene->selectLastFrame = selectLastFrame;
  scene->cursorFrame = cursorFrame;
}

// Takes the object out by marking, not by erasing it from the layer's list: the entry is flagged
// and the object gets layer -1. The entry must be looked up first, because the old index is lost
// afterwards.
void leaveScene(Scene& scene, const std::shared_ptr<Object>& object)
{
  if (LayerEntry* entry = scene.findLayerEntry(object->layerIndex)) {
    entry->objectsMovedOut = true;
    if (object->isControlObject())
      entry->rangeListStale = true;
  }
  object->layerIndex = -1;
}

// The length stays the same because both ends move by the same shift. Callers that want the move
// undoable push the update record before calling, while the old frames are still there.
void moveObject(Scene& scene, Object& object, int64_t shift)
{
  object.startFrame = static_cast<int>(object.startFrame + shift);
  object.endFrame = static_cast<int>(object.endFrame + shift);
  scene.markObjectChanged(object);
}

// The notification is requested only for a real change of focus.
void setFocus(UpdateSection& section, const std::shared_ptr<Object>& object)
{
  if (section.scene->focusObject == object)
    return;
  section.scene->focusObject = object;
  section.notifyFocus = true;
}

void checkFrame(int64_t frame, const char* place)
{
  if (frame < 0 || frame > LayerObjectManager::kFrameLimit)
    throw System::makeException(place, "frame number out of range.", std::to_wstring(frame));
}

// The limit itself is refused here, whereas checkFrame accepts its limit.
void checkLayer(int64_t layer, const char* place)
{
  if (layer < 0 || layer >= LayerObjectManager::kLayerLimit)
    throw System::makeException(place, "layer index out of range.", std::to_wstring(layer));
}

// Cuts an object into two new ones on the same layer, with the second starting at the given frame.
// The original stays in the scene, so the caller has to remove it once it has taken over group and
// focus. When splitAt refuses, both new objects are dropped and parts is left as it was.
bool makeParts(UpdateSection& section, const std::shared_ptr<Object>& object, int frame, Parts& parts)
{
  Scene& scene = *section.scene;
  auto first = scene.addObject(object->layerIndex, 0, 0);
  auto second = scene.addObject(object->layerIndex, 0, 0);
  try {
    if (!object->splitAt(object, frame, *first, *second, &scene)) {
      scene.dropObject(first);
      scene.dropObject(second);
      return false;
    }
    // Both parts are recorded as new at once: a part that leaves the scene again keeps no record,
    // and a failure later in the command takes both out with the rest of the step.
    if (Undo::UndoService* undo = section.service.getUndoService()) {
      undo->pushObjectCreate(first);
      undo->pushObjectCreate(second);
    }
  } catch (...) {
    scene.dropObject(first);
    scene.dropObject(second);
    throw;
  }
  // Parts whose chain starts with an input effect are told of the split. The event also carries
  // the original object, which has not been removed at this point.
  for (const auto& part : {first, second}) {
    if (part->chain.empty() || part->chain[0]->type != Effect::EffectType::Input)
      continue;
    Effect::EffectEvent event;
    event.code = Effect::kObjectSplit;
    event.section = &section;
    event.object = part.get();
    event.effect = part->chain[0];
    event.argument.pointer = object.get();
    event.effect->itemEvent(event);
  }
  parts = {first, second};
  return true;
}

void joinGroupOf(UpdateSection& section, const std::shared_ptr<Object>& part, const std::shared_ptr<Group>& group)
{
  if (!group)
    return;
  // The record is pushed before the part joins, so that it holds the state without the new group.
  if (Undo::UndoService* undo = section.service.getUndoService())
    undo->pushObjectGroup(part);
  part->joinGroup(group);
}

void removeRecorded(UpdateSection& section, const std::shared_ptr<Object>& object)
{
  // The deletion is recorded while the object still has its layer index, because leaveScene
  // overwrites it with -1.
  if (Undo::UndoService* undo = section.service.getUndoService())
    undo->pushObjectDelete(object);
  leaveScene(*section.scene, object);
}

} // namespace CommandSupport

using namespace CommandSupport;

// Unlike the commands, which throw through currentScene, this gives an empty list when there is no
// service or no scene.
std::vector<std::shared_ptr<Object>> EditCommand::getTargets()
{
  EditService* edit = EditService::Get();
  if (!edit || !edit->getCurrentScene())
    return {};
  return targets(*edit->getCurrentScene());
}

// ---- delete and split --------------------------------------------------------------------------

void EditCommand::deleteObject()
{
  Scene& scene = currentScene();
  const auto list = targets(scene);
  if (list.empty())
    return;
  System::Log::info("Edit::EditCommand::deleteObject", "delete object num=%d", static_cast<int>(list.size()));
  UpdateSection section(service());
  section.updateLayers = true;
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  openStep(section);
  runChange(section, [&] {
    for (const auto& object : list)
      removeRecorded(section, object);
    scene.selection.clear();
  });
}

// The frame becomes the first one of the second part, so it must lie after the start to leave the
// first part non-empty. An object at 10..20 can be cut at 11 to 20, but not at 10.
bool EditCommand::canSplitObjectAt(const Object& object, int frame)
{
  return object.startFrame < frame && object.endFrame >= frame;
}

void EditCommand::splitObject(int frame)
{
  Scene& scene = currentScene();
  const auto list = targets(scene);
  if (list.empty())
    return;
  System::Log::info("Edit::EditCommand::splitObject", "split object num=%d frame=%d", static_cast<int>(list.size()),
                    frame);
  UpdateSection section(service());
  section.updateLayers = true;
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  openStep(section);
  runChange(section, [&] {
    // Targets that shared a group end up in two new groups: one of their first parts, one of
    // their second parts.
    std::unordered_map<const Group*, std::shared_ptr<Group>> firstGroups, secondGroups;
    // The first request for an old group creates its successor and later ones share it. Two
    // targets of one group thus yield two groups, not four. Targets without a group never get
    // here.
    auto groupFor = [](auto& table, const std::shared_ptr<Group>& old) {
      auto& group = table[old.get()];
      if (!group)
        group = std::make_shared<Group>();
      return group;
    };
    // Keyed by raw pointer, which stays valid because list keeps the targets alive after they
    // leave the scene.
    std::unordered_map<const Object*, Parts> replaced;
    for (const auto& target : list) {
      if (!canSplitObjectAt(*target, frame))
        continue;
      Parts parts;
      if (!makeParts(section, target, frame, parts))
        continue;
      if (target->group) {
        joinGroupOf(section, parts.first, groupFor(firstGroups, target->group));
        joinGroupOf(section, parts.second, groupFor(secondGroups, target->group));
      }
      // Runs only after makeParts succeeded, so a target whose split is refused stays in place
      // untouched.
      removeRecorded(section, target);
      if (scene.focusObject == target)
        setFocus(section, parts.second);
      replaced.emplace(target.get(), parts);
    }
    // What the user sees selected stays selected: the parts take their targets' places.
    if (replaced.empty() || scene.selection.empty())
      return;
    std::vector<std::shared_ptr<Object>> kept;
    for (const auto& o : scene.selection.objects) {
      auto found = replaced.find(o.get());
      if (found == replaced.end()) {
        kept.push_back(o);
        continue;
      }
      o->selected = false;
      for (const auto& part : {found->second.first, found->second.second}) {
        part->selected = true;
        kept.push_back(part);
      }
    }
    scene.selection.objects = std::move(kept);
    // The remembered object may be one of the targets just replaced, so it must not outlive the
    // old selection list.
    scene.selection.clickedSelectedObject = nullptr;
  });
}

// ---- the four cuts -----------------------------------------------------------------------------

namespace {

// The part before f (or from f on) stays in the object's place, group and focus; the other part
// goes to the object clipboard.
void keepPart(UpdateSection& section, const std::shared_ptr<Object>& object, int f, bool first)
{
  CommandSupport::Parts parts;
  if (!makeParts(section, object, f, parts))
    return;
  Scene& scene = *section.scene;
  const auto& kept = first ? parts.first : parts.second;
  const auto& cut = first ? parts.second : parts.first;
  // The clipboard takes a copy, and does so before leaveScene gives the cut part layer -1.
  section.service.getObjectClipboard().addCopy(*cut);
  removeRecorded(section, object);
  // object->group can still be read after the removal, since the caller's shared pointer keeps the
  // object alive.
  joinGroupOf(section, kept, object->group);
  if (scene.focusObject == object)
    setFocus(section, kept);
  leaveScene(scene, cut);
}

} // namespace

void EditCommand::keepFirstPart(UpdateSection& section, const std::shared_ptr<Object>& object, int f)
{
  keepPart(section, object, f, true);
}

void EditCommand::keepSecondPart(UpdateSection& section, const std::shared_ptr<Object>& object, int f)
{
  keepPart(section, object, f, false);
}

namespace {

// The parts A (start..e - 1), B (e..end), C (e..m - 1) and D (m..end) of an object; false (and
// nothing left in the scene) when either cut is refused.
bool makeFourParts(UpdateSection& section, const std::shared_ptr<Object>& object, int e, int m, Parts& ab, Parts& cd)
{
  // Works in two cuts: the object at e, then its second part at m. With 0..29, e = 10 and m = 20
  // the parts are A 0..9, B 10..29, C 10..19 and D 20..29. B is only a step on the way, so callers
  // must take it out as well.
  if (!makeParts(section, object, e, ab))
    return false;
  if (makeParts(section, ab.second, m, cd))
    return true;
  // The second cut was refused. The original has not been removed yet, so taking A and B out
  // restores the layer's former content.
  leaveScene(*section.scene, ab.first);
  leaveScene(*section.scene, ab.second);
  return false;
}

} // namespace

// Removes frames e to m - 1 from an object and leaves a gap. With the object at 0..29, e = 10 and
// m = 20, 0..9 and 20..29 stay in its group, 10..19 is copied to the clipboard and focus passes to
// the later piece.
void EditCommand::cutOutMiddle(UpdateSection& section, const std::shared_ptr<Object>& object, int e, int m)
{
  Parts ab, cd;
  if (!makeFourParts(section, object, e, m, ab, cd))
    return;
  Scene& scene = *section.scene;
  section.service.getObjectClipboard().addCopy(*cd.first);
  removeRecorded(section, object);
  joinGroupOf(section, ab.first, object->group);
  joinGroupOf(section, cd.second, object->group);
  if (scene.focusObject == object)
    setFocus(section, cd.second);
  leaveScene(scene, ab.second);
  leaveScene(scene, cd.first);
}

// The reverse of cutOutMiddle: the same numbers leave 10..19 in the scene with group and focus,
// while 0..9 and 20..29 go to the clipboard as two objects.
void EditCommand::keepMiddle(UpdateSection& section, const std::shared_ptr<Object>& object, int e, int m)
{
  Parts ab, cd;
  if (!makeFourParts(section, object, e, m, ab, cd))
    return;
  Scene& scene = *section.scene;
  ObjectList& clipboard = section.service.getObjectClipboard();
  clipboard.addCopy(*ab.first);
  clipboard.addCopy(*cd.second);
  removeRecorded(section, object);
  joinGroupOf(section, cd.first, object->group);
  if (scene.focusObject == object)
    setFocus(section, cd.first);
  leaveScene(scene, ab.first);
  leaveScene(scene, ab.second);
  leaveScene(scene, cd.second);
}

// ---- trim --------------------------------------------------------------------------------------

void EditCommand::trimObject()
{
  Scene& scene = currentScene();
  // A negative bound means that no range is selected.
  if (scene.selectFirstFrame < 0 || scene.selectLastFrame < 0)
    return;
  const auto list = targets(scene);
  if (list.empty())
    return;
  const int e = scene.selectFirstFrame;
  // One past the last selected frame, the form the cuts expect: a range of 10..19 gives e = 10 and
  // m = 20.
  const int m = scene.selectLastFrame + 1;
  System::Log::info("Edit::EditCommand::trimObject", "clip object num=%d", static_cast<int>(list.size()));
  {
    // The section ends with this inner block, so it is closed before showFrameRange runs.
    UpdateSection section(service());
    section.updateLayers = true;
    section.resetSettingSection = true;
    section.refreshTimeSetting = true;
    section.notifyObjectEdited = true;
    Undo::UndoService* undo = openStep(section);
    runChange(section, [&] {
      // Emptied once for the whole command, so that afterwards it holds the pieces trimmed from
      // all the targets.
      section.service.getObjectClipboard().clear();
      struct Remembered {
        int layer, start, end;
      };
      std::vector<Remembered> moved;
      for (const auto& target : list) {
        const int s = target->startFrame, t = target->endFrame;
        // first means the range begins inside the object, last that it ends before the object
        // does. For the range 10..19, an object at 0..29 has both, 5..15 only first and 15..29
        // only last. One at 10..19 or wholly outside the range has neither and stays as it is.
        const bool first = s < e && e <= t, last = s < m && m <= t;
        if (first && last) {
          // Only objects that lose their beginning are remembered, because the others already
          // start where they did.
          moved.push_back({target->layerIndex, s, t});
          keepMiddle(section, target, e, m);
        } else if (first) {
          moved.push_back({target->layerIndex, s, t});
          keepSecondPart(section, target, e);
        } else if (last) {
          keepFirstPart(section, target, m);
        }
      }
      scene.selection.clear();
      // The layer lists still contain the objects that were marked as moved out, so they are
      // brought up to date before the search below.
      scene.updateLayers();
      for (const auto& r : moved) {
        // Looks for the kept piece within the frames its original covered, then moves it to the
        // original's start. From 0..29 trimmed to 10..19, the piece ends up at 0..9.
        auto kept = scene.getLayerEntry(r.layer).findObjectInRange(r.start, r.end);
        if (!kept)
          continue;
        if (undo)
          undo->pushObjectUpdate(kept);
        moveObject(scene, *kept, static_cast<int64_t>(r.start) - kept->startFrame);
      }
      scene.selectFirstFrame = scene.selectLastFrame = -1;
    });
  }
  // The ruler and the other range listeners learn that no range is selected now.
  service().showFrameRange();
}

// ---- closing gaps ------------------------------------------------------------------------------

void EditCommand::closeObjectListGaps(UpdateSection& section, const ObjectList& list)
{
  // The layers are refreshed first because closeGaps walks their object lists by index. The listed
  // objects must still carry the layer they were removed from; one that went through leaveScene
  // has -1 instead.
  section.scene->updateLayers();
  SpansByLayer spans;
  for (const auto& o : list.objects)
    spans[o->layerIndex].push_back({o->startFrame, o->endFrame});
  closeGaps(section, spans);
}

// Moves later objects of each layer left by the total length of the removed spans before them.
// With 10..19 and 40..49 removed, an object at 20..39 moves by 10 to 10..29, and one at 50..59 by
// 20 to 30..39. Layers do not affect one another.
void EditCommand::closeGaps(UpdateSection& section, SpansByLayer& spans)
{
  Scene& scene = *section.scene;
  Undo::UndoService* undo = section.service.getUndoService();
  for (auto& [layer, list] : spans) {
    LayerEntry* entry = scene.findLayerEntry(layer);
    if (!entry || list.empty())
      continue;
    std::stable_sort(list.begin(), list.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    // Both ends belong to the span, hence the + 1: 10..19 is 10 frames long.
    auto length = [](const Span& span) { return static_cast<int64_t>(span.end) - span.start + 1; };
    int64_t shift = -length(list.front());
    size_t pending = 1;
    for (size_t i = entry->lowerBound(list.front().end); i < entry->objects.size(); ++i) {
      const auto& object = entry->objects[i];
      // pending only moves forward, so a span is counted once. This relies on the spans being
      // sorted and on the layer's objects coming in frame order.
      while (pending < list.size() && list[pending].end < object->endFrame)
        shift -= length(list[pending++]);
      if (undo)
        undo->pushObjectUpdate(object);
      moveObject(scene, *object, shift);
    }
  }
}

} // namespace Edit
