#include "Media/TexelBands.h"

#include <algorithm>
#include <atomic>
#include <epoxy/gl.h>
#include <functional>

#include "Media/GpuContext.h"
#include "Media/GpuThreadPool.h"

namespace Media {

namespace {
std::atomic<bool> bands{true};

// Runs job(part, parts) on the pool once the caller's work is done, or job(0, 1) here when the
// work of `pixels` over `rows` rows is too small to share.
void inBands(std::uint64_t pixels, std::uint64_t rows, const std::function<void(unsigned, unsigned)>& job)
{
  const std::uint64_t most = pixels / GpuThreadPool::kMinPartPixels;
  if (!bands || most < 2 || rows < 2) {
    job(0, 1);
    return;
  }
  GpuThreadPool& pool = GpuThreadPool::shared();
  const auto parts = unsigned(std::min<std::uint64_t>({most, std::uint64_t(pool.mostParts()), rows}));
  GpuFence().waitOnCpu();
  pool.run(
      parts,
      [&](unsigned part) {
        job(part, parts);
        glFinish();
      },
      true);
}
} // namespace

void copyTexels(std::uint32_t from, std::int64_t sx, std::int64_t sy, std::uint32_t to, std::int64_t dx,
                std::int64_t dy, std::int64_t w, std::int64_t h)
{
  inBands(std::uint64_t(w) * std::uint64_t(h), std::uint64_t(h), [&](unsigned part, unsigned parts) {
    const std::int64_t y0 = h * part / parts, y1 = h * (part + 1) / parts;
    glCopyImageSubData(from, GL_TEXTURE_2D, 0, GLint(sx), GLint(sy + y0), 0, to, GL_TEXTURE_2D, 0, GLint(dx),
                       GLint(dy + y0), 0, GLsizei(w), GLsizei(y1 - y0), 1);
  });
}

void setTexelBands(bool on) { bands = on; }

} // namespace Media
