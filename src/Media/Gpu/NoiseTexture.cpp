/*
 * Generates two 256 x 256 fields of floats from one deterministic 64-bit generator and copies such
 * a field into a GPU image. Both generators restart from initialState, so each call gives the same
 * values whatever ran before. The fields are plain vectors until upload puts them through an
 * ImageBuffer.
 */
#include "Media/Gpu/NoiseTexture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"

namespace Media {

std::uint64_t NoiseTexture::step(std::uint64_t a)
{
  // Modulo 2^64 this equals a * 97554 + a % 135829, not a plain remainder.
  std::uint64_t x = a * 97555u - (a / 135829u) * 135829u;
  x = x ^ (x << 17) ^ 0x137BD137BD137BD1ull;
  x = x ^ (x >> 19) ^ 0x37BD137BD137BD13ull;
  x = x ^ (x << 41) ^ 0x7BD137BD137BD137ull;
  x = x ^ (x >> 47) ^ 0xBD137BD137BD137Bull;
  return x;
}

std::vector<float> NoiseTexture::permutationValues()
{
  std::vector<float> cells(65536);
  for (std::size_t k = 0; k < cells.size(); ++k)
    cells[k] = float((double(k) + 0.5) / 65536.0);
  std::uint64_t state = initialState;
  for (std::size_t k = 0; k < cells.size(); ++k)
    for (int i = 0; i < 4; ++i) {
      // Four swaps a cell; swapping only moves values, so each of the 65536 stays present exactly
      // once.
      state = step(state);
      std::swap(cells[k], cells[state & 0xFFFFu]);
    }
  return cells;
}

std::vector<float> NoiseTexture::smoothNoiseValues()
{
  std::vector<float> cells(65536);
  std::uint64_t state = initialState;
  for (float& c : cells) {
    state = step(state);
    // The remainder runs from 0 to 2^32 inclusive, so the cell lies in 0 .. 1 with both ends
    // possible.
    c = float(state % 4294967297ull) * (1.0f / 4294967296.0f);
  }
  // The filter reads this copy, since cells is overwritten as it goes.
  const std::vector<float> copy = cells;
  // Coordinates wrap, -1 becoming 255, so the noise tiles without a seam.
  auto at = [&](int x, int y) { return copy[std::size_t(((y + 256) % 256) * 256 + (x + 256) % 256)]; };
  // The weights add up to 16 and are not divided out, because the rescaling below removes any
  // common factor.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      cells[std::size_t(y * 256 + x)] = 4 * at(x, y) + 2 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) +
                                        at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
  const auto [lo, hi] = std::minmax_element(cells.begin(), cells.end());
  const float minimum = *lo, range = *hi - *lo;
  for (float& c : cells)
    c = range > 0 ? (c - minimum) / range - 0.5f : 0.0f;
  return cells;
}

std::unique_ptr<ResourceBuffer> NoiseTexture::upload(const std::vector<float>& values)
{
  ImageBuffer image(41);
  // A row takes 1024 bytes: 256 floats of 4 bytes.
  image.allocate(256, 256, 1024);
  std::memcpy(image.data(), values.data(), std::min(values.size() * 4, image.size()));
  auto buffer = std::make_unique<ResourceBuffer>();
  buffer->uploadImage(image);
  return buffer;
}

} // namespace Media
