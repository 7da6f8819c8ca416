/*
 * Copies or rewrites the texels of a texture, sharing large images among the threads of a pool.
 * Both operations pass through inBands, which picks the number of parts and falls back to the
 * calling thread for small work or when sharing is switched off. Each part computes its rows from
 * its number alone.
 */
#include "Media/Gpu/TexelBands.h"

#include <algorithm>
#include <atomic>
#include <epoxy/gl.h>
#include <functional>
#include <vector>

#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/GpuThreadPool.h"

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
  // Capped by the rows as well, so that no part is left without one.
  const auto parts = unsigned(std::min<std::uint64_t>({most, std::uint64_t(pool.mostParts()), rows}));
  // The pool's threads must not touch the textures before the caller's earlier GL work has
  // finished.
  GpuFence().waitOnCpu();
  pool.run(
      parts,
      [&](unsigned part) {
        job(part, parts);
        // A part counts as done only when its GL work is complete.
        glFinish();
      },
      true);
}
} // namespace

void copyTexels(std::uint32_t from, std::int64_t sx, std::int64_t sy, std::uint32_t to, std::int64_t dx,
                std::int64_t dy, std::int64_t w, std::int64_t h)
{
  inBands(std::uint64_t(w) * std::uint64_t(h), std::uint64_t(h), [&](unsigned part, unsigned parts) {
    // Neighbouring parts share the same rounded boundary, leaving no gap or overlap: 10 rows in 3
    // parts give 0-3, 3-6 and 6-10.
    const std::int64_t y0 = h * part / parts, y1 = h * (part + 1) / parts;
    glCopyImageSubData(from, GL_TEXTURE_2D, 0, GLint(sx), GLint(sy + y0), 0, to, GL_TEXTURE_2D, 0, GLint(dx),
                       GLint(dy + y0), 0, GLsizei(w), GLsizei(y1 - y0), 1);
  });
}

void changeHalfTexels(std::uint32_t from, std::uint32_t to, std::uint32_t w, std::uint32_t h,
                      const std::function<void(std::uint16_t*, std::uint32_t, std::uint32_t)>& change)
{
  // About 256 KB of rows at once: they stay in the thread's cache from the read to the write.
  const std::uint32_t chunkRows = std::max<std::uint32_t>(1, 32768 / std::max<std::uint32_t>(w, 1));
  inBands(std::uint64_t(w) * h, h, [&](unsigned part, unsigned parts) {
    const auto y0 = std::uint32_t(std::uint64_t(h) * part / parts);
    const auto y1 = std::uint32_t(std::uint64_t(h) * (part + 1) / parts);
    thread_local std::vector<std::uint16_t> chunk;
    chunk.resize(std::size_t(w) * 4 * chunkRows);
    GpuContext& c = GpuContext::current();
    c.attachForRead(from);
    for (std::uint32_t y = y0; y < y1; y += chunkRows) {
      const std::uint32_t rows = std::min(chunkRows, y1 - y);
      glReadnPixels(0, GLint(y), GLsizei(w), GLsizei(rows), GL_RGBA, GL_HALF_FLOAT, GLsizei(std::size_t(w) * 8 * rows),
                    chunk.data());
      // May run on several threads at once, so the callback must guard any state it shares.
      change(chunk.data(), y, rows);
      glTextureSubImage2D(to, 0, 0, GLint(y), GLsizei(w), GLsizei(rows), GL_RGBA, GL_HALF_FLOAT, chunk.data());
    }
    c.detachFromRead();
  });
}

void setTexelBands(bool on) { bands = on; }

} // namespace Media
