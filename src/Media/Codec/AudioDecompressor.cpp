/*
 * Compressed bytes enter through insertSourceData(), or reserveSource() followed by
 * commitSource(), and decode() cuts them into packets that decodePacket() sends to the FFmpeg
 * decoder. Each usable frame passes through convertFrame(), which appends 16-bit samples to
 * output_, and take() hands them out. fill_ counts the source bytes waiting in input_, and
 * remaining_ the decoded bytes not yet taken, measured from the end of output_. open() stores all
 * that openContext() needs, so reset() and decode() can build a new decoder without the caller's
 * format block. After a fault inside the decoder its objects are dropped unfreed, and codecId_
 * keeps the stream open.
 */
#include "Media/Codec/AudioDecompressor.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Media/Codec/FfmpegCodec.h"
#include "Media/Codec/FfmpegFrames.h"
#include "Media/Codec/RiffFile.h"
#include "System/Exception.h"
#include "System/Log.h"

namespace Media {

namespace {
constexpr std::uint32_t kPadding = AV_INPUT_BUFFER_PADDING_SIZE;

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p)
{
  // Each byte is widened before its shift; p[3] << 24 as a plain int could run into the sign bit.
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
} // namespace

bool isAcceptedOutput(const WaveFormat& o)
{
  const bool layout = (o.formatTag == 1 && (o.bits == 16 || o.bits == 24)) || (o.formatTag == 3 && o.bits == 32);
  return layout && o.channels > 0 && std::int64_t(o.blockAlign) == std::int64_t(o.channels) * o.bits / 8 &&
         o.sampleRate > 0 && o.sampleRate <= Ffmpeg::kMaxSoundRate &&
         std::int64_t(o.blockAlign) * o.sampleRate <= kMaxBytesPerSecond;
}

bool setPcmOutput(WaveFormat& out, std::int32_t tag, std::int32_t bits, std::int32_t channels, std::int32_t rate)
{
  // 16-bit stereo at 44100 Hz gives a block of 2 * 16 / 8 = 4 bytes and 176400 bytes per second.
  // With a rate of at least 1 the bound below also makes both values fit the 32-bit fields.
  const std::int64_t blockAlign = std::int64_t(channels) * bits / 8;
  const std::int64_t perSecond = blockAlign * rate;
  if (blockAlign < 0 || rate < 0 || perSecond > kMaxBytesPerSecond) {
    return false;
  }
  out.formatTag = tag;
  out.bits = bits;
  out.channels = channels;
  out.sampleRate = rate;
  out.blockAlign = std::int32_t(blockAlign);
  out.bytesPerSecond = std::int32_t(perSecond);
  return true;
}

AudioDecompressor::~AudioDecompressor() { close(); }

bool AudioDecompressor::open(const std::uint8_t* format, std::uint32_t formatSize)
{
  close();
  if (!prepareFfmpeg()) {
    return false;
  }
  // 16 bytes reach to the end of the bits field (offset 14 plus 2); the cbSize field after it may
  // be absent.
  if (!format || formatSize < 16) {
    return false;
  }
  source_.formatTag = u16(format);
  source_.channels = u16(format + 2);
  source_.sampleRate = std::int32_t(u32(format + 4));
  source_.bytesPerSecond = std::int32_t(u32(format + 8));
  source_.blockAlign = u16(format + 12);
  source_.bits = u16(format + 14);
  // Codec data: cbSize bytes after the 18-byte header, never more than the format holds.
  std::uint32_t extraStart = 18;
  // A 30-byte format that claims 50 bytes of codec data gets min(50, 30 - 18) = 12.
  std::uint32_t extraSize = formatSize >= 18 ? std::min<std::uint32_t>(u16(format + 16), formatSize - 18) : 0;
  std::uint32_t tag = std::uint32_t(source_.formatTag);
  // The extensible form puts 22 bytes before the codec data: 2 of valid bits, 4 of channel mask
  // and the 16-byte SubFormat GUID, which therefore starts at 18 + 6 = 24. Codec data then begins
  // at 40.
  if (tag == 0xFFFE) {
    if (extraSize < 22) {
      return false;
    }
    tag = extensibleFormatTag(format + 24);
    extraStart += 22;
    extraSize -= 22;
  }
  if (source_.channels <= 0 || source_.sampleRate <= 0 || tag == 0 || tag == 1 || tag == 3) {
    return false;
  }
  const AVCodecID id = findAudioCodec(tag);
  // FFmpeg can know the codec ID while the loaded build has no decoder for it, so both are tested.
  if (id == AV_CODEC_ID_NONE || !ffmpeg().avcodec_find_decoder(id)) {
    return false;
  }
  // From here on isOpen() answers true, which is why the failures below go through close().
  codecId_ = int(id);
  codecTag_ = tag;
  extradata_.assign(format + extraStart, format + extraStart + extraSize);
  // 16-bit output of the stream's channels and rate; a second of it beyond any stream is refused.
  if (!setPcmOutput(outputFormat, 1, 16, source_.channels, source_.sampleRate)) {
    close();
    return false;
  }
  // Two seconds of output, as much source as a reader appends between two decodes.
  const std::uint64_t capacity = 2ull * std::uint64_t(outputFormat.bytesPerSecond);
  inputCapacity_ = std::uint32_t(capacity);
  // The padding lies beyond inputCapacity_, so even a full input is followed by bytes the decoder
  // may read past the end.
  input_.assign(inputCapacity_ + kPadding, 0);
  fill_ = 0;
  remaining_ = 0;
  if (!openContext()) {
    close();
    return false;
  }
  return true;
}

// Builds context, parser, frame and packet from the stored stream values. Besides open(), reset()
// calls it for a fresh decoder and decode() when a fault has left none.
bool AudioDecompressor::openContext()
{
  const AVCodec* codec = ffmpeg().avcodec_find_decoder(AVCodecID(codecId_));
  AVCodecContext* c = codec ? ffmpeg().avcodec_alloc_context3(codec) : nullptr;
  if (!c) {
    return false;
  }
  c->codec_tag = codecTag_;
  c->sample_rate = source_.sampleRate;
  ffmpeg().av_channel_layout_default(&c->ch_layout, source_.channels);
  c->block_align = source_.blockAlign;
  c->bits_per_coded_sample = source_.bits;
  c->bit_rate = std::int64_t(source_.bytesPerSecond) * 8;
  // One thread keeps decoding on the calling thread, inside the guard around each call.
  c->thread_count = 1;
  if (!extradata_.empty()) {
    // avcodec_free_context releases extradata with FFmpeg's own allocator, so the block must come
    // from it; av_mallocz also zeroes the padding.
    c->extradata = static_cast<std::uint8_t*>(ffmpeg().av_mallocz(extradata_.size() + kPadding));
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
                      "Media::AudioDecompressor::open");
  } catch (const std::exception&) {
    return false;
  }
  if (result < 0) {
    ffmpeg().avcodec_free_context(&c);
    return false;
  }
  context_ = c;
  // Null is no failure: FFmpeg has no parser for this codec, and decode() then cuts by block
  // alignment. framed_ remembers the answer while parser_ is null after a fault.
  parser_ = ffmpeg().av_parser_init(codecId_);
  framed_ = parser_ != nullptr;
  frame_ = ffmpeg().av_frame_alloc();
  packet_ = ffmpeg().av_packet_alloc();
  if (!frame_ || !packet_) {
    close();
    return false;
  }
  return true;
}

// Forgets the objects without freeing them, because freeing would run code of a decoder whose
// state is unknown after a fault. The input goes too, so the bytes that faulted are not fed to the
// next decoder.
void AudioDecompressor::abandonContext()
{
  context_ = nullptr;
  parser_ = nullptr;
  frame_ = nullptr;
  packet_ = nullptr;
  remaining_ = 0;
  fill_ = 0;
}

std::uint32_t AudioDecompressor::room() const { return inputCapacity_ - fill_; }

std::uint8_t* AudioDecompressor::reserveSource(std::uint32_t n)
{
  // The sum is made in 64 bits so that a huge n cannot wrap round and pass the test.
  if (std::uint64_t(fill_) + n > inputCapacity_) {
    throw System::makeException("Media::AudioDecompressor::insertSourceData", "not enough source buffer.");
  }
  return input_.data() + fill_;
}

void AudioDecompressor::commitSource(std::uint32_t n) { fill_ += std::min(n, inputCapacity_ - fill_); }

void AudioDecompressor::insertSourceData(const std::uint8_t* data, std::uint32_t n)
{
  std::uint8_t* to = reserveSource(n);
  if (n) {
    std::memcpy(to, data, n);
  }
  commitSource(n);
}

void AudioDecompressor::decode(bool endOfStream)
{
  // Output not yet taken is discarded here, so callers empty it with take() before they decode
  // again.
  output_.clear();
  remaining_ = 0;
  if (!context_ && (codecId_ == 0 || !openContext())) {
    return;
  }
  std::uint32_t consumed = 0;
  if (parser_) {
    AVCodecContext* c = context_;
    AVCodecParserContext* parser = parser_;
    // Every round consumes input or yields a frame; the bound only guards against a parser that
    // does neither.
    for (std::uint32_t rounds = 0; rounds <= fill_ + 64; ++rounds) {
      // With the input used up, one last parse with null data and size 0 makes the parser give out
      // the frame it holds. This happens only at the end of the stream; otherwise that frame waits
      // for more bytes.
      const bool flushing = consumed >= fill_;
      if (flushing && !endOfStream) {
        break;
      }
      std::uint8_t* frameData = nullptr;
      int frameSize = 0;
      int used = 0;
      const std::uint8_t* from = input_.data() + consumed;
      const int available = int(fill_ - consumed);
      try {
        runDecoderGuarded(
            [&] {
              used = ffmpeg().av_parser_parse2(parser, c, &frameData, &frameSize, flushing ? nullptr : from,
                                               flushing ? 0 : available, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            },
            "av_parser_parse2", "Media::AudioDecompressor::decode");
      } catch (...) {
        abandonContext();
        throw;
      }
      consumed += std::uint32_t(std::max(used, 0));
      if (frameSize > 0) {
        decodePacket(frameData, frameSize);
        if (!context_) {
          return;
        }
      }
      if (flushing || (used <= 0 && frameSize <= 0)) {
        break;
      }
    }
  } else if (source_.blockAlign > 0) {
    const auto block = std::uint32_t(source_.blockAlign);
    // With 2500 bytes and blocks of 1024, two blocks are decoded and 452 bytes stay for the next
    // append.
    while (fill_ - consumed >= block) {
      decodePacket(input_.data() + consumed, int(block));
      if (!context_) {
        return;
      }
      consumed += block;
    }
  } else if (fill_ > 0) {
    decodePacket(input_.data(), int(fill_));
    consumed = fill_;
  }
  if (!context_) {
    return;
  }
  // What was not consumed (a partial block) moves to the start for the next append.
  consumed = std::min(consumed, fill_);
  // The ranges can overlap, hence memmove. It needs the old fill_, while the zero padding below
  // must follow the new one.
  std::memmove(input_.data(), input_.data() + consumed, fill_ - consumed);
  fill_ -= consumed;
  std::memset(input_.data() + fill_, 0, kPadding);
  remaining_ = std::uint32_t(output_.size());
  // The skip may span several calls: with 3000 bytes to skip and 2000 decoded, all 2000 are
  // dropped and 1000 remain for the next decode. Lowering remaining_ drops from the front, since
  // take() counts from the end.
  const auto dropped = std::uint32_t(std::min<std::uint64_t>(skip_, remaining_));
  remaining_ -= dropped;
  skip_ -= dropped;
}

void AudioDecompressor::decodePacket(const std::uint8_t* data, int size)
{
  // The packet data must be followed by zero padding; a copy gives it without touching the input.
  AVCodecContext* c = context_;
  AVFrame* f = frame_;
  AVPacket* p = packet_;
  if (ffmpeg().av_new_packet(p, size) < 0) {
    return;
  }
  std::memcpy(p->data, data, std::size_t(size));
  int sent = 0;
  try {
    runDecoderGuarded(
        [&] {
          sent = ffmpeg().avcodec_send_packet(c, p);
          // EAGAIN means the decoder wants its finished frames read before it accepts input. They
          // are read and discarded here, then the same packet is sent once more.
          if (sent == AVERROR(EAGAIN)) {
            while (ffmpeg().avcodec_receive_frame(c, f) == 0) {
            }
            sent = ffmpeg().avcodec_send_packet(c, p);
          }
        },
        "avcodec_send_packet", "Media::AudioDecompressor::decode");
  } catch (...) {
    abandonContext();
    throw;
  }
  ffmpeg().av_packet_unref(p);
  if (sent < 0) {
    return; // a block the decoder refuses gives no sound
  }
  framesOfPacket_ = 0;
  for (;;) {
    int received = 0;
    try {
      runDecoderGuarded([&] { received = ffmpeg().avcodec_receive_frame(c, f); }, "avcodec_receive_frame",
                        "Media::AudioDecompressor::decode");
    } catch (...) {
      abandonContext();
      throw;
    }
    if (received != 0) {
      return;
    }
    // Only the first frame of a full block sets the count, and only once; packets cut by a parser
    // vary in size and are left out.
    if (!parser_ && source_.blockAlign > 0 && size == source_.blockAlign && ++framesOfPacket_ == 1 &&
        samplesPerBlock_ == 0) {
      samplesPerBlock_ = frame_->nb_samples;
    }
    // The resampler takes a frame on trust: one without usable samples gives no sound.
    if (const char* fault = Ffmpeg::soundFault(ffmpeg(), f)) {
      if (!std::exchange(damageSaid_, true)) {
        System::Log::warn("Media::AudioDecompressor::decode", "%s; such frames give no sound.", fault);
      }
    } else {
      convertFrame();
    }
    ffmpeg().av_frame_unref(f);
  }
}

void AudioDecompressor::convertFrame()
{
  // The decoder may change its sample format, rate or channel count within a stream; the resampler
  // is then rebuilt for the new input.
  const int key[3] = {frame_->format, frame_->sample_rate, frame_->ch_layout.nb_channels};
  if (!swr_ || std::memcmp(key, swrKey_, sizeof key) != 0) {
    ffmpeg().swr_free(&swr_);
    AVChannelLayout out;
    ffmpeg().av_channel_layout_default(&out, outputFormat.channels);
    // The target stays at the layout and rate of outputFormat whatever the frames hold, so
    // six-channel frames in a stream declared as stereo come out as stereo.
    const int made =
        ffmpeg().swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, outputFormat.sampleRate, &frame_->ch_layout,
                                     AVSampleFormat(frame_->format), frame_->sample_rate, 0, nullptr);
    ffmpeg().av_channel_layout_uninit(&out);
    if (made < 0 || !swr_ || ffmpeg().swr_init(swr_) < 0) {
      ffmpeg().swr_free(&swr_);
      return;
    }
    // The key is stored only after swr_init succeeded; after a failure swr_ is null and the next
    // frame tries again.
    std::memcpy(swrKey_, key, sizeof key);
  }
  // A decoder that produces far more than its input could hold is cut off (16 s per decode).
  const std::size_t cap = 16ull * std::size_t(outputFormat.bytesPerSecond);
  // This is an upper bound for the samples to come. If room is 1200, 1152 are written and a block
  // is 4 bytes, output_ grows by 4800 bytes and is cut back to 4608.
  const int room = ffmpeg().swr_get_out_samples(swr_, frame_->nb_samples);
  if (room <= 0 || output_.size() >= cap) {
    return;
  }
  const std::size_t at = output_.size();
  output_.resize(at + std::size_t(room) * std::size_t(outputFormat.blockAlign));
  std::uint8_t* out = output_.data() + at;
  const int written = ffmpeg().swr_convert(swr_, &out, room, const_cast<const std::uint8_t**>(frame_->extended_data),
                                           frame_->nb_samples);
  output_.resize(at + std::size_t(std::max(written, 0)) * std::size_t(outputFormat.blockAlign));
}

std::uint32_t AudioDecompressor::take(std::uint8_t* destination, std::uint32_t wanted)
{
  const std::uint32_t n = std::min(wanted, remaining_);
  if (n) {
    // With 1000 bytes decoded and 400 remaining, the copy starts at offset 600.
    std::memcpy(destination, output_.data() + (output_.size() - remaining_), n);
    remaining_ -= n;
  }
  return n;
}

void AudioDecompressor::freeDecoder()
{
  // soundFault() refuses negative sample formats, so -1 matches no frame and forces a new
  // resampler.
  swrKey_[0] = -1;
  if (!swr_ && !packet_ && !frame_ && !parser_ && !context_) {
    return; // nothing made, and FFmpeg perhaps never loaded
  }
  const Ffmpeg::Functions& av = ffmpeg();
  av.swr_free(&swr_);
  av.av_packet_free(&packet_);
  av.av_frame_free(&frame_);
  // Unlike the other free functions here, av_parser_close takes the pointer by value, so it is
  // cleared by hand.
  if (parser_) {
    av.av_parser_close(parser_);
    parser_ = nullptr;
  }
  av.avcodec_free_context(&context_);
}

void AudioDecompressor::reset()
{
  // A pending skip is lost here, so a jump calls skipOutput() after reset().
  skip_ = 0;
  fill_ = 0;
  remaining_ = 0;
  output_.clear();
  // A fresh decoder: flushing keeps the overlap of transform codecs (AC-3), which would leak
  // into the first samples after the jump.
  const bool open = context_ != nullptr;
  freeDecoder();
  if (open) {
    openContext();
  }
}

void AudioDecompressor::close()
{
  freeDecoder();
  codecId_ = 0;
  fill_ = 0;
  remaining_ = 0;
}

} // namespace Media
