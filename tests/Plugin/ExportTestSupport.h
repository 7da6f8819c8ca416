#pragma once
// What the export tests share: a renderer whose frames encode their number and whose audio is a
// tone, a small RIFF reader, and ffprobe / ffmpeg as independent readers of written files.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/SharedDibBuffer.h"
#include "Plugin/OutputFile.h"
#include "Plugin/OutputRenderSource.h"
#include "Worker/WorkerThread.h"

namespace ExportTest {

// The writers' shared conversion buffers (the cache service's), published while it lives.
class SharedBuffers {
public:
  SharedBuffers() { Media::SharedDibBuffer::publish(&input_, &output_); }
  ~SharedBuffers() { Media::SharedDibBuffer::publish(nullptr, nullptr); }

private:
  Media::SharedDibBuffer input_, output_;
};

// A scene of width x height at 30000/1001 with 48 kHz audio, covering frames 0..last.
Plugin::OutputScene scene(std::int32_t width, std::int32_t height, std::int32_t last);

// The pixels of frame n: every byte depends on the frame, the column and the row (with alpha, the
// alpha too unless opaque).
std::shared_ptr<Media::ImageBuffer> makeFrame(std::int32_t frame, std::uint32_t format, std::int32_t width,
                                              std::int32_t height, bool opaque = false);
// The audio of frame n: a 1 kHz tone (left 0.5, right -0.25 of full scale) over the frame's samples.
std::unique_ptr<Media::AudioBuffer> makeAudio(std::int32_t frame, const Plugin::OutputScene& scene);

// Renders on two threads of its own, as the render workers do, and counts the requests.
class ToneSource : public Plugin::OutputRenderSource {
public:
  explicit ToneSource(const Plugin::OutputScene& scene) : scene_(scene) {}
  void requestVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store) override;
  void waitVideo() override { video_.waitTasks(); }
  void requestAudio(std::int32_t frame, AudioStore store) override;
  void waitAudio() override { audio_.waitTasks(); }

  int videoRequests(std::int32_t frame) const;
  std::size_t distinctVideoRequests() const;
  // Frames delivered as nothing.
  std::set<std::int32_t> missingVideo;
  // Frames whose every pixel is opaque.
  std::set<std::int32_t> opaqueVideo;
  // Runs on the video render thread before a frame is rendered.
  std::function<void(std::int32_t frame)> onVideo;

private:
  Plugin::OutputScene scene_;
  mutable std::mutex mutex_;
  std::map<std::int32_t, int> videoCounts_;
  Worker::WorkerThread video_{"TestRenderVideo"};
  Worker::WorkerThread audio_{"TestRenderAudio"};
};

// The interleaved samples an export of frames [first, first + count) holds.
std::vector<std::uint8_t> expectedAudio(const Plugin::OutputScene& scene, std::int32_t first, std::int32_t count,
                                        std::int32_t formatTag);
// The raw frame as ffmpeg's rawvideo output gives it (top row first, no row padding).
std::vector<std::uint8_t> rawFrame(const Media::ImageBuffer& image);

// Output of a shell command; fails the test when it does not end with 0.
std::string run(const std::string& command);
// ffprobe's "key=value" lines of every stream (video first) with -count_frames.
using Stream = std::map<std::string, std::string>;
std::vector<Stream> probe(const std::filesystem::path& file);
// ffmpeg's decode of the first video stream in the pixel format and of the first audio stream as
// raw samples of the format (s16le, f32le), in one run; an empty format leaves that stream out.
struct Decoded {
  std::vector<std::uint8_t> video;
  std::vector<std::uint8_t> audio;
};
// Conversions to another pixel format use swscale's accurate rounding.
Decoded decode(const std::filesystem::path& file, const std::string& pixelFormat, const std::string& sampleFormat);

// One chunk of a RIFF file: its code (list type for lists), data offset and size.
struct Chunk {
  std::string id;           // "RIFF", "LIST" or a chunk code
  std::string type;         // list type, empty for chunks
  std::uint64_t offset = 0; // of the header
  std::uint32_t size = 0;
  std::vector<Chunk> children;
  const Chunk* find(const std::string& code, int nth = 0) const;
};
// The top-level chunks (RIFF pieces), each with its tree. Sizes are checked against the file.
std::vector<Chunk> walkRiff(const std::string& bytes);
template <class T>
T read(const std::string& bytes, std::uint64_t offset)
{
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

} // namespace ExportTest
