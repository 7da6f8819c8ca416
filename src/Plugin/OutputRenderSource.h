#pragma once
// Where the export's frames and audio come from: one-off renders of the current scene, queued on
// the render workers. A request returns at once; the store runs later on the render thread with
// the result (or never, when the frame could not be rendered); wait returns once every request
// queued before it has been served, so a loader that requests and then waits has its result
// stored (or knows there is none).
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Media {
class AudioBuffer;
class ImageBuffer;
} // namespace Media

namespace Plugin {

class OutputRenderSource {
public:
  using VideoStore = std::function<void(std::int32_t frame, std::shared_ptr<Media::ImageBuffer> image)>;
  using AudioStore = std::function<void(std::int32_t frame, const Media::AudioBuffer& audio)>;

  virtual ~OutputRenderSource() = default;

  // The frame in the pixel format (converted as RenderBuffer::convertToImage does with the
  // flag).
  virtual void requestVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store) = 0;
  // The same, as an image that may hold the bytes of its bitmap (Media::ImageBuffer::holdsBitmap)
  // where the source makes them straight from its read-back; by default requestVideo's image.
  virtual void requestBitmapVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store)
  {
    requestVideo(frame, format, straight, std::move(store));
  }
  virtual void waitVideo() = 0;
  // Drops the video requests not yet begun; their stores never run (a frame being rendered
  // still is). For a cancelled export, whose frames ahead are not wanted any more.
  virtual void dropVideo() {}
  // The mixed audio of one video frame.
  virtual void requestAudio(std::int32_t frame, AudioStore store) = 0;
  virtual void waitAudio() = 0;
};

} // namespace Plugin
