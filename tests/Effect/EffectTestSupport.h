#pragma once
// Shared helpers of the effect tests: a render context over an object of a given frame range,
// and the built-in movements installed as the registry installs them.
#include <memory>
#include <string>
#include <vector>

#include "MovementTable.h"
#include "Render/ObjectContext.h"

namespace EffectTest {

using TestSupport::MovementTable;

// A context over an object spanning start..end with the given boundaries, at a frame.
struct ObjectAt {
  ObjectAt(int start, int end, std::vector<int> boundaries = {}, int layer = 0);
  Render::ObjectContext at(double time) const;
  std::shared_ptr<Edit::Object> object;
  int layer;
};

} // namespace EffectTest
