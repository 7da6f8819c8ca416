#pragma once
// Turns the compressed frames of an AVI video stream into pictures, with an FFmpeg decoder chosen
// by the stream's FourCC. One frame goes in and at most one picture comes out; the decoder runs
// on the calling thread (one decoder thread), inside the fault guard. A decoder that faulted is
// dropped and a fresh one is opened, so the next frame must start at a key frame again.
#include <cstdint>
#include <vector>

#include "Media/Image/ImageBuffer.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace Media {

class VideoDecompressor {
public:
  // Bytes after the frame data that must exist and be zero for the decoder.
  static constexpr std::uint32_t kInputPadding = 64;

  VideoDecompressor() = default;
  ~VideoDecompressor();
  VideoDecompressor(const VideoDecompressor&) = delete;
  VideoDecompressor& operator=(const VideoDecompressor&) = delete;

  // Finds a decoder for the stream's handler code, else for the format's compression code, and
  // opens it with the stream format (BITMAPINFOHEADER and the codec data that follows it).
  bool open(std::uint32_t handler, const std::uint8_t* format, std::uint32_t formatSize);
  bool isOpen() const { return context_ != nullptr; }
  // True while the decoder has not said what pictures it makes (known after the first picture).
  bool needsProbe() const;
  // Accepts the layout when the decoder's pictures can be given in it: "YUY2" 16 bits for
  // YUV and grey pictures, BI_RGB 32 or 24 bits for RGB and palette pictures. Sets outputFormat.
  bool setOutputFormat(std::uint32_t compression, std::uint16_t bits);
  // Decodes one frame (data followed by kInputPadding zero bytes). A frame of size 0 keeps the
  // last picture. False when the decoder gives no picture for the frame, or one that cannot be
  // converted (no format, planes missing; logged once).
  bool decode(const std::uint8_t* data, std::uint32_t size, bool delta);
  // The current picture into an image of the output format (scaled if its size differs); false
  // without a picture.
  bool convertTo(ImageBuffer& image);
  // Drops the decoder's reference frames and the picture (before a new start at a key frame).
  void flush();
  // Threads of one picture's conversion for every decompressor (0: by the picture's height, a
  // band of at least 256 rows each, at most 4). The pictures are the same with any count.
  static void setConversionThreads(int threads);
  void close();

  BitmapInfoHeader outputFormat;

private:
  bool openContext();
  void abandonContext();

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  int swsKey_[6] = {0, 0, -1, 0, 0, 0}; // width, height, pixel format, range, output format, threads
  bool picture_ = false;
  bool damageSaid_ = false; // the one log line about pictures that cannot be converted
  int codecId_ = 0;
  std::uint32_t codecTag_ = 0;
  BitmapInfoHeader source_;
  std::vector<std::uint8_t> extradata_;
};

} // namespace Media
