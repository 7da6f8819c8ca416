#include "Media/Gpu/RenderBuffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <epoxy/gl.h>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Media/Gpu/GpuError.h"
#include "Media/Gpu/GpuThreadPool.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/ResourceConvert.h"
#include "Media/Gpu/TexelBands.h"
#include "Media/Gpu/TexturePool.h"
#include "Media/Image/HalfFloatPixels.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelCpuImage.h"
#include "Media/Image/PixelFormat.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace Media {

namespace {

// The smallest rectangle holding both.
template <class R>
R bounding(const R& a, const R& b)
{
  return R{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The smallest rectangle holding every one of a list that is not empty.
template <class R>
R boundingAll(const std::vector<R>& rects)
{
  R all = rects.front();
  for (const R& r : rects)
    all = bounding(all, r);
  return all;
}
std::uint32_t transferPitch(const GlFormat& f, std::uint32_t width) { return (width * f.bytesPerPixel + 31) & ~31u; }

std::atomic<bool> readOnlyWritten{true};
std::atomic<bool> readThroughFramebuffer{true};
std::atomic<bool> owedCopies{true};
std::atomic<bool> largePartialClears{true};

// The pixels a read-back reads: bands of rows [y0, y1), each with the sorted, disjoint column
// spans [x0, x1) of its rows that are read; the other pixels of the frame hold its last clear.
struct ReadSpan {
  std::uint32_t x0, x1;
};
struct ReadBand {
  std::uint32_t y0, y1;
  std::vector<ReadSpan> spans;
};

// The bands of the written rectangles ({x0, y0, x1, y1}, within the frame): each band's spans are
// the union of the rectangles over its rows, with gaps narrower than kJoin read as well (one read
// costs more than a few pixels more). Bands with the same spans are joined.
std::vector<ReadBand> readBands(const std::vector<std::array<std::int32_t, 4>>& rects, std::uint32_t width,
                                std::uint32_t height, std::uint32_t kJoin = 64)
{
  const auto side = [](std::int32_t v, std::uint32_t limit) {
    return std::uint32_t(std::clamp<std::int64_t>(v, 0, limit));
  };
  std::vector<std::uint32_t> edges{0, height};
  for (const auto& r : rects) {
    edges.push_back(side(r[1], height));
    edges.push_back(side(r[3], height));
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<ReadBand> bands;
  std::vector<ReadSpan> covering;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const std::uint32_t y0 = edges[i], y1 = edges[i + 1];
    covering.clear();
    for (const auto& r : rects) {
      const std::uint32_t x0 = side(r[0], width), x1 = side(r[2], width);
      if (x1 > x0 && side(r[1], height) <= y0 && y0 < side(r[3], height))
        covering.push_back({x0, x1});
    }
    std::sort(covering.begin(), covering.end(), [](const ReadSpan& a, const ReadSpan& b) { return a.x0 < b.x0; });
    std::vector<ReadSpan> spans;
    for (const ReadSpan& c : covering)
      if (!spans.empty() && c.x0 <= spans.back().x1 + kJoin)
        spans.back().x1 = std::max(spans.back().x1, c.x1);
      else
        spans.push_back(c);
    const auto same = [&](const ReadBand& b) {
      return b.spans.size() == spans.size() &&
             std::equal(spans.begin(), spans.end(), b.spans.begin(),
                        [](const ReadSpan& a, const ReadSpan& b) { return a.x0 == b.x0 && a.x1 == b.x1; });
    };
    if (!bands.empty() && bands.back().y1 == y0 && same(bands.back()))
      bands.back().y1 = y1;
    else
      bands.push_back({y0, y1, std::move(spans)});
  }
  return bands;
}

// A single-sampled 16-bit float texture of this size read back and converted to 8 bits in bands,
// one per thread of the shared pool: each thread reads its band a few rows at a time through its
// own context and converts them while they are in its cache, so that neither the copy out of the
// texture nor the conversion runs on one thread. The caller's work on the texture (the hand-over
// wait, a resolve) is complete before the first band is read. The rows are read as pixels of the
// context's read framebuffer: the driver copies texture images (glGetTextureSubImage) for one
// context of the share group at a time, framebuffer pixels on all at once.
//
// `written` (rectangles {x0, y0, x1, y1}, possibly none) holds every pixel that may differ from
// the frame's last clear: only the rows and columns they cover are read; the others take the
// conversion of one cleared pixel read back. Without it every pixel is read.
//
// Row y goes to destination + y x pitch (a negative pitch writes the rows bottom up), its pixels in
// the layout; bytes of a row past its pixels are left as they are.
//
// `held` (1 or 0 a row, possibly empty: none known) says which rows of the destination hold the
// conversion `heldPixel` of a cleared pixel throughout: where that is this read's too, they are
// not written again. Both are brought up to date for the next read into the same rows.
//
// `cpu` (instead of the texture): the frame's pixels drawn on the CPU, which hold every written
// pixel (no joined gaps are read then: only the written ones hold the frame there), and the
// halves of its clear.
void readHalfConverted(std::uint32_t texture, std::uint32_t width, std::uint32_t height, std::uint8_t* destination,
                       std::ptrdiff_t pitch, HalfTo8 mode, Layout8 layout,
                       const std::optional<std::vector<std::array<std::int32_t, 4>>>& written = std::nullopt,
                       std::vector<std::uint8_t>* held = nullptr, std::array<std::uint8_t, 4>* heldPixel = nullptr,
                       const RenderBuffer::CpuFrame* cpu = nullptr)
{
  const std::size_t bpp = layout == Layout8::Bgr ? 3 : 4;
  constexpr std::uint32_t kChunkRows = 16;
  // A read of a narrow span takes more rows at once, up to about this many pixels.
  constexpr std::uint32_t kChunkPixels = 1920 * kChunkRows;
  if (!cpu)
    GpuFence().waitOnCpu();
  const bool throughFramebuffer = readThroughFramebuffer;
  // The texture as the read framebuffer of this thread's context, from attach to detach.
  const auto attach = [&] {
    if (throughFramebuffer && !cpu)
      GpuContext::current().attachForRead(texture);
  };
  const auto detach = [&] {
    if (throughFramebuffer && !cpu)
      GpuContext::current().detachFromRead();
  };
  // Rows of the texture from column x and row y on into memory (attached).
  const auto read = [&](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t rows, std::uint8_t* into) {
    const auto bytes = GLsizei(std::size_t(w) * 8 * rows);
    if (throughFramebuffer)
      glReadnPixels(GLint(x), GLint(y), GLsizei(w), GLsizei(rows), GL_RGBA, GL_HALF_FLOAT, bytes, into);
    else
      glGetTextureSubImage(texture, 0, GLint(x), GLint(y), 0, GLsizei(w), GLsizei(rows), 1, GL_RGBA, GL_HALF_FLOAT,
                           bytes, into);
  };
  std::vector<ReadBand> bands;
  if (written && (readOnlyWritten || cpu))
    bands = readBands(*written, width, height, cpu ? 0 : 64);
  else
    bands.push_back({0, height, {{0, width}}});
  // A pixel outside the read spans, as the texture holds it, converted as the others are.
  std::vector<std::uint8_t> clearRow;
  for (const ReadBand& b : bands) {
    const std::uint32_t cx = b.spans.empty() || b.spans.front().x0 > 0 ? 0 : b.spans.front().x1;
    if (cx >= width)
      continue;
    std::vector<std::uint8_t> pixel(std::size_t(width) * 8);
    if (cpu) {
      std::memcpy(pixel.data(), cpu->clear.data(), 8);
    } else {
      attach();
      read(cx, b.y0, 1, 1, pixel.data());
      detach();
    }
    for (std::uint32_t x = 1; x < width; ++x)
      std::memcpy(&pixel[std::size_t(x) * 8], pixel.data(), 8);
    clearRow.resize(std::size_t(width) * bpp);
    convertHalfRowsHere(pixel.data(), pixel.size(), clearRow.data(), std::ptrdiff_t(clearRow.size()), width, 1, mode,
                        layout);
    break;
  }
  if (held) {
    std::array<std::uint8_t, 4> now{};
    if (!clearRow.empty())
      std::memcpy(now.data(), clearRow.data(), std::min<std::size_t>(bpp, now.size()));
    if (clearRow.empty() || bpp != now.size() || held->size() != height || now != *heldPixel)
      held->assign(height, 0);
    *heldPixel = now;
  }
  GpuThreadPool& pool = GpuThreadPool::shared();
  // Each band at least the pool's least part.
  const std::uint64_t byArea =
      std::max<std::uint64_t>(std::uint64_t(width) * height / GpuThreadPool::kMinPartPixels, 1);
  const unsigned parts =
      unsigned(std::clamp<std::uint64_t>(std::min<std::uint64_t>(height / kChunkRows, byArea), 1, pool.mostParts()));
  const auto rowOf = [&](unsigned part) { return std::uint32_t(std::uint64_t(height) * part / parts); };
  const auto part = [&](unsigned index) {
    // Kept for the next frame: a band of rows that stays in the thread's cache.
    thread_local std::vector<std::uint8_t> chunk;
    const std::uint32_t begin = rowOf(index), end = rowOf(index + 1);
    attach();
    for (const ReadBand& b : bands) {
      const std::uint32_t first = std::max(begin, b.y0), last = std::min(end, b.y1);
      if (first >= last)
        continue;
      // The columns between the spans hold the clear (left alone in a row that holds it
      // throughout already).
      for (std::uint32_t y = first; y < last; ++y) {
        if (held) {
          const bool was = (*held)[y] != 0;
          (*held)[y] = b.spans.empty() && !clearRow.empty();
          if (was)
            continue;
        }
        std::uint8_t* row = destination + std::ptrdiff_t(y) * pitch;
        std::uint32_t x = 0;
        for (const ReadSpan& s : b.spans) {
          if (s.x0 > x)
            std::memcpy(row + x * bpp, clearRow.data() + x * bpp, (s.x0 - x) * bpp);
          x = s.x1;
        }
        if (x < width)
          std::memcpy(row + x * bpp, clearRow.data() + x * bpp, (width - x) * bpp);
      }
      for (const ReadSpan& s : b.spans) {
        const std::uint32_t readWidth = s.x1 - s.x0;
        if (cpu) {
          // Converted straight from the rows drawn.
          convertHalfRowsHere(reinterpret_cast<const std::uint8_t*>(cpu->half + std::size_t(first) * cpu->pitch +
                                                                    std::size_t(s.x0) * 4),
                              cpu->pitch * 2, destination + std::ptrdiff_t(first) * pitch + s.x0 * bpp, pitch,
                              readWidth, last - first, mode, layout);
          continue;
        }
        const std::uint32_t chunkRows = std::max(kChunkRows, kChunkPixels / readWidth);
        const std::size_t chunkPitch = std::size_t(readWidth) * 8;
        if (chunk.size() < chunkPitch * chunkRows)
          chunk.resize(chunkPitch * chunkRows);
        for (std::uint32_t y = first; y < last; y += chunkRows) {
          const std::uint32_t rows = std::min(chunkRows, last - y);
          read(s.x0, y, readWidth, rows, chunk.data());
          convertHalfRowsHere(chunk.data(), chunkPitch, destination + std::ptrdiff_t(y) * pitch + s.x0 * bpp, pitch,
                              readWidth, rows, mode, layout);
        }
      }
    }
    detach();
  };
  pool.run(parts, part, !cpu);
}
} // namespace

RenderBuffer::RenderBuffer() : format_(Direct3D.pixelFormat), samples_(Direct3D.defaultSampleDesc) {}

RenderBuffer::RenderBuffer(std::uint32_t format, SampleDesc samples) : format_(format), samples_(samples) {}

RenderBuffer::~RenderBuffer()
{
  release();
  shadowMaps_.clear();
}

void RenderBuffer::createTexture2D(std::uint32_t width, std::uint32_t height)
{
  constexpr const char* place = "Media::RenderBuffer::createTexture2D";
  if (texture_ && width == width_ && height == height_)
    return;
  if (width != width_ || height != height_) {
    // The auxiliary buffers follow the frame's size: they are made again on first use.
    depth_.reset();
    transparent_.reset();
    transparentDepth_.reset();
    normal_.reset();
    normalTransparent_.reset();
    sceneWritten_.clear();
  }
  if (width != width_ || height != height_)
    cpuPixels_.reset();
  width_ = width;
  height_ = height;
  release();
  cleared_.reset();
  owner_ = GpuContext::current().id;
  const GlFormat& f = glFormat(format_, place);
  // A released image of this context (the before image of the last frame's scene change) serves
  // again; its pixels are unknown, as the next whole clear expects.
  if (samples_.count <= 1 && width != 0 && height != 0)
    if (const std::uint32_t kept = TexturePool::instance().take({owner_, width, height, format_})) {
      texture_ = kept;
      return;
    }
  clearGlErrors();
  GLuint t = 0;
  if (samples_.count > 1) {
    glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &t);
    glTextureStorage2DMultisample(t, GLsizei(samples_.count), f.internal, GLsizei(width), GLsizei(height), GL_TRUE);
  } else {
    t = createGlTexture(f, width, height);
  }
  const GLenum e = glGetError();
  if (e != GL_NO_ERROR || width == 0 || height == 0) {
    glDeleteTextures(1, &t);
    throwGpuError("Direct3D.device->CreateTexture2D", place, glErrorHresult(e ? e : GL_INVALID_VALUE));
  }
  texture_ = t;
}

void RenderBuffer::release()
{
  if (texture_ && GpuContext::hasCurrent())
    glDeleteTextures(1, &texture_);
  texture_ = 0;
  cleared_.reset();
  pendingClear_.reset();
  pendingRects_.clear();
  owedCopy_.reset();
  cpuRects_.clear();
  gpuWroteSinceClear_ = false;
}

std::uint32_t RenderBuffer::texture() const
{
  makePendingClear();
  uploadCpuPixels();
  // The name may be written through.
  gpuWroteSinceClear_ = true;
  return texture_;
}

void RenderBuffer::handOver()
{
  // A copy still owed stays owed: the fence comes after the commands that made its image.
  makePendingClear(false);
  fence_ = std::make_shared<GpuFence>();
}

void RenderBuffer::waitFence()
{
  if (fence_) {
    fence_->waitOnGpu();
    if (fence_->producer() != GpuContext::current().id)
      fence_.reset();
  }
}

void RenderBuffer::waitHandOver()
{
  waitFence();
  makePendingClear();
  uploadCpuPixels();
}

void RenderBuffer::waitHandOverToRead()
{
  waitFence();
  // A frame the CPU's rows hold whole is read from them, its clear left waiting.
  if (!holdsAllOnCpu())
    makePendingClear(false);
}

std::optional<std::array<std::uint16_t, 4>> RenderBuffer::clearHalves(const std::array<float, 4>& colour)
{
  std::array<std::uint16_t, 4> halves{};
  for (std::size_t i = 0; i < 4; ++i) {
    const float c = colour[i];
    std::uint16_t h = 0;
    PixelCpuImage::toHalf(&c, &h, 1);
    // Only values a half holds exactly: the driver's clear may round others another way.
    if (!(halfToFloat(h) == c) || std::signbit(halfToFloat(h)) != std::signbit(c))
      return std::nullopt;
    halves[i] = h;
  }
  return halves;
}

std::optional<RenderBuffer::CpuFrame> RenderBuffer::cpuFrame() const
{
  if (!holdsAllOnCpu())
    return std::nullopt;
  return CpuFrame{cpuPixels_.get(), std::size_t(width_) * 4, *clearHalves(*cleared_)};
}

bool RenderBuffer::holdsAllOnCpu() const
{
  return texture_ && samples_.count == 1 && format_ == FORMAT_R16G16B16A16_FLOAT && cleared_ && !owedCopy_ &&
         !gpuWroteSinceClear_ && clearHalves(*cleared_);
}

void RenderBuffer::uploadCpuPixels() const
{
  if (cpuRects_.empty())
    return;
  makePendingClear();
  const std::vector<Rect> rects = std::move(cpuRects_);
  cpuRects_.clear();
  gpuWroteSinceClear_ = true;
  if (!texture_ || !cpuPixels_)
    return;
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(width_));
  for (const Rect& r : rects)
    glTextureSubImage2D(texture_, 0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, GL_RGBA, GL_HALF_FLOAT,
                        cpuPixels_.get() + (std::size_t(r.y0) * width_ + std::size_t(r.x0)) * 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

std::optional<RenderBuffer::CpuRows> RenderBuffer::cpuRows(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                                           std::int32_t y1,
                                                           const std::vector<std::array<std::int32_t, 4>>& cover)
{
  // Rows of a very large frame would cost more memory than the draws save.
  constexpr std::uint64_t kMostBytes = 256ull << 20;
  if (!texture_ || samples_.count != 1 || format_ != FORMAT_R16G16B16A16_FLOAT ||
      std::uint64_t(width_) * height_ * 8 > kMostBytes)
    return std::nullopt;
  const std::size_t pitch = std::size_t(width_) * 4;
  if (!cpuPixels_)
    cpuPixels_.reset(new (std::nothrow) std::uint16_t[pitch * height_]);
  if (!cpuPixels_)
    return std::nullopt;
  waitFence();
  boundNextWrite(x0, y0, x1, y1, cover);
  const Rect r = *nextWrite_;
  std::vector<Rect> drawn = nextCover_;
  if (drawn.empty() && r.x1 > r.x0 && r.y1 > r.y0)
    drawn.push_back(r);
  if (r.x1 > r.x0 && r.y1 > r.y0) {
    // The rows are brought up to what the frame holds under r: the clear where nothing was written,
    // the rows drawn before, or the texture's pixels where it was written.
    const std::optional<std::array<std::uint16_t, 4>> clear =
        cleared_ && !owedCopy_ ? clearHalves(*cleared_) : std::nullopt;
    bool fromTexture = !clear;
    if (!fromTexture && gpuWroteSinceClear_)
      forEachCovered([&](const Rect& w) {
        fromTexture = fromTexture || (w.x0 < r.x1 && r.x0 < w.x1 && w.y0 < r.y1 && r.y0 < w.y1);
      });
    if (fromTexture) {
      makePendingClear();
      uploadCpuPixels();
      // The texture holds what the rows do not.
      gpuWroteSinceClear_ = true;
      GpuContext& c = GpuContext::current();
      c.attachForRead(texture_);
      glPixelStorei(GL_PACK_ROW_LENGTH, GLint(width_));
      glReadnPixels(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, GL_RGBA, GL_HALF_FLOAT,
                    GLsizei((std::size_t(r.y1 - r.y0 - 1) * pitch + std::size_t(r.x1 - r.x0) * 4) * 2),
                    cpuPixels_.get() + std::size_t(r.y0) * pitch + std::size_t(r.x0) * 4);
      glPixelStorei(GL_PACK_ROW_LENGTH, 0);
      c.detachFromRead();
    } else {
      std::uint64_t word;
      std::memcpy(&word, clear->data(), 8);
      // Only the rectangles the draw covers: the pixels of r outside them are neither read nor
      // written, nor held by the rows afterwards.
      std::vector<std::pair<std::int32_t, std::int32_t>> held;
      for (const Rect& d : drawn)
        for (std::int32_t y = d.y0; y < d.y1; ++y) {
          held.clear();
          for (const Rect& h : cpuRects_)
            if (h.y0 <= y && y < h.y1 && h.x0 < d.x1 && d.x0 < h.x1)
              held.emplace_back(std::max(h.x0, d.x0), std::min(h.x1, d.x1));
          std::sort(held.begin(), held.end());
          std::uint16_t* row = cpuPixels_.get() + std::size_t(y) * pitch;
          const auto fill = [&](std::int32_t a, std::int32_t b) {
            if (word == 0)
              std::memset(row + std::size_t(a) * 4, 0, std::size_t(b - a) * 8);
            else
              for (std::int32_t x = a; x < b; ++x)
                std::memcpy(row + std::size_t(x) * 4, &word, 8);
          };
          std::int32_t x = d.x0;
          for (const auto& [a, b] : held) {
            if (a > x)
              fill(x, a);
            x = std::max(x, b);
          }
          if (x < d.x1)
            fill(x, d.x1);
        }
    }
    // Past a few rectangles the texture takes the rows over (the rectangles are walked per row).
    constexpr std::size_t kMostRects = 128;
    if (cpuRects_.size() + drawn.size() > kMostRects)
      uploadCpuPixels();
    cpuRects_.insert(cpuRects_.end(), drawn.begin(), drawn.end());
  }
  markWritten(true);
  drawnSinceClear_ = true;
  return CpuRows{cpuPixels_.get(), pitch};
}

void RenderBuffer::makePendingClear(bool withCopy) const
{
  if (withCopy && owedCopy_) {
    const std::shared_ptr<ResourceBuffer> image = std::move(owedCopy_);
    owedCopy_.reset();
    if (texture_ && image->texture_) {
      copyTexels(image->texture_, 0, 0, texture_, 0, 0, width_, height_);
      gpuWroteSinceClear_ = true;
    }
  }
  if (!pendingClear_)
    return;
  const std::array<float, 4> colour = *pendingClear_;
  pendingClear_.reset();
  const std::vector<Rect> rects = std::move(pendingRects_);
  pendingRects_.clear();
  if (!texture_)
    return;
  // As a texture clear, made now, on this thread (a clear in bands on the pool's contexts takes
  // longer than here): a framebuffer clear made here, right before the draw that
  // follows on the same context, now and then left the draw out of the frame on the software
  // rasterizer (a moved 3-D model's frame came out empty); a texture clear is ordered.
  if (rects.empty())
    glClearTexImage(texture_, 0, GL_RGBA, GL_FLOAT, colour.data());
  for (const Rect& r : rects)
    glClearTexSubImage(texture_, 0, r.x0, r.y0, 0, r.x1 - r.x0, r.y1 - r.y0, 1, GL_RGBA, GL_FLOAT, colour.data());
}

void RenderBuffer::boundNextWrite(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                  const std::vector<std::array<std::int32_t, 4>>& cover)
{
  const Rect bound{
      std::clamp<std::int32_t>(x0, 0, std::int32_t(width_)), std::clamp<std::int32_t>(y0, 0, std::int32_t(height_)),
      std::clamp<std::int32_t>(x1, 0, std::int32_t(width_)), std::clamp<std::int32_t>(y1, 0, std::int32_t(height_))};
  nextWrite_ = bound;
  nextCover_.clear();
  for (const auto& c : cover) {
    const Rect r{std::max(c[0], bound.x0), std::max(c[1], bound.y0), std::min(c[2], bound.x1),
                 std::min(c[3], bound.y1)};
    if (r.x0 < r.x1 && r.y0 < r.y1)
      nextCover_.push_back(r);
  }
  // A cover that holds nothing says the write changes no pixel: the bounds say the same more simply.
  if (!cover.empty() && nextCover_.empty())
    nextWrite_ = Rect{bound.x0, bound.y0, bound.x0, bound.y0};
}

void RenderBuffer::forgetWritten()
{
  written_.clear();
  covers_.clear();
  drawnSinceClear_ = false;
}

template <class F>
void RenderBuffer::forEachCovered(F f) const
{
  for (std::size_t i = 0; i < written_.size(); ++i)
    if (covers_[i].empty())
      f(written_[i]);
    else
      for (const Rect& r : covers_[i])
        f(r);
}

void RenderBuffer::markWritten(bool bounded)
{
  constexpr std::size_t kMaxRects = 16;
  const std::optional<Rect> bound = bounded ? nextWrite_ : std::nullopt;
  nextWrite_.reset();
  std::vector<Rect> cover = std::move(nextCover_);
  nextCover_.clear();
  if (!cleared_)
    return;
  if (!bound || written_.size() >= kMaxRects) {
    cleared_.reset();
    forgetWritten();
    return;
  }
  if (bound->x1 > bound->x0 && bound->y1 > bound->y0) {
    written_.push_back(*bound);
    covers_.push_back(std::move(cover));
  }
}

std::optional<std::vector<std::array<std::int32_t, 4>>> RenderBuffer::writtenRectsSinceClear() const
{
  if (!texture_ || samples_.count != 1 || !cleared_)
    return std::nullopt;
  std::vector<std::array<std::int32_t, 4>> rects;
  forEachCovered([&rects](const Rect& r) { rects.push_back({r.x0, r.y0, r.x1, r.y1}); });
  return rects;
}

std::optional<std::array<std::int32_t, 4>> RenderBuffer::writtenSinceClear() const
{
  if (!texture_ || samples_.count != 1 || !cleared_)
    return std::nullopt;
  if (written_.empty())
    return std::array<std::int32_t, 4>{0, 0, 0, 0};
  const Rect b = boundingAll(written_);
  return std::array<std::int32_t, 4>{b.x0, b.y0, b.x1, b.y1};
}

void RenderBuffer::setReadOnlyWritten(bool on) { readOnlyWritten = on; }

void RenderBuffer::setReadThroughFramebuffer(bool on) { readThroughFramebuffer = on; }

void RenderBuffer::setOwedCopies(bool on) { owedCopies = on; }

void RenderBuffer::setLargePartialClears(bool on) { largePartialClears = on; }

bool RenderBuffer::copyOverClear(ResourceBuffer& image, std::int32_t x, std::int32_t y)
{
  if (!texture_ || samples_.count != 1 || image.format() != format_ || !cleared_ ||
      *cleared_ != std::array<float, 4>{0, 0, 0, 0})
    return false;
  const auto side = [](std::int64_t v, std::uint32_t limit) {
    return std::int32_t(std::clamp<std::int64_t>(v, 0, limit));
  };
  const Rect r{side(x, width_), side(y, height_), side(std::int64_t(x) + image.width(), width_),
               side(std::int64_t(y) + image.height(), height_)};
  bool over = false;
  forEachCovered([&](const Rect& w) { over = over || (w.x0 < r.x1 && r.x0 < w.x1 && w.y0 < r.y1 && r.y0 < w.y1); });
  if (over)
    return false;
  const std::uint32_t source = image.getShaderResourceView();
  if (!source)
    return false;
  waitFence();
  const auto within = [&r](const Rect& p) { return p.x0 >= r.x0 && p.y0 >= r.y0 && p.x1 <= r.x1 && p.y1 <= r.y1; };
  const bool whole = r.x0 == 0 && r.y0 == 0 && r.x1 == std::int32_t(width_) && r.y1 == std::int32_t(height_);
  // What the copy writes (r, or less) and the part of it the image's texels may light: outside
  // that the image holds the clear's own bits.
  Rect copy = r, lit = r;
  const std::optional<std::array<std::int32_t, 4>>& inside = image.clearOutside();
  const bool plusZero = std::none_of(cleared_->begin(), cleared_->end(), [](float c) { return std::signbit(c); });
  if (inside && plusZero) {
    const auto clip = [](std::int64_t v, std::int32_t lo, std::int32_t hi) {
      return std::int32_t(std::clamp<std::int64_t>(v, lo, hi));
    };
    lit = Rect{clip(std::int64_t(x) + (*inside)[0], r.x0, r.x1), clip(std::int64_t(y) + (*inside)[1], r.y0, r.y1),
               clip(std::int64_t(x) + (*inside)[2], r.x0, r.x1), clip(std::int64_t(y) + (*inside)[3], r.y0, r.y1)};
    if (lit.x1 <= lit.x0 || lit.y1 <= lit.y0)
      lit = Rect{r.x0, r.y0, r.x0, r.y0};
  }
  if (pendingClear_ &&
      (pendingRects_.empty() ? whole : std::all_of(pendingRects_.begin(), pendingRects_.end(), within))) {
    // The copy takes over what the clear still owes: every pixel (the whole of r), or the owed
    // rectangles under the image, whose texels there are the clear's own bits outside `lit`.
    if (!pendingRects_.empty()) {
      copy = lit;
      for (const Rect& p : pendingRects_)
        copy = copy.x1 > copy.x0 ? bounding(copy, p) : p;
    }
    pendingClear_.reset();
    pendingRects_.clear();
  } else {
    // The pixels of r outside `lit` hold the clear (once a clear still owed is made).
    makePendingClear();
    copy = lit;
  }
  if (copy.x1 > copy.x0 && copy.y1 > copy.y0) {
    glCopyImageSubData(source, GL_TEXTURE_2D, 0, copy.x0 - x, copy.y0 - y, 0, texture_, GL_TEXTURE_2D, 0, copy.x0,
                       copy.y0, 0, copy.x1 - copy.x0, copy.y1 - copy.y0, 1);
    gpuWroteSinceClear_ = true;
  }
  if (lit.x1 > lit.x0 && lit.y1 > lit.y0) {
    nextWrite_ = lit;
    nextCover_.clear();
    markWritten(true);
  }
  return true;
}

bool RenderBuffer::copyOverClear(const std::shared_ptr<ResourceBuffer>& image, std::int32_t x, std::int32_t y)
{
  // Owed when the copy would take over a whole clear still owed and cover every pixel with the
  // image's texels as they are.
  if (!image)
    return false;
  if (!owedCopies || x != 0 || y != 0 || image->width() != width_ || image->height() != height_ || !pendingClear_ ||
      !pendingRects_.empty() || owedCopy_ || image->clearOutside() || !texture_ || samples_.count != 1 ||
      image->format() != format_ || !cleared_ || *cleared_ != std::array<float, 4>{0, 0, 0, 0} ||
      !image->getShaderResourceView())
    return copyOverClear(*image, x, y);
  bool over = false;
  forEachCovered([&](const Rect&) { over = true; });
  if (over)
    return false;
  waitFence();
  pendingClear_.reset();
  owedCopy_ = image;
  nextWrite_ = Rect{0, 0, std::int32_t(width_), std::int32_t(height_)};
  nextCover_.clear();
  markWritten(true);
  return true;
}

std::vector<RenderBuffer::ClearPiece> RenderBuffer::splitByClear(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                                                 std::int32_t y1) const
{
  // Each piece is a draw of its own; a cleared one narrower or lower than this is drawn blended
  // with its neighbours.
  constexpr std::int32_t kLeastSide = 32;
  constexpr std::size_t kMostPieces = 8;
  const Rect whole{
      std::clamp<std::int32_t>(x0, 0, std::int32_t(width_)), std::clamp<std::int32_t>(y0, 0, std::int32_t(height_)),
      std::clamp<std::int32_t>(x1, 0, std::int32_t(width_)), std::clamp<std::int32_t>(y1, 0, std::int32_t(height_))};
  if (whole.x1 <= whole.x0 || whole.y1 <= whole.y0)
    return {};
  const auto piece = [](const Rect& r, bool clear) { return ClearPiece{{r.x0, r.y0, r.x1, r.y1}, clear}; };
  // +0 bits only: a blend over a clear of -0 leaves other zeros than over +0.
  if (!texture_ || samples_.count != 1 || !clearedToPlusZero())
    return {piece(whole, false)};
  std::vector<Rect> hits;
  forEachCovered([&](const Rect& w) {
    const Rect h{std::max(w.x0, whole.x0), std::max(w.y0, whole.y0), std::min(w.x1, whole.x1),
                 std::min(w.y1, whole.y1)};
    if (h.x0 < h.x1 && h.y0 < h.y1)
      hits.push_back(h);
  });
  if (hits.empty())
    return {piece(whole, true)};
  // Bands of rows between the edges of what was written, each with the written columns as
  // spans (gaps under kLeastSide joined); bands with the same spans are one.
  std::vector<std::int32_t> edges{whole.y0, whole.y1};
  for (const Rect& h : hits) {
    edges.push_back(h.y0);
    edges.push_back(h.y1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  struct Band {
    std::int32_t y0, y1;
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
  };
  std::vector<Band> bands;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    Band band{edges[i], edges[i + 1], {}};
    for (const Rect& h : hits)
      if (h.y0 <= band.y0 && band.y0 < h.y1)
        band.spans.emplace_back(h.x0, h.x1);
    std::sort(band.spans.begin(), band.spans.end());
    std::vector<std::pair<std::int32_t, std::int32_t>> joined;
    for (const auto& s : band.spans)
      if (!joined.empty() && s.first < joined.back().second + kLeastSide)
        joined.back().second = std::max(joined.back().second, s.second);
      else
        joined.push_back(s);
    if (!joined.empty() && joined.front().first < whole.x0 + kLeastSide)
      joined.front().first = whole.x0;
    if (!joined.empty() && joined.back().second > whole.x1 - kLeastSide)
      joined.back().second = whole.x1;
    band.spans = std::move(joined);
    if (!bands.empty() && bands.back().spans == band.spans)
      bands.back().y1 = band.y1;
    else
      bands.push_back(std::move(band));
  }
  // A band too low to draw on its own is drawn blended whole, and joins its blended neighbours.
  std::vector<Band> kept;
  for (Band& band : bands) {
    if (band.y1 - band.y0 < kLeastSide)
      band.spans = {{whole.x0, whole.x1}};
    if (!kept.empty() && kept.back().spans == band.spans)
      kept.back().y1 = band.y1;
    else
      kept.push_back(std::move(band));
  }
  std::vector<ClearPiece> pieces;
  for (const Band& band : kept) {
    std::int32_t x = whole.x0;
    for (const auto& s : band.spans) {
      if (s.first > x)
        pieces.push_back(piece({x, band.y0, s.first, band.y1}, true));
      pieces.push_back(piece({s.first, band.y0, s.second, band.y1}, false));
      x = s.second;
    }
    if (x < whole.x1)
      pieces.push_back(piece({x, band.y0, whole.x1, band.y1}, true));
  }
  if (pieces.size() <= kMostPieces)
    return pieces;
  // Too many: whole bands, cleared or not.
  pieces.clear();
  for (const Band& band : kept) {
    const bool clear = band.spans.empty();
    if (!pieces.empty() && pieces.back().clear == clear)
      pieces.back().rect[3] = band.y1;
    else
      pieces.push_back(piece({whole.x0, band.y0, whole.x1, band.y1}, clear));
  }
  if (pieces.size() <= kMostPieces)
    return pieces;
  return {piece(whole, false)};
}

std::uint32_t RenderBuffer::getRenderTargetView()
{
  markWritten(true);
  drawnSinceClear_ = true;
  waitHandOver();
  gpuWroteSinceClear_ = true;
  return texture_;
}

std::uint32_t RenderBuffer::getShaderResourceView()
{
  waitHandOver();
  return texture_;
}

std::uint32_t RenderBuffer::getUnorderedAccessView()
{
  markWritten(false);
  drawnSinceClear_ = true;
  waitHandOver();
  gpuWroteSinceClear_ = true;
  return texture_;
}

void RenderBuffer::clear(const float rgba[4])
{
  waitFence();
  nextWrite_.reset();
  nextCover_.clear();
  if (!texture_)
    return;
  // The nearest halves: the rasterizer's clear stores toward zero, as its draws do, which would leave
  // a background of 0.6 a step below its nearest half. The CPU's rows take the same colour.
  const std::array<float, 4> colour = PixelCpuImage::clearColour(format_, rgba);
  // A copy still owed is not made: the texture holds what it held before it (no clear owed
  // then), so the whole clear is owed.
  const bool copyDropped = owedCopy_ != nullptr;
  owedCopy_.reset();
  // What only the CPU drew is dropped with its rows; the texture still holds the last clear (made
  // or waiting) everywhere, so a clear to the same colour has nothing to do.
  const bool cpuOnly = !copyDropped && !gpuWroteSinceClear_ && cleared_;
  cpuRects_.clear();
  gpuWroteSinceClear_ = false;
  if (cpuOnly && samples_.count == 1 && *cleared_ == colour) {
    forgetWritten();
    return;
  }
  // Pixels that kept the same colour since the last clear need no new one (the frame of a
  // scene is cleared before every draw, and most of it is often background).
  bool partial = !copyDropped && samples_.count == 1 && cleared_ && *cleared_ == colour;
  if (partial && written_.empty())
    return;
  std::vector<Rect> covered = coveredSinceClear();
  partial = partial && clearsInPart(covered);
  if (samples_.count == 1) {
    // Made at the next use (as a texture clear), which may be a copy over the pixels it clears
    // (a clear waiting for another colour is replaced: nothing used it).
    pendingClear_ = colour;
    pendingRects_.clear();
    if (partial)
      pendingRects_ = std::move(covered);
    cleared_ = colour;
    forgetWritten();
    return;
  }
  // A multisampled frame, as a framebuffer clear: drivers clear render targets lazily and in
  // parallel, where a texture clear writes every texel at once.
  GpuContext& c = GpuContext::current();
  glNamedFramebufferTexture(c.framebuffer, GL_COLOR_ATTACHMENT0, texture_, 0);
  glNamedFramebufferDrawBuffer(c.framebuffer, GL_COLOR_ATTACHMENT0);
  glClearNamedFramebufferfv(c.framebuffer, GL_COLOR, 0, colour.data());
  glNamedFramebufferTexture(c.framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
  cleared_ = colour;
  forgetWritten();
}

std::vector<RenderBuffer::Rect> RenderBuffer::coveredSinceClear() const
{
  std::vector<Rect> covered;
  if (largePartialClears)
    forEachCovered([&covered](const Rect& r) { covered.push_back(r); });
  else
    covered = written_;
  return covered;
}

bool RenderBuffer::clearsInPart(const std::vector<Rect>& covered) const
{
  // A texture clear costs about the same per pixel for a rectangle as for the whole frame, so the
  // rectangles written (as tight as their covers tell) are cleared while they add up to less than
  // the frame.
  std::int64_t area = 0;
  for (const Rect& r : covered)
    area += std::int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
  const std::int64_t frame = std::int64_t(width_) * height_;
  return largePartialClears ? area < frame : area * 4 < frame;
}

bool RenderBuffer::clearedToPlusZero() const
{
  return cleared_ &&
         std::all_of(cleared_->begin(), cleared_->end(), [](float c) { return c == 0 && !std::signbit(c); });
}

bool RenderBuffer::clearsAhead() const
{
  // A frame that holds an image copied over its whole clear owes that clear again, whole, and a
  // whole clear stays owed (a copy over every pixel may drop it). Rectangles that only copies over
  // the clear wrote are left too: the next frame's copies of the same images take them over.
  return samples_.count == 1 && texture_ && cleared_ && !owedCopy_ && drawnSinceClear_ && !written_.empty() &&
         clearsInPart(coveredSinceClear());
}

void RenderBuffer::clearAhead()
{
  if (!clearsAhead())
    return;
  clearNow(*cleared_);
}

void RenderBuffer::makeAhead(std::uint32_t width, std::uint32_t height, const std::array<float, 4>& colour)
{
  createTexture2D(width, height);
  clearNow(colour);
}

void RenderBuffer::clearNow(const std::array<float, 4> colour)
{
  clear(colour.data());
  makePendingClear();
}

std::unique_ptr<ResourceBuffer> RenderBuffer::createResourceBuffer(bool exact)
{
  waitHandOver();
  auto out = ResourceBuffer::create(width_, height_, Direct3D.pixelFormat);
  GpuContext& c = GpuContext::current();
  if (samples_.count > 1) {
    glNamedFramebufferTexture(c.readFramebuffer, GL_COLOR_ATTACHMENT0, texture_, 0);
    glNamedFramebufferReadBuffer(c.readFramebuffer, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferTexture(c.framebuffer, GL_COLOR_ATTACHMENT0, out->texture(), 0);
    glBlitNamedFramebuffer(c.readFramebuffer, c.framebuffer, 0, 0, GLint(width_), GLint(height_), 0, 0, GLint(width_),
                           GLint(height_), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glNamedFramebufferTexture(c.readFramebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferTexture(c.framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
  } else if (exact) {
    glCopyImageSubData(texture_, GL_TEXTURE_2D, 0, 0, 0, 0, out->texture(), GL_TEXTURE_2D, 0, 0, 0, 0, GLsizei(width_),
                       GLsizei(height_), 1);
  } else {
    Resource::SharedResourceSet::Get()->shaders().opaqueCopy.drawRenderBufferSource(*out, *this);
  }
  // What was not written since a transparent clear of +0 is that clear in the copy too: readers
  // of the copy (a filter over the frame so far) may leave those pixels out.
  if (exact && clearedToPlusZero())
    if (const auto written = writtenSinceClear())
      out->setClearOutside(*written);
  return out;
}

std::unique_ptr<ResourceBuffer> RenderBuffer::takeImage()
{
  if (samples_.count > 1 || !texture_ || format_ != Direct3D.pixelFormat || width_ > ResourceBuffer::maxSide ||
      height_ > ResourceBuffer::maxSide || owner_ != GpuContext::current().id)
    return createResourceBuffer(true);
  waitHandOver();
  // The texture is this context's: the image stays poolable. The frame takes a texture again when
  // it is next made (createTexture2D), by then often the one this image leaves in the pool.
  auto out = std::make_unique<ResourceBuffer>();
  out->format_ = format_;
  out->width_ = width_;
  out->height_ = height_;
  out->owner_ = owner_;
  out->texture_ = std::exchange(texture_, 0);
  cleared_.reset();
  cpuRects_.clear();
  gpuWroteSinceClear_ = false;
  forgetWritten();
  nextWrite_.reset();
  nextCover_.clear();
  return out;
}

ResourceBuffer& RenderBuffer::copyFrame() { return copyFrame(0, 0, std::int32_t(width_), std::int32_t(height_)); }

ResourceBuffer& RenderBuffer::copyFrame(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
  waitHandOver();
  if (!frameCopy_ || frameCopy_->width() != width_ || frameCopy_->height() != height_ || samples_.count > 1) {
    frameCopy_ = createResourceBuffer(true);
    return *frameCopy_;
  }
  x0 = std::clamp<std::int32_t>(x0, 0, std::int32_t(width_));
  y0 = std::clamp<std::int32_t>(y0, 0, std::int32_t(height_));
  x1 = std::clamp<std::int32_t>(x1, x0, std::int32_t(width_));
  y1 = std::clamp<std::int32_t>(y1, y0, std::int32_t(height_));
  if (x1 > x0 && y1 > y0)
    glCopyImageSubData(texture_, GL_TEXTURE_2D, 0, x0, y0, 0, frameCopy_->texture(), GL_TEXTURE_2D, 0, x0, y0, 0,
                       x1 - x0, y1 - y0, 1);
  return *frameCopy_;
}

ResourceBuffer& RenderBuffer::auxiliary(std::unique_ptr<ResourceBuffer>& slot, std::uint32_t format,
                                        const float clearColor[4])
{
  if (!slot) {
    slot = ResourceBuffer::create(width_, height_, format);
    slot->clear(clearColor);
  }
  return *slot;
}

ResourceBuffer& RenderBuffer::getDepthBuffer()
{
  const float zero[4] = {0, 0, 0, 0};
  return auxiliary(depth_, FORMAT_R32_FLOAT, zero);
}
ResourceBuffer& RenderBuffer::getTransparentDepthBuffer()
{
  const float zero[4] = {0, 0, 0, 0};
  return auxiliary(transparentDepth_, FORMAT_R32_FLOAT, zero);
}
ResourceBuffer& RenderBuffer::getTransparentBuffer()
{
  const float zero[4] = {0, 0, 0, 0};
  return auxiliary(transparent_, format_, zero);
}
ResourceBuffer& RenderBuffer::getNormalBuffer()
{
  const float none[4] = {0, 0, 0, -1};
  return auxiliary(normal_, FORMAT_R16G16B16A16_FLOAT, none);
}
ResourceBuffer& RenderBuffer::getNormalTransparentBuffer()
{
  const float none[4] = {0, 0, 0, -1};
  return auxiliary(normalTransparent_, FORMAT_R16G16B16A16_FLOAT, none);
}

namespace {
// Beyond this many pieces the announced rectangles count as their bounding rectangle.
constexpr std::size_t kSceneRects = 512;
} // namespace

void RenderBuffer::boundSceneWrite(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
  const Rect r{
      std::clamp<std::int32_t>(x0, 0, std::int32_t(width_)), std::clamp<std::int32_t>(y0, 0, std::int32_t(height_)),
      std::clamp<std::int32_t>(x1, 0, std::int32_t(width_)), std::clamp<std::int32_t>(y1, 0, std::int32_t(height_))};
  if (!(r.x1 > r.x0 && r.y1 > r.y0))
    return;
  // Rectangles the new one holds go; the new one keeps only what the others leave.
  std::erase_if(sceneWritten_,
                [&](const Rect& e) { return r.x0 <= e.x0 && r.y0 <= e.y0 && e.x1 <= r.x1 && e.y1 <= r.y1; });
  std::vector<Rect> pieces{r}, next;
  for (const Rect& e : sceneWritten_) {
    next.clear();
    for (const Rect& p : pieces) {
      if (p.x1 <= e.x0 || e.x1 <= p.x0 || p.y1 <= e.y0 || e.y1 <= p.y0) {
        next.push_back(p);
        continue;
      }
      const std::int32_t top = std::max(p.y0, e.y0), bottom = std::min(p.y1, e.y1);
      if (p.y0 < e.y0)
        next.push_back({p.x0, p.y0, p.x1, e.y0});
      if (e.y1 < p.y1)
        next.push_back({p.x0, e.y1, p.x1, p.y1});
      if (p.x0 < e.x0)
        next.push_back({p.x0, top, e.x0, bottom});
      if (e.x1 < p.x1)
        next.push_back({e.x1, top, p.x1, bottom});
    }
    pieces.swap(next);
    if (pieces.empty())
      return;
  }
  sceneWritten_.insert(sceneWritten_.end(), pieces.begin(), pieces.end());
  if (sceneWritten_.size() > kSceneRects) {
    const Rect all = boundingAll(sceneWritten_);
    sceneWritten_.assign(1, all);
  }
}

void RenderBuffer::boundSceneWrite()
{
  sceneWritten_.assign(1, Rect{0, 0, std::int32_t(width_), std::int32_t(height_)});
}

std::optional<std::array<std::int32_t, 4>> RenderBuffer::sceneWritten() const
{
  if (sceneWritten_.empty())
    return std::nullopt;
  const Rect all = boundingAll(sceneWritten_);
  return std::array<std::int32_t, 4>{all.x0, all.y0, all.x1, all.y1};
}

std::vector<std::array<std::int32_t, 4>> RenderBuffer::sceneWrittenRects() const
{
  std::vector<std::array<std::int32_t, 4>> out;
  out.reserve(sceneWritten_.size());
  for (const Rect& e : sceneWritten_)
    out.push_back({e.x0, e.y0, e.x1, e.y1});
  return out;
}

void RenderBuffer::clearSceneDepth()
{
  // The camera draws still kept bound owe their barrier before the buffers are cleared.
  if (GpuContext::current().sceneDrawKept)
    Direct3D.settleSceneDraw();
  const float zero[4] = {0, 0, 0, 0};
  const float none[4] = {0, 0, 0, -1};
  // A buffer made now is cleared by its making; the others hold their clear value outside what was
  // written since the last emptying, cleared here as its bounding rectangle.
  if (const std::optional<std::array<std::int32_t, 4>> box = sceneWritten()) {
    const Rect r{(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
    // A clear of part of a buffer is drawn; a whole clear is done lazily per tile by the rasterizer
    // and costs less once the written part is large (as the frame's own clear).
    const bool whole = std::int64_t(r.x1 - r.x0) * (r.y1 - r.y0) * 4 >= std::int64_t(width_) * height_;
    const auto clear = [&](std::unique_ptr<ResourceBuffer>& slot, const float* value) {
      if (!slot)
        return;
      if (whole)
        slot->clear(value);
      else
        slot->clear(value, r.x0, r.y0, r.x1, r.y1);
    };
    for (std::unique_ptr<ResourceBuffer>* slot : {&depth_, &transparentDepth_, &transparent_})
      clear(*slot, zero);
    for (std::unique_ptr<ResourceBuffer>* slot : {&normal_, &normalTransparent_})
      clear(*slot, none);
    sceneWritten_.clear();
  }
  getDepthBuffer();
  getTransparentDepthBuffer();
  getTransparentBuffer();
  shadowStale_.assign(shadowMaps_.size(), true);
}

ResourceBuffer& RenderBuffer::getShadowBuffer(std::size_t i)
{
  if (i >= shadowMaps_.size())
    throw std::out_of_range("invalid vector subscript");
  const float one[4] = {1, 1, 1, 1};
  if (!shadowMaps_[i]) {
    const auto side = std::uint32_t(std::max(Direct3D.shadowBufferSize, 1));
    shadowMaps_[i] = ResourceBuffer::create(side, side, FORMAT_R32G32_FLOAT);
    shadowMaps_[i]->clear(one);
  } else if (i < shadowStale_.size() && shadowStale_[i]) {
    shadowMaps_[i]->clear(one);
  }
  if (i < shadowStale_.size())
    shadowStale_[i] = false;
  return *shadowMaps_[i];
}

std::shared_ptr<ImageBuffer> RenderBuffer::copyToImage()
{
  waitHandOver();
  const GlFormat& f = glFormat(format_, "Media::RenderBuffer::copyToImage");
  auto image = std::make_shared<ImageBuffer>(format_);
  // Rows of the read-back pitch (32-byte multiples), read straight into the new image.
  image->allocate(width_, height_, (width_ * (format_ == FORMAT_A8_UNORM ? 4 : f.bytesPerPixel) + 31) & ~31u);
  CpuAccessBuffer::readTexture(texture_, width_, height_, format_, image->data(), image->pitch());
  return image;
}

void RenderBuffer::readInto(ImageBuffer& image)
{
  if (image.width() != width_ || image.height() != height_ || image.format() != format_)
    throwGpuMessage("Media::RenderBuffer::readInto", "invalid pixel format.");
  waitHandOver();
  CpuAccessBuffer::readTexture(texture_, width_, height_, format_, image.data(), image.pitch());
}

std::uint32_t RenderBuffer::singleSampledTexture(std::unique_ptr<ResourceBuffer>& resolved)
{
  if (owedCopy_) {
    // The image is read as it is: the frame keeps it, unwritten, until the copy is made or dropped;
    // the name is not noted as used here (the reads are done before the frame lets it go, so the
    // image stays poolable).
    waitHandOverToRead();
    if (owedCopy_)
      return owedCopy_->texture_;
  }
  const std::uint32_t view = getShaderResourceView();
  if (samples_.count == 1)
    return view;
  resolved = createResourceBuffer(true);
  return resolved->getShaderResourceView();
}

std::shared_ptr<ImageBuffer> RenderBuffer::convertToImage(std::uint32_t format, bool straight)
{
  if (format == FORMAT_YUY2 || format == FORMAT_R16G16B16A16_SNORM)
    return ResourceConvert::convert(*this, format);
  if (format_ == FORMAT_R16G16B16A16_FLOAT &&
      (format == FORMAT_R8G8B8A8_UNORM || format == FORMAT_B8G8R8A8_UNORM || format == FORMAT_B8G8R8X8_UNORM)) {
    // 8-bit images from the float frame: read as it is and converted on the CPU as the passes
    // below would convert it.
    std::unique_ptr<ResourceBuffer> resolved;
    const std::optional<CpuFrame> cpu = cpuFrame();
    const std::uint32_t view = cpu ? 0 : singleSampledTexture(resolved);
    // Every row is written below.
    auto image = createRecycledImageBuffer(format, width_, height_);
    const HalfTo8 mode = format == FORMAT_B8G8R8X8_UNORM ? HalfTo8::Opaque
                         : straight                      ? HalfTo8::Straight
                                                         : HalfTo8::ClampPremultiplied;
    readHalfConverted(view, width_, height_, image->data(), image->pitch(), mode,
                      format != FORMAT_R8G8B8A8_UNORM ? Layout8::Bgra : Layout8::Rgba, writtenRectsSinceClear(),
                      nullptr, nullptr, cpu ? &*cpu : nullptr);
    return image;
  }
  Shader::PixelShaderList& list = Resource::SharedResourceSet::Get()->shaders();
  RenderBuffer temp(format);
  temp.createTexture2D(width_, height_);
  PixelShader* shader = &list.copy;
  if (format == FORMAT_R8G8B8A8_UNORM || format == FORMAT_B8G8R8A8_UNORM)
    shader = straight ? &list.unpremultiply : &list.clampPremultiplied;
  else if (format == FORMAT_B8G8R8X8_UNORM)
    shader = &list.opaqueCopy;
  shader->drawViewToRenderBuffer(temp, getShaderResourceView(), nullptr);
  return temp.copyToImage();
}

std::shared_ptr<ImageBuffer> RenderBuffer::convertToBitmap(std::uint32_t format, bool straight)
{
  if (format_ != FORMAT_R16G16B16A16_FLOAT || (format != FORMAT_B8G8R8X8_UNORM && format != FORMAT_B8G8R8A8_UNORM))
    return convertToImage(format, straight);
  std::unique_ptr<ResourceBuffer> resolved;
  const std::optional<CpuFrame> cpu = cpuFrame();
  const std::uint32_t view = cpu ? 0 : singleSampledTexture(resolved);
  auto image = createRecycledBitmapBuffer(format, width_, height_);
  const bool packed = format == FORMAT_B8G8R8X8_UNORM;
  const std::size_t rowBytes = image->pitch(), pixelBytes = std::size_t(width_) * (packed ? 3 : 4);
  // The padding of each row is 0; the pixels are all written below.
  if (rowBytes > pixelBytes)
    for (std::uint32_t y = 0; y < height_; ++y)
      std::memset(image->data() + y * rowBytes + pixelBytes, 0, rowBytes - pixelBytes);
  const HalfTo8 mode = packed ? HalfTo8::Opaque : straight ? HalfTo8::Straight : HalfTo8::ClampPremultiplied;
  // The top row is the bitmap's last.
  readHalfConverted(view, width_, height_, image->data() + (height_ - 1) * rowBytes, -std::ptrdiff_t(rowBytes), mode,
                    packed ? Layout8::Bgr : Layout8::Bgra, writtenRectsSinceClear(), nullptr, nullptr,
                    cpu ? &*cpu : nullptr);
  return image;
}

std::shared_ptr<ImageBuffer> RenderBuffer::copyToYuy2Image()
{
  waitHandOver();
  CpuAccessBuffer staging(width_, height_, FORMAT_R8G8B8A8_UNORM);
  staging.copyFrom(texture_);
  CpuAccessBuffer::Mapping map(staging);
  auto image = createImageBuffer(FORMAT_YUY2, width_, height_);
  packYuy2(map.data(), map.rowPitch(), *image);
  return image;
}

void RenderBuffer::copyToRGBA(void* pixels)
{
  if (format_ != FORMAT_R8G8B8A8_UNORM && format_ != FORMAT_B8G8R8A8_UNORM)
    throwGpuMessage("Media::RenderBuffer::copyToRGBA", "invalid pixel format.");
  waitHandOver();
  CpuAccessBuffer staging(width_, height_, format_);
  staging.copyFrom(texture_);
  CpuAccessBuffer::Mapping map(staging);
  auto* out = static_cast<std::uint8_t*>(pixels);
  for (std::uint32_t y = 0; y < height_; ++y)
    std::memcpy(out + std::size_t(y) * width_ * 4, map.data() + std::size_t(y) * map.rowPitch(),
                std::size_t(width_) * 4);
}

CpuAccessBuffer::CpuAccessBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t format)
    : width_(width), height_(height), format_(format)
{
  constexpr const char* place = "Media::CpuAccessBuffer::CpuAccessBuffer";
  const GlFormat& f = glFormat(format, place);
  alphaOnly_ = format == FORMAT_A8_UNORM;
  // A8 lives in RGBA storage and reads back as RGBA rows.
  pitch_ = alphaOnly_ ? (width * 4 + 31) & ~31u : transferPitch(f, width);
  // Pixels are read straight into CPU memory: a synchronous read-back gains nothing from a pack
  // buffer, and some drivers convert pack-buffer reads texel by texel.
  const std::size_t bytes = std::size_t(pitch_) * height;
  memory_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(32, (bytes + 31) & ~std::size_t(31))));
  if (!memory_)
    throwGpuError("Direct3DService::Get()->device->CreateTexture2D", place, 0x8007000Eu);
}

CpuAccessBuffer::~CpuAccessBuffer() = default;

void CpuAccessBuffer::Free::operator()(std::uint8_t* p) const { std::free(p); }

void CpuAccessBuffer::copyFrom(std::uint32_t texture)
{
  readTexture(texture, width_, height_, format_, memory_.get(), pitch_);
}

void CpuAccessBuffer::readTexture(std::uint32_t texture, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t format, void* destination, std::uint32_t pitch)
{
  const GlFormat& f = glFormat(format, "Media::CpuAccessBuffer::readTexture");
  const bool alphaOnly = format == FORMAT_A8_UNORM;
  const std::uint32_t rowPixels = pitch / (alphaOnly ? 4 : f.bytesPerPixel);
  const std::size_t bytes = std::size_t(pitch) * height;
  GpuContext& c = GpuContext::current();
  c.attachForRead(texture);
  // A row length only where rows are padded: drivers take their fast path for packed rows.
  glPixelStorei(GL_PACK_ROW_LENGTH, rowPixels == width ? 0 : GLint(rowPixels));
  if (alphaOnly)
    glReadnPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(bytes), destination);
  else
    glReadnPixels(0, 0, GLsizei(width), GLsizei(height), f.transfer, f.type, GLsizei(bytes), destination);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  c.detachFromRead();
}

CpuAccessBuffer::Mapping::Mapping(CpuAccessBuffer& buffer) : buffer_(buffer)
{
  data_ = buffer.memory_.get();
  pitch_ = buffer.pitch_;
}

CpuAccessBuffer::Mapping::~Mapping() = default;

void captureFrameImage(FrameCaptureHolder& holder, RenderBuffer& buffer)
{
  std::unique_ptr<ResourceBuffer> resolved;
  const std::optional<RenderBuffer::CpuFrame> cpu = buffer.cpuFrame();
  const std::uint32_t view = cpu ? 0 : buffer.singleSampledTexture(resolved);
  const bool half = buffer.format() == FORMAT_R16G16B16A16_FLOAT;
  const std::uint32_t format = half && holder.display ? FORMAT_B8G8R8X8_UNORM : FORMAT_R8G8B8A8_UNORM;
  const std::uint32_t pitch = ImageBuffer::getDefaultPitchSize(format, buffer.width());
  // An image nobody else holds any more is written again; a new one only when all are held.
  const auto reuseImage = [&] {
    const auto fits = [&](const std::shared_ptr<ImageBuffer>& i) {
      return i && i.use_count() == 1 && i->width() == buffer.width() && i->height() == buffer.height() &&
             i->pitch() == pitch && i->format() == format;
    };
    if (fits(holder.image))
      return;
    std::shared_ptr<ImageBuffer> last = std::move(holder.image);
    for (std::shared_ptr<ImageBuffer>& spare : holder.spares)
      if (fits(spare)) {
        holder.image = std::exchange(spare, std::move(last));
        break;
      }
    if (!holder.image) {
      holder.image = std::make_shared<ImageBuffer>(format);
      holder.image->allocate(buffer.width(), buffer.height(), pitch);
    }
    // The last image waits for its holders in the slot of one that is still held or does not fit.
    if (last)
      for (std::shared_ptr<ImageBuffer>& spare : holder.spares)
        if (!fits(spare)) {
          spare = std::move(last);
          break;
        }
  };
  if (half) {
    // The float frame read as it is and clamped to 8 bits on the CPU, as the copy pass would (or
    // made opaque for the screen).
    std::lock_guard lock(holder.mutex);
    reuseImage();
    FrameCaptureHolder::ClearRows& clear = holder.clearRows;
    if (clear.image.lock() != holder.image) {
      clear.image = holder.image;
      clear.rows.clear();
    }
    readHalfConverted(view, buffer.width(), buffer.height(), holder.image->data(), pitch,
                      holder.display ? HalfTo8::Opaque : HalfTo8::Clamp, holder.display ? Layout8::Bgra : Layout8::Rgba,
                      buffer.writtenRectsSinceClear(), &clear.rows, &clear.clearPixel, cpu ? &*cpu : nullptr);
    return;
  }
  if (!holder.converted)
    holder.converted = std::make_unique<RenderBuffer>(FORMAT_R8G8B8A8_UNORM);
  RenderBuffer& converted = *holder.converted;
  converted.createTexture2D(buffer.width(), buffer.height());
  Resource::SharedResourceSet::Get()->shaders().copy.drawViewToRenderBuffer(converted, view, nullptr);
  // Read straight into the holder's image, which keeps its memory from frame to frame.
  std::lock_guard lock(holder.mutex);
  reuseImage();
  CpuAccessBuffer::readTexture(converted.texture(), buffer.width(), buffer.height(), FORMAT_R8G8B8A8_UNORM,
                               holder.image->data(), pitch);
}

} // namespace Media
