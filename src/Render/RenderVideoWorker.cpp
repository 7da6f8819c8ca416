#include "Render/RenderVideoWorker.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/ReadSection.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Input/BufferInputs.h"
#include "Effect/Input/TextInput.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/Script/ScriptFrameBudget.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Render/BuiltinNames.h"
#include "Render/CameraBloomBase.h"
#include "Render/RenderSection.h"
#include "Render/ResourceCache.h"
#include "Resource/SharedResourceSet.h"
#include "Setting/SettingService.h"
#include "Shader/PixelShaderList.h"
#include "Sync/ReadWriteLock.h"
#include "System/Log.h"
#include "System/PerformanceCounter.h"

namespace Render {

namespace {

const System::IniFile::VALUE& settingValue(bool system, const char* key)
{
  static const System::IniFile::VALUE missing;
  const Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings)
    return missing;
  const auto section = system ? settings->system.config.getSection() : settings->styleColor.getSection();
  return section.findValue(key);
}

// The image a CPU reader gets of a frame: 8-bit images hold straight alpha.
std::shared_ptr<Media::ImageBuffer> readImage(Media::RenderBuffer& buffer)
{
  if (buffer.format() == Media::FORMAT_R8G8B8A8_UNORM)
    return buffer.convertToImage(Media::FORMAT_R8G8B8A8_UNORM, true);
  return buffer.copyToImage();
}

} // namespace

// The state of a preview frame that may give way, on the task's stack; its jobs look at it.
struct RenderVideoWorker::GiveWay {
  const RenderVideoWorker* worker;
  const Sync::ReadWriteLock* lock;
  std::atomic<bool> given{false};
  // Once a writer has been seen the rest of the frame is dropped, even if the writer gives up.
  bool check()
  {
    if (given.load(std::memory_order_acquire))
      return true;
    if (lock->waitingWriters() == 0)
      return false;
    given.store(true, std::memory_order_release);
    return true;
  }
};

namespace {
std::atomic<bool> clearAheadOn{true};

// The frame of the task running on this thread that may give way; none outside preview sections
// and inside synchronous scene renders, whose results are handed to others.
thread_local RenderVideoWorker::GiveWay* tGiveWay = nullptr;

// The innermost owed job of this thread (RenderVideoWorker::OwedJob).
thread_local RenderVideoWorker::OwedJob* tOwedJob = nullptr;

struct GiveWayScope {
  RenderVideoWorker::GiveWay* saved;
  explicit GiveWayScope(RenderVideoWorker::GiveWay* giveWay) : saved(std::exchange(tGiveWay, giveWay)) {}
  ~GiveWayScope() { tGiveWay = saved; }
  GiveWayScope(const GiveWayScope&) = delete;
  GiveWayScope& operator=(const GiveWayScope&) = delete;
};
} // namespace

RenderVideoWorker::Settings RenderVideoWorker::Settings::read()
{
  Settings s;
  s.temporaryImageCacheSize = settingValue(true, "TemporaryImageCacheSize").toInt();
  const System::IniFile::RGBA c = settingValue(false, "ClippingObjectMask").toRGBA();
  s.clippingMaskColor = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
  return s;
}

RenderVideoWorker::RenderVideoWorker(Media::Direct3DService& direct3D, Edit::EditService* editService)
    : RenderVideoWorker(direct3D, editService, Settings::read())
{}

RenderVideoWorker::RenderVideoWorker(Media::Direct3DService& direct3D, Edit::EditService* editService,
                                     const Settings& settings)
    : direct3D_(direct3D), editService_(editService), temporaryImageCacheSize_(settings.temporaryImageCacheSize),
      clippingMaskColor_(settings.clippingMaskColor)
{
  objectThread_.semaphore.setMax(8);
  // Everything made on this thread so far (shaders, buffers of the registry) is complete before
  // the render threads use it.
  Media::GpuFence().waitOnCpu();
}

RenderVideoWorker::~RenderVideoWorker() { stop(); }

void RenderVideoWorker::setClearAhead(bool on) { clearAheadOn = on; }

void RenderVideoWorker::stopScripts() { stopping_.store(true); }

std::shared_ptr<Plugin::ScriptFrameBudget> RenderVideoWorker::frameBudget(GiveWay* giveWay)
{
  return std::make_shared<Plugin::ScriptFrameBudget>(
      [this, giveWay] { return stopping_.load(std::memory_order_relaxed) || (giveWay && giveWay->check()); });
}

std::shared_ptr<Plugin::ScriptFrameBudget> RenderVideoWorker::sceneBudget()
{
  return std::make_shared<Plugin::ScriptFrameBudget>([this] { return stopping_.load(std::memory_order_relaxed); },
                                                     Plugin::ScriptFrameBudget::current());
}

void RenderVideoWorker::stop()
{
  // The frame being rendered ends without waiting for its scripts.
  stopScripts();
  taskThread_.stop();
  objectThread_.stop();
  // The thread is gone: a frame it kept for later is dropped with its callback.
  pending_.reset();
}

std::int32_t RenderVideoWorker::read(const std::int32_t& setting)
{
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(setting)).load(std::memory_order_relaxed);
}

void RenderVideoWorker::write(std::int32_t& setting, std::int32_t value)
{
  std::atomic_ref<std::int32_t>(setting).store(value, std::memory_order_relaxed);
}

RenderVideoWorker::OwedJob::OwedJob(RenderVideoWorker& worker, std::function<void()> job)
    : worker_(worker), job_(std::move(job)), outer_(std::exchange(tOwedJob, this))
{}

RenderVideoWorker::OwedJob::~OwedJob()
{
  tOwedJob = outer_;
  // A section ended by an exception has its error on the way already.
  try {
    if (job_)
      worker_.queueJob(std::move(job_));
  } catch (...) {
  }
}

void RenderVideoWorker::pushJob(std::function<void()> job)
{
  if (tOwedJob && &tOwedJob->worker_ == this && tOwedJob->job_)
    queueJob(std::exchange(tOwedJob->job_, nullptr));
  queueJob(std::move(job));
}

void RenderVideoWorker::queueJob(std::function<void()> job)
{
  // The job works for the frame of the thread that queues it: its scripts spend that frame's time.
  if (const std::shared_ptr<Plugin::ScriptFrameBudget>& budget = Plugin::ScriptFrameBudget::current())
    job = [budget, job = std::move(job)] {
      Plugin::ScriptFrameBudget::Scope scope(budget);
      job();
    };
  GiveWay* giveWay = tGiveWay && tGiveWay->worker == this ? tGiveWay : nullptr;
  if (!giveWay) {
    objectThread_.pushTask(0, std::move(job));
    return;
  }
  objectThread_.pushTask(0, [giveWay, job = std::move(job)] {
    if (!giveWay->check())
      job();
  });
}

bool RenderVideoWorker::givingWay() const { return tGiveWay && tGiveWay->worker == this && tGiveWay->check(); }

void RenderVideoWorker::requestRenderingFrame(RenderTaskType kind, std::int32_t frame, FrameCallback callback,
                                              FrameUse use)
{
  std::uint64_t request = 0;
  if (kind == RenderTaskType::Preview) {
    request = previewRequests_.fetch_add(1) + 1;
    taskThread_.cancelTasks(int(RenderTaskType::Preview));
  }
  taskThread_.pushTask(int(kind), [this, kind, frame, request, use, callback = std::move(callback)] {
    renderTask(kind, frame, request, use, callback);
  });
}

void RenderVideoWorker::deliver(std::int32_t frame, Media::RenderBuffer& buffer, const FrameCallback& callback,
                                Anchor::AnchorList& anchors)
{
  buffer.waitHandOverToRead();
  try {
    callback(frame, buffer, anchors);
  } catch (...) {
    buffer.handOver();
    throw;
  }
  // The callback's reads finish before the next frame draws into the same buffer.
  buffer.handOver();
}

void RenderVideoWorker::deliverPending()
{
  if (!pending_)
    return;
  PendingFrame p = std::move(*pending_);
  pending_.reset();
  Anchor::AnchorList none;
  // A failing callback is its own frame's: the frame being rendered goes on.
  try {
    deliver(p.frame, *p.buffer, p.callback, none);
  } catch (const std::exception& e) {
    System::Log::error("Render::RenderVideoWorker::deliverPending", "%s", e.what());
  } catch (...) {
    System::Log::error("Render::RenderVideoWorker::deliverPending", "unknown exception.");
  }
}

std::size_t RenderVideoWorker::queuedFrames() const
{
  const std::size_t all = taskThread_.getQueueSize(), deliveries = queuedDeliveries_.load();
  return all > deliveries ? all - deliveries : 0;
}

bool RenderVideoWorker::mayOverlap(RenderTaskType kind, FrameUse use, const Media::RenderBuffer& buffer) const
{
  // Only reads on the CPU may run beside the next frame's jobs: a conversion pass would draw with
  // the shared shaders while the object thread draws with them.
  if (kind == RenderTaskType::Preview || use != FrameUse::ReadPixels || !overlapFrames.load() ||
      buffer.format() != Media::FORMAT_R16G16B16A16_FLOAT || buffer.sampleDesc().count != 1)
    return false;
  return taskThread_.isQueued(int(RenderTaskType::OneOff)) || taskThread_.isQueued(int(RenderTaskType::Export)) ||
         taskThread_.isQueued(int(RenderTaskType::Playback)) || taskThread_.isQueued(int(RenderTaskType::Preview));
}

void RenderVideoWorker::renderTask(RenderTaskType kind, std::int32_t frame, std::uint64_t request, FrameUse use,
                                   const FrameCallback& callback)
{
  // A pending frame not handed over here stays for its delivery task, which runs after this one.
  if (kind == RenderTaskType::Playback && frame < skipMark.load())
    return;
  if (!editService_)
    return;
  System::PerformanceCounter timer;
  timer.start();
  // A frame not read while this one renders is drawn into the buffer the last frame used, unless
  // that one's clear can be made while this frame draws (the other buffer was cleared so meanwhile).
  std::size_t slotIndex = lastSlot_;
  if (pending_)
    slotIndex = pending_->buffer == frameBuffers_[0].get() ? 1 : 0;
  else if (clearAheadOn.load() && frameBuffers_[lastSlot_] && frameBuffers_[lastSlot_]->clearsAhead())
    slotIndex = lastSlot_ ^ 1;
  lastSlot_ = slotIndex;
  std::unique_ptr<Media::RenderBuffer>& slot = frameBuffers_[slotIndex];
  if (!slot || slot->format() != direct3D_.pixelFormat) {
    // A job made ahead for the buffer replaced may still be queued.
    objectThread_.waitTasks();
    slot = std::make_unique<Media::RenderBuffer>(direct3D_.pixelFormat, direct3D_.defaultSampleDesc);
  }
  Media::RenderBuffer& buffer = *slot;
  Sync::ReadWriteLock& lock = editService_->getProjectLock();
  for (std::uint64_t again = 0;; again = request) {
    GiveWay giveWay{this, &lock};
    if (renderFrame(kind, frame, buffer, kind == RenderTaskType::Preview ? &giveWay : nullptr, again))
      break;
    if (!giveWay.given.load())
      return;
    // The writer gets the lock before the frame starts again; a newer preview replaces it.
    lock.waitWhileWritersWait();
    if (previewRequests_.load() != request)
      return;
  }
  timer.stop();
  System::Log::verbose("Render::RenderVideoWorker::renderTask", "rendered video frame [%d] %1.3lf ms", frame,
                       timer.time());
  deliverPending();
  if (mayOverlap(kind, use, buffer)) {
    // Handed over while the next queued frame renders, or by the delivery task behind it (also
    // when that frame is cancelled). Not while a barrier waits: it would pass before the delivery.
    const std::uint64_t id = ++pendingIds_;
    pending_ = PendingFrame{id, frame, callback, &buffer};
    // Counted while queued: run or dropped, the count goes down with the task.
    queuedDeliveries_.fetch_add(1);
    std::shared_ptr<RenderVideoWorker> counted(this, [](RenderVideoWorker* w) { w->queuedDeliveries_.fetch_sub(1); });
    if (taskThread_.pushTaskUnlessQueued(
            kDeliveryKey,
            [this, id, counted] {
              if (pending_ && pending_->id == id)
                deliverPending();
            },
            Worker::WorkerThread::kBarrierKey)) {
      makeOtherAhead(slotIndex);
      return;
    }
    pending_.reset();
  }
  // Once: the buffer stays made.
  if (clearAheadOn.load() && !frameBuffers_[slotIndex ^ 1] && buffer.clearsAhead())
    makeOtherAhead(slotIndex);
  deliver(frame, buffer, callback, anchors);
}

void RenderVideoWorker::makeOtherAhead(std::size_t slotIndex)
{
  // The next frame draws into the other buffer, which would make its texture (fresh memory, many
  // frames' time) and clear it at that frame's start: both are made now, beside this frame's
  // read-back.
  std::unique_ptr<Media::RenderBuffer>& other = frameBuffers_[slotIndex ^ 1];
  const Media::RenderBuffer& buffer = *frameBuffers_[slotIndex];
  if (other || !buffer.lastClear() || buffer.sampleDesc().count != 1)
    return;
  other = std::make_unique<Media::RenderBuffer>(buffer.format(), buffer.sampleDesc());
  pushJob(
      [b = other.get(), w = buffer.width(), h = buffer.height(), c = *buffer.lastClear()] { b->makeAhead(w, h, c); });
}

bool RenderVideoWorker::renderFrame(RenderTaskType kind, std::int32_t frame, Media::RenderBuffer& buffer,
                                    GiveWay* giveWay, std::uint64_t again)
{
  ResourceCache resources(temporaryImageCacheSize_);
  anchors.clear();
  // Media of the next frames is loaded ahead only while playback is ahead of its clock: a late
  // player skips frames, and their pictures would be decoded for nothing.
  const std::int32_t readAhead =
      kind == RenderTaskType::Playback && frame > skipMark.load() + 1 ? kPlaybackReadAhead : 0;
  Edit::ReadSection read(*editService_);
  // A preview requested during the edit replaces the frame that gave way.
  if (!read.scene || (again != 0 && previewRequests_.load() != again))
    return false;
  // The frame's scripts stop at once when it gives way: the writer does not wait for them.
  Plugin::ScriptFrameBudget::Scope scripts(frameBudget(giveWay));
  // The GPU image budget of the VRAM cache counts per frame.
  if (Cache::CacheService* caches = Cache::CacheService::Get())
    caches->getVramCache().startFrame();
  clearScenes();
  {
    // The jobs hold pointers to the buffer, the cache and the give-way state: they have run
    // before any of them goes, also when the walk ends with an exception.
    struct WaitJobs {
      Worker::WorkerThread& thread;
      ~WaitJobs() { thread.waitTasks(); }
    } wait{objectThread_};
    {
      GiveWayScope scope(giveWay);
      RenderWorkerBase::RenderSection section(*this, *read.scene, frame, buffer, resources,
                                              kind == RenderTaskType::Preview ? &anchors : nullptr, INT_MAX, false, 0,
                                              readAhead);
    }
    // The frame's last job fences its GPU work; the reader waits on the fence.
    pushJob([&buffer] { buffer.handOver(); });
    // The frame before this one is read while this one's jobs run.
    if (pending_) {
      overlappedFrames.fetch_add(1);
      deliverPending();
    }
    // The other buffer's frame was read: cleared beside this frame's draws, for the frame after.
    if (clearAheadOn.load())
      for (const std::unique_ptr<Media::RenderBuffer>& other : frameBuffers_)
        if (other && other.get() != &buffer)
          pushJob([b = other.get()] { b->clearAhead(); });
  }
  if (giveWay && giveWay->given.load()) {
    // Jobs were dropped, the frame's release of the previous-object image among them.
    pushJob([this] { previousObjectImage.reset(); });
    return false;
  }
  return true;
}

void RenderVideoWorker::renderSceneImage(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame,
                                         ImageCallback callback)
{
  auto buffer = std::make_shared<Media::RenderBuffer>(direct3D_.pixelFormat, direct3D_.defaultSampleDesc);
  auto resources = std::make_shared<ResourceCache>(temporaryImageCacheSize_);
  // The image goes to a cache: it is rendered whole, also inside a preview frame, whose script
  // time it spends (none: its own) without being given up with it.
  GiveWayScope whole(nullptr);
  Plugin::ScriptFrameBudget::Scope scripts(sceneBudget());
  try {
    RenderWorkerBase::RenderSection section(*this, *scene, frame, *buffer, *resources, nullptr, INT_MAX, false, 0);
  } catch (...) {
    pushJob([buffer, resources, scene] {});
    throw;
  }
  pushJob([buffer, resources, scene, callback = std::move(callback)] { callback(readImage(*buffer)); });
}

std::shared_ptr<PreInputBuffer> RenderVideoWorker::renderSceneFrame(const std::shared_ptr<Edit::Scene>& scene,
                                                                    std::int32_t frame, double time,
                                                                    std::int32_t maxLayer)
{
  std::shared_ptr<RenderingBuffer> buffer;
  for (const auto& kept : sceneFrames_)
    if (kept.use_count() == 1 && kept->format() == direct3D_.pixelFormat) {
      buffer = kept;
      break;
    }
  if (!buffer) {
    buffer = std::make_shared<RenderingBuffer>(direct3D_.pixelFormat, direct3D_.defaultSampleDesc);
    constexpr std::size_t kKept = 4;
    if (sceneFrames_.size() < kKept)
      sceneFrames_.push_back(buffer);
  }
  auto resources = std::make_shared<ResourceCache>(temporaryImageCacheSize_);
  // Part of the frame it is made for, whose script time it spends (none: a frame of its own).
  Plugin::ScriptFrameBudget::Scope scripts(Plugin::ScriptFrameBudget::current() ? Plugin::ScriptFrameBudget::current()
                                                                                : frameBudget(nullptr));
  try {
    RenderWorkerBase::RenderSection section(*this, *scene, frame, *buffer, *resources, nullptr, maxLayer, true, time);
  } catch (...) {
    pushJob([buffer, resources, scene] {});
    throw;
  }
  pushJob([buffer, resources, scene] {});
  return buffer;
}

namespace {

// Whether the object the walk meets after the chain may take the chain's image as its input (the
// previous object's image): a previous-object input, or a script (or a text with script blocks)
// that may load it. A control
// object's job lets the image go first; a time control queues none.
bool nextTakesImage(const ObjectContext& context)
{
  if (!context.scene || !context.object)
    return false;
  std::int32_t layer = context.object->layerIndex;
  if (context.chain)
    for (const auto& o : *context.chain)
      layer = std::max(layer, o->layerIndex);
  const std::int32_t last = context.scene->getHighestLayer();
  for (std::int32_t l = layer + 1; l <= last; ++l) {
    const std::shared_ptr<Edit::Object> next = context.scene->getMediaObjectAtFrame(l, context.frame, 1);
    if (!next || next->chain.empty())
      continue;
    const Effect::EffectBase& first = *next->chain.front();
    if (first.type == Effect::EffectType::Filter || isEffect(first, kTimeControl))
      continue;
    if (first.type == Effect::EffectType::Control)
      return false;
    // A text runs scripts only from the blocks in it.
    if (const auto* text = dynamic_cast<const Effect::TextInput*>(&first))
      return text->text.text.find(L"<?") != std::wstring::npos;
    if (dynamic_cast<const Effect::BeforeObjectLoad*>(&first) || dynamic_cast<const Plugin::ScriptInstance*>(&first))
      return true;
    if (next->chain.size() >= 2)
      return false;
  }
  return false;
}

} // namespace

void RenderVideoWorker::queueMediaObject(ObjectContext& context, const std::shared_ptr<Edit::Object>& object)
{
  context.setCurrent(object);
  context.buildFilterChain(1);
  context.addGroupFilters();
  context.prepareVideo();
  context.imageTakenNext = nextTakesImage(context);
  auto job = std::make_shared<ObjectContext>(context);
  context.imageTakenNext = false;
  context.chain.reset();
  context.preInput.reset();
  pushJob([job] { job->renderVideo(); });
}

void RenderVideoWorker::queueControlObject(ObjectContext& context, const std::shared_ptr<Edit::Object>& object)
{
  context.setCurrent(object);
  context.madeCamera.reset();
  context.madeGroup.reset();
  const std::shared_ptr<Effect::EffectBase> first = object->chain.front();
  first->preInputVideo(context);
  auto job = std::make_shared<ObjectContext>(context);
  job->madeCamera.reset();
  job->madeGroup.reset();
  context.chain.reset();
  context.preInput.reset();
  pushJob([this, job, first] {
    previousObjectImage.reset();
    first->controlVideo(*job);
    if (job->anchors) {
      job->flags[ObjectContext::NoRectangle] = 1;
      first->collectAnchors(*job, 0, 0);
    }
  });
}

void RenderVideoWorker::flushCameraObjects(ObjectContext& context, std::vector<CameraBatchEntry>& batch,
                                           CameraFlush flush, bool afterRead)
{
  if (!context.view.camera)
    return;
  std::vector<CameraBatchEntry*> sorted;
  std::vector<CameraBatchEntry*> unsorted;
  for (CameraBatchEntry& entry : batch) {
    const Edit::Object& object = *entry.object;
    if (object.camera && !object.clipping && object.chain.size() >= 2 && !isEffect(*object.chain[1], kSimpleOutput)) {
      Effect::OutputView view;
      object.chain[1]->getOutputView(view, entry.context);
      const Media::Float4 p = Media::transformPoint(0, 0, 0, view.getMatrix());
      float key = p.z > 0 ? p.z / p.w : p.z;
      if (view.alpha < 1.0f || view.blend != 0)
        key -= 10000.0f;
      entry.depthKey = key;
      sorted.push_back(&entry);
    } else {
      entry.context.view.camera.reset();
      entry.context.view.cameraMatrices.reset();
      unsorted.push_back(&entry);
    }
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CameraBatchEntry* a, const CameraBatchEntry* b) { return a->depthKey > b->depthKey; });
  // After a read the frame holds the blooms of the earlier closing: keep it as it is now, so that
  // this closing's blooms take only what the batch draws.
  std::shared_ptr<CameraBloomBase> bloomBase;
  const CameraMatrices* matrices = context.view.cameraMatrices.get();
  if (afterRead && !batch.empty() && matrices && !matrices->blooms.empty()) {
    bloomBase = std::make_shared<CameraBloomBase>();
    pushJob([target = context.view.target, bloomBase] {
      if (target)
        bloomBase->image.copyFrom(*target);
    });
  }
  for (CameraBatchEntry* entry : sorted)
    queueMediaObject(entry->context, entry->object);
  // The closing job: its context has the camera itself as the governing camera (and its layer).
  // Its handles and guides come with the closing at the end of the range only.
  ObjectContext closing = context;
  closing.layer = context.view.camera->layerIndex;
  if (flush == CameraFlush::ForRead)
    closing.anchors = nullptr;
  if (afterRead && matrices && batch.empty()) {
    auto unlit = std::make_shared<CameraMatrices>(*matrices);
    unlit->lights.clear();
    unlit->blooms.clear();
    closing.view.cameraMatrices = std::move(unlit);
  }
  if (bloomBase)
    closing.preInput = std::move(bloomBase);
  queueControlObject(closing, context.view.camera);
  if (flush != CameraFlush::ForRead) {
    context.view.camera.reset();
    context.view.cameraMatrices.reset();
    context.flags[ObjectContext::FirstCamera] = 0;
  }
  for (CameraBatchEntry* entry : unsorted)
    queueMediaObject(entry->context, entry->object);
  batch.clear();
  if (flush == CameraFlush::ForRead) {
    // The frame is flat now: the camera's later objects start on empty depth and translucency.
    Media::RenderBuffer* target = context.view.target;
    pushJob([target] {
      if (target)
        target->clearSceneDepth();
    });
  }
}

void RenderVideoWorker::addClippingObject(ObjectContext& context, ClipGroup& group,
                                          const std::shared_ptr<Edit::Object>& object)
{
  if (!group.isOpen()) {
    group.mask = std::make_shared<Media::RenderBuffer>(direct3D_.maskFormat, Media::SampleDesc{1, 0});
    group.snapshot = std::make_shared<Media::ResourceBuffer>();
    group.endLayer = 0;
    Media::RenderBuffer* target = context.view.target;
    pushJob([target, mask = group.mask, snapshot = group.snapshot] {
      snapshot->copyFrom(*target);
      mask->createTexture2D(target->width(), target->height());
      const float transparent[4] = {0, 0, 0, 0};
      mask->clear(transparent);
    });
  }
  ObjectContext copy = context;
  copy.view.target = group.mask.get();
  queueMediaObject(copy, object);
  context.flags[ObjectContext::FirstClipping] = 0;
}

void RenderVideoWorker::flushClipping(ObjectContext& context, ClipGroup& group)
{
  if (!group.isOpen())
    return;
  const bool overlay = context.anchors && read(VisibleClippingObject) != 0;
  Media::RenderBuffer* target = context.view.target;
  pushJob([this, target, mask = group.mask, snapshot = group.snapshot, overlay] {
    Resource::SharedResourceSet& set = Resource::SharedResourceSet::require();
    Shader::PixelShaderList& list = set.shaders();
    // What was drawn since the group began stays where the clipping objects cover the frame;
    // elsewhere the frame returns to the snapshot.
    direct3D_.setRenderBufferTarget(*target);
    direct3D_.setPixelShaderResource(0, snapshot->getShaderResourceView());
    direct3D_.setPixelShaderResource(1, mask->getShaderResourceView());
    list.copyTwo.draw(set.blends().get(5));
    direct3D_.clearPixelShaderResources(0, 2);
    direct3D_.unbindRenderTargets();
    if (overlay) {
      list.smallConstants.update(clippingMaskColor_.data());
      list.smallConstants.bind(0);
      list.alphaColor.drawViewToRenderBuffer(*target, mask->getShaderResourceView(), set.blends().get(0));
    }
  });
  group = ClipGroup{};
}

} // namespace Render
