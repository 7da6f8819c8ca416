#pragma once
// Copies of large parts of textures, in bands of rows on the shared pool's threads: the driver
// copies texels on the calling thread, one row after another, and one thread does not fill the
// memory's bandwidth. A copy runs after the calling context's work is complete (that may write
// either texture), and is complete when it returns.
#include <cstdint>
#include <functional>

namespace Media {

// The w x h texels from (sx, sy) of one texture to (dx, dy) of another (the same one where the
// boxes do not overlap), level 0 of 2D textures of one size of texel.
void copyTexels(std::uint32_t from, std::int64_t sx, std::int64_t sy, std::uint32_t to, std::int64_t dx,
                std::int64_t dy, std::int64_t w, std::int64_t h);
// The w x h texels of a 16-bit float RGBA texture read a few rows at a time into memory (four
// halves a texel, rows packed), changed there by change(texels, y, rows) and written to the same
// rows of `to`, a texture of that size and format: bands of rows on the pool's threads, each
// reading through its context's read framebuffer. `change` may run on several threads at once.
void changeHalfTexels(std::uint32_t from, std::uint32_t to, std::uint32_t w, std::uint32_t h,
                      const std::function<void(std::uint16_t* texels, std::uint32_t y, std::uint32_t rows)>& change);
// Off: every copy runs on the calling thread (the test of the bands).
void setTexelBands(bool on);

} // namespace Media
