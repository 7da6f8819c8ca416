#pragma once
// Copies of large parts of textures, in bands of rows on the shared pool's threads: the driver
// copies texels on the calling thread, one row after another, and one thread does not fill the
// memory's bandwidth. A copy runs after the calling context's work is complete (that may write
// either texture), and is complete when it returns.
#include <cstdint>

namespace Media {

// The w x h texels from (sx, sy) of one texture to (dx, dy) of another (the same one where the
// boxes do not overlap), level 0 of 2D textures of one size of texel.
void copyTexels(std::uint32_t from, std::int64_t sx, std::int64_t sy, std::uint32_t to, std::int64_t dx,
                std::int64_t dy, std::int64_t w, std::int64_t h);
// Off: every copy runs on the calling thread (the test of the bands).
void setTexelBands(bool on);

} // namespace Media
