// How "音声波形表示" builds its image: the frame's sound (from the audio cache, or the scene's
// sound rendered by the audio worker) becomes a one-row float texture of samples or spectrum
// bands, which one pass of the waveform or spectrum shader turns into the image.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Effect/WaveImageInput.h"
#include "Media/AudioBuffer.h"
#include "Media/Direct3DService.h"
#include "Media/PixelFormat.h"
#include "Media/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderService.h"

namespace Effect {

namespace {

// Upper bound for the values in the data texture, and so for its width; inputVideo cuts both kinds
// of data to it.
constexpr std::size_t kMaxData = 8000;

// A one-row texture of 32-bit floats.
std::unique_ptr<Media::ResourceBuffer> dataTexture(const std::vector<float>& values)
{
  auto texture = std::make_unique<Media::ResourceBuffer>();
  texture->setFormat(Media::FORMAT_R32_FLOAT);
  // The width is the number of values, so an empty vector must not get here; inputVideo returns
  // before that.
  texture->setSize(std::uint32_t(values.size()), 1);
  texture->createTexture2D(values.data(), std::uint32_t(values.size() * sizeof(float)));
  return texture;
}

// The scene the context renders, as the project holds it (the audio worker's task keeps it).
std::shared_ptr<Edit::Scene> projectScene(const Render::ObjectContext& context)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit || !context.scene)
    return nullptr;
  auto scene = edit->getProject().findScene(context.scene->id);
  // The id alone is not enough: if the project holds a different object under it, the result is
  // null and preInputVideo starts no sound render.
  return scene.get() == context.scene ? scene : nullptr;
}

// A side's size: round half away from zero, within what an image can have.
int side(double value)
{
  // The inner clamp comes first so that lround gets a value that fits a long; the outer one then
  // applies the image limit. 0.3 gives 1 and 2.5 gives 3.
  return int(std::clamp(std::lround(std::clamp(value, 1.0, 1e6)), 1L, long(Media::ResourceBuffer::maxSide)));
}

void fillCommon(WaveImageInput::Constants& k, const WaveImageInput& self, const Render::ObjectContext& context, int w,
                int h)
{
  const auto rgba = self.color.getColor(context);
  std::copy(rgba.begin(), rgba.end(), k.color);
  k.size[0] = w;
  k.size[1] = h;
  // A space of 0 gives 0.5, 40 gives 0.3 and 100 gives 0; values outside 0 to 100 are clamped
  // first.
  k.pad[0] = float(100 - std::clamp(self.horizontalSpace.value, 0, 100)) * 0.005f;
  k.pad[1] = float(100 - std::clamp(self.verticalSpace.value, 0, 100)) * 0.005f;
  k.unused = 0.0f;
}

} // namespace

WaveImageInput::Constants WaveImageInput::waveConstants(const WaveImageInput& self,
                                                        const Render::ObjectContext& context, int w, int h, int n)
{
  Constants k{};
  fillCommon(k, self, context, w, h);
  const int across = self.horizontalResolution.value;
  // Zero or less means one step per pixel of width. A set value is capped by the samples present:
  // 640 stays 640 with 735 samples but becomes 500 with 500.
  k.res[0] = across <= 0 ? w : std::min(across, n);
  const int down = self.verticalResolution.value;
  // A value outside 1 to h falls back to the full height instead of being clamped to the nearer
  // end.
  k.res[1] = down >= 1 && down <= h ? down : h;
  // A volume of 100 gives 0.25 here, while spectrumConstants gives 1/8192 for it.
  k.vol = float(self.volume.getValue(context) * 0.01 * 0.25);
  return k;
}

WaveImageInput::Constants WaveImageInput::spectrumConstants(const WaveImageInput& self,
                                                            const Render::ObjectContext& context, int w, int h, int n)
{
  Constants k{};
  fillCommon(k, self, context, w, h);
  // The horizontal setting was already applied when inputVideo asked getSpectrum for its bands, so
  // the count of the data is used as it is.
  k.res[0] = n;
  const int down = self.verticalResolution.value;
  k.res[1] = down >= 1 && down <= h ? down : h;
  k.vol = float(self.volume.getValue(context) * 0.01 / 8192.0);
  return k;
}

void WaveImageInput::preInputVideo(Render::ObjectContext& context)
{
  // Cleared first so that inputVideo cannot pick up an earlier sound when no new render is started
  // below.
  context.preInput.reset();
  if (!file.path.empty()) {
    // inputVideo makes the same choice on file.path: with a path it reads the frame's audio itself
    // and ignores preInput.
    prefetchFrameAudio(context);
    return;
  }
  Render::RenderService* render = Render::RenderService::Get();
  auto scene = projectScene(context);
  // Only hands over the request; inputVideo waits for the result, so this has to run before it for
  // the same context.
  if (render && scene)
    context.preInput = render->getAudioWorker().renderSceneAudio(scene, context.frame);
}

VideoImage WaveImageInput::inputVideo(Render::ObjectContext& context)
{
  // The sound of the frame.
  std::shared_ptr<const Media::AudioBuffer> sound;
  if (!file.path.empty()) {
    sound = readFrameAudio(context);
  } else if (auto rendered = std::dynamic_pointer_cast<Render::RenderAudioWorker::RenderingBuffer>(context.preInput)) {
    // The samples may be read only once the worker is done. If preInput is null or of another
    // type, the cast fails, sound stays null and there is no image.
    rendered->done.wait();
    sound = rendered;
  }
  if (!sound || sound->samples() == 0)
    return nullptr;

  const int w = side(width.getValue(context));
  const int h = side(height.getValue(context));
  const bool bars = spectrum.value != 0;
  std::vector<float> data;
  if (bars) {
    const int across = horizontalResolution.value;
    // A band count outside 1 to w becomes w, one band per pixel of width.
    data = sound->getSpectrum(across >= 1 && across <= w ? across : w);
  } else {
    // One channel, left + right, of the first samples.
    const std::size_t n = std::min<std::size_t>(sound->samples(), kMaxData);
    // Samples beyond the first 8000 are left out, and the sum is not halved, so it can reach twice
    // the level of one channel.
    data.resize(n);
    const float* left = sound->channel(0);
    const float* right = sound->channel(1);
    for (std::size_t i = 0; i < n; ++i)
      data[i] = left[i] + right[i];
  }
  if (data.empty())
    return nullptr;
  // Takes effect only for spectrum data, since the waveform branch has limited n already.
  if (data.size() > kMaxData)
    data.resize(kMaxData);

  CommonResource& shared = commonResource();
  // Taken after the cut, so the resolution in the constants matches the width of the texture.
  const int n = int(data.size());
  const Constants k = bars ? spectrumConstants(*this, context, w, h, n) : waveConstants(*this, context, w, h, n);
  // The constant buffer belongs to the common resource, not to this call, so it is filled before
  // the pass that reads it.
  shared.constants.update(&k);
  auto samples = dataTexture(data);
  auto image =
      Media::ResourceBuffer::create(std::uint32_t(w), std::uint32_t(h), Media::Direct3DService::require().pixelFormat,
                                    Media::ResourceBuffer::Contents::Overwritten);
  // mirror counts only in spectrum mode; the waveform ignores it.
  Media::PixelShader& pass = !bars ? shared.wave : mirror.value ? shared.mirror : shared.spectrum;
  pass.drawSourceConstant(*image, *samples, &shared.constants, nullptr);
  return VideoImage(image.release());
}

} // namespace Effect
