#pragma once
// The composition target of a frame: possibly multisampled, with the auxiliary buffers of the 3D
// drawing and the shadow maps of the frame's lights made on first use.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Media/Gpu/Direct3DInstance.h"
#include "Media/Gpu/Direct3DService.h"

namespace Media {

class ImageBuffer;
class ResourceBuffer;

class RenderBuffer : public Direct3DInstance {
public:
  RenderBuffer();
  explicit RenderBuffer(std::uint32_t format, SampleDesc samples = {1, 0});
  ~RenderBuffer();
  RenderBuffer(const RenderBuffer&) = delete;
  RenderBuffer& operator=(const RenderBuffer&) = delete;

  void createTexture2D(std::uint32_t width, std::uint32_t height);
  void release();
  std::uint32_t getRenderTargetView();
  std::uint32_t getShaderResourceView();
  std::uint32_t getUnorderedAccessView();

  // A copy of the frame; an exact one of a frame cleared to transparent +0 says it is that clear
  // outside what was written since (ResourceBuffer::clearOutside).
  std::unique_ptr<ResourceBuffer> createResourceBuffer(bool exact);
  // The frame's pixels as an image of their own. A single-sampled frame of the image format made
  // on this context hands its texture over and is left without one until createTexture2D, which
  // takes one of unknown contents (the next clear clears it whole); any other frame is copied.
  std::unique_ptr<ResourceBuffer> takeImage();
  ResourceBuffer& getDepthBuffer();
  ResourceBuffer& getTransparentDepthBuffer();
  ResourceBuffer& getTransparentBuffer();
  ResourceBuffer& getNormalBuffer();
  ResourceBuffer& getNormalTransparentBuffer();
  // Empties the depth, translucency and normal buffers (a camera opens on an empty 3-D scene; the
  // frame buffer is reused from frame to frame). Makes the first three when they are missing. Only
  // what the draws since the last emptying reached is cleared again, or everything once that
  // covers a quarter of the frame (a whole clear is lazy, a partial one drawn).
  void clearSceneDepth();
  // The pixels [x0, x1) x [y0, y1) hold everything the next draw into those buffers writes there;
  // boundSceneWrite() counts as the whole frame. Every writer of the buffers announces its pixels.
  void boundSceneWrite(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  void boundSceneWrite();
  // The bounding rectangle of what the buffers were written in since they were emptied, as
  // {x0, y0, x1, y1} (the whole frame when unknown); none when nothing was written.
  std::optional<std::array<std::int32_t, 4>> sceneWritten() const;
  // The same pixels as rectangles that do not overlap (empty when nothing was written): the
  // announced rectangles less what earlier ones hold, or their bounding rectangle once they
  // break into too many pieces.
  std::vector<std::array<std::int32_t, 4>> sceneWrittenRects() const;
  // Slot i of the shadow-map list (sized by the caller through shadowMaps().resize).
  ResourceBuffer& getShadowBuffer(std::size_t i);
  std::vector<std::unique_ptr<ResourceBuffer>>& shadowMaps() { return shadowMaps_; }

  std::shared_ptr<ImageBuffer> copyToImage();
  // Reads the pixels into an image of this size and format (rows at the image's pitch).
  void readInto(ImageBuffer& image);
  std::shared_ptr<ImageBuffer> convertToImage(std::uint32_t format, bool straight);
  // The same as an image that holds the bytes of its bitmap (ImageBuffer::holdsBitmap), the rows
  // a writer stores: for B8G8R8X8 (24-bit rows) and B8G8R8A8 from a float frame these are
  // converted straight from the read-back, with no image of rows between; other formats and
  // frames give convertToImage's image.
  std::shared_ptr<ImageBuffer> convertToBitmap(std::uint32_t format, bool straight);
  // A copy of the frame as it is now, for passes that read the frame while they draw into it. The
  // buffer is kept and refilled by the next call; it is valid until then. The second form brings
  // only the pixels [x0, x1) x [y0, y1) up to date (the rest holds what an earlier call left).
  ResourceBuffer& copyFrame();
  ResourceBuffer& copyFrame(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  std::shared_ptr<ImageBuffer> copyToYuy2Image();
  void copyToRGBA(void* pixels);
  // Every pixel to the colour. After a clear to the same colour only what was written since is
  // cleared again (while its rectangles add up to less than the frame). The clear of a
  // single-sampled frame is made at the next use of the frame, unless that use is a copy that
  // covers every pixel it clears (copyOverClear).
  void clear(const float rgba[4]);
  // Makes now the clear of the rectangles written that the next clear() to the colour of the last
  // one would owe, when clearsAhead(): for a frame read already and drawn again later, cleared
  // while other work runs (that clear then finds nothing to do).
  void clearAhead();
  // Whether that clear is one of rectangles, some of them drawn: not for a clear that would be
  // whole (a copy over every pixel may drop it), a frame that holds such a copy, rectangles only
  // copies over the clear wrote (the same copies take them over), a multisampled or never
  // cleared frame.
  bool clearsAhead() const;
  // The colour of the last clear, if the frame was cleared since its texture was made.
  const std::optional<std::array<float, 4>>& lastClear() const { return cleared_; }
  // Whether that clear was transparent black of +0 in every channel: over it a blend leaves other
  // zeros than over -0, and what nothing was drawn on holds those bits.
  bool clearedToPlusZero() const;
  // Makes the texture of the size and clears it whole to the colour now, so that a frame drawn
  // later into this buffer, cleared to the same colour, finds its texture made and its clear
  // done (a new frame texture's fresh memory costs many frames' time).
  void makeAhead(std::uint32_t width, std::uint32_t height, const std::array<float, 4>& colour);
  // The pixels [x0, x1) x [y0, y1) hold everything the next render-target bind writes (a draw
  // that knows its bounds); every other bind, and every unordered-access bind, counts as writing
  // the whole buffer.
  // When given, the rectangles of `cover` ({x0, y0, x1, y1}) hold all of it too (the rows of a
  // turned quad): read-backs and draws over the clear go by them, clears by the bounds.
  void boundNextWrite(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      const std::vector<std::array<std::int32_t, 4>>& cover = {});
  // Copies the image's texels to the pixels from (x, y) on when every pixel it covers still holds
  // the transparent black of the last clear: what a draw of the image texel on pixel at full
  // opacity with normal blending gives there. Answers false and does nothing otherwise (another
  // format, multisampled, written there since, cleared to another colour). Over a clear of +0
  // an image that is +0 outside a part of it (ResourceBuffer::clearOutside) gives only that part,
  // and the pixels of a clear still owed under the image (those written before it), which its
  // texels clear.
  bool copyOverClear(ResourceBuffer& image, std::int32_t x, std::int32_t y);
  // The same; a copy of an image of the frame's size over a whole clear still owed is owed in
  // turn (the frame keeps the image): made at the next use of the frame's pixels, except a
  // hand-over and a read through singleSampledTexture, which reads the image itself; the next
  // clear drops it. An image that says it is transparent outside a part is copied now (its
  // maker may draw it again once nobody else holds it).
  bool copyOverClear(const std::shared_ptr<ResourceBuffer>& image, std::int32_t x, std::int32_t y);
  // [x0, x1) x [y0, y1) within the frame as disjoint rectangles {x0, y0, x1, y1}, each marked
  // whether every pixel of it still holds a transparent clear of +0 in every component
  // (single-sampled, nothing written there since): a few of them at most, the cleared ones none
  // too small to be worth a draw of their own.
  struct ClearPiece {
    std::array<std::int32_t, 4> rect;
    bool clear;
  };
  std::vector<ClearPiece> splitByClear(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const;
  // The bounding rectangle {x0, y0, x1, y1} of what was written since the last clear (empty when
  // nothing was), when every pixel outside it still holds that clear; none when unknown
  // (multisampled, written unbounded, never cleared).
  std::optional<std::array<std::int32_t, 4>> writtenSinceClear() const;
  // The same as the rectangles written since the clear, each {x0, y0, x1, y1} (none when nothing
  // was): read-backs read only the rows and columns they cover.
  std::optional<std::vector<std::array<std::int32_t, 4>>> writtenRectsSinceClear() const;
  // Off: read-backs read and convert every pixel, cleared or not (the test of the skipped part).
  static void setReadOnlyWritten(bool on);
  // Off: the float frame's read-backs copy the texture image (glGetTextureSubImage), which the
  // driver does for one context at a time, instead of reading the framebuffer's pixels.
  static void setReadThroughFramebuffer(bool on);
  // Off: a copy over the clear is made at once, never owed (the test of the owed copy).
  static void setOwedCopies(bool on);
  // Off: what was written since the last clear is cleared as its bounding rectangles only while
  // they cover under a quarter of the frame (else the whole frame), not as its covers while they
  // add up to less than it.
  static void setLargePartialClears(bool on);

  // Drawing on the CPU (where the driver draws on the CPU): the frame's pixels over [x0, x1) x
  // [y0, y1) (clamped to the frame) as rows of RGBA half floats that hold them now, to be read and
  // written by the caller at once; the write is recorded as boundNextWrite(x0, y0, x1, y1, cover)
  // and a draw record it. The rows are the frame's own until its next use on the GPU, which takes
  // them over first; read-backs read them where they hold everything written since the clear.
  // None for a multisampled frame, another format, a frame without texture or one over 256 MB.
  struct CpuRows {
    std::uint16_t* pixels; // row y at pixels + y * pitch
    std::size_t pitch;     // halves
  };
  std::optional<CpuRows> cpuRows(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                 const std::vector<std::array<std::int32_t, 4>>& cover = {});
  // The CPU's rows when they and the last clear hold the whole frame (nothing drawn on the GPU
  // since the clear, a clear a half float holds exactly): read-backs read them, not the texture.
  struct CpuFrame {
    const std::uint16_t* half; // null when nothing was drawn
    std::size_t pitch;         // halves
    std::array<std::uint16_t, 4> clear;
  };
  std::optional<CpuFrame> cpuFrame() const;

  // Hand-over to another thread: the producing thread fences its work on the buffer; the first
  // use on another thread's context waits for it.
  void handOver();
  void waitHandOver();
  // The hand-over wait of a reader of the pixels: a copy still owed stays owed.
  void waitHandOverToRead();

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t format() const { return format_; }
  SampleDesc sampleDesc() const { return samples_; }
  // The texture name (a whole clear still waiting is made first).
  std::uint32_t texture() const;
  // The texture to read the frame from: its own, a resolved copy (kept in `resolved`) when it is
  // multisampled, or the image whose copy it still owes (the same pixels).
  std::uint32_t singleSampledTexture(std::unique_ptr<ResourceBuffer>& resolved);

private:
  ResourceBuffer& auxiliary(std::unique_ptr<ResourceBuffer>& slot, std::uint32_t format, const float clearColor[4]);
  struct Rect {
    std::int32_t x0, y0, x1, y1;
  };
  void markWritten(bool bounded);
  // The hand-over wait alone, and the waiting whole clear made now.
  void waitFence();
  // The waiting clear and the copy still owed made now (`withCopy` false: the clear only).
  void makePendingClear(bool withCopy = true) const;
  std::uint32_t width_ = 0, height_ = 0, format_ = 0;
  // The colour of the last clear, which every pixel outside `written_` still holds (none: unknown),
  // and the rectangles written since (at most a few; beyond that the whole buffer counts).
  std::optional<std::array<float, 4>> cleared_;
  // A clear to this colour not yet made: of the rectangles `pendingRects_`, or of the whole
  // buffer when there are none.
  mutable std::optional<std::array<float, 4>> pendingClear_;
  std::vector<Rect> written_;
  // Whether a draw (a render-target or unordered-access bind) wrote since the last clear, not
  // only copies over it.
  bool drawnSinceClear_ = false;
  mutable std::vector<Rect> pendingRects_;
  // An image of the frame's size whose copy over every pixel is owed: the frame's pixels are its
  // texels (no clear is owed then).
  mutable std::shared_ptr<ResourceBuffer> owedCopy_;
  // The cover of each rectangle of `written_` (empty: the rectangle itself).
  std::vector<std::vector<Rect>> covers_;
  std::optional<Rect> nextWrite_;
  std::vector<Rect> nextCover_;
  // Empties `written_` and `covers_` together: they are read side by side.
  void forgetWritten();
  // clear() to the colour (a copy: it may be this frame's own last clear), made at once.
  void clearNow(std::array<float, 4> colour);
  // The rectangles written since the last clear as a partial clear clears them, and whether they
  // are cleared as rectangles rather than with the whole frame.
  std::vector<Rect> coveredSinceClear() const;
  bool clearsInPart(const std::vector<Rect>& covered) const;
  // Calls f with each rectangle of what was written since the clear, as tight as it is known.
  template <class F>
  void forEachCovered(F f) const;
  // The pixels of the depth, translucency and normal buffers written since clearSceneDepth, as
  // rectangles that do not overlap (none: every pixel holds its clear value).
  std::vector<Rect> sceneWritten_;
  SampleDesc samples_;
  std::uint32_t texture_ = 0;
  std::uint64_t owner_ = 0; // the context that made the texture
  std::unique_ptr<ResourceBuffer> depth_, transparent_, transparentDepth_, normal_, normalTransparent_;
  std::vector<std::unique_ptr<ResourceBuffer>> shadowMaps_;
  // Maps of an earlier camera or frame, cleared when they are next taken.
  std::vector<bool> shadowStale_;
  std::shared_ptr<GpuFence> fence_;
  std::unique_ptr<ResourceBuffer> frameCopy_;
  // The CPU's rows of the frame (cpuRows): memory of the frame's size, made on first use, and the
  // rectangles of it that hold pixels the texture does not hold yet.
  mutable std::unique_ptr<std::uint16_t[]> cpuPixels_;
  mutable std::vector<Rect> cpuRects_;
  // Whether the texture was written since the last clear (a draw, a copy, the CPU's rows taken
  // over): while not, everything written is in the CPU's rows.
  mutable bool gpuWroteSinceClear_ = false;
  // The CPU's rows into the texture (the waiting clear made first); nothing when there are none.
  void uploadCpuPixels() const;
  // Whether the CPU's rows and the last clear make the whole frame (no texel needs to be read).
  bool holdsAllOnCpu() const;
  // The halves a clear to the colour leaves, where every rounding gives the same.
  static std::optional<std::array<std::uint16_t, 4>> clearHalves(const std::array<float, 4>& colour);
};

// A read-back buffer (CPU memory standing in for a staging texture) with rows of the image's
// default pitch.
class CpuAccessBuffer {
public:
  CpuAccessBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t format);
  ~CpuAccessBuffer();
  CpuAccessBuffer(const CpuAccessBuffer&) = delete;
  CpuAccessBuffer& operator=(const CpuAccessBuffer&) = delete;
  // Copies the whole texture (single-sampled) into the buffer.
  void copyFrom(std::uint32_t texture);
  // Reads a texture of this size and format straight into memory with the given row pitch.
  static void readTexture(std::uint32_t texture, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                          void* destination, std::uint32_t pitch);

  class Mapping {
  public:
    explicit Mapping(CpuAccessBuffer& buffer);
    ~Mapping();
    const std::uint8_t* data() const { return data_; }
    std::uint32_t rowPitch() const { return pitch_; }

  private:
    CpuAccessBuffer& buffer_;
    const std::uint8_t* data_ = nullptr;
    std::uint32_t pitch_ = 0;
  };

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t pitch() const { return pitch_; }
  const std::uint8_t* data() const { return memory_.get(); }

private:
  std::uint32_t width_, height_, format_, pitch_ = 0;
  struct Free {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t, Free> memory_;
  bool alphaOnly_ = false;
};

// The preview's and the player's copy of the last frame.
struct FrameCaptureHolder {
  std::shared_ptr<ImageBuffer> image;
  std::mutex mutex;
  // Set, a 16-bit float frame is captured as a screen shows it: opaque B8G8R8X8 rows (colour
  // clamped, alpha 255), the layout of a 32-bit RGB screen image, which can use them without a
  // copy. Otherwise (and for other frame formats) R8G8B8A8 clamped as the copy pass writes it.
  bool display = false;
  // The 8-bit copy of the last frame, kept for the next one of the same size (used on the thread
  // that captures).
  std::unique_ptr<RenderBuffer> converted;
  // Images of earlier captures, written again once nobody else holds them (used under the mutex).
  std::array<std::shared_ptr<ImageBuffer>, 3> spares;
  // The rows of `image` that hold one converted pixel of a clear throughout (the bytes of that
  // pixel in `clearPixel`): a capture into the same image leaves the ones that would hold the
  // same again as they are (used under the mutex).
  struct ClearRows {
    std::weak_ptr<ImageBuffer> image;
    std::array<std::uint8_t, 4> clearPixel{};
    std::vector<std::uint8_t> rows; // 1: the row holds the clear pixel throughout
  } clearRows;
};
void captureFrameImage(FrameCaptureHolder& holder, RenderBuffer& buffer);

} // namespace Media
