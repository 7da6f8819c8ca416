#include "Render/RenderAudioWorker.h"

#include <optional>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/ReadSection.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Render/AudioObjectContext.h"
#include "Render/AudioRenderSection.h"
#include "Render/AudioSectionMath.h"
#include "System/Exception.h"
#include "System/Log.h"

namespace Render {

namespace {

// The object's samples at the context's frame begin this far into the object.
void setSampleOffset(AudioObjectContext& context, const Edit::Object& object)
{
  const Edit::Scene& scene = *context.scene;
  context.sampleOffset =
      context.firstSample - firstSampleOfFrame(scene.audioRate, object.startFrame, scene.videoRate, scene.videoScale);
}

// Depth of mixSceneAudio calls on this thread: their jobs run where they are pushed.
thread_local int inlineMixes = 0;

} // namespace

RenderAudioWorker::RenderAudioWorker(Edit::EditService* editService) : editService_(editService)
{
  objectThread_.semaphore.setMax(10);
}

RenderAudioWorker::~RenderAudioWorker() { stop(); }

void RenderAudioWorker::stop()
{
  taskThread_.stop();
  objectThread_.stop();
}

void RenderAudioWorker::pushJob(std::function<void()> job)
{
  if (inlineMixes == 0) {
    objectThread_.pushTask(0, std::move(job));
    return;
  }
  // As the object thread does: a failing job is logged and the next one runs.
  try {
    job();
  } catch (const std::exception& e) {
    System::Log::error("Render::RenderAudioWorker::mixSceneAudio", "exception.\n%s", e.what());
  }
}

void RenderAudioWorker::mixSceneAudio(Edit::Scene& scene, std::int32_t frame, Media::AudioBuffer& target)
{
  struct Inline {
    Inline() { ++inlineMixes; }
    ~Inline() { --inlineMixes; }
  } inlineJobs;
  AudioRenderSection section(*this, scene, frame, target);
}

void RenderAudioWorker::requestRenderingFrame(RenderTaskType kind, std::int32_t frame, FrameCallback callback)
{
  if (kind == RenderTaskType::Preview)
    taskThread_.cancelTasks(int(RenderTaskType::Preview));
  taskThread_.pushTask(int(kind), [this, frame, callback = std::move(callback)] { renderTask(frame, callback); });
}

void RenderAudioWorker::renderAndWait(Edit::Scene& scene, std::int32_t frame, Media::AudioBuffer& target)
{
  // The jobs hold a pointer to the target: they have run before it goes, also when the walk ends
  // with an exception.
  struct WaitJobs {
    Worker::WorkerThread& thread;
    ~WaitJobs() { thread.waitTasks(); }
  } wait{objectThread_};
  AudioRenderSection section(*this, scene, frame, target);
}

void RenderAudioWorker::renderTask(std::int32_t frame, const FrameCallback& callback)
{
  if (!editService_)
    return;
  Media::AudioBuffer buffer;
  {
    Edit::ReadSection read(*editService_);
    if (!read.scene)
      return;
    clearScenes();
    renderAndWait(*read.scene, frame, buffer);
  }
  callback(frame, buffer);
}

std::shared_ptr<PreInputBuffer> RenderAudioWorker::renderSceneAudio(const std::shared_ptr<Edit::Scene>& scene,
                                                                    std::int32_t frame)
{
  if (taskThread_.isWorkerThread() || objectThread_.isWorkerThread())
    throw System::makeException("Render::RenderAudioWorker::renderSceneAudio",
                                "scene audio can not be rendered from an audio render thread.");
  auto buffer = std::make_shared<RenderingBuffer>();
  // The waiter wakes however the render ends, and also when the task is dropped unrun (a stop or
  // a cancel): the last copy of the task sets the event as it goes.
  std::shared_ptr<void> wake(nullptr, [buffer](void*) { buffer->done.set(); });
  const bool queued = taskThread_.pushTask(int(RenderTaskType::OneOff), [this, scene, frame, buffer, wake] {
    struct Done {
      Sync::Event& event;
      ~Done() { event.set(); }
    } done{buffer->done};
    clearScenes();
    // The frame that asked may have let a writer in meanwhile (a preview that gave way drops the
    // job that waits here): the scene is read under the project lock like any render.
    std::optional<Edit::ReadSection> read;
    if (editService_)
      read.emplace(*editService_);
    renderAndWait(*scene, frame, *buffer);
  });
  wake.reset();
  if (!queued)
    buffer->done.set();
  return buffer;
}

void RenderAudioWorker::createSceneAudioBlock(const std::shared_ptr<Edit::Scene>& scene, std::int32_t blockIndex,
                                              BlockCallback callback)
{
  const char* place = "Render::RenderAudioWorker::createSceneAudioBlock";
  const std::int32_t rate = std::max(scene->audioRate, 0);
  auto block = std::make_shared<Media::AudioBlockBuffer>();
  block->allocate(std::uint32_t(rate), 2);
  block->clear();
  // Every frame is rendered into this one buffer: each frame's first job resizes and clears it,
  // and its copy job runs after the frame's other jobs on the one object thread.
  auto frameBuffer = std::make_shared<Media::AudioBuffer>();
  const AudioBlockPlan plan =
      planSceneAudioBlock(blockIndex, rate, scene->videoRate, scene->videoScale, scene->getLastFrame());
  for (const AudioBlockStep& step : plan.steps) {
    try {
      AudioRenderSection section(*this, *scene, step.frame, *frameBuffer);
    } catch (...) {
      pushJob([scene, frameBuffer, block] {});
      throw;
    }
    pushJob([scene, frameBuffer, block, step] {
      if (frameBuffer->samples() != step.count) {
        System::Log::error("Render::RenderAudioWorker::createSceneAudioBlock::copyFrame",
                           "invalid rendering sample num.");
        return;
      }
      block->copyFrom(step.write, *frameBuffer, step.skip, step.count);
    });
  }
  if (plan.invalidPosition)
    System::Log::error(place, "invalid rendering sample position.");
  pushJob([scene, block, callback = std::move(callback)] { callback(block); });
}

void RenderAudioWorker::queueMediaObject(AudioObjectContext& context, const std::shared_ptr<Edit::Object>& object)
{
  context.setCurrent(object);
  setSampleOffset(context, *object);
  context.buildFilterChain(2);
  context.addGroupAudioFilters();
  context.prepareAudio();
  auto job = std::make_shared<AudioObjectContext>(context);
  context.chain.reset();
  context.preInput.reset();
  pushJob([job] { job->renderAudio(); });
}

void RenderAudioWorker::queueControlObject(AudioObjectContext& context, const std::shared_ptr<Edit::Object>& object)
{
  context.setCurrent(object);
  setSampleOffset(context, *object);
  const std::shared_ptr<Effect::EffectBase> first = object->chain.front();
  first->preInputAudio(context);
  auto job = std::make_shared<AudioObjectContext>(context);
  pushJob([job, first] { first->controlAudio(*job); });
}

} // namespace Render
