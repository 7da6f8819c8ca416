#pragma once

namespace Edit {

// The frames of one control object and the number of layers below it that it governs.
struct LayerRange {
  int startFrame = 0;
  int endFrame = 0;
  int layerCount = 0;
};

} // namespace Edit
