#pragma once
// Eye, target, up, tilt and focal length of one camera: what a camera control opens with, and what
// the camera scripts of its chain may change before its matrices are made from it.
#include "Media/Gpu/Matrix.h"

namespace Effect {

struct CameraRecord {
  Media::Float4 eye{0, 0, -1024, 1};
  Media::Float4 target{0, 0, 0, 1};
  Media::Float4 up{0, 1, 0, 0};
  float tilt = 0;
  float focal = 1024;
};

} // namespace Effect
