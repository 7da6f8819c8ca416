#pragma once
// The context of one object at one frame, as effects and their items read it while rendering.
// Only the fields the effect items use are here; the renderer adds the rest of its state.
#include <cstdint>
#include <memory>

#include "Render/SectionInfo.h"

namespace Edit {
class Scene;
class Object;
} // namespace Edit

namespace Render {

struct ObjectContext {
  Edit::Scene* scene = nullptr; // the scene being rendered
  int32_t layer = 0;            // layer index of the current object (0 = first)
  int32_t frame = 0;            // frame the current object is evaluated at
  double time = 0.0;            // the same moment as a possibly fractional frame
  int32_t overrun = 0;
  int32_t index = 0; // sub-object being drawn
  int32_t count = 1; // number of sub-objects
  int32_t frameOffset = 0;
  std::shared_ptr<Edit::Object> object; // the current object
  SectionInfo section;                  // of the current object at frame and time
  // Flag bytes: filter anchors off, no rectangle, drawn in pieces, own position off, first
  // camera, first clipping object, extended colour.
  uint8_t flags[7] = {0, 0, 0, 0, 1, 1, 0};
};

} // namespace Render
