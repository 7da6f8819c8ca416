#pragma once
// The export's frames from the render workers: one-off renders of the current scene on the video
// render worker, converted on its task thread (after the frame's fence) into the pixel format the
// writer asks for. The audio render worker is not in the program yet: until it is, no audio is
// delivered, and writers that need it report the frame whose audio is missing.
#include "Plugin/OutputRenderSource.h"

namespace Render {
class RenderVideoWorker;
}

namespace Plugin {

class RenderWorkerSource : public OutputRenderSource {
public:
  // Without a worker: the render service's, looked up at every request (none: nothing renders).
  explicit RenderWorkerSource(Render::RenderVideoWorker* video = nullptr) : video_(video) {}

  void requestVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store) override;
  void waitVideo() override;
  void requestAudio(std::int32_t frame, AudioStore store) override;
  void waitAudio() override;

private:
  Render::RenderVideoWorker* videoWorker() const;
  Render::RenderVideoWorker* video_;
};

} // namespace Plugin
