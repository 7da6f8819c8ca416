#pragma once
// One evaluation pass of a scene at one frame for video. It runs on the caller's thread, walks the
// layers from the first to the last, decides for each object found what it is (a control, a media
// object, a clipping object or part of another object's filter chain), prepares it and queues its
// work as jobs on the worker's object thread. It returns once the last job is queued; the jobs draw
// into the render target later, in queue order.
#include <cstdint>
#include <memory>
#include <vector>

#include "Render/ObjectContext.h"
#include "Render/RenderVideoWorker.h"
#include "Render/RenderWorkerBase.h"

namespace Edit {
class Scene;
class Object;
} // namespace Edit
namespace Effect {
class EffectBase;
}
namespace Media {
class RenderBuffer;
class ResourceBuffer;
} // namespace Media

namespace Render {

class RenderVideoWorker;
class ResourceCache;

// An object under a camera, kept until the camera's range ends and the batch is sorted.
struct CameraBatchEntry {
  ObjectContext context;
  std::shared_ptr<Edit::Object> object;
  float depthKey = 1000000000.0f;
};

// The clipping objects of the layers above a group of objects: their coverage (the mask), the
// frame as it was before the group, and the last layer the group clips (0: not decided yet).
struct ClipGroup {
  std::shared_ptr<Media::RenderBuffer> mask;
  std::shared_ptr<Media::ResourceBuffer> snapshot;
  std::int32_t endLayer = 0;
  bool isOpen() const { return mask != nullptr; }
};

class RenderWorkerBase::RenderSection {
public:
  // Performs the whole pass. Scene key: the scene id, plus 1000000000 when nested. `readAhead`:
  // the frames after this one that playback asks for next (ObjectContext::readAhead).
  RenderSection(RenderVideoWorker& worker, Edit::Scene& scene, std::int32_t frame, Media::RenderBuffer& target,
                ResourceCache& resources, Anchor::AnchorList* anchors, std::int32_t maxLayer, bool nested, double time,
                std::int32_t readAhead = 0);
  ~RenderSection();
  RenderSection(const RenderSection&) = delete;
  RenderSection& operator=(const RenderSection&) = delete;

  static constexpr std::int32_t kNestedKeyOffset = 1000000000;

private:
  struct GroupEntry {
    std::shared_ptr<Edit::Object> object;
    std::int32_t endLayer;
    std::shared_ptr<const GroupMatrices> matrices;
  };
  struct TimeControl {
    bool active = false;
    std::int32_t endLayer = 0;
    double time = 0;
  };

  void walk();
  void dispatchControl(const std::shared_ptr<Edit::Object>& object, std::int32_t layer);
  void dispatchMedia(const std::shared_ptr<Edit::Object>& object, std::int32_t layer);
  void resetTime();
  // Ends the governing camera's batch (nothing without one).
  void endCamera();
  // A control that mixes the frame drawn so far (a scene change).
  static bool readsFrameSoFar(const Effect::EffectBase& effect);

  RenderVideoWorker& worker_;
  Edit::Scene& scene_;
  std::int32_t frame_;
  std::int32_t maxLayer_;
  bool nested_;
  double time_;
  ObjectContext context_;
  std::vector<GroupEntry> groups_;
  std::int32_t cameraEndLayer_ = 0;
  std::vector<CameraBatchEntry> cameraBatch_;
  // The governing camera's objects so far were drawn for a control that reads the frame.
  bool cameraRead_ = false;
  ClipGroup clip_;
  TimeControl timeControl_;
  // The frame-clear job, queued ahead of the section's first job.
  RenderVideoWorker::OwedJob clear_;
};

// Last layer governed by an object on `layer`: its layer range for a control with one (0 = every
// following layer), else its own layer.
std::int32_t governedEndLayer(const Edit::Object& object, std::int32_t layer);

} // namespace Render
