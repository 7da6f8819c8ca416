/*
 * Drives one FFmpeg decoder and one scaler for a video stream. open chooses the codec and keeps
 * its id, tag and extradata, from which openContext can build a decoder again after a fault.
 * decode leaves its result in frame_, and picture_ says whether that frame may be used; convertTo
 * then scales it into the caller's image. The scaler is kept between pictures while the source
 * size, range, formats and thread count stay the same.
 */
#include "Media/Codec/VideoDecompressor.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Media/Codec/FfmpegCodec.h"
#include "Media/Codec/FfmpegFrames.h"
#include "Media/Codec/RiffFile.h"
#include "System/Log.h"

namespace Media {

namespace {
constexpr std::uint32_t kYuy2 = makeFourCC('Y', 'U', 'Y', '2');

bool isFullRangeFormat(int format)
{
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// Palette pictures count as RGB because their entries are colours. A format without a descriptor
// counts as not RGB.
bool isRgbLike(int format)
{
  const AVPixFmtDescriptor* d = ffmpeg().av_pix_fmt_desc_get(AVPixelFormat(format));
  return d && (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0;
}

// Shared by all decompressors. Relaxed loads are enough, since no other data is published through
// this number.
std::atomic<int> g_conversionThreads{0};

int conversionThreads(int height)
{
  const int fixed = g_conversionThreads.load(std::memory_order_relaxed);
  // A height of 1080 gives 4 threads, 720 gives 2, and anything below 512 gives 1.
  return fixed > 0 ? fixed : std::clamp(height / 256, 1, 4);
}

// The image's memory stays the image's: the frame that wraps it frees nothing.
void keepMemory(void*, std::uint8_t*) {}
} // namespace

void VideoDecompressor::setConversionThreads(int threads) { g_conversionThreads.store(std::max(threads, 0)); }

VideoDecompressor::~VideoDecompressor() { close(); }

bool VideoDecompressor::open(std::uint32_t handler, const std::uint8_t* format, std::uint32_t formatSize)
{
  close();
  if (!prepareFfmpeg()) {
    return false;
  }
  // The header is copied whole and the bytes after it become the extradata, so a format shorter
  // than the header must be refused first.
  if (!format || formatSize < sizeof(BitmapInfoHeader)) {
    return false;
  }
  std::memcpy(&source_, format, sizeof source_);
  AVCodecID id = handler ? findVideoCodec(handler) : AV_CODEC_ID_NONE;
  if (id == AV_CODEC_ID_NONE) {
    id = findVideoCodec(source_.biCompression);
  }
  if (id == AV_CODEC_ID_NONE || !ffmpeg().avcodec_find_decoder(id)) {
    return false;
  }
  codecId_ = int(id);
  codecTag_ = source_.biCompression;
  extradata_.assign(format + sizeof(BitmapInfoHeader), format + formatSize);
  return openContext();
}

bool VideoDecompressor::openContext()
{
  const AVCodec* codec = ffmpeg().avcodec_find_decoder(AVCodecID(codecId_));
  if (!codec) {
    return false;
  }
  AVCodecContext* c = ffmpeg().avcodec_alloc_context3(codec);
  if (!c) {
    return false;
  }
  c->codec_tag = codecTag_;
  c->width = source_.biWidth;
  // A negative height in a bitmap header marks the row order, while the decoder wants a plain row
  // count: -1080 becomes 1080.
  c->height = source_.biHeight < 0 ? -source_.biHeight : source_.biHeight;
  c->bits_per_coded_sample = source_.biBitCount;
  // One decoder thread: a fault stays on the guarded thread, and one frame in gives one out.
  c->thread_count = 1;
  c->thread_type = 0;
  // 1 << 28 is 268,435,456 pixels, as in a picture of 16384 x 16384; the decoder refuses larger
  // ones instead of allocating for them.
  c->max_pixels = 1 << 28;
  if (!extradata_.empty()) {
    // The decoder may read a little past the extradata, so the padding has to exist and be zero.
    // The block must come from FFmpeg's allocator because the context owns it and frees it with
    // itself.
    c->extradata = static_cast<std::uint8_t*>(ffmpeg().av_mallocz(extradata_.size() + kInputPadding));
    if (!c->extradata) {
      ffmpeg().avcodec_free_context(&c);
      return false;
    }
    std::memcpy(c->extradata, extradata_.data(), extradata_.size());
    c->extradata_size = int(extradata_.size());
  }
  int result = 0;
  try {
    runDecoderGuarded([&] { result = ffmpeg().avcodec_open2(c, codec, nullptr); }, "avcodec_open2",
                      "Media::VideoDecompressor::open");
  } catch (const std::exception&) {
    return false; // the context is left as it was at the fault
  }
  if (result < 0) {
    ffmpeg().avcodec_free_context(&c);
    return false;
  }
  // The context becomes a member only once it is open, so isOpen never reports a half-made
  // decoder. From here on close can release it together with the frame and packet.
  context_ = c;
  frame_ = ffmpeg().av_frame_alloc();
  packet_ = ffmpeg().av_packet_alloc();
  picture_ = false;
  if (!frame_ || !packet_) {
    close();
    return false;
  }
  return true;
}

// Clears the pointers without freeing what they point to. The next decode finds context_ null and
// opens a fresh decoder. The scaler is not part of the decoder and stays.
void VideoDecompressor::abandonContext()
{
  // The decoder stopped in the middle of its work: nothing of it is touched again.
  context_ = nullptr;
  frame_ = nullptr;
  packet_ = nullptr;
  picture_ = false;
}

bool VideoDecompressor::needsProbe() const { return context_ && context_->pix_fmt == AV_PIX_FMT_NONE && !picture_; }

bool VideoDecompressor::setOutputFormat(std::uint32_t compression, std::uint16_t bits)
{
  if (!context_) {
    return false;
  }
  // The format of a real picture takes precedence over the one the context announces.
  const int format = picture_ ? frame_->format : int(context_->pix_fmt);
  if (format == AV_PIX_FMT_NONE) {
    return false;
  }
  bool accepted = false;
  if (compression == kYuy2 && bits == 16) {
    accepted = !isRgbLike(format);
  } else if (compression == 0 && (bits == 32 || bits == 24)) {
    // Every known pixel format passes here, YUV ones included; only the YUY2 branch looks at the
    // format.
    accepted = true;
  }
  if (!accepted) {
    return false;
  }
  outputFormat = BitmapInfoHeader{};
  outputFormat.biWidth = source_.biWidth;
  outputFormat.biHeight = source_.biHeight < 0 ? -source_.biHeight : source_.biHeight;
  outputFormat.biBitCount = bits;
  outputFormat.biCompression = compression;
  // Rows are padded to a multiple of 4 bytes: at 24 bits a width of 5 needs 15 bytes and takes 16.
  outputFormat.biSizeImage =
      std::uint32_t(outputFormat.biHeight) * ((std::uint32_t(outputFormat.biWidth) * (bits / 8u) + 3u) & ~3u);
  return true;
}

bool VideoDecompressor::decode(const std::uint8_t* data, std::uint32_t size, bool delta)
{
  // A codec id of 0 means that open has not found a codec yet. Otherwise a missing context is
  // built again here, which is how decoding resumes after a fault.
  if (!context_ && (codecId_ == 0 || !openContext())) {
    return false;
  }
  if (size == 0) {
    return picture_; // an empty chunk repeats the last picture
  }
  // Cleared before the decoder runs, so a failure on any path below cannot leave the previous
  // picture looking current.
  picture_ = false;
  ffmpeg().av_frame_unref(frame_);
  packet_->data = const_cast<std::uint8_t*>(data);
  packet_->size = int(size);
  packet_->flags = delta ? 0 : AV_PKT_FLAG_KEY;
  AVCodecContext* c = context_;
  AVFrame* f = frame_;
  AVPacket* p = packet_;
  int received = 0;
  try {
    runDecoderGuarded(
        [&] {
          // AVERROR(EAGAIN) means the decoder takes no input until its waiting output is read. The
          // loop discards those pictures, then the same packet is sent again.
          int sent = ffmpeg().avcodec_send_packet(c, p);
          if (sent == AVERROR(EAGAIN)) {
            // Pictures left from an earlier frame go first.
            while (ffmpeg().avcodec_receive_frame(c, f) == 0) {
            }
            sent = ffmpeg().avcodec_send_packet(c, p);
          }
          // Zero means a picture arrived. A send error, or a decoder that wants more input first,
          // leaves a negative value and so no picture for this frame.
          received = sent < 0 ? sent : ffmpeg().avcodec_receive_frame(c, f);
        },
        "avcodec_send_packet", "Media::VideoDecompressor::decode");
  } catch (...) {
    // The exception still reaches the caller, but the decoder is dropped first so that no later
    // call, close included, touches it.
    abandonContext();
    throw;
  }
  // The packet only borrowed the caller's bytes; clearing it keeps no pointer to a buffer the
  // caller may free.
  packet_->data = nullptr;
  packet_->size = 0;
  if (received == 0) {
    // The scaler takes a frame on trust: one without a usable picture is no picture.
    if (const char* fault = Ffmpeg::pictureFault(ffmpeg(), f)) {
      // The flag is not reset by close or open, so the warning appears once per object, not once
      // per stream.
      if (!std::exchange(damageSaid_, true)) {
        System::Log::warn("Media::VideoDecompressor::decode", "%s; such frames give no picture.", fault);
      }
      ffmpeg().av_frame_unref(f);
      received = -1;
    }
  }
  picture_ = received == 0;
  return picture_;
}

bool VideoDecompressor::convertTo(ImageBuffer& image)
{
  if (!picture_ || !frame_ || image.width() == 0 || image.height() == 0) {
    return false;
  }
  const int destination = image.format() == 107 ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_BGRA;
  // Full range is told either by the frame's own field or by the YUVJ formats, which carry it in
  // the format itself.
  const int range = frame_->color_range == AVCOL_RANGE_JPEG || isFullRangeFormat(frame_->format) ? 1 : 0;
  const int threads = conversionThreads(int(image.height()));
  const int key[6] = {frame_->width, frame_->height, frame_->format, range, destination, threads};
  if (!sws_ || std::memcmp(key, swsKey_, sizeof key) != 0) {
    ffmpeg().sws_freeContext(sws_);
    // A 1080p picture takes longer to convert than to decode: its rows are converted in bands
    // on the scaler's own threads.
    sws_ = ffmpeg().sws_alloc_context();
    if (!sws_) {
      return false;
    }
    ffmpeg().av_opt_set_int(sws_, "srcw", frame_->width, 0);
    ffmpeg().av_opt_set_int(sws_, "srch", frame_->height, 0);
    ffmpeg().av_opt_set_int(sws_, "src_format", frame_->format, 0);
    ffmpeg().av_opt_set_int(sws_, "dstw", int(image.width()), 0);
    ffmpeg().av_opt_set_int(sws_, "dsth", int(image.height()), 0);
    ffmpeg().av_opt_set_int(sws_, "dst_format", destination, 0);
    ffmpeg().av_opt_set_int(sws_, "sws_flags", SWS_BICUBIC, 0);
    ffmpeg().av_opt_set_int(sws_, "threads", threads, 0);
    if (ffmpeg().sws_init_context(sws_, nullptr, nullptr) < 0) {
      ffmpeg().sws_freeContext(sws_);
      sws_ = nullptr;
      swsKey_[2] = -1;
      return false;
    }
    // Full-range pictures (MJPEG) become limited-range YUY2, which the YUV tables expect.
    const int* table = ffmpeg().sws_getCoefficients(SWS_CS_DEFAULT);
    // Both sides use the same coefficients, so only the range can change: limited for YUY2, full
    // for BGRA. Brightness 0 and 1 << 16 (1.0 in 16.16 fixed point) for contrast and saturation
    // leave the picture unadjusted.
    ffmpeg().sws_setColorspaceDetails(sws_, table, range, table, destination == AV_PIX_FMT_YUYV422 ? 0 : 1, 0, 1 << 16,
                                      1 << 16);
    // Stored only after the setup succeeded, so a failed one is tried again with the next picture.
    std::memcpy(swsKey_, key, sizeof key);
  }
  AVFrame* out = ffmpeg().av_frame_alloc();
  if (!out) {
    return false;
  }
  out->format = destination;
  out->width = int(image.width());
  out->height = int(image.height());
  out->data[0] = image.data();
  out->linesize[0] = int(image.pitch());
  // The scaler allocates its own destination when the frame has no buffer. Wrapping the image's
  // memory makes it write there, and freeing the frame then releases only the wrapper.
  out->buf[0] = ffmpeg().av_buffer_create(image.data(), image.size(), keepMemory, nullptr, 0);
  const int scaled = out->buf[0] ? ffmpeg().sws_scale_frame(sws_, out, frame_) : -1;
  ffmpeg().av_frame_free(&out);
  return scaled >= 0;
}

void VideoDecompressor::flush()
{
  picture_ = false;
  if (context_) {
    ffmpeg().avcodec_flush_buffers(context_);
  }
  if (frame_) {
    ffmpeg().av_frame_unref(frame_);
  }
}

void VideoDecompressor::close()
{
  // No usable picture has pixel format -1, so the old key cannot match after this.
  swsKey_[2] = -1;
  picture_ = false;
  if (!sws_ && !packet_ && !frame_ && !context_) {
    return; // nothing made, and FFmpeg perhaps never loaded
  }
  const Ffmpeg::Functions& av = ffmpeg();
  av.sws_freeContext(sws_);
  sws_ = nullptr;
  // These calls accept null and reset the pointer they are given, so close also works on a partly
  // built decoder and can be repeated. sws_freeContext takes the pointer by value, hence the reset
  // by hand.
  av.av_packet_free(&packet_);
  av.av_frame_free(&frame_);
  av.avcodec_free_context(&context_);
}

} // namespace Media
