#pragma once
// What a governing camera or group control computes for the objects it governs. The control makes
// them on the walking thread (in its pre-input operation) and the render section hands them to the
// views of the governed objects, so that every job and the camera's depth sort read the values of
// that frame without waiting for the control's own job.
#include <cstdint>
#include <memory>
#include <vector>

#include "Effect/Control/CameraRecord.h"
#include "Media/Gpu/Matrix.h"

namespace Effect {
class CameraLightBloom;
}

namespace Render {

// One light of a camera as the lighting pass reads it (48 bytes): type 0 ambient, 1 directional,
// 2 directional casting shadows; the direction towards the light; colour x brightness with, for a
// directional light, max(1 - brightness, 0) as alpha; the shadow volume's width and depth.
struct LightRecord {
  std::int32_t type = 0;
  float pos[3] = {0, 0, 0};
  float col[4] = {0, 0, 0, 0};
  float range = 0;
  float depth = 0;
  float dummy[2] = {0, 0};
};
static_assert(sizeof(LightRecord) == 48);

// One bloom of a camera: the effect and its strength (x 0.01) and spread (pixels) of this frame.
struct BloomRecord {
  std::shared_ptr<const Effect::CameraLightBloom> effect;
  float strength = 0;
  int spread = 0;
};

// A camera's projection of a focal distance (pixels) onto a width x height frame: eye space to
// clip space, with the depth kept in w.
inline Media::Float4x4 cameraProjection(float focal, float width, float height)
{
  Media::Float4x4 p;
  p.m[0][0] = 2 * focal / width;
  p.m[1][1] = -2 * focal / height;
  p.m[2][2] = 0;
  p.m[2][3] = 1;
  p.m[3][2] = focal / 20;
  p.m[3][3] = 0;
  return p;
}

struct CameraMatrices {
  Media::Float4x4 viewProjection;
  Media::Float4 eye{0, 0, -1024, 1};
  Media::Float4 target{0, 0, 0, 1};
  Media::Float4 direction{0, 0, 1, 0}; // target minus eye
  Media::Float4x4 view;                // world to the camera's eye space
  float focal = 1024;                  // projection distance in pixels
  // The camera's own record after its scripts (what scripts read and write as "camera_param"),
  // and whether the matrices were made from the scene's editing view instead.
  Effect::CameraRecord record;
  bool freeView = false;
  // The camera's lights of this frame, in chain order (each camera carries its own).
  std::vector<LightRecord> lights;
  // Its blooms, run after the lighting and the translucent composite.
  std::vector<BloomRecord> blooms;
};

struct GroupMatrices {
  Media::Float4x4 matrix;     // the group's placement, applied after the object's own
  Media::Float4x4 projection; // used as the camera matrix when no camera governs
  bool flat = true;
};

} // namespace Render
