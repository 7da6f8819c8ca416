/*
 * Carries objects between scenes and free lists: copying them in, measuring them, finding room and
 * pasting them back. The range must be filled by getObjectRange before an overlap test, because
 * the tests read only its spans for each layer and not the objects. A caller repeats a test until
 * it answers true and passes the resulting offset to paste, which creates new scene objects
 * through pasteObjectList inside an undo step.
 */
#include "Edit/ObjectList.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "Edit/Command/EditCommandSupport.h"
#include "Edit/EditService.h"
#include "Edit/Group.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "System/Exception.h"
#include "Undo/UndoService.h"

namespace Edit {

namespace {

// The end frame of the object of the layer that a block spanning first..last would meet, or -1:
// the last object that starts at or before last, when it reaches first.
int64_t obstacleEnd(const LayerEntry& entry, int64_t first, int64_t last)
{
  // The offsets are added in 64 bits and may leave the int range, hence the clamp. Looking at one
  // object is enough as long as the layer is sorted and free of overlaps, since earlier objects
  // then end sooner.
  const size_t i = entry.upperBound(static_cast<int>(std::clamp<int64_t>(last, INT_MIN, INT_MAX)));
  if (i == 0)
    return -1;
  const Object& other = *entry.objects[i - 1];
  return other.endFrame >= first ? other.endFrame : -1;
}

} // namespace

ObjectList::ObjectList() = default;
ObjectList::~ObjectList() = default;

void ObjectList::addCopy(const Object& object)
{
  auto copy = std::make_shared<Object>(object.layerIndex, object.startFrame, object.endFrame);
  copy->clipping = object.clipping;
  copy->camera = object.camera;
  copy->sections = object.sections;
  copy->effectService = object.effectService;
  object.copyEffectChain(*copy);
  // Holding the pointer keeps the group alive, so a later paste can still tell which copies belong
  // together.
  copy->group = object.group; // not a member: the copy is in no scene
  objects.push_back(std::move(copy));
}

void ObjectList::clear()
{
  objects.clear();
  range = {};
}

bool ObjectList::checkOverlap(const LayerObjectManager& scene, int layerOffset, int64_t& frameOffset) const
{
  for (const auto& [layer, span] : range.layers) {
    const int64_t end = obstacleEnd(scene.getLayerEntry(layer + layerOffset), span.firstStart + frameOffset,
                                    span.lastEnd + frameOffset);
    if (end >= 0) {
      // A block 10..30 at offset 0 that meets an object ending at 25 gets offset 25 - 10 + 1 = 16
      // and starts at 26. Layers already passed must be tested again at the new offset, so the
      // answer is false.
      frameOffset = end - span.firstStart + 1;
      return false;
    }
  }
  return true;
}

bool ObjectRange::checkOverlapByLayer(const LayerObjectManager& scene, int& layerOffset) const
{
  for (const auto& [layer, span] : layers) {
    if (obstacleEnd(scene.getLayerEntry(layer + layerOffset), span.firstStart, span.lastEnd) >= 0) {
      // Repeating this comes to an end, because layers below the table are seen as empty.
      ++layerOffset;
      return false;
    }
  }
  return true;
}

std::shared_ptr<Object> ObjectList::paste(EditService& service, int layerOffset, int frameOffset, bool setFocus)
{
  UpdateSection section(service);
  section.updateLayers = true;
  section.notifyObjectEdited = true;
  section.refreshTimeSetting = true;
  std::shared_ptr<Object> first;
  CommandSupport::runChange(
      section, [&] { first = section.scene->pasteObjectList(*this, section, layerOffset, frameOffset, setFocus); });
  return first;
}

void LayerObjectManager::getObjectRange(ObjectRange& range, const std::vector<std::shared_ptr<Object>>& objects)
{
  range = {};
  if (objects.empty())
    return;
  range.firstLayer = range.lastLayer = objects.front()->layerIndex;
  range.firstFrame = objects.front()->startFrame;
  range.lastFrame = objects.front()->endFrame;
  for (const auto& o : objects) {
    range.firstLayer = std::min(range.firstLayer, o->layerIndex);
    range.lastLayer = std::max(range.lastLayer, o->layerIndex);
    range.firstFrame = std::min(range.firstFrame, o->startFrame);
    range.lastFrame = std::max(range.lastFrame, o->endFrame);
    // The first object of a layer creates the span and later ones widen it: 5..9 and 20..30 give
    // 5..30, with the gap counted as occupied.
    auto [it, added] = range.layers.try_emplace(o->layerIndex, ObjectRange::Span{o->startFrame, o->endFrame});
    if (!added) {
      it->second.firstStart = std::min(it->second.firstStart, o->startFrame);
      it->second.lastEnd = std::max(it->second.lastEnd, o->endFrame);
    }
  }
}

std::shared_ptr<Object> LayerObjectManager::pasteObjectList(ObjectList& list, UpdateSection& section, int layerOffset,
                                                            int frameOffset, bool setFocus)
{
  constexpr const char* place = "Edit::LayerObjectManager::pasteObjectList";
  Undo::UndoService* undo = CommandSupport::openStep(section);
  std::unordered_map<const Group*, std::shared_ptr<Group>> groups;
  std::shared_ptr<Object> first;
  for (const auto& p : list.objects) {
    // Added in 64 bits so that the limit check sees the true sum before it is narrowed to int.
    const int64_t start = static_cast<int64_t>(p->startFrame) + frameOffset;
    const int64_t end = static_cast<int64_t>(p->endFrame) + frameOffset;
    if (start < 0 || end > kFrameLimit)
      throw System::makeException(place, "frame number out of range.", std::to_wstring(end));
    auto s = addObject(p->layerIndex + layerOffset, static_cast<int>(start), static_cast<int>(end));
    if (undo)
      undo->pushObjectCreate(s);
    s->clipping = p->clipping;
    s->camera = p->camera;
    s->sections = p->sections;
    p->copyEffectChain(*s);
    if (p->group) {
      // Objects that shared a source group share one new group, made when the first of them is
      // pasted.
      auto& group = groups[p->group.get()];
      if (!group)
        group = std::make_shared<Group>();
      // Recorded while the object is still ungrouped, before it joins.
      if (undo)
        undo->pushObjectGroup(s);
      s->joinGroup(group);
    }
    if (!first)
      first = s;
  }
  if (setFocus && first && section.scene && section.scene->focusObject != first) {
    section.scene->focusObject = first;
    section.notifyFocus = true;
  }
  // Without spans an overlap test would answer true at once, so getObjectRange must run again
  // before the list is placed anew.
  list.range.layers.clear();
  return first;
}

} // namespace Edit
