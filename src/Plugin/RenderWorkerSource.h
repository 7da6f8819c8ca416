#pragma once
// The export's frames from the render workers: one-off renders of the current scene on the video
// render worker, converted on its task thread (after the frame's fence) into the pixel format the
// writer asks for, and the mixed sound of each frame from the audio render worker.
#include "Plugin/OutputRenderSource.h"

namespace Render {
class RenderVideoWorker;
class RenderAudioWorker;
} // namespace Render

namespace Plugin {

class RenderWorkerSource : public OutputRenderSource {
public:
  // Without a worker: the render service's, looked up at every request (none: nothing renders).
  explicit RenderWorkerSource(Render::RenderVideoWorker* video = nullptr, Render::RenderAudioWorker* audio = nullptr)
      : video_(video), audio_(audio)
  {}

  void requestVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store) override;
  void requestBitmapVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store) override;
  void waitVideo() override;
  void dropVideo() override;
  void requestAudio(std::int32_t frame, AudioStore store) override;
  void waitAudio() override;

private:
  void request(std::int32_t frame, std::uint32_t format, bool straight, bool bitmap, VideoStore store);
  Render::RenderVideoWorker* videoWorker() const;
  Render::RenderAudioWorker* audioWorker() const;
  Render::RenderVideoWorker* video_;
  Render::RenderAudioWorker* audio_;
};

} // namespace Plugin
