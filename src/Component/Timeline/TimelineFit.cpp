/*
 * Finds a landing place for dragged objects by reducing them to one frame span per layer and
 * sliding that block until it hits nothing. fitMove runs tryShift repeatedly in each direction,
 * and each collision moves the shift strictly closer to 0, which ends the loops. Selected objects
 * are ignored as obstacles, since they are the ones being moved. The binary searches need each
 * layer's objects in ascending order without overlap.
 */
#include "Component/Timeline/TimelineFit.h"

#include <algorithm>
#include <map>

#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"

namespace Component {

// Null objects and those with a negative layer are left out; if none remain the block is empty.
// Gaps within a layer count as occupied: objects at 10-19 and 30-39 on one layer give the single
// span 10-39.
DragBlock DragBlock::of(const std::vector<std::shared_ptr<Edit::Object>>& objects)
{
  DragBlock block;
  std::map<int, Span> spans;
  bool first = true;
  for (const auto& o : objects) {
    if (!o || o->layerIndex < 0)
      continue;
    if (first) {
      block.firstLayer = block.lastLayer = o->layerIndex;
      block.firstFrame = o->startFrame;
      block.lastFrame = o->endFrame;
      first = false;
    }
    block.firstLayer = std::min(block.firstLayer, o->layerIndex);
    block.lastLayer = std::max(block.lastLayer, o->layerIndex);
    block.firstFrame = std::min(block.firstFrame, o->startFrame);
    block.lastFrame = std::max(block.lastFrame, o->endFrame);
    auto [it, added] = spans.try_emplace(o->layerIndex, Span{o->layerIndex, o->startFrame, o->endFrame});
    if (!added) {
      it->second.first = std::min(it->second.first, o->startFrame);
      it->second.last = std::max(it->second.last, o->endFrame);
    }
  }
  // The map iterates by key, which gives the ascending layer order of spans.
  for (const auto& [layer, span] : spans)
    block.spans.push_back(span);
  return block;
}

bool tryShift(const Edit::LayerObjectManager& scene, const DragBlock& block, int layerOffset, int64_t offset,
              int64_t& s)
{
  if (s == 0)
    return false;
  for (const DragBlock::Span& span : block.spans) {
    const int64_t target = int64_t(span.layer) + layerOffset;
    // Spans that would land outside the layer limits are not tested here, so they never block a
    // shift.
    if (target < 0 || target >= Edit::LayerObjectManager::kLayerLimit)
      continue;
    const Edit::LayerEntry& entry = scene.getLayerEntry(int(target));
    const auto& objects = entry.objects;
    const int64_t a = span.first + offset + s;
    const int64_t b = span.last + offset + s;
    if (s < 0) {
      if (a < 0) {
        // Puts the start of this span on frame 0. The caller has to test again, because the
        // changed shift may collide on layers already passed.
        s = std::min<int64_t>(-(span.first + offset), 0);
        return false;
      }
      // objects starting at or before b, from the last of them backward
      auto it = std::upper_bound(objects.begin(), objects.end(), b,
                                 [](int64_t f, const std::shared_ptr<Edit::Object>& o) { return f < o->startFrame; });
      while (it != objects.begin()) {
        const Edit::Object& o = **--it;
        // Earlier objects end earlier still, so none of them can reach the span.
        if (o.endFrame < a)
          break;
        if (o.selected)
          continue;
        s = std::min<int64_t>(o.endFrame - (span.first + offset) + 1, 0);
        return false;
      }
    } else {
      auto it = std::lower_bound(objects.begin(), objects.end(), a,
                                 [](const std::shared_ptr<Edit::Object>& o, int64_t f) { return o->endFrame < f; });
      for (; it != objects.end() && (*it)->startFrame <= b; ++it) {
        const Edit::Object& o = **it;
        if (o.selected)
          continue;
        s = std::max<int64_t>(o.startFrame - (span.last + offset) - 1, 0);
        return false;
      }
    }
  }
  return true;
}

bool fitMove(const Edit::LayerObjectManager& scene, const DragBlock& block, int layerOffset, int64_t G,
             int firstVisibleFrame, int visibleFrames, int64_t& adjust)
{
  // Offset G - leftBase is the leftmost place considered: the block starts at frame 0 or its last
  // frame touches the first visible one, whichever needs the smaller move. Adding h = leftBase
  // gives the wanted place again, so the search starts there and moves left as h shrinks.
  const int64_t leftBase =
      std::max<int64_t>(0, G + std::min<int64_t>(block.firstFrame, int64_t(block.lastFrame) - firstVisibleFrame));
  int64_t h = leftBase;
  while (!tryShift(scene, block, layerOffset, G - leftBase, h) && h != 0) {
  }
  // The mirror case: the far place starts just past the view, and m rises from rightBase towards
  // 0, moving the block right.
  const int64_t rightBase = std::min<int64_t>(0, G + block.firstFrame - int64_t(visibleFrames) - firstVisibleFrame);
  int64_t m = rightBase;
  while (!tryShift(scene, block, layerOffset, G - rightBase, m) && m != 0) {
  }
  if (h == 0 && m == 0)
    return false;
  // Block 10-19 with G 20 wants 30-39, an obstacle covers 35-50 and the view is 0 to 100. h goes
  // from 30 to 25, so left is -5 (25-34); m goes from -70 to -49, so right is 21 (51-60). The
  // shorter move wins and adjust is -5.
  const int64_t left = h - leftBase;   // <= 0
  const int64_t right = m - rightBase; // >= 0
  if (m != 0)
    adjust = (h != 0 && -left < right) ? left : right;
  else
    adjust = left;
  return true;
}

} // namespace Component
