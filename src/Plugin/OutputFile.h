#pragma once
// One file export: the frame and sample range to write, the cancel and notify flags, the progress
// the footer shows, and the two getters through which a writer receives rendered frames and audio
// by way of the read-ahead caches. A writer derives its job from this and writes in save(), which
// runs on the export worker ("OutputFileWorker").
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "System/PreLoadCache.h"

namespace Edit {
class Scene;
}

namespace Plugin {

class OutputRenderSource;

// What an export reads of its scene, taken once when the job is made (the export worker never
// touches the document).
struct OutputScene {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t rate = 30; // frames per second = rate / scale
  std::int32_t scale = 1;
  std::int32_t audioRate = 48000;
  std::int32_t lastFrame = 0; // the last frame covered by any object (0 when empty)
  std::int32_t cursorFrame = 0;
  std::int32_t selectStart = -1; // -1: no selection
  std::int32_t selectEnd = -1;

  static OutputScene from(const Edit::Scene& scene);
  // The current scene of the edit service (under its read lock); an empty scene without one.
  static OutputScene current();
};

// The two read-ahead caches and the renderer that fills them; the output service owns one.
struct OutputReadAhead {
  using VideoCache = System::PreLoadCache<std::int32_t, Media::ImageBuffer>;
  using AudioCache = System::PreLoadCache<std::int32_t, Media::RawAudioBuffer>;
  // Keyed by scene frame; every entry counts 1, so the limit is a number of frames.
  VideoCache video;
  AudioCache audio;
  // Set while the render workers exist; without it every frame is missing.
  std::atomic<OutputRenderSource*> source{nullptr};
};

// Thrown by requireVideo for a frame that a cancel left unrendered: the writer ends its file
// there. It is no failure and is never shown.
class OutputCancelled : public std::runtime_error {
public:
  OutputCancelled() : std::runtime_error("export cancelled.") {}
};

class OutputFile {
public:
  // Waits for the renders still owed to the caches, empties both caches, sets their capacity to
  // 1 frame and fixes the range: the whole scene, or the selection clamped to it (a selection
  // given end first is taken start first).
  OutputFile(std::wstring path, bool notify, const OutputScene& scene, OutputReadAhead& readAhead);
  // Waits until the frames it asked the renderer for have been stored.
  virtual ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes the whole file; false when it could not. Runs on the export worker.
  virtual bool save() = 0;

  // The frame (clamped to the scene) in the pixel format, after asking ahead for depth / 2 more
  // frames; empty when it could not be rendered. With bitmap the image may hold the bytes of its
  // bitmap instead of rows (OutputRenderSource::requestBitmapVideo).
  std::shared_ptr<Media::ImageBuffer> getVideo(std::int32_t frame, std::uint32_t format, bool straight,
                                               bool bitmap = false);
  // The audio of one frame as interleaved stereo: tag 1 16-bit PCM, any other tag 32-bit float.
  std::shared_ptr<Media::RawAudioBuffer> getAudio(std::int32_t frame, std::int32_t formatTag);
  // As the getters, but a frame that cannot be delivered throws an error naming it (after a
  // cancel, a missing frame throws OutputCancelled).
  std::shared_ptr<Media::ImageBuffer> requireVideo(std::int32_t frame, std::uint32_t format, bool straight,
                                                   bool bitmap = false);
  std::shared_ptr<Media::RawAudioBuffer> requireAudio(std::int32_t frame, std::int32_t formatTag);
  // Asks for the audio of the frame without waiting, so that it renders beside the frame's video
  // (getAudio then finds it, or waits for it, and asks for the frames ahead).
  void prefetchAudio(std::int32_t frame, std::int32_t formatTag);
  // Drops a frame that will not be asked for again from the read-ahead cache: its image goes back
  // to whoever recycles its memory once the caller lets it go, instead of when it is evicted.
  void releaseVideo(std::int32_t frame);

  // Depths below 1 count as 1; the depth is the capacity of the matching cache at once.
  void setVideoReadAhead(std::int32_t depth);
  void setAudioReadAhead(std::int32_t depth);
  std::int32_t getVideoReadAhead() const { return videoDepth_; }
  std::int32_t getAudioReadAhead() const { return audioDepth_; }

  void setProgress(std::uint32_t done, std::uint32_t total)
  {
    framesTotal = total;
    framesDone = done;
  }
  bool isCancelled() const { return cancel.load(); }
  // Sets the cancel flag and drops the frames asked for ahead that have not begun rendering; no
  // frame is asked for after it (the getters then give only what is cached or rendering).
  void requestCancel();
  const OutputScene& getScene() const { return scene_; }

  const std::wstring path;
  std::int32_t firstFrame = 0;
  std::int32_t frameCount = 0;
  std::int64_t firstSample = 0; // at the scene's audio rate
  std::int64_t sampleCount = 0;
  std::atomic<bool> cancel{false}; // set on the UI thread, polled by the writer
  const bool notify;               // balloon and sound at the end
  std::atomic<std::uint32_t> framesDone{0};
  std::atomic<std::uint32_t> framesTotal{0};
  std::atomic<std::uint64_t> startTick{0}; // milliseconds, set when the export starts
  // Set by the export task: save() returned false or threw; its error has been shown.
  std::atomic<bool> failed{false};
  std::atomic<bool> reported{false};

private:
  std::int32_t clampFrame(std::int32_t frame) const;
  using AudioLoader = std::function<void()>;
  AudioLoader audioLoader(std::int32_t frame, std::int32_t formatTag);

  OutputScene scene_;
  OutputReadAhead& readAhead_;
  std::atomic<std::int32_t> videoDepth_{1};
  bool videoRequested_ = false;
  std::mutex requestMutex_; // a request and a cancel's drop, one at a time
  std::atomic<std::int32_t> audioDepth_{1};
};

// The frames an export covers: {first, count}; the whole scene, or the selection clamped to it.
struct OutputRange {
  std::int32_t first = 0;
  std::int32_t count = 1;
  bool selection = false;
  static OutputRange of(const OutputScene& scene);
};

// round(rate x frame x scale / fps rate), halves away from zero: the first sample of a frame.
std::int64_t frameToSample(std::int64_t frame, const OutputScene& scene);

} // namespace Plugin
