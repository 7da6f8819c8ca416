#pragma once
// What a governing camera or group control computes for the objects it governs. The control makes
// them on the walking thread (in its pre-input operation) and the render section hands them to the
// views of the governed objects, so that every job and the camera's depth sort read the values of
// that frame without waiting for the control's own job.
#include "Media/Matrix.h"

namespace Render {

struct CameraMatrices {
  Media::Float4x4 viewProjection;
  Media::Float4 eye{0, 0, -1024, 1};
  Media::Float4 target{0, 0, 0, 1};
  Media::Float4 direction{0, 0, 1, 0}; // target minus eye
  Media::Float4x4 view;                // world to the camera's eye space
  float focal = 1024;                  // projection distance in pixels
};

struct GroupMatrices {
  Media::Float4x4 matrix;     // the group's placement, applied after the object's own
  Media::Float4x4 projection; // used as the camera matrix when no camera governs
  bool flat = true;
};

} // namespace Render
