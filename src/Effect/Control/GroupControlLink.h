#pragma once
// The part of a group control ("グループ制御", "グループ制御(音声)") the render section writes while
// it walks a scene: the layer of the group control that governs this one, -1 when none. The object
// context follows these links to apply the filters of every enclosing group. Every walk of the
// scene writes the same layer, and walks run at once (the video and the audio worker, a script's
// mix of the sound): atomic.
#include <atomic>
#include <cstdint>

namespace Effect {

class GroupControlLink {
public:
  virtual ~GroupControlLink() = default;
  std::atomic<std::int32_t> enclosingGroupLayer{-1};
};

} // namespace Effect
