/*
 * Finds and removes objects on one layer by frame. The searches bisect the object list, so it must
 * be sorted and its objects must not overlap; after an append or a change of frames they can miss
 * objects until the list is sorted again. Start and end frames both belong to the object.
 */
#include "Edit/LayerEntry.h"

#include <algorithm>
#include <cstdlib>

#include "Edit/Object.h"

namespace Edit {

LayerEntry::LayerEntry(int number) : settings_(std::make_shared<Layer>(number)) {}

std::shared_ptr<Layer> LayerEntry::resetLayer()
{
  // A new Layer is made instead of changing the old one, so whoever still shares the old settings
  // keeps them unchanged.
  settings_ = std::make_shared<Layer>(settings_ ? settings_->layer : 0);
  return settings_;
}

size_t LayerEntry::lowerBound(int frame) const
{
  auto it = std::partition_point(objects.begin(), objects.end(),
                                 [frame](const std::shared_ptr<Object>& o) { return o->endFrame < frame; });
  return static_cast<size_t>(it - objects.begin());
}

size_t LayerEntry::upperBound(int frame) const
{
  auto it = std::partition_point(objects.begin(), objects.end(),
                                 [frame](const std::shared_ptr<Object>& o) { return o->startFrame <= frame; });
  return static_cast<size_t>(it - objects.begin());
}

std::shared_ptr<Object> LayerEntry::findObjectAt(int frame) const
{
  const size_t i = lowerBound(frame);
  if (i < objects.size() && objects[i]->startFrame <= frame)
    return objects[i];
  return {};
}

std::shared_ptr<Object> LayerEntry::findObjectInRange(int first, int last) const
{
  std::shared_ptr<Object> best;
  long long bestDistance = 0;
  const long long middle = (static_cast<long long>(first) + last) / 2;
  for (size_t i = lowerBound(first); i < objects.size() && objects[i]->startFrame <= last; ++i) {
    const auto& o = objects[i];
    // The object with an edge nearest to the middle wins. For 10 to 20 the middle is 15: an object
    // 5..11 has distance 4, one at 18..30 has 3 and is chosen. On a tie the earlier object stays.
    const long long d = std::min(std::llabs(o->endFrame - middle), std::llabs(o->startFrame - middle));
    if (!best || d < bestDistance) {
      best = o;
      bestDistance = d;
    }
  }
  return best;
}

void LayerEntry::removeObjects(const std::function<bool(const std::shared_ptr<Object>&)>& predicate)
{
  // remove_if keeps the order of the remaining objects, so a sorted list stays sorted.
  objects.erase(std::remove_if(objects.begin(), objects.end(), predicate), objects.end());
}

const LayerEntry& LayerEntry::empty()
{
  static const LayerEntry entry(-1);
  return entry;
}

} // namespace Edit
