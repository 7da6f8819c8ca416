/*
 * Holds the layers of a scene and edits the objects on them. Adding, moving or changing an object
 * mostly just sets flags on its layer entry; updateLayers then erases, sorts and rebuilds what was
 * flagged and recalculates the highest used layer and the last frame. Lookups by frame, neighbour
 * searches and layer insertion or deletion rely on those results, so updateLayers has to run
 * between such edits and these calls. An object's layerIndex names the layer it belongs to, and -1
 * means that it is on none.
 */
#include "Edit/LayerObjectManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "Edit/Group.h"
#include "Edit/Object.h"
#include "System/Exception.h"

namespace Edit {

LayerObjectManager::LayerObjectManager() { ensureLayer(0); }

LayerObjectManager::~LayerObjectManager() = default;

void LayerObjectManager::checkLayerIndex(int index, const char* place)
{
  if (index < 0 || index >= kLayerLimit)
    throw System::makeException(place, "layer index out of range.", std::to_string(index));
}

const LayerEntry& LayerObjectManager::getLayerEntry(int index) const
{
  // Reading outside the table gives the shared empty entry and creates nothing, while
  // findLayerEntry returns null there and ensureLayer adds the layers up to the index.
  if (index < 0 || index >= static_cast<int>(layers_.size()))
    return LayerEntry::empty();
  return *layers_[static_cast<size_t>(index)];
}

LayerEntry* LayerObjectManager::findLayerEntry(int index)
{
  if (index < 0 || index >= static_cast<int>(layers_.size()))
    return nullptr;
  return layers_[static_cast<size_t>(index)].get();
}

LayerEntry& LayerObjectManager::ensureLayer(int index)
{
  checkLayerIndex(index, "Edit::LayerObjectManager::ensureLayer");
  while (static_cast<int>(layers_.size()) <= index)
    layers_.push_back(std::make_unique<LayerEntry>(static_cast<int>(layers_.size())));
  return *layers_[static_cast<size_t>(index)];
}

std::shared_ptr<Object> LayerObjectManager::addObject(int layer, int start, int end)
{
  LayerEntry& entry = ensureLayer(layer);
  auto object = std::make_shared<Object>(layer, start, end);
  // The object goes to the end whatever its start frame; updateLayers puts it in order.
  entry.objects.push_back(object);
  entry.needsSorting = true;
  entry.rangeListStale = true;
  return object;
}

void LayerObjectManager::setObjectLayer(const std::shared_ptr<Object>& object, int index)
{
  // This comes first because it throws on a bad index, before the object or its old layer has been
  // touched.
  LayerEntry& target = ensureLayer(index);
  if (LayerEntry* old = findLayerEntry(object->layerIndex)) {
    // The object stays in the old list for now. updateLayers erases it there once it sees that
    // layerIndex names another layer.
    old->objectsMovedOut = true;
    if (object->isControlObject())
      old->rangeListStale = true;
  }
  object->layerIndex = index;
  target.needsSorting = true;
  if (object->isControlObject())
    target.rangeListStale = true;
  target.objects.push_back(object);
}

void LayerObjectManager::dropObject(const std::shared_ptr<Object>& object)
{
  if (LayerEntry* entry = findLayerEntry(object->layerIndex)) {
    entry->removeObjects([&](const std::shared_ptr<Object>& o) { return o == object; });
    if (object->isControlObject())
      entry->rangeListStale = true;
  }
  object->layerIndex = -1;
  object->leaveGroup();
}

// To be called after an object's frames were changed directly; the new order and ranges take
// effect with the next updateLayers.
void LayerObjectManager::markObjectChanged(const Object& object)
{
  if (LayerEntry* entry = findLayerEntry(object.layerIndex)) {
    entry->needsSorting = true;
    if (object.isControlObject())
      entry->rangeListStale = true;
  }
}

bool LayerObjectManager::moveLayer(int from, int to)
{
  const int count = static_cast<int>(layers_.size());
  if (from == to || from < 0 || to < 0 || from >= count || to >= count)
    return false;
  const int step = to > from ? 1 : -1;
  // The entry travels by swaps with its neighbour, so the layers between shift by one: moving 1 to
  // 3 turns A B C D into A C D B. The loops renumber whatever is still listed, so objects moved
  // out by setObjectLayer must have been erased by updateLayers before.
  for (int i = from; i != to; i += step) {
    auto& a = layers_[static_cast<size_t>(i)];
    auto& b = layers_[static_cast<size_t>(i + step)];
    std::swap(a, b);
    // The numbers travelled with the settings; swapping them back makes each equal its index
    // again.
    std::swap(a->settings()->layer, b->settings()->layer);
    for (auto& o : a->objects)
      o->layerIndex = i;
    for (auto& o : b->objects)
      o->layerIndex = i + step;
  }
  return true;
}

std::shared_ptr<Layer> LayerObjectManager::insertLayer(int at, std::shared_ptr<Layer> settings)
{
  checkLayerIndex(at, "Edit::LayerObjectManager::insertLayer");
  // The entry just behind the highest used layer is moved to the wanted place. With 4 as the
  // highest, inserting at 2 moves entry 5 there, and 2 to 4 become 3 to 5. If no move is possible
  // or needed, the new layer stays at k. ensureLayer throws when k reaches the layer limit.
  const int k = highestLayer_ + 1;
  ensureLayer(k);
  int position = moveLayer(k, at) ? at : k;
  LayerEntry& entry = *layers_[static_cast<size_t>(position)];
  if (settings) {
    // The caller's object itself is stored, so its layer number is overwritten to fit the
    // position.
    settings->layer = position;
    entry.setSettings(std::move(settings));
  } else {
    entry.resetLayer();
  }
  return entry.settings();
}

std::shared_ptr<Layer> LayerObjectManager::deleteLayer(int index)
{
  checkLayerIndex(index, "Edit::LayerObjectManager::deleteLayer");
  LayerEntry& entry = ensureLayer(index);
  // Others may still hold these objects; -1 tells them that the object is on no layer, and
  // getGroupObjectList skips it.
  for (auto& o : entry.objects)
    o->layerIndex = -1;
  entry.objects.clear();
  entry.rangeListStale = true;
  // The emptied entry moves below the used layers; an entry at or beyond the highest used layer
  // stays where it is (moving it up would push used layers down).
  int position = index < highestLayer_ && moveLayer(index, highestLayer_) ? highestLayer_ : index;
  return layers_[static_cast<size_t>(position)]->resetLayer();
}

void LayerObjectManager::clearLayers()
{
  for (auto& entry : layers_)
    for (auto& o : entry->objects)
      o->layerIndex = -1;
  layers_.clear();
  ensureLayer(0);
  updateLayers();
}

void LayerObjectManager::updateLayers()
{
  highestLayer_ = 0;
  lastFrame_ = 0;
  for (size_t i = 0; i < layers_.size(); ++i) {
    LayerEntry& entry = *layers_[i];
    const int index = static_cast<int>(i);
    // The order of the three steps matters: objects that left must not be sorted or counted, and
    // the ranges are built from the sorted list because forEachLayerRangeObject bisects them.
    if (entry.objectsMovedOut) {
      entry.removeObjects([index](const std::shared_ptr<Object>& o) { return o->layerIndex != index; });
      entry.objectsMovedOut = false;
    }
    if (entry.needsSorting) {
      std::stable_sort(entry.objects.begin(), entry.objects.end(),
                       [](const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b) {
                         return a->startFrame < b->startFrame;
                       });
      entry.needsSorting = false;
    }
    if (entry.rangeListStale) {
      entry.layerRanges.clear();
      for (auto& o : entry.objects) {
        if (!o->isControlObject())
          continue;
        // A range value of 0 stands for all layers below.
        int count = o->getLayerRangeValue();
        entry.layerRanges.push_back({o->startFrame, o->endFrame, count == 0 ? kAllLayers : count});
      }
      entry.rangeListStale = false;
    }
    if (!entry.objects.empty()) {
      // The last object has the greatest end frame because objects on a layer do not overlap.
      lastFrame_ = std::max(lastFrame_, entry.objects.back()->endFrame);
      highestLayer_ = index;
    }
  }
}

void LayerObjectManager::forEachLayerRangeObject(int layer, int first, int last,
                                                 const std::function<void(int, int, bool)>& callback) const
{
  // Control objects act on layers with a higher index than their own, so the search ends before
  // the layer itself.
  const int top = std::min<int>(layer, static_cast<int>(layers_.size()));
  for (int i = 0; i < top; ++i) {
    const auto& ranges = layers_[static_cast<size_t>(i)]->layerRanges;
    auto it =
        std::partition_point(ranges.begin(), ranges.end(), [first](const LayerRange& r) { return r.endFrame < first; });
    for (; it != ranges.end() && it->startFrame <= last; ++it) {
      // A control object on layer 2 with a count of 3 reaches layer 5: it is reported for layers
      // 3, 4 and 5, with true just for 5, the last one. The sum is long long so that a large count
      // cannot overflow.
      const long long reach = static_cast<long long>(i) + it->layerCount;
      if (reach >= layer)
        callback(it->startFrame, it->endFrame, reach == layer);
    }
  }
}

std::shared_ptr<Object> LayerObjectManager::getMediaObjectAtFrame(int layer, int frame, int media) const
{
  const LayerEntry& entry = getLayerEntry(layer);
  if (entry.settings()->hide)
    return {};
  auto object = entry.findObjectAt(frame);
  if (!object || !object->isVisibleFor(media))
    return {};
  return object;
}

// Searches by address, so it still works when the object's own frames have just changed. The
// result points into the layer's list and is valid until that list changes; it is null at either
// end or when the object is not listed.
const std::shared_ptr<Object>* LayerObjectManager::neighbour(const Object& object, int direction) const
{
  const LayerEntry& entry = getLayerEntry(object.layerIndex);
  for (size_t i = 0; i < entry.objects.size(); ++i) {
    if (entry.objects[i].get() != &object)
      continue;
    if (direction < 0)
      return i > 0 ? &entry.objects[i - 1] : nullptr;
    return i + 1 < entry.objects.size() ? &entry.objects[i + 1] : nullptr;
  }
  return nullptr;
}

void LayerObjectManager::fitObjectLength(Object& object, int length, bool atStart)
{
  if (!object.sections.empty())
    return;
  // The end frame is included, so a length of 10 from frame 5 ends at 14. Growing stops at the
  // neighbour, while shrinking needs no such check. The entry is not flagged here, so the stored
  // range of a control object keeps its old frames until markObjectChanged and updateLayers have
  // run.
  const int span = std::max(length - 1, 0);
  const int current = object.endFrame - object.startFrame;
  if (span == current)
    return;
  if (span < current) {
    if (atStart)
      object.startFrame = object.endFrame - span;
    else
      object.endFrame = object.startFrame + span;
    return;
  }
  if (atStart) {
    int start = std::max(object.endFrame - span, 0); // frames start at 0
    if (auto prev = neighbour(object, -1); prev && start <= (*prev)->endFrame)
      start = (*prev)->endFrame + 1;
    object.startFrame = start;
  } else {
    int end = object.startFrame + span;
    if (auto next = neighbour(object, 1); next && end >= (*next)->startFrame)
      end = (*next)->startFrame - 1;
    object.endFrame = end;
  }
}

void LayerObjectManager::changeObjectLength(Object& object, int length)
{
  int e = object.startFrame + length - 1;
  if (auto next = neighbour(object, 1))
    e = std::min(e, (*next)->startFrame - 1);
  if (e == object.endFrame)
    return;
  // The divisor is at least 1, because an object of one frame has equal start and end.
  const float x =
      static_cast<float>(e - object.startFrame) / static_cast<float>(std::max(object.endFrame - object.startFrame, 1));
  int n = 0;
  for (int& b : object.sections) {
    // Boundaries are offsets from the start frame and scale with the length, but each stays at
    // least one frame behind the one before. Shrinking 0..100 to 11 frames gives the factor 0.1,
    // so boundaries 10 and 11 become 1 and 2, not 1 and 1.
    n = std::max(n + 1, static_cast<int>(std::trunc(static_cast<float>(b) * x)));
    b = n;
  }
  // The end stays behind the last boundary; an object without boundaries may be one frame long.
  object.endFrame = object.sections.empty() ? e : std::max(object.startFrame + n + 1, e);
  markObjectChanged(object);
}

void LayerObjectManager::changeSectionLength(Object& object, int section, int length)
{
  const int count = static_cast<int>(object.sections.size());
  if (section < 0 || section > count)
    return;
  const int sb = object.getSectionStart(section);
  const int se = section < count ? object.startFrame + object.sections[static_cast<size_t>(section)] : object.endFrame;
  // The whole object grows by what the section gains. If the section runs from 10 to 30 and the
  // object ends at 50, a length of 25 gives 55; with the next object at 53 it is cut to 52.
  int e = object.endFrame + length - (se - sb);
  if (auto next = neighbour(object, 1))
    e = std::min(e, (*next)->startFrame - 1);
  const int delta = e - object.endFrame;
  // The section's own end and the later boundaries move by the same amount, so the other sections
  // keep their lengths. The last section has no boundary of its own and moves just the object's
  // end.
  for (int i = section; i < count; ++i)
    object.sections[static_cast<size_t>(i)] += delta;
  object.endFrame = e;
  markObjectChanged(object);
}

void LayerObjectManager::swapLayers(LayerObjectManager& other)
{
  // The highest layer and last frame go along with the layers they were calculated from, so
  // neither side needs updateLayers for the swap.
  std::swap(layers_, other.layers_);
  std::swap(highestLayer_, other.highestLayer_);
  std::swap(lastFrame_, other.lastFrame_);
}

std::vector<std::shared_ptr<Object>> LayerObjectManager::getGroupObjectList(const Group& group) const
{
  std::vector<std::shared_ptr<Object>> list;
  for (Object* member : group.members) {
    if (member->layerIndex == -1)
      continue;
    // The group holds plain pointers, so the shared pointer is looked up through the layer at the
    // member's start frame. This needs sorted layers, and the result follows the set's unspecified
    // order.
    if (auto found = getLayerEntry(member->layerIndex).findObjectInRange(member->startFrame, member->startFrame))
      list.push_back(std::move(found));
  }
  return list;
}

} // namespace Edit
