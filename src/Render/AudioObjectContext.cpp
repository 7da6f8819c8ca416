/*
 * Carries one object's sound from its input through the filter chain to the output effect.
 * renderAudio pulls samples from the current object's first effect, runAudioFilters passes them
 * from filter to filter, and outputAudio hands them to the second effect of the chain's first
 * object. Preparation and filtering share walkChain, which moves `object` and `section` along as
 * it goes. An empty result at one stage ends the work, so later stages need not expect one.
 */
#include "Render/AudioObjectContext.h"

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Media/Audio/AudioBuffer.h"
#include "Render/BuiltinNames.h"
#include "Render/CurrentObjectScope.h"

namespace Render {

namespace {

using Effect::EffectType;
using Effect::MediaType;

// A null pointer and a buffer of zero length both count as no sound.
bool hasSamples(const Effect::AudioSamples& samples) { return samples && samples->samples() != 0; }

} // namespace

void AudioObjectContext::setCurrent(const std::shared_ptr<Edit::Object>& current)
{
  object = current;
  // The section depends on frame and time, so both must be set before this call; a null object
  // leaves the former section in place.
  if (current)
    calcSectionInfo(section, *current, frame, time);
}

// Calls f for each enabled effect that passes the test, in chain order, until f returns false,
// which ends the whole walk and not just the current object's part.
template <class Test, class F>
void AudioObjectContext::walkChain(Test test, F f)
{
  if (!chain)
    return;
  CurrentObjectScope<AudioObjectContext> scope(*this);
  // A second owner keeps the list alive during the loop even if a callback replaces `chain`.
  const std::shared_ptr<Chain> objects = chain;
  for (const auto& o : *objects) {
    bool current = false;
    for (const auto& effect : o->chain) {
      if (effect->disabled || !test(*effect))
        continue;
      // The section is computed at most once per object, and not at all for objects without a
      // matching effect.
      if (!current) {
        setCurrent(o);
        current = true;
      }
      if (!f(effect))
        return;
    }
  }
}

void AudioObjectContext::buildFilterChain(int media) { chain = makeFilterChain(*scene, object, frame, media); }

void AudioObjectContext::addGroupAudioFilters()
{
  if (group && chain)
    appendGroupFilters(*chain, *scene, group, frame, 2, kGroupAudioControl);
}

void AudioObjectContext::prepareAudio()
{
  walkChain([](const Effect::EffectBase& e) { return e.type == EffectType::Input || e.type == EffectType::Filter; },
            [this](const std::shared_ptr<Effect::EffectBase>& e) {
              e->preInputAudio(*this);
              return true;
            });
}

Effect::AudioSamples AudioObjectContext::runAudioFilters(Effect::AudioSamples samples)
{
  if (!hasSamples(samples))
    return samples;
  walkChain(
      [](const Effect::EffectBase& e) {
        return e.type == EffectType::Filter && (e.media == MediaType::Audio || e.media == MediaType::VideoAudio);
      },
      [&](const std::shared_ptr<Effect::EffectBase>& e) {
        samples = e->filterAudio(std::move(samples), *this);
        return hasSamples(samples);
      });
  return samples;
}

void AudioObjectContext::outputAudio(Effect::AudioSamples samples)
{
  // Element 1 is used below, so a first object with fewer than two effects gives no output.
  if (!hasSamples(samples) || !chain || chain->empty() || chain->front()->chain.size() < 2)
    return;
  CurrentObjectScope<AudioObjectContext> scope(*this);
  setCurrent(chain->front());
  object->chain[1]->outputAudio(*this, std::move(samples));
}

void AudioObjectContext::renderAudio()
{
  Effect::AudioSamples samples = object->chain.front()->inputAudio(*this);
  if (!hasSamples(samples))
    return;
  samples = runAudioFilters(std::move(samples));
  outputAudio(std::move(samples));
}

ObjectContext AudioObjectContext::itemContext() const
{
  // Gain, target, group and sample range have no place in this form; fields not assigned here keep
  // their defaults.
  ObjectContext c;
  c.scene = scene;
  c.layer = layer;
  c.frame = frame;
  c.time = time;
  c.index = index;
  c.count = count;
  c.frameOffset = frameOffset;
  c.object = object;
  c.section = section;
  c.chain = chain;
  return c;
}

} // namespace Render
