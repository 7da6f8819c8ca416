/*
 * Turns one frame of a scene into a sequence of audio jobs. The constructor sets up a single
 * working context, queues the job that sizes and clears the target, and then walks the layers
 * upward, changing that context as it goes. Group controls go on a stack and govern the layers up
 * to their end layer, while a time control shifts the frame at which later layers are looked up.
 * Order matters throughout, as each job is queued with the context as it stands at that layer.
 */
#include "Render/AudioRenderSection.h"

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Control/GroupControlLink.h"
#include "Effect/EffectBase.h"
#include "Media/Audio/AudioBuffer.h"
#include "Render/AudioSectionMath.h"
#include "Render/BuiltinNames.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderSection.h"
#include "System/Log.h"

namespace Render {

AudioRenderSection::AudioRenderSection(RenderAudioWorker& worker, Edit::Scene& scene, std::int32_t frame,
                                       Media::AudioBuffer& target)
    : worker_(worker), scene_(scene), frame_(frame)
{
  context_.scene = &scene;
  context_.target = &target;
  context_.rate = scene.audioRate;
  resetTime();
  const std::int64_t next =
      firstSampleOfFrame(scene.audioRate, std::int64_t(frame) + 1, scene.videoRate, scene.videoScale);
  // The difference of two rounded starts, so neighbouring frames meet without gap or overlap: at
  // 44100 Hz and 30000/1001 fps, frame 0 has 1471 samples and frame 1 has 1472. The floor of 0
  // keeps the unsigned conversion below from wrapping.
  context_.sampleCount = std::int32_t(std::max<std::int64_t>(next - context_.firstSample, 0));

  // The buffer job comes first, so even a refused scene gives a silent frame of the right length.
  const std::uint32_t samples = std::uint32_t(context_.sampleCount);
  worker.pushJob([&target, samples] {
    target.allocate(samples, 2);
    target.clear();
  });

  // A named local, so the key lives until walk() has returned. A scene met again while it is being
  // walked is refused here, which stops endless nesting.
  RenderWorkerBase::SceneKey entered(worker, scene.id);
  if (!entered.entered()) {
    System::Log::warnWide("Render::RenderWorkerBase::RenderSection::RenderSection", L"recursive scene. index=%d num=%d",
                          scene.id, int(worker.sceneCount()));
    return;
  }
  walk();
}

void AudioRenderSection::resetTime()
{
  context_.frame = frame_;
  context_.time = frame_;
  context_.firstSample = firstSampleOfFrame(scene_.audioRate, frame_, scene_.videoRate, scene_.videoScale);
}

void AudioRenderSection::walk()
{
  const std::int32_t last = scene_.getHighestLayer();
  for (std::int32_t layer = 0; layer <= last; ++layer) {
    // Must come before the object lookup, which uses context_.frame. With an end layer of 5 the
    // shifted time still holds on layer 5 and is undone on layer 6; an end layer of 0 means no
    // limit.
    if (timeControl_.active && timeControl_.endLayer != 0 && timeControl_.endLayer < layer) {
      resetTime();
      timeControl_.active = false;
    }
    std::shared_ptr<Edit::Object> object = scene_.getMediaObjectAtFrame(layer, context_.frame, 2);
    if (!object)
      continue;
    context_.layer = layer;
    // The context is reused for every layer, so a gain left from an earlier one would otherwise
    // leak into this job.
    context_.layerGain.reset();
    // Expired groups leave from the top, which brings the enclosing one back: with ends 8 (outer)
    // and 4 (inner), layer 5 is governed by the outer group again.
    while (!groups_.empty() && groups_.back().endLayer < layer)
      groups_.pop_back();
    context_.group = groups_.empty() ? nullptr : groups_.back().object;

    const Effect::EffectBase& first = *object->chain.front();
    if (first.type == Effect::EffectType::Control) {
      dispatchControl(object, layer);
    } else if (first.type == Effect::EffectType::Input && object->chain.size() >= 2 &&
               (object->chain[1]->media == Effect::MediaType::Audio ||
                object->chain[1]->media == Effect::MediaType::VideoAudio)) {
      const auto settings = scene_.getLayerEntry(layer).settings();
      if (const auto gain = layerGain(settings->volume, settings->balance))
        context_.layerGain = std::make_shared<const Effect::AudioGain>(*gain);
      worker_.queueMediaObject(context_, object);
    }
  }
}

void AudioRenderSection::dispatchControl(const std::shared_ptr<Edit::Object>& object, std::int32_t layer)
{
  Effect::EffectBase& first = *object->chain.front();
  const std::int32_t end = governedEndLayer(*object, layer);
  if (isEffect(first, kGroupAudioControl)) {
    // Read before context_.group is replaced below, while it still names the enclosing group; -1
    // stands for none.
    if (auto* link = dynamic_cast<Effect::GroupControlLink*>(&first))
      link->enclosingGroupLayer = context_.group ? context_.group->layerIndex : -1;
    worker_.queueControlObject(context_, object);
    context_.group = object;
    groups_.push_back({object, end});
  } else if (isEffect(first, kTimeControl)) {
    // Time controls do not add up: a new one starts from the pass's own frame, not from the
    // shifted one.
    if (timeControl_.active)
      resetTime();
    context_.setCurrent(object);
    // Called directly instead of queued, so that whatever it changes in context_ is in place for
    // the next layer's lookup.
    first.preInputAudio(context_);
    timeControl_.active = true;
    timeControl_.endLayer = end;
  } else {
    worker_.queueControlObject(context_, object);
  }
}

} // namespace Render
