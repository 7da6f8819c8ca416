#pragma once
// The GPU image an effect produces and the next consumes: one single-sampled 2D texture. In GL the
// texture itself serves as shader-resource view (texture unit), render-target view (framebuffer
// attachment) and unordered-access view (image unit).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Media/Gpu/Direct3DInstance.h"
#include "Media/Gpu/GpuContext.h"

namespace Media {

class ImageBuffer;
class RenderBuffer;

// Whether the rectangle {x0, y0, x1, y1} holds no pixel.
inline bool isEmptyRect(const std::array<std::int32_t, 4>& r) { return r[0] >= r[2] || r[1] >= r[3]; }

struct YuvOptions {
  std::uint32_t choice = 0; // 0 automatic, n = entry n - 1
  std::int32_t range = 0;   // 0 limited, else full
};

class ResourceBuffer : public Direct3DInstance {
public:
  static constexpr std::uint32_t maxSide = 16384;

  // What a new image holds: transparent black, or nothing promised (the caller writes every pixel
  // before anything reads it, so a reused texture is not cleared first).
  enum class Contents { Cleared, Overwritten };

  ResourceBuffer();
  ResourceBuffer(std::uint32_t width, std::uint32_t height);
  ResourceBuffer(const ImageBuffer& image, YuvOptions options = {});
  ~ResourceBuffer();
  ResourceBuffer(const ResourceBuffer&) = delete;
  ResourceBuffer& operator=(const ResourceBuffer&) = delete;

  // Takes a released texture of the same size and format from this context's pool when there is one.
  static std::unique_ptr<ResourceBuffer> create(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                                Contents contents = Contents::Cleared);

  void initializeFromImage(const ImageBuffer& image, YuvOptions options);
  void uploadImage(const ImageBuffer& image);
  // Writes `count` rows of an image of this width and format (not YUY2) from row `from` on into
  // this image's first rows.
  void uploadRows(const ImageBuffer& image, std::uint32_t from, std::uint32_t count);
  void copyFromRGBA(std::uint32_t format, const void* pixels, std::uint32_t width, std::uint32_t height);

  // (Re)creates the texture; initial pixels in the format's transfer layout with the given pitch.
  void createTexture2D(const void* initial = nullptr, std::uint32_t pitch = 0);
  // Deletes the texture, or hands it to the pool when only the calling context has used it.
  void release();
  void clear(const float rgba[4]);
  // Only the pixels [x0, x1) x [y0, y1) (clamped to the image).
  void clear(const float rgba[4], std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  std::unique_ptr<ResourceBuffer> clone();
  void copyRegion(ResourceBuffer& source, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);
  // Copies `count` whole rows of the source (of this width and format; this buffer itself when the
  // rows do not overlap) from row `from` on to the rows from `to` on. Rows outside either are skipped.
  void copyRows(ResourceBuffer& source, std::uint32_t from, std::uint32_t to, std::uint32_t count);
  // Takes the frame's size (sides up to 16384) and format when they differ, then a whole copy of it
  // (single-sampled frames).
  void copyFrom(RenderBuffer& frame);
  std::unique_ptr<ResourceBuffer> createCropped(std::uint32_t width, std::uint32_t height, std::int32_t x,
                                                std::int32_t y);

  // Hand-over to another thread: the producer fences, the consumer's context waits on first use.
  void handOver();
  // Whether the texture was handed over by another thread's context and not used here yet.
  bool madeElsewhere() const;

  // Said by a writer that knows every texel outside {x0, y0, x1, y1} is transparent black of +0
  // after its write; any later write or size change, and any use of the texture name, forgets it.
  // A copy of the image over a frame's clear of +0 copies only that part
  // (RenderBuffer::copyOverClear).
  void setClearOutside(const std::array<std::int32_t, 4>& rect) { clearOutside_ = rect; }
  const std::optional<std::array<std::int32_t, 4>>& clearOutside() const { return clearOutside_; }
  // Said to be transparent +0 throughout (an empty part outside which it is clear).
  bool clearThroughout() const { return clearOutside_ && isEmptyRect(*clearOutside_); }
  // The pixels of a width x height destination that a draw reading this image at the
  // destination's pixel + (x, y) lands on: the image's, or its part not said to be clear, moved
  // by -(x, y) and clipped. A blend that keeps the destination under transparent texels changes
  // nothing outside it.
  std::array<std::int32_t, 4> landingRect(std::int64_t x, std::int64_t y, std::uint32_t width,
                                          std::uint32_t height) const;

  // The texels of an RGBA16F image as half floats (rows of width x 4), read back on the first call
  // and kept until the image is next written or its name used (none for other formats and images
  // over 64 MB). For a CPU draw of an image that stays as it is, as cached stills do.
  std::shared_ptr<const std::vector<std::uint16_t>> halfTexels();

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t format() const { return format_; }
  void setFormat(std::uint32_t format)
  {
    format_ = format;
    clearOutside_.reset();
  }
  void setSize(std::uint32_t width, std::uint32_t height);
  // The texture name; a use on another context than the creator's keeps it out of the pool.
  std::uint32_t texture() const;
  // Whether only the calling context has used the texture: its own later commands come after every
  // use, so it may be written again as it is.
  bool onlyUsedHere() const;
  std::uint32_t getShaderResourceView();
  std::uint32_t getRenderTargetView();
  std::uint32_t getUnorderedAccessView();

private:
  friend class RenderBuffer; // RenderBuffer::takeImage trades textures with a new image
  void waitHandOver();
  void allocate(const void* initial, std::uint32_t pitch, Contents contents);
  void noteUse() const;
  std::uint32_t width_ = 0, height_ = 0, format_ = 0;
  std::uint32_t texture_ = 0;
  std::uint64_t owner_ = 0;     // the context that made the texture
  mutable bool shared_ = false; // seen by another context or handed over: never pooled
  std::shared_ptr<GpuFence> fence_;
  mutable std::optional<std::array<std::int32_t, 4>> clearOutside_;
  // What halfTexels() read (read and replaced through std::atomic_load / atomic_store).
  mutable std::shared_ptr<const std::vector<std::uint16_t>> halfTexels_;
  // Forgets what a write or a use of the name may change: the clear outside and the texels read.
  void forgetContents() const
  {
    clearOutside_.reset();
    std::atomic_store(&halfTexels_, std::shared_ptr<const std::vector<std::uint16_t>>());
  }
};

} // namespace Media
