#pragma once
// The video render worker: a task thread that renders one requested frame at a time by walking the
// current scene, and one object thread that runs the per-object jobs the walk queues (all GPU work
// of a frame). It also renders scene frames synchronously for the image cache and for scene
// changes, keeps the image of the last media object drawn, the anchors of the last preview frame
// and the view settings "Render.video".
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Anchor/AnchorList.h"
#include "Effect/EffectTypes.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Render/PreInputBuffer.h"
#include "Render/RenderTaskType.h"
#include "Render/RenderWorkerBase.h"
#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "Worker/WorkerThread.h"

namespace Edit {
class EditService;
class Scene;
class Object;
} // namespace Edit
namespace Media {
class Direct3DService;
class ImageBuffer;
} // namespace Media
namespace Plugin {
class ScriptFrameBudget;
}

namespace Render {

struct ObjectContext;
struct CameraBatchEntry;
struct ClipGroup;

class RenderVideoWorker : public RenderWorkerBase {
public:
  // A video render result that a context can hold (the before-frame render of a scene change).
  class RenderingBuffer : public PreInputBuffer, public Media::RenderBuffer {
  public:
    RenderingBuffer(std::uint32_t format, Media::SampleDesc samples) : Media::RenderBuffer(format, samples) {}
  };

  using FrameCallback =
      std::function<void(std::int32_t frame, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors)>;
  using ImageCallback = std::function<void(std::shared_ptr<Media::ImageBuffer> image)>;

  // What the worker reads once at construction: "TemporaryImageCacheSize" of system.conf [Config]
  // and "ClippingObjectMask" of style.conf [Color]; a missing or malformed value throws.
  struct Settings {
    std::int64_t temporaryImageCacheSize = 0; // pixels
    std::array<float, 4> clippingMaskColor{}; // premultiplied
    static Settings read();
  };

  RenderVideoWorker(Media::Direct3DService& direct3D, Edit::EditService* editService);
  RenderVideoWorker(Media::Direct3DService& direct3D, Edit::EditService* editService, const Settings& settings);
  ~RenderVideoWorker() override;
  RenderVideoWorker(const RenderVideoWorker&) = delete;
  RenderVideoWorker& operator=(const RenderVideoWorker&) = delete;

  // Stops the task thread, then the object thread (queued work is dropped); the frame being
  // rendered stops its scripts at once.
  void stop();
  // From now on the document scripts of this worker's frames stop at once and later ones are
  // skipped: called as the program ends, before anything waits for the render threads.
  void stopScripts();

  // What a callback does with the frame. `ReadPixels`: it only reads the pixels on the CPU
  // (readInto, copyToImage, captureFrameImage, convertToImage to an 8-bit format), so on a 16-bit
  // float frame that needs no GPU work of its own, and the worker may hand the frame over while it
  // already renders the next one queued (playback and one-off frames: two frames in flight).
  enum class FrameUse { Any, ReadPixels };

  // Queues a render of the frame of the current scene; a preview request first drops the previews
  // still waiting. The callback runs on the task thread with the finished frame, and with the
  // frame's anchors for a preview (an empty list otherwise); the frame and list are the worker's,
  // valid only during the call. Callbacks run in the order of the requests; a barrier of the task
  // thread (waitTasks) returns after the callbacks of every frame queued before it.
  // A preview gives way to a writer waiting for the project lock: between the layers of the walk
  // and before each job of the frame it looks, and when one waits it drops the frame, lets the
  // writer in and renders the frame again afterwards, unless a newer preview has been requested.
  // Playback and one-off frames are always rendered whole.
  void requestRenderingFrame(RenderTaskType kind, std::int32_t frame, FrameCallback callback,
                             FrameUse use = FrameUse::Any);
  // Renders a frame of the scene on the calling thread and hands the image to the callback from
  // the object thread. Returns before the image exists.
  void renderSceneImage(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame, ImageCallback callback);
  // The before-frame render of a scene change: layers 0..maxLayer of the scene as a nested render.
  // The buffer is complete once the object thread has passed this render's jobs.
  std::shared_ptr<PreInputBuffer> renderSceneFrame(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame,
                                                   double time, std::int32_t maxLayer);

  // The steps of the walk (called by the render section on its thread).
  void queueMediaObject(ObjectContext& context, const std::shared_ptr<Edit::Object>& object);
  void queueControlObject(ObjectContext& context, const std::shared_ptr<Edit::Object>& object);
  // How a camera batch ends. `End`: the camera's range ends (its objects by depth, its closing
  // job, then the objects it does not govern). `ForRead`: a control reads the frame drawn so far
  // (a scene change, a partial filter): the same without the camera's handles, then fresh depth
  // for the objects after it; the camera goes on governing. `afterRead`: such a read closed the
  // range before: with nothing batched since, the closing job neither lights nor blooms the frame
  // again; else its blooms take only what the batch changed in the frame.
  enum class CameraFlush { End, ForRead };
  void flushCameraObjects(ObjectContext& context, std::vector<CameraBatchEntry>& batch,
                          CameraFlush flush = CameraFlush::End, bool afterRead = false);
  void addClippingObject(ObjectContext& context, ClipGroup& group, const std::shared_ptr<Edit::Object>& object);
  void flushClipping(ObjectContext& context, ClipGroup& group);
  // Queues a job on the object thread.
  void pushJob(std::function<void()> job);
  // A job owed to the object thread while the scope lives: queued on this thread before the
  // next job, or at the scope's end when none came. A render section's frame clear (which makes
  // its texture) is owed so: a nested scene's section inside it owes its own, so the nested
  // frames are made, drawn and read before the outer frame is made, not all at once.
  class OwedJob {
  public:
    OwedJob(RenderVideoWorker& worker, std::function<void()> job);
    ~OwedJob();
    OwedJob(const OwedJob&) = delete;
    OwedJob& operator=(const OwedJob&) = delete;

  private:
    friend class RenderVideoWorker;
    RenderVideoWorker& worker_;
    std::function<void()> job_;
    OwedJob* outer_;
  };
  // On the walking thread: the preview frame being rendered gives way to a waiting writer.
  bool givingWay() const;

  Worker::WorkerThread& taskThread() { return taskThread_; }
  // Tasks waiting on the task thread, without the deliveries of frames kept for later.
  std::size_t queuedFrames() const;
  Worker::WorkerThread& objectThread() { return objectThread_; }
  Media::Direct3DService& direct3D() const { return direct3D_; }
  std::int64_t getTemporaryImageCacheSize() const { return temporaryImageCacheSize_; }
  const std::array<float, 4>& getClippingMaskColor() const { return clippingMaskColor_; }

  // The image of the last media object drawn; touched only on the object thread.
  Effect::VideoImage previousObjectImage;

  // Settings "Render.video" (set by view commands on the UI thread, read by the render threads).
  std::int32_t GridXY = 0;
  std::int32_t CameraGrid = 1;
  std::int32_t VisibleClippingObject = 1;
  std::int32_t CameraFreeView = 0;
  static std::int32_t read(const std::int32_t& setting);
  static void write(std::int32_t& setting, std::int32_t value);

  // Frames below the mark are skipped by playback tasks.
  std::atomic<std::int32_t> skipMark{0};

  // The anchors of the frame being rendered, reused by every task.
  Anchor::AnchorList anchors;
  // Whether `ReadPixels` frames may be handed over while the next frame renders (on by default;
  // off, every frame is handed over before the next starts).
  std::atomic<bool> overlapFrames{true};
  // How many frames were handed over while the next frame rendered.
  std::atomic<std::uint64_t> overlappedFrames{0};
  // On (the default): frames take turns in two buffers, each cleared for its next frame while
  // the other's frame draws. Off: a frame not overlapped reuses one buffer, whose clear comes
  // first in the frame.
  static void setClearAhead(bool on);

  // The state of a preview frame that may give way (inside the worker).
  struct GiveWay;

private:
  // pushJob without the owed job.
  void queueJob(std::function<void()> job);
  // A frame rendered but not handed over yet: its callback runs on the task thread once the next
  // frame's jobs are queued, or in a delivery task queued behind that frame.
  struct PendingFrame {
    std::uint64_t id = 0;
    std::int32_t frame = 0;
    FrameCallback callback;
    Media::RenderBuffer* buffer = nullptr;
  };
  static constexpr int kDeliveryKey = 0;
  // Playback frames let inputs load the media of this many following frames meanwhile.
  static constexpr std::int32_t kPlaybackReadAhead = 2;

  void renderTask(RenderTaskType kind, std::int32_t frame, std::uint64_t request, FrameUse use,
                  const FrameCallback& callback);
  // Waits for the frame's fence, runs the callback and fences its reads.
  static void deliver(std::int32_t frame, Media::RenderBuffer& buffer, const FrameCallback& callback,
                      Anchor::AnchorList& anchors);
  void deliverPending();
  bool mayOverlap(RenderTaskType kind, FrameUse use, const Media::RenderBuffer& buffer) const;
  // One attempt at the frame; false when it gave way or is not wanted any more (nothing of it is
  // handed out). `again`: the request of a preview that gave way before, else 0.
  bool renderFrame(RenderTaskType kind, std::int32_t frame, Media::RenderBuffer& buffer, GiveWay* giveWay,
                   std::uint64_t again);
  // The script time of a frame rendered on this thread, given up when the preview gives way
  // (none: it cannot) or the worker stops.
  std::shared_ptr<Plugin::ScriptFrameBudget> frameBudget(GiveWay* giveWay);
  // A scene image made for a cache: it spends the script time of the frame it is made for (none:
  // its own), and is given up only when the worker stops.
  std::shared_ptr<Plugin::ScriptFrameBudget> sceneBudget();
  // When the other frame buffer is not made yet: makes it (its texture and its clear) on the
  // object thread for the frame after the one in `slotIndex`.
  void makeOtherAhead(std::size_t slotIndex);

  Worker::WorkerThread taskThread_{"RenderVideoWorker"};
  Media::Direct3DService& direct3D_;
  Edit::EditService* editService_;
  std::int64_t temporaryImageCacheSize_;
  System::Config::Section section_{"Render.video"};
  System::Config::Int pGridXY_{section_, "GridXY", &GridXY, 0};
  System::Config::Int pCameraGrid_{section_, "CameraGrid", &CameraGrid, 1};
  System::Config::Int pVisibleClippingObject_{section_, "VisibleClippingObject", &VisibleClippingObject, 1};
  System::Config::Int pCameraFreeView_{section_, "CameraFreeView", &CameraFreeView, 0};
  Setting::SectionBinding binding_{section_};
  std::array<float, 4> clippingMaskColor_;
  Worker::WorkerThread objectThread_{"RenderObjectWorkerVideo"};
  // Counts preview requests: a preview that gave way renders again only while it is the newest.
  std::atomic<std::uint64_t> previewRequests_{0};
  // The frames of the tasks: kept from task to task so that a frame of the same size reuses its GPU
  // memory; a task draws into the one no pending frame holds. Task thread only, as the pending frame.
  std::array<std::unique_ptr<Media::RenderBuffer>, 2> frameBuffers_;
  // The slot of the last frame.
  std::size_t lastSlot_ = 0;
  // The before frames of scene changes, kept so that the next frame's render reuses one whose jobs
  // have passed (only this list holds it) instead of a fresh texture. Walking thread only.
  std::vector<std::shared_ptr<RenderingBuffer>> sceneFrames_;
  std::optional<PendingFrame> pending_;
  std::uint64_t pendingIds_ = 0;
  std::atomic<std::size_t> queuedDeliveries_{0};
  std::atomic<bool> stopping_{false};
};

} // namespace Render
