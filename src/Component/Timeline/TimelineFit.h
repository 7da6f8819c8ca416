#pragma once
// Where a block of dragged objects may land without covering another object: the block's extent
// per layer, the shift test against the unselected objects of the target layers and the choice
// between the nearest free place before and after the wanted one.
#include <cstdint>
#include <memory>
#include <vector>

namespace Edit {
class LayerObjectManager;
class Object;
} // namespace Edit

namespace Component {

struct DragBlock {
  struct Span {
    int layer, first, last;
  };
  int firstLayer = 0, lastLayer = 0;
  int firstFrame = 0, lastFrame = 0;
  std::vector<Span> spans; // ascending by layer
  bool empty() const { return spans.empty(); }

  static DragBlock of(const std::vector<std::shared_ptr<Edit::Object>>& objects);
};

// One shift test of the block moved by (layerOffset, frameOffset) and shifted by s frames against
// the unselected objects; on a collision s is moved so that the block just clears the obstacle
// (toward 0; 0 when it cannot) and the answer is false.
bool tryShift(const Edit::LayerObjectManager& scene, const DragBlock& block, int layerOffset, int64_t frameOffset,
              int64_t& s);

// The wanted placement is the block moved by (layerOffset, frameOffset). Looks for the nearest
// free place before it (down to frame 0 or to the left edge of the view) and after it (up to the
// right edge of the view); on success adjust holds the frames to add to the wanted offset (ties go
// after the wish).
bool fitMove(const Edit::LayerObjectManager& scene, const DragBlock& block, int layerOffset, int64_t frameOffset,
             int firstVisibleFrame, int visibleFrames, int64_t& adjust);

} // namespace Component
