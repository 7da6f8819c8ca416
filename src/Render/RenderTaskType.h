#pragma once
// The kinds of render request; also the key of the task in the worker's queue.
#include <cstdint>

namespace Render {

enum class RenderTaskType : std::int32_t {
  Preview = 1,  // interactive preview frame: replaces older waiting previews, collects anchors
  Playback = 2, // removed when playback stops; skipped when behind the player's clock
  OneOff = 3,   // frame copy, caches and scripts; never removed
  Export = 4,   // a file export's frames: as OneOff, but removed when the export is cancelled
};

} // namespace Render
