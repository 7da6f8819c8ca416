// What the movie and audio inputs give the audio render section: the sound of the frame, read at
// the object's play position and speed through the audio cache.
#include "Effect/Input/MediaInputs.h"
#include "Media/Audio/AudioBuffer.h"
#include "Render/AudioObjectContext.h"

namespace Effect {

AudioSamples MovieLoad::inputAudio(Render::AudioObjectContext& context)
{
  return AudioSamples(readFrameAudio(context.itemContext()));
}

void MovieLoad::preInputAudio(Render::AudioObjectContext& context) { prefetchFrameAudio(context.itemContext()); }

AudioSamples AudioLoad::inputAudio(Render::AudioObjectContext& context)
{
  return AudioSamples(readFrameAudio(context.itemContext()));
}

void AudioLoad::preInputAudio(Render::AudioObjectContext& context) { prefetchFrameAudio(context.itemContext()); }

} // namespace Effect
