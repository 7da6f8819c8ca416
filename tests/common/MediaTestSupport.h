#pragma once
// Media files for the reader and cache tests: made by ffmpeg once per test program in a temporary folder,
// decoded by ffmpeg for the reference pixels and samples, and small RIFF helpers that build or
// patch AVI files for the cases ffmpeg does not write.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Cache {
class CacheService;
}
namespace Plugin {
class InputService;
class InputFile;
} // namespace Plugin

namespace MediaTest {

// The output of a shell command; a failing command fails the test that asked.
std::string run(const std::string& command);

// The folder of media files made for the tests, kept between the test processes of one build.
const std::filesystem::path& folder();
// Files made by one ffmpeg run: the input arguments, then per file its name and its output
// arguments. A file is made once (its name carries a hash of its arguments); the paths come back
// in order.
struct Output {
  std::string name;
  std::string arguments;
};
std::vector<std::filesystem::path> ffmpegFiles(const std::string& input, const std::vector<Output>& outputs);
std::filesystem::path ffmpegFile(const std::string& name, const std::string& arguments);
// A file of the folder made once by a command in which "{}" stands for the file (sox, convert).
std::filesystem::path madeFile(const std::string& name, const std::string& command);

// The frames of each file as rawvideo of the pixel format, decoded by ffmpeg in one run; audio as
// interleaved s16 of the channel count.
using Decode = std::pair<std::filesystem::path, std::string>; // file and pixel format
std::vector<std::string> ffmpegVideo(const std::vector<Decode>& files);
std::string ffmpegVideo(const std::filesystem::path& file, const std::string& pixelFormat);
std::string ffmpegAudio(const std::filesystem::path& file, int channels);

// The input service and the cache service (which owns the shared decode buffers), for one test.
class Services {
public:
  Services();
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
  Plugin::InputService& input();
  Cache::CacheService& caches();
};

std::wstring wide(const std::filesystem::path& path);

// Little-endian writers and a RIFF chunk finder over file bytes.
void put16(std::string& s, std::uint16_t v);
void put32(std::string& s, std::uint32_t v);
void set32(std::string& s, std::size_t at, std::uint32_t v);
std::uint32_t get32(const std::string& s, std::size_t at);
// Offset of the first chunk header of the code (or list of that type) in a depth-first walk of
// lists; npos when there is none.
std::size_t findChunk(const std::string& file, const char code[4], std::size_t from = 0);

// AVI files built by hand: raw frames of one video stream, optionally audio chunks, with the
// index written in one of the four ways an AVI indexes its chunks.
struct AviSpec {
  enum Index { RelativeIdx1, AbsoluteIdx1, NoIndex, OpenDml };
  std::uint32_t width = 8, height = 4, bits = 24;
  std::uint32_t rate = 30, scale = 1;
  std::uint32_t handler = 0, compression = 0;
  bool topDown = true;
  std::vector<std::string> frames; // chunk data per frame; empty = a zero-size chunk
  std::vector<bool> keyFrames;     // missing entries are key frames
  std::string audioFormat;         // "strf" of the audio stream; empty = no audio
  std::uint32_t audioRate = 0, audioScale = 0, audioSampleSize = 0, audioLength = 0;
  std::vector<std::string> audioChunks; // one chunk after every frame chunk, in order
  Index index = RelativeIdx1;
  int framesPerPiece = 0;         // OpenDml: frames per RIFF piece (0 = all in the first)
  std::uint32_t headerFrames = 0; // strh length; 0 = the number of frames
};
std::string buildAvi(const AviSpec& spec);
// A WAVEFORMATEX of integer PCM (tag 1) or another tag.
std::string waveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       std::uint16_t blockAlign = 0, std::uint32_t bytesPerSecond = 0, const std::string& extra = {});

// A RIFF WAVE file of the format ("fmt " body) and sample bytes; `between` is put between the
// two chunks (whole chunks, e.g. a LIST), and the format may come after the data.
std::string buildWav(const std::string& format, const std::string& data, const std::string& between = {},
                     bool formatLast = false);
// Interleaved 16-bit PCM of a function of (sample, channel).
std::string pcm16(std::uint32_t samples, int channels, std::int16_t (*value)(std::uint32_t sample, int channel));

// A test picture of raw bottom-up or top-down RGB rows: pixel (x, y) has b = x * 16 + frame,
// g = y * 32, r = 200 - frame (24 bits: B G R; 32 bits: B G R A with A = 255 - x).
std::string rawFrame(std::uint32_t width, std::uint32_t height, std::uint32_t bits, int frame, bool topDown);

} // namespace MediaTest
