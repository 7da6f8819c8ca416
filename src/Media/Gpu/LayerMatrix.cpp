/*
 * Scales a pixel offset to clip space, which spans two units: 960 of 1920 pixels gives 1.0; a zero
 * size gives no shift.
 */
#include "Media/Gpu/LayerMatrix.h"

namespace Media {

LayerMatrix::LayerMatrix(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) : x(x), y(y)
{
  matrix.m[3][0] = width != 0 ? 2.0f * float(x) / float(width) : 0.0f;
  matrix.m[3][1] = height != 0 ? -2.0f * float(y) / float(height) : 0.0f;
}

} // namespace Media
