// How "映像再生" and "音声再生" mix an object's samples into the frame's mix.
#include <algorithm>

#include "Edit/Object.h"
#include "Effect/Control/GroupAudioGain.h"
#include "Effect/Output/OutputEffects.h"
#include "Media/Audio/AudioBuffer.h"
#include "Render/AudioObjectContext.h"

namespace Effect {

// The pair is taken by value, so the caller's gain stays unchanged. A null group or layer acts as
// a factor of 1: if volume and balance leave 0.4 and 0.5, a group of 0.5 and 0.5 without a layer
// gives 0.2 and 0.25.
AudioGain OutputAudioEffect::calcGain(AudioGain context, double volume, double balance, const AudioGain* group,
                                      const AudioGain* layer)
{
  applyVolumeBalance(context, volume, balance);
  for (const AudioGain* g : {group, layer}) {
    if (g) {
      context.left *= g->left;
      context.right *= g->right;
    }
  }
  return context;
}

void OutputAudioEffect::mixInto(Media::AudioBuffer& mix, const Media::AudioBuffer& source, AudioGain gain)
{
  const std::uint32_t n = std::min(mix.samples(), source.samples());
  if (n == 0) {
    return;
  }
  const float l = gain.left;
  const float r = gain.right;
  const float* s0 = source.channel(0);
  const float* s1 = source.channel(1); // channel 0 again for a mono source
  float* m0 = mix.channel(0);
  // A mono mix adds both sides into its one channel: two source samples of 0.25 at gain 1 add 0.5.
  // Returning here also keeps channel 1 from being requested of a mix that has one channel.
  if (mix.channels() == 1) {
    for (std::uint32_t i = 0; i < n; ++i) {
      m0[i] = m0[i] + l * s0[i] + r * s1[i];
    }
    return;
  }
  float* m1 = mix.channel(1);
  for (std::uint32_t i = 0; i < n; ++i) {
    m0[i] += l * s0[i];
    m1[i] += r * s1[i];
  }
}

void OutputAudioEffect::mixAudio(Render::AudioObjectContext& context, const Media::AudioBuffer& samples) const
{
  // With no target there is nothing to mix into, so the items are not evaluated either.
  if (!context.target)
    return;
  const Render::ObjectContext at = context.itemContext();
  const AudioGain* group = nullptr;
  // Just the first entry of the chain is examined. If it is not a group audio control the cast
  // gives null and no group gain applies. The pointer refers into that control, which the context
  // keeps alive during the call.
  if (context.group && !context.group->chain.empty())
    if (const auto* control = dynamic_cast<const GroupAudioGain*>(context.group->chain.front().get()))
      group = &control->gain();
  const AudioGain gain =
      calcGain(context.gain, volume.getValue(at), balance.getValue(at), group, context.layerGain.get());
  mixInto(*context.target, samples, gain);
}

void MovieOutput::outputAudio(Render::AudioObjectContext& context, AudioSamples samples)
{
  // Null samples leave the mix as it was.
  if (samples)
    mixAudio(context, *samples);
}

void AudioOutput::outputAudio(Render::AudioObjectContext& context, AudioSamples samples)
{
  if (samples)
    mixAudio(context, *samples);
}

} // namespace Effect
