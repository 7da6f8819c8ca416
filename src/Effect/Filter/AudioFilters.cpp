// The sample work of the audio filters "音量フェード" and "モノラル化", and the volume and
// balance that "音量調整" and the audio outputs apply to the gain pair.
#include <algorithm>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Output/AudioGain.h"
#include "Media/Audio/AudioBuffer.h"
#include "Render/AudioObjectContext.h"

namespace Effect {

void applyVolumeBalance(AudioGain& gain, double volume, double balance)
{
  const double v = volume * 0.01;
  gain.left = float(gain.left * v);
  gain.right = float(gain.right * v);
  const double p = balance * 0.01;
  if (p > 0.0) {
    gain.left = float(gain.left * (1.0 - p));
  } else if (p < 0.0) {
    gain.right = float(gain.right * (1.0 + p));
  }
}

AudioFadeFilter::Gains AudioFadeFilter::calcGains(float fadeIn, float fadeOut, double time, int start, int end,
                                                  int rate, int scale)
{
  Gains g;
  if (rate <= 0 || scale <= 0) {
    return g;
  }
  const double frame = double(scale) / rate;
  const double elapsed = (time - start) * scale / rate;
  const double remaining = double(end - start) * scale / rate - elapsed;
  auto unit = [](double x) { return float(std::clamp(x, 0.0, 1.0)); };
  if (fadeIn > 0.0f && fadeIn > elapsed) {
    g.start = unit(elapsed / fadeIn);
    g.end = unit((elapsed + frame) / fadeIn);
  }
  // The fade-out applies from the first frame whose start lies inside it: where the fade begins
  // inside a frame, that frame stays at 1 and the next one starts a frame's step down.
  if (fadeOut > 0.0f && fadeOut > remaining) {
    g.start = std::min(g.start, unit(remaining / fadeOut));
    g.end = std::min(g.end, unit((remaining - frame) / fadeOut));
  }
  return g;
}

void AudioFadeFilter::applyGains(Media::AudioBuffer& buffer, Gains gains)
{
  const std::uint32_t n = buffer.samples();
  if (n == 0) {
    return;
  }
  const float step = (gains.end - gains.start) / float(n);
  const std::uint32_t padded = buffer.paddedSamples();
  for (int c = 0; c < buffer.channels(); ++c) {
    float* x = buffer.channel(c);
    for (std::uint32_t i = 0; i < padded; ++i) {
      x[i] *= gains.start + float(i) * step;
    }
  }
}

void AudioMonoFilter::applyRatio(Media::AudioBuffer& buffer, double ratio)
{
  const double k = ratio * 0.01;
  const float right = k < 0.0 ? float(1.0 + k) : 1.0f;
  const float left = k > 0.0 ? float(1.0 - k) : 1.0f;
  const std::uint32_t padded = buffer.paddedSamples();
  if (buffer.samples() == 0) {
    return;
  }
  float* l = buffer.channel(0);
  if (buffer.channels() == 1) {
    const float both = left + right;
    for (std::uint32_t i = 0; i < padded; ++i) {
      l[i] *= both;
    }
    return;
  }
  float* r = buffer.channel(1);
  for (std::uint32_t i = 0; i < padded; ++i) {
    const float mono = left * l[i] + right * r[i];
    l[i] = mono;
    r[i] = mono;
  }
}

// At render time: items are read at the context's frame, once per frame.

AudioSamples AudioVolume::filterAudio(AudioSamples samples, Render::AudioObjectContext& context)
{
  const Render::ObjectContext at = context.itemContext();
  applyGain(context.gain, volume.getValue(at), balance.getValue(at));
  return samples;
}

AudioSamples AudioFadeFilter::filterAudio(AudioSamples samples, Render::AudioObjectContext& context)
{
  const Render::ObjectContext at = context.itemContext();
  const Edit::Scene& scene = *context.scene;
  const Edit::Object& object = *context.object;
  applyGains(*samples, calcGains(float(fadeIn.getValue(at)), float(fadeOut.getValue(at)), context.time,
                                 object.startFrame, object.endFrame, scene.videoRate, scene.videoScale));
  return samples;
}

AudioSamples AudioMonoFilter::filterAudio(AudioSamples samples, Render::AudioObjectContext& context)
{
  applyRatio(*samples, ratio.getValue(context.itemContext()));
  return samples;
}

} // namespace Effect
