#pragma once
// The frame range and section boundaries of an object, as the number items and movements read
// them while an object is rendered or edited.
#include <vector>

#include "Effect/EffectTypes.h"

namespace Effect {

struct ObjectFrames {
  int start = 0;
  int end = 0;                                  // last frame, inclusive
  const std::vector<int>* boundaries = nullptr; // offsets from the start, ascending

  int boundaryCount() const { return boundaries ? static_cast<int>(boundaries->size()) : 0; }
  // Length of section i in frames, at least 1 (the last one ends at the end frame).
  int sectionLength(int index) const;

  static ObjectFrames of(const Edit::Object* object);
  static ObjectFrames of(const Render::ObjectContext& context);
};

} // namespace Effect
