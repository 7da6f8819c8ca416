/*
 * Turns one frame of a scene into an ordered run of drawing jobs. The constructor does the whole
 * pass: it fills one context, walks the layers by rising index and then closes the camera and clip
 * group still open. Controls leave state behind (group stack, camera, time) that governs later
 * layers until their end layer is passed. Media objects are queued at once, except under a camera,
 * where they wait in a batch until its range closes or a control must read the frame. Jobs work
 * from copies of the context, so the walk can go on changing its own.
 */
#include "Render/RenderSection.h"

#include <algorithm>
#include <cmath>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Control/GroupControlLink.h"
#include "Effect/EffectBase.h"
#include "Effect/Script/ScriptEffects.h"
#include "Media/Gpu/LayerMatrix.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/BuiltinNames.h"
#include "Render/RenderVideoWorker.h"
#include "System/Log.h"

namespace Render {

std::int32_t governedEndLayer(const Edit::Object& object, std::int32_t layer)
{
  if (!object.isControlObject())
    return layer;
  const int n = object.getLayerRangeValue();
  // A range of 3 on layer 4 ends at layer 7, inclusive.
  return layer + (n == 0 ? Edit::LayerObjectManager::kAllLayers : n);
}

namespace {

// The frame-clear job comes first of the section's jobs, so even a refused scene shows its
// cleared background.
std::function<void()> clearJob(const Edit::Scene& scene, Media::RenderBuffer& target)
{
  const std::uint32_t width = std::uint32_t(std::max(scene.width, 1));
  const std::uint32_t height = std::uint32_t(std::max(scene.height, 1));
  const auto& bg = scene.background;
  // The colour is premultiplied by its alpha: {1, 0.5, 0, 0.5} clears to {0.5, 0.25, 0, 0.5}.
  const std::array<float, 4> clear{bg[0] * bg[3], bg[1] * bg[3], bg[2] * bg[3], bg[3]};
  return [&target, width, height, clear] {
    target.createTexture2D(width, height);
    target.clear(clear.data());
  };
}

} // namespace

// The clear job is only owed at first: the worker queues it ahead of the first job pushed, or, if
// the pass pushes none, when the section is destroyed.
RenderWorkerBase::RenderSection::RenderSection(RenderVideoWorker& worker, Edit::Scene& scene, std::int32_t frame,
                                               Media::RenderBuffer& target, ResourceCache& resources,
                                               Anchor::AnchorList* anchors, std::int32_t maxLayer, bool nested,
                                               double time, std::int32_t readAhead)
    : worker_(worker), scene_(scene), frame_(frame), maxLayer_(maxLayer), nested_(nested), time_(time),
      clear_(worker, clearJob(scene, target))
{
  context_.scene = &scene;
  context_.focusObject = scene.readFocus();
  context_.frame = frame;
  context_.time = frame;
  // Target, resources and worker go into the jobs as bare pointers, so the caller must keep them
  // alive until the object thread has run the section's last job.
  context_.view.target = &target;
  context_.anchors = anchors;
  context_.resources = &resources;
  context_.worker = &worker;
  context_.readAhead = readAhead;
  context_.heldFrame = nested ? frame : -1;

  // Scene 3 has key 3 for its own pass and 1000000003 when nested, so the two kinds of pass do not
  // block each other.
  const std::int32_t key = scene.id + (nested ? kNestedKeyOffset : 0);
  SceneKey entered(worker, key);
  if (!entered.entered()) {
    System::Log::warnWide("Render::RenderWorkerBase::RenderSection::RenderSection", L"recursive scene. index=%d num=%d",
                          key, int(worker.sceneCount()));
    return;
  }
  walk();
  if (worker.givingWay())
    return;
  // The camera's batch is drawn before the clip group closes, so that the mask applies to those
  // objects too.
  endCamera();
  worker.flushClipping(context_, clip_);
  // Released by a job because the jobs before it may still use the image.
  worker.pushJob([&worker] { worker.previousObjectImage.reset(); });
}

RenderWorkerBase::RenderSection::~RenderSection()
{
  // A walk ended by an exception leaves queued jobs that draw into an open clip group: its
  // buffers stay alive until the object thread has passed them.
  if (clip_.isOpen()) {
    try {
      // A pass that gave way arrives here with its group open. Queued jobs know the mask only by a
      // bare pointer, so this job's captures keep it alive.
      worker_.pushJob([mask = std::move(clip_.mask), snapshot = std::move(clip_.snapshot)] {});
    } catch (...) {
    }
  }
}

void RenderWorkerBase::RenderSection::resetTime()
{
  context_.frame = frame_;
  context_.time = frame_;
}

void RenderWorkerBase::RenderSection::walk()
{
  const std::int32_t last = std::min(scene_.getHighestLayer(), maxLayer_);
  for (std::int32_t layer = 0; layer <= last; ++layer) {
    // A preview frame stops here for a waiting edit; the frame is dropped.
    if (worker_.givingWay())
      return;
    // Checked before the lookup below, which must already use the section's own frame on the first
    // layer past the range.
    if (timeControl_.active && timeControl_.endLayer != 0 && timeControl_.endLayer < layer) {
      resetTime();
      timeControl_.active = false;
    }
    // The previous object may have capped the time to its own end; each lookup starts again from
    // the section's frame.
    if (nested_)
      resetTime();
    std::shared_ptr<Edit::Object> object = scene_.getMediaObjectAtFrame(layer, context_.frame, 1);
    if (!object)
      continue;
    if (nested_) {
      // An object is not evaluated past its end frame: with time 10.5 and end frame 10 it gets
      // time 10, frame 10.
      const double t = std::min(double(object->endFrame), time_);
      context_.time = t;
      context_.frame = std::int32_t(t);
    }
    context_.layer = layer;
    context_.view.layerMatrix.reset();
    // Only the innermost group governs. An outer group that ends sooner stays beneath the inner
    // one and is popped with it.
    while (!groups_.empty() && groups_.back().endLayer < layer)
      groups_.pop_back();
    context_.view.group = groups_.empty() ? nullptr : groups_.back().object;
    context_.view.groupMatrices = groups_.empty() ? nullptr : groups_.back().matrices;
    // Ranges close at the first occupied layer past their end, or after the walk if none follows.
    if (context_.view.camera && cameraEndLayer_ < layer)
      endCamera();
    if (clip_.isOpen() && clip_.endLayer != 0 && clip_.endLayer < layer)
      worker_.flushClipping(context_, clip_);

    const Effect::EffectBase& first = *object->chain.front();
    // Objects that start with a filter are passed over here, as are inputs without a video output
    // in second place.
    if (first.type == Effect::EffectType::Control)
      dispatchControl(object, layer);
    else if (first.type == Effect::EffectType::Input && object->chain.size() >= 2 &&
             (object->chain[1]->media == Effect::MediaType::Video ||
              object->chain[1]->media == Effect::MediaType::VideoAudio))
      dispatchMedia(object, layer);
  }
}

bool RenderWorkerBase::RenderSection::readsFrameSoFar(const Effect::EffectBase& effect)
{
  return isEffect(effect, kSceneChange) || isEffect(effect, kPartialFilter) ||
         dynamic_cast<const Effect::SceneChangeScript*>(&effect) != nullptr;
}

void RenderWorkerBase::RenderSection::endCamera()
{
  worker_.flushCameraObjects(context_, cameraBatch_, RenderVideoWorker::CameraFlush::End, cameraRead_);
  cameraRead_ = false;
}

void RenderWorkerBase::RenderSection::dispatchControl(const std::shared_ptr<Edit::Object>& object, std::int32_t layer)
{
  Effect::EffectBase& first = *object->chain.front();
  const std::int32_t end = governedEndLayer(*object, layer);
  // The first object after the clipping objects decides how far they clip. 0 can stand for
  // undecided because that object is on layer 1 or higher.
  if (clip_.isOpen() && clip_.endLayer == 0)
    clip_.endLayer = end;
  if (isEffect(first, kGroupControl)) {
    // Set before queueing, which runs the control's preInputVideo on this thread. The control
    // itself is still under the enclosing group and joins the stack afterwards.
    if (auto* link = dynamic_cast<Effect::GroupControlLink*>(&first))
      link->enclosingGroupLayer = groups_.empty() ? -1 : groups_.back().object->layerIndex;
    worker_.queueControlObject(context_, object);
    groups_.push_back({object, end, std::move(context_.madeGroup)});
    context_.view.group = object;
    context_.view.groupMatrices = groups_.back().matrices;
  } else if (isEffect(first, kCameraControl)) {
    // The old camera's batch must be drawn while the context still holds that camera.
    endCamera();
    worker_.queueControlObject(context_, object);
    context_.view.camera = object;
    context_.view.cameraMatrices = std::move(context_.madeCamera);
    cameraEndLayer_ = end;
  } else if (isEffect(first, kTimeControl)) {
    if (nested_)
      return;
    // A second time control starts from the section's frame, not from the time the first one set.
    if (timeControl_.active)
      resetTime();
    context_.setCurrent(object);
    first.preInputVideo(context_);
    timeControl_.active = true;
    timeControl_.time = context_.time;
    timeControl_.endLayer = end;
  } else if (context_.view.camera && readsFrameSoFar(first)) {
    // A scene change or a partial filter inside a camera's range reads what the camera shows so
    // far: the camera's objects are drawn and closed first, and the control itself draws flat.
    if (!cameraBatch_.empty()) {
      worker_.flushCameraObjects(context_, cameraBatch_, RenderVideoWorker::CameraFlush::ForRead, cameraRead_);
      cameraRead_ = true;
    }
    // Only the copy loses the camera; later layers in the range still find it in the shared
    // context.
    ObjectContext flat = context_;
    flat.view.camera.reset();
    flat.view.cameraMatrices.reset();
    worker_.queueControlObject(flat, object);
  } else {
    worker_.queueControlObject(context_, object);
  }
  context_.madeCamera.reset();
  context_.madeGroup.reset();
}

void RenderWorkerBase::RenderSection::dispatchMedia(const std::shared_ptr<Edit::Object>& object, std::int32_t layer)
{
  // Clipping objects are drawn into the group's mask at once, even under a camera, and never enter
  // its batch.
  if (object->clipping) {
    worker_.addClippingObject(context_, clip_, object);
    return;
  }
  if (clip_.isOpen() && clip_.endLayer == 0)
    clip_.endLayer = governedEndLayer(*object, layer);
  if (!context_.view.camera) {
    const auto settings = scene_.getLayerEntry(layer).settings();
    if (settings->x != 0 || settings->y != 0)
      context_.view.layerMatrix =
          std::make_shared<Media::LayerMatrix>(settings->x, settings->y, scene_.width, scene_.height);
    worker_.queueMediaObject(context_, object);
    return;
  }
  // The copied context freezes this layer's time and group, which the walk will have changed by
  // the time the batch is drawn. The depth key is a placeholder until the flush computes it.
  CameraBatchEntry entry{context_, object, 1000000000.0f};
  entry.context.setCurrent(object);
  cameraBatch_.push_back(std::move(entry));
}

} // namespace Render
