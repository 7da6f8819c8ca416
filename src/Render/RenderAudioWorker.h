#pragma once
// The audio render worker: a task thread that renders the sound of one requested frame at a time
// by walking the current scene, and one object thread that runs the per-object jobs the walk
// queues (reading, filtering and mixing each object's samples). It also renders a scene's sound
// for the waveform image and scripts (one frame) and for the audio cache (one-second blocks).
#include <cstdint>
#include <functional>
#include <memory>

#include "Media/Audio/AudioBuffer.h"
#include "Render/PreInputBuffer.h"
#include "Render/RenderTaskType.h"
#include "Render/RenderWorkerBase.h"
#include "Sync/Event.h"
#include "Worker/WorkerThread.h"

namespace Edit {
class EditService;
class Scene;
class Object;
} // namespace Edit

namespace Render {

struct AudioObjectContext;

class RenderAudioWorker : public RenderWorkerBase {
public:
  // An audio render result that a context can hold: the samples are complete once the event is
  // set.
  class RenderingBuffer : public PreInputBuffer, public Media::AudioBuffer {
  public:
    Sync::Event done;
  };

  using FrameCallback = std::function<void(std::int32_t frame, Media::AudioBuffer& buffer)>;
  // The block is an audio cache block, so the cache can keep it as it is.
  using BlockCallback = std::function<void(std::shared_ptr<Media::AudioBlockBuffer> block)>;

  explicit RenderAudioWorker(Edit::EditService* editService);
  ~RenderAudioWorker() override;
  RenderAudioWorker(const RenderAudioWorker&) = delete;
  RenderAudioWorker& operator=(const RenderAudioWorker&) = delete;

  // Stops the task thread, then the object thread (queued work is dropped).
  void stop();

  // Queues a render of the frame's sound of the current scene; a preview request first drops the
  // previews still waiting. The callback runs on the task thread with the frame's mix, valid only
  // during the call.
  void requestRenderingFrame(RenderTaskType kind, std::int32_t frame, FrameCallback callback);
  // The sound of one frame of the scene, rendered by a one-off task; the caller waits on the
  // buffer's event. Refused on the worker's own threads, where the wait could never end.
  std::shared_ptr<PreInputBuffer> renderSceneAudio(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame);
  // The sound of one frame of the scene mixed on the calling thread: the walk's jobs run there at
  // once instead of on the object thread. For callers that hold a lock the audio threads may wait
  // for (a script run holds the script lock, which a script movement of an audio item takes), so
  // that they never wait for those threads. The caller holds the project lock as for any render.
  void mixSceneAudio(Edit::Scene& scene, std::int32_t frame, Media::AudioBuffer& target);
  // One second of the scene's sound (block blockIndex), its frames rendered one after another on
  // the calling thread; the callback gets the block from the object thread. Returns before the
  // block exists.
  void createSceneAudioBlock(const std::shared_ptr<Edit::Scene>& scene, std::int32_t blockIndex,
                             BlockCallback callback);

  // The steps of the walk (called by the audio render section on its thread).
  void queueMediaObject(AudioObjectContext& context, const std::shared_ptr<Edit::Object>& object);
  void queueControlObject(AudioObjectContext& context, const std::shared_ptr<Edit::Object>& object);
  // Queues a job on the object thread (runs it at once inside mixSceneAudio).
  void pushJob(std::function<void()> job);

  Worker::WorkerThread& taskThread() { return taskThread_; }
  Worker::WorkerThread& objectThread() { return objectThread_; }

private:
  void renderTask(std::int32_t frame, const FrameCallback& callback);
  // Runs a section into the target and waits for its jobs (however the walk ends).
  void renderAndWait(Edit::Scene& scene, std::int32_t frame, Media::AudioBuffer& target);

  Worker::WorkerThread taskThread_{"RenderAudioWorker"};
  Edit::EditService* editService_;
  Worker::WorkerThread objectThread_{"RenderObjectWorkerAudio"};
};

} // namespace Render
