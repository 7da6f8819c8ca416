#pragma once
// Turns compressed audio (a WAVE format tag other than integer PCM and float) into 16-bit PCM of
// the stream's channels and rate, with an FFmpeg decoder chosen by the tag. Readers append the
// bytes they read to the input and take decoded bytes from the output; a partial block or frame
// waits in the input (or the parser) for the next append. Framed formats (MP3, AC-3, ...) are cut
// into frames by FFmpeg's parser, block formats (ADPCM) by their block alignment.
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace Media {

// The fields of a WAVEFORMATEX that the readers use.
struct WaveFormat {
  std::int32_t formatTag = 0;
  std::int32_t channels = 0;
  std::int32_t sampleRate = 0;
  std::int32_t bytesPerSecond = 0;
  std::int32_t blockAlign = 0;
  std::int32_t bits = 0;
};

// The decoded layouts the readers hand on: integer PCM of 16 or 24 bits or 32-bit float, at a
// rate of 1 to 768000 Hz with one second of it at most 64 MiB.
bool isAcceptedOutput(const WaveFormat& format);
// The most bytes one second of a stream may take (the bound of isAcceptedOutput).
inline constexpr std::int64_t kMaxBytesPerSecond = std::int64_t(64) << 20;
// The output of a PCM or float source in its own layout: block alignment channels x bits / 8 and
// bytes per second rate x that, computed in 64 bits. False, and the format untouched, when one
// second of it is more than any stream holds.
bool setPcmOutput(WaveFormat& out, std::int32_t tag, std::int32_t bits, std::int32_t channels, std::int32_t rate);

class AudioDecompressor {
public:
  AudioDecompressor() = default;
  ~AudioDecompressor();
  AudioDecompressor(const AudioDecompressor&) = delete;
  AudioDecompressor& operator=(const AudioDecompressor&) = delete;

  // Opens a decoder for the stream format (a WAVEFORMATEX with its codec data, cut to the bytes
  // the file holds). The format tag of an extensible format comes from its SubFormat GUID.
  // False when no decoder takes it.
  bool open(const std::uint8_t* format, std::uint32_t formatSize);
  // Open from a successful open until close, also while a decoder that faulted is replaced.
  bool isOpen() const { return codecId_ != 0; }

  // Room for n more source bytes at the end of the input; "not enough source buffer." when the
  // input cannot hold them. commitSource counts the bytes written there.
  std::uint8_t* reserveSource(std::uint32_t n);
  std::uint32_t room() const;
  void commitSource(std::uint32_t n);
  void insertSourceData(const std::uint8_t* data, std::uint32_t n);
  // Decodes what the input holds; at the end of the stream also what the parser still holds.
  void decode(bool endOfStream = false);
  // Decoded bytes not yet taken; take copies up to wanted of them and returns how many.
  std::uint32_t remaining() const { return remaining_; }
  std::uint32_t take(std::uint8_t* destination, std::uint32_t wanted);
  // Empties input and output and drops the decoder's state (before a jump).
  void reset();
  // Drops the next decoded bytes (the samples of a block before a jump target).
  void skipOutput(std::uint64_t bytes) { skip_ = bytes; }
  // Samples one block of the format decodes to, once a block has been decoded (0 before, and for
  // formats cut by a parser); lets a reader jump to an exact sample.
  std::int32_t samplesPerBlock() const { return samplesPerBlock_; }
  std::int32_t sourceBlockAlign() const { return source_.blockAlign; }
  // Cut into frames by a parser (MP3, AC-3, ...): input may start anywhere, the parser finds the
  // next frame.
  bool isFramed() const { return framed_; }
  void close();

  WaveFormat outputFormat;

private:
  bool openContext();
  void abandonContext();
  void freeDecoder();
  void decodePacket(const std::uint8_t* data, int size);
  void convertFrame();

  int codecId_ = 0;
  std::uint32_t codecTag_ = 0;
  WaveFormat source_;
  std::vector<std::uint8_t> extradata_;
  AVCodecContext* context_ = nullptr;
  AVCodecParserContext* parser_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* swr_ = nullptr;
  int swrKey_[3] = {-1, 0, 0}; // sample format, rate, channels of the decoder's frames
  std::vector<std::uint8_t> input_;
  std::uint32_t inputCapacity_ = 0;
  std::uint32_t fill_ = 0;
  std::vector<std::uint8_t> output_;
  std::uint32_t remaining_ = 0;
  std::uint64_t skip_ = 0;
  std::int32_t samplesPerBlock_ = 0;
  int framesOfPacket_ = 0;
  bool framed_ = false;
  bool damageSaid_ = false; // the one log line about sound that cannot be converted
};

} // namespace Media
