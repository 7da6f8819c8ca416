#pragma once
// Single-pixel writes through an image unit (the scripts' putpixel and copypixel). Writes are
// queued and applied by one compute pass: each is the put-pixel pass with its own colour and
// blend, and a batch never holds two writes of one pixel (a second write of a queued pixel
// applies the batch first), so one pass over all gives what one dispatch per write gives.
#include <cstdint>
#include <memory>
#include <vector>

#include "Media/Gpu/ConstantBufferCommon.h"

namespace Media {

class RenderBuffer;
class ResourceBuffer;

class PixelWriteBatch {
public:
  // A buffer written per pixel: a resource buffer (held while writes wait) or a frame buffer.
  // A multisampled frame buffer has no per-pixel access: its writes are dropped.
  struct Target {
    std::shared_ptr<ResourceBuffer> resource;
    RenderBuffer* frame = nullptr;
    const void* identity() const;
    std::uint32_t width() const;
    std::uint32_t height() const;
    explicit operator bool() const { return width() != 0 && height() != 0 && writable(); }
    bool writable() const;
  };

  PixelWriteBatch();
  ~PixelWriteBatch();
  PixelWriteBatch(const PixelWriteBatch&) = delete;
  PixelWriteBatch& operator=(const PixelWriteBatch&) = delete;

  // Queues the write of a premultiplied colour (r, g, b, a) with a pixel blend (below 0 stores;
  // 0 normal, 1 add, 2 subtract, 3 multiply; others store). A pixel outside the target is
  // ignored; the queued writes are applied first when the target differs or the pixel is queued.
  void put(const Target& target, std::int64_t x, std::int64_t y, const float color[4], std::int32_t blend);
  // The same into the buffer the queued writes go to (pendingTarget() names it).
  void putPending(std::int64_t x, std::int64_t y, const float color[4], std::int32_t blend);
  // Applies the queued writes.
  void flush();
  bool empty() const { return count_ == 0; }
  // The buffer the queued writes go to (none when empty).
  const void* pendingTarget() const { return count_ ? target_.identity() : nullptr; }

  // The blend as the operations carry it: the passes know -1 to 3; every other value stores
  // like -1 or falls back to the colour, which a float keeps as -1 and 4.
  static float blendCode(std::int32_t blend) { return blend < 0 ? -1.0f : blend > 3 ? 4.0f : float(blend); }

  // One copy-pixel pass: the pixel at (sx, sy) of the source (the destination itself when none)
  // blended onto (dx, dy) of the destination; a pixel outside either is left alone.
  static void copyPixel(const Target& destination, const Target* source, std::int64_t dx, std::int64_t dy,
                        std::int64_t sx, std::int64_t sy, std::int32_t blend);

  // Writes per pass; 1024 per row of the operations image.
  static constexpr std::uint32_t kRowWrites = 1024, kMaxWrites = kRowWrites * 1024;

private:
  void queue(std::int64_t x, std::int64_t y, const float color[4], std::int32_t blend);
  Target target_;
  // 8 floats per write: colour, x, y, blend, 0; a bit per pixel of the target; the operations
  // image (rows of kRowWrites writes). All are kept for the thread's next batch (a script run
  // makes one), so a run allocates nothing once the thread has run one as large.
  struct Storage {
    Storage() = default;
    Storage(Storage&& other) noexcept;
    Storage& operator=(Storage&& other) noexcept;
    ~Storage();
    void releaseTexture();
    std::vector<float> operations;
    std::vector<std::uint64_t> queued;
    std::uint32_t texture = 0, textureRows = 0;
  };
  Storage storage_;
  static thread_local Storage spare_;
  std::uint32_t count_ = 0;
  ConstantBufferCommon constants_;
};

} // namespace Media
