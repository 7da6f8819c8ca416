#pragma once
// One evaluation pass of a scene at one frame for audio. It runs on the caller's thread, walks the
// layers from the first to the last, picks the objects that carry sound, applies group audio
// controls and time controls, and queues one job per object on the audio worker's object thread.
// The first job sizes the target to the frame's samples and clears it; the objects' jobs then
// add their samples into it, in queue order.
#include <cstdint>
#include <memory>
#include <vector>

#include "Render/AudioObjectContext.h"

namespace Edit {
class Scene;
class Object;
} // namespace Edit
namespace Media {
class AudioBuffer;
}

namespace Render {

class RenderAudioWorker;

class AudioRenderSection {
public:
  // Performs the whole pass. The target must live until the worker's object thread has run the
  // jobs queued here.
  AudioRenderSection(RenderAudioWorker& worker, Edit::Scene& scene, std::int32_t frame, Media::AudioBuffer& target);
  AudioRenderSection(const AudioRenderSection&) = delete;
  AudioRenderSection& operator=(const AudioRenderSection&) = delete;

private:
  struct GroupEntry {
    std::shared_ptr<Edit::Object> object;
    std::int32_t endLayer;
  };
  struct TimeControl {
    bool active = false;
    std::int32_t endLayer = 0;
  };

  void walk();
  void dispatchControl(const std::shared_ptr<Edit::Object>& object, std::int32_t layer);
  void resetTime();

  RenderAudioWorker& worker_;
  Edit::Scene& scene_;
  std::int32_t frame_;
  AudioObjectContext context_;
  std::vector<GroupEntry> groups_;
  TimeControl timeControl_;
};

} // namespace Render
