#pragma once
// One opened media file, as a reader (built-in or plug-in) made it. Callers read the fields
// directly and get frames and one-second audio blocks through the virtual operations. A file may
// be read from several threads at once: readers serialise through the shared decode buffers.
#include <cstdint>
#include <memory>

namespace Media {
class ImageBuffer;
class AudioBlockBuffer;
} // namespace Media

namespace Plugin {

class InputPlugin;

class InputFile {
public:
  enum Flags : std::int32_t {
    kVideo = 1,
    kAudio = 2,
    kMultiTrack = 4, // track counts are valid
    kTimeToFrame = 8 // the reader converts times to frames itself
  };

  InputFile() = default;
  virtual ~InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The frame (clamped by the reader) in the file's pixel format and size.
  virtual std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame);
  // One second of audio: sample-rate samples per channel from block x sample rate, planar float,
  // silence where the file has no data.
  virtual std::shared_ptr<Media::AudioBlockBuffer> readAudio(std::int32_t block);
  // The nearest frame of a time: rate x seconds / scale rounded half away from zero, clamped to
  // the frames of the file.
  virtual std::int32_t timeToFrame(double seconds);

  bool hasVideo() const { return (flags & kVideo) != 0; }
  bool hasAudio() const { return (flags & kAudio) != 0; }

  InputPlugin* plugin = nullptr; // the reader that opened it (not owned)
  std::int32_t flags = 0;

  std::int32_t videoFrameCount = 0;
  std::int32_t pixelFormat = 0; // DXGI number: 87, 88, 107, 11, 10, 13, 28
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t rate = 0;
  std::uint32_t scale = 0;
  std::int32_t videoTrackCount = 0;

  std::int64_t audioSampleCount = 0;
  std::int32_t audioFormatTag = 0; // 1 integer PCM, 3 float
  std::int32_t audioBits = 0;
  std::int32_t audioChannels = 0;
  std::int32_t audioSampleRate = 0;
  std::int32_t audioTrackCount = 0;
};

} // namespace Plugin
