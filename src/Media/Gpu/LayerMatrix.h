#pragma once
// The offset of a timeline layer as the drawing applies it: a translation in clip space by the
// layer's x and y offset in pixels (x to the right, y downwards), kept with the offset itself.
#include <cstdint>

#include "Media/Gpu/Matrix.h"

namespace Media {

struct LayerMatrix {
  Float4x4 matrix;
  std::int32_t x = 0;
  std::int32_t y = 0;

  // For a layer offset (x, y) in a scene of width x height pixels.
  LayerMatrix(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
};

} // namespace Media
