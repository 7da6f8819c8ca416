#include "Plugin/File/AviFileInput.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Media/Audio/AudioBuffer.h"
#include "Media/Codec/RiffFile.h"
#include "Media/Image/SharedDibBuffer.h"
#include "Plugin/InputPlugin.h"

namespace Plugin {

using Media::makeFourCC;

namespace {
constexpr std::uint32_t kYuy2 = makeFourCC('Y', 'U', 'Y', '2');
constexpr std::uint32_t kPa64 = makeFourCC('P', 'A', '6', '4');
constexpr std::uint32_t kHf64 = makeFourCC('H', 'F', '6', '4');

std::uint32_t dibImageSize(std::uint32_t width, std::uint32_t height, std::uint32_t bits)
{
  return height * ((width * bits / 8u + 3u) & ~3u);
}

// Room for a frame's data and the zero padding a decoder reads past it.
std::uint8_t* frameBuffer(System::AlignedBuffer& buffer, std::uint32_t size)
{
  const std::uint32_t padding = Media::VideoDecompressor::kInputPadding;
  buffer.allocMemory(size + padding);
  std::memset(buffer.data + size, 0, padding);
  return buffer.data;
}
} // namespace

AviFileInput::~AviFileInput()
{
  videoDecompressor_.close();
  audioDecompressor_.close();
}

bool AviFileInput::setupVideo()
{
  if (!hasVideo() || videoFrameCount <= 0 || videoFormat_.size() < sizeof(Media::BitmapInfoHeader)) {
    return false;
  }
  Media::BitmapInfoHeader source;
  std::memcpy(&source, videoFormat_.data(), sizeof source);
  const auto w = std::uint32_t(width), h = std::uint32_t(height);
  if (equalFourCC(fourcc_, 0) || equalFourCC(fourcc_, kYuy2) || equalFourCC(fourcc_, kPa64) ||
      equalFourCC(fourcc_, kHf64)) {
    // Raw frames: the pixel format follows from the layout; a bit count that does not fit it is
    // not read.
    std::uint32_t compression = 0;
    if (equalFourCC(fourcc_, kYuy2)) {
      compression = kYuy2;
      pixelFormat = source.biBitCount == 16 ? 107 : 0;
    } else if (equalFourCC(fourcc_, kPa64)) {
      compression = kPa64;
      pixelFormat = source.biBitCount == 64 ? 11 : 0;
    } else if (equalFourCC(fourcc_, kHf64)) {
      compression = kHf64;
      pixelFormat = source.biBitCount == 64 ? 10 : 0;
    } else {
      pixelFormat = source.biBitCount == 32 ? 87 : source.biBitCount == 24 ? 88 : 0;
    }
    if (pixelFormat == 0) {
      return false;
    }
    rawVideo_ = true;
    rawFormat_ = Media::BitmapInfoHeader{};
    rawFormat_.biWidth = width;
    // A negative height marks rows stored from the top (RGB); YUV and 64-bit rows always are.
    rawFormat_.biHeight = source.biHeight < 0 ? -height : height;
    rawFormat_.biBitCount = source.biBitCount;
    rawFormat_.biCompression = compression;
    rawFormat_.biSizeImage = dibImageSize(w, h, source.biBitCount);
    // Chunks shorter than the picture are no frames: a stream without one whole frame has no
    // video.
    const std::uint32_t imageSize = rawFormat_.biSizeImage;
    if (std::none_of(videoIndex_.begin(), videoIndex_.end(),
                     [&](const VideoEntry& e) { return e.size >= imageSize; })) {
      InputPlugin::refuseOpen("Plugin::AviFileInput::open", "no raw frame holds the whole picture.");
      rawVideo_ = false;
      return false;
    }
    return true;
  }
  if (!videoDecompressor_.open(fourcc_, videoFormat_.data(), std::uint32_t(videoFormat_.size()))) {
    return false;
  }
  if (videoDecompressor_.needsProbe()) {
    // Some decoders tell their picture layout only after the first picture.
    const auto first = std::find_if(videoIndex_.begin(), videoIndex_.end(),
                                    [](const VideoEntry& e) { return e.size > 0 && !e.delta; });
    if (first != videoIndex_.end()) {
      System::AlignedBuffer buffer;
      std::uint8_t* data = frameBuffer(buffer, first->size);
      file_.readBlockAt(first->offset, data, first->size);
      videoDecompressor_.decode(data, first->size, false);
    }
  }
  const bool negotiated = videoDecompressor_.setOutputFormat(kYuy2, 16) || videoDecompressor_.setOutputFormat(0, 32) ||
                          videoDecompressor_.setOutputFormat(0, 24);
  videoDecompressor_.flush();
  if (!negotiated) {
    videoDecompressor_.close();
    return false;
  }
  const Media::BitmapInfoHeader& out = videoDecompressor_.outputFormat;
  pixelFormat = out.biCompression == kYuy2 ? 107 : out.biBitCount == 32 ? 87 : 88;
  return true;
}

bool AviFileInput::setupAudio()
{
  if (!hasAudio() || audioSampleCount <= 0 || audioFormat_.size() < 16) {
    return false;
  }
  const std::uint8_t* f = audioFormat_.data();
  std::uint32_t tag = std::uint32_t(f[0] | (f[1] << 8));
  // An extensible format of integer PCM or float is read as such.
  if (tag == 0xFFFE && audioFormat_.size() >= 40) {
    const std::uint32_t sub = Media::extensibleFormatTag(f + 24);
    if (sub == 1 || sub == 3) {
      tag = sub;
    }
  }
  if (tag == 1 || tag == 3) {
    if (!Media::setPcmOutput(audioOutput_, std::int32_t(tag), audioBits, audioChannels, audioSampleRate)) {
      InputPlugin::refuseOpen("Plugin::AviFileInput::open", "no audio stream holds that much a second.");
      return false;
    }
  } else {
    if (!audioDecompressor_.open(f, std::uint32_t(audioFormat_.size()))) {
      return false;
    }
    audioOutput_ = audioDecompressor_.outputFormat;
    // One block decoded at once tells how many samples a block holds, for exact jumps.
    const auto align = std::uint32_t(std::max(audioDecompressor_.sourceBlockAlign(), 0));
    if (align > 0 && !audioIndex_.empty() && audioIndex_.front().size >= align) {
      file_.readBlockAt(audioIndex_.front().offset, audioDecompressor_.reserveSource(align), align);
      audioDecompressor_.commitSource(align);
      audioDecompressor_.decode();
      audioDecompressor_.reset();
    }
  }
  const Media::WaveFormat& o = audioOutput_;
  if (!Media::isAcceptedOutput(o)) {
    audioDecompressor_.close();
    return false;
  }
  audioFormatTag = o.formatTag;
  audioBits = o.bits;
  audioChannels = o.channels;
  audioSampleRate = o.sampleRate;
  return true;
}

std::shared_ptr<Media::ImageBuffer> AviFileInput::readVideo(std::int32_t frame)
{
  if (!hasVideo() || videoIndex_.empty()) {
    return nullptr;
  }
  const std::int32_t b = std::clamp(frame, 0, std::int32_t(videoIndex_.size()) - 1);
  if (rawVideo_) {
    // No key frames to walk; an empty chunk repeats the frame before it.
    std::int32_t i = b;
    while (i > 0 && videoIndex_[std::size_t(i)].size == 0) {
      --i;
    }
    const VideoEntry& e = videoIndex_[std::size_t(i)];
    // A chunk that does not hold the whole picture is no frame; it is refused before anything is
    // allocated for the picture it declares.
    const std::uint32_t imageSize = rawFormat_.biSizeImage;
    if (e.size < imageSize) {
      return nullptr;
    }
    auto image = Media::createImageBuffer(std::uint32_t(pixelFormat), std::uint32_t(width), std::uint32_t(height));
    Media::SharedDibBuffer& shared = Media::SharedDibBuffer::input();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.header = rawFormat_;
    shared.buffer.allocMemory(imageSize);
    file_.readBlockAt(e.offset, shared.buffer.data, imageSize);
    image->convertFrom(shared.header, shared.buffer.data);
    return image;
  }
  // A decoded picture writes every byte of its rows: without padding after them it may take the
  // memory of a picture let go (on this path fresh pages cost more than the conversion itself).
  const auto format = std::uint32_t(pixelFormat), w = std::uint32_t(width), h = std::uint32_t(height);
  const bool unpadded =
      Media::ImageBuffer::getDefaultPitchSize(format, w) == w * Media::ImageBuffer::bytesPerPixel(format);
  auto image = unpadded ? Media::createRecycledImageBuffer(format, w, h) : Media::createImageBuffer(format, w, h);
  Media::SharedDibBuffer& shared = Media::SharedDibBuffer::input();
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (b == lastFrame_) {
    return videoDecompressor_.convertTo(*image) ? image : nullptr;
  }
  std::int32_t c = b;
  while (c > 0 && videoIndex_[std::size_t(c)].delta && c != lastFrame_ + 1) {
    --c;
  }
  if (c != lastFrame_ + 1) {
    videoDecompressor_.flush();
  }
  // Until the walk succeeds the decoder state counts as unknown.
  lastFrame_ = -256;
  for (std::int32_t i = c; i <= b; ++i) {
    const VideoEntry& e = videoIndex_[std::size_t(i)];
    if (e.size == 0) {
      videoDecompressor_.decode(nullptr, 0, e.delta != 0);
      continue;
    }
    std::uint8_t* data = frameBuffer(shared.buffer, e.size);
    file_.readBlockAt(e.offset, data, e.size);
    videoDecompressor_.decode(data, e.size, e.delta != 0);
  }
  lastFrame_ = b;
  return videoDecompressor_.convertTo(*image) ? image : nullptr;
}

std::shared_ptr<Media::AudioBlockBuffer> AviFileInput::readAudio(std::int32_t block)
{
  if (!hasAudio()) {
    return nullptr;
  }
  Media::SharedPcmBuffer& shared = Media::SharedPcmBuffer::input();
  std::lock_guard<std::mutex> lock(shared.mutex);
  const Media::WaveFormat& o = audioOutput_;
  shared.formatTag = o.formatTag;
  shared.sampleRate = o.sampleRate;
  shared.bits = o.bits;
  shared.channels = o.channels;
  const std::uint32_t need = std::uint32_t(o.blockAlign) * std::uint32_t(o.sampleRate);
  shared.buffer.allocMemory(need);
  std::memset(shared.buffer.data, 0, need);
  std::uint8_t* out = shared.buffer.data;
  std::uint32_t written = 0;
  const bool decoding = audioDecompressor_.isOpen();
  std::size_t entry = 0;
  std::uint64_t from = 0;
  if (decoding && block == lastBlock_ + 1) {
    written += audioDecompressor_.take(out, need);
    entry = nextAudioEntry_;
  } else if (block >= 0) {
    // The stream byte of the block: whole blocks of the stream's alignment, in 64 bits from
    // rate and scale (so that no rounding of rate / scale accumulates). Where the samples of a
    // block are known, the jump goes to the block holding the first sample, whose earlier
    // samples are dropped.
    std::uint64_t position = 0;
    std::uint64_t skip = 0;
    const std::int32_t perBlock = decoding ? audioDecompressor_.samplesPerBlock() : 0;
    if (perBlock > 0) {
      const std::uint64_t sample = std::uint64_t(block) * std::uint64_t(o.sampleRate);
      const std::uint64_t k = sample / std::uint64_t(perBlock);
      position = k * std::uint64_t(audioDecompressor_.sourceBlockAlign());
      skip = (sample - k * std::uint64_t(perBlock)) * std::uint64_t(o.blockAlign);
    } else {
      position = std::uint64_t(audioRate_) * std::uint64_t(block) / audioScale_ * audioBlockAlign_;
    }
    const auto after = std::lower_bound(audioIndex_.begin(), audioIndex_.end(), position,
                                        [](const AudioEntry& e, std::uint64_t p) { return e.position < p; });
    entry = after == audioIndex_.begin() ? 0 : std::size_t(after - audioIndex_.begin()) - 1;
    from = entry < audioIndex_.size() ? position - std::min(position, audioIndex_[entry].position) : 0;
    if (decoding) {
      audioDecompressor_.reset();
      audioDecompressor_.skipOutput(skip);
    }
  } else {
    entry = audioIndex_.size(); // before the stream: silence
  }
  lastBlock_ = -256;
  while (written < need && entry < audioIndex_.size()) {
    const AudioEntry& e = audioIndex_[entry];
    ++entry;
    if (from >= e.size) {
      from = 0;
      continue;
    }
    const auto n = std::uint32_t(e.size - from);
    if (decoding) {
      std::uint8_t* to = audioDecompressor_.reserveSource(n);
      file_.readBlockAt(e.offset + from, to, n);
      audioDecompressor_.commitSource(n);
      audioDecompressor_.decode(entry == audioIndex_.size());
      written += audioDecompressor_.take(out + written, need - written);
    } else {
      const std::uint32_t m = std::min(n, need - written);
      file_.readBlockAt(e.offset + from, out + written, m);
      written += m;
    }
    from = 0;
  }
  lastBlock_ = block;
  nextAudioEntry_ = entry;
  return std::make_shared<Media::AudioBlockBuffer>(out, need, o.formatTag, o.bits, o.channels);
}

} // namespace Plugin
