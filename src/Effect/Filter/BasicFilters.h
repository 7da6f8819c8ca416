#pragma once
// The standard object effects ("基本効果") and the audio filters ("音声効果").
#include <array>
#include <cstdint>
#include <optional>

#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectClass.h"
#include "Effect/Filter/FilterInPlace.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Output/AudioGain.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

// "座標": moves the object by X, Y and Z; its handle drags them.
class BasicMove : public EffectClass<BasicMove, MoveXYZAnchorEffect> {
public:
  BasicMove();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber x{&items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{&items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{&items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y, &z}};
};

class BasicScale : public EffectClass<BasicScale> {
public:
  BasicScale();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber scale{&items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber x{&items, L"X", 100, 0, 10000, 0.001};
  EffectItemNumber y{&items, L"Y", 100, 0, 10000, 0.001};
  EffectItemNumber z{&items, L"Z", 100, 0, 10000, 0.001};
};

class BasicAlpha : public EffectClass<BasicAlpha>, public FilterInPlace {
public:
  BasicAlpha();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // The image passes on; only the view's opacity changes, which can only hide more of it.
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext&, std::uint32_t, std::uint32_t,
                                                             const std::array<std::int32_t, 4>& part) override
  {
    return part;
  }
  EffectItemNumber alpha{&items, L"透明度", 0, 0, 100, 0.01};
};

class BasicAngle : public EffectClass<BasicAngle> {
public:
  BasicAngle();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber x{&items, L"X", 0, -3600, 3600, 0.01};
  EffectItemNumber y{&items, L"Y", 0, -3600, 3600, 0.01};
  EffectItemNumber z{&items, L"Z", 0, -3600, 3600, 0.01};
};

class BasicExpand : public EffectClass<BasicExpand> {
public:
  BasicExpand();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber top{&items, L"上", 0, 0, 4000, 1};
  EffectItemNumber bottom{&items, L"下", 0, 0, 4000, 1};
  EffectItemNumber left{&items, L"左", 0, 0, 4000, 1};
  EffectItemNumber right{&items, L"右", 0, 0, 4000, 1};
  EffectItemCheck fill{&items, L"塗りつぶし", false};
};

class BasicInvert : public EffectClass<BasicInvert>, public FilterInPlace {
public:
  // Flip, luminance/hue invert and alpha invert; their constants go into the shared small block.
  struct CommonResource {
    CommonResource();
    Media::PixelShader flip, invertColor, invertAlpha;
  };
  BasicInvert();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Pixel by pixel, the part mirrored where the image is flipped.
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext& context, std::uint32_t width,
                                                             std::uint32_t height,
                                                             const std::array<std::int32_t, 4>& part) override;
  // Not when it flips.
  bool filtersInPlace(Render::ObjectContext&) override { return !flipVertical.value && !flipHorizontal.value; }
  EffectItemCheck flipVertical{&items, L"上下反転", false};
  EffectItemCheck flipHorizontal{&items, L"左右反転", false};
  EffectItemCheck invertLuminance{&items, L"輝度反転", false};
  EffectItemCheck invertHue{&items, L"色相反転", false};
  EffectItemCheck invertAlpha{&items, L"透明度反転", false};
};

class AudioVolume : public EffectClass<AudioVolume> {
public:
  AudioVolume();
  // The samples stay as they are: the context's pair takes "音量" and "左右".
  static void applyGain(AudioGain& gain, double volume, double balance) { applyVolumeBalance(gain, volume, balance); }
  AudioSamples filterAudio(AudioSamples samples, Render::AudioObjectContext& context) override;
  EffectItemNumber volume{&items, L"音量", 100, 0, 1000, 0.01};
  EffectItemNumber balance{&items, L"左右", 0, -100, 100, 0.01};
};

class AudioFadeFilter : public EffectClass<AudioFadeFilter> {
public:
  AudioFadeFilter();

  // Gains at the start and at the end of one frame.
  struct Gains {
    float start = 1.0f;
    float end = 1.0f;
  };
  // Fade in over fadeIn seconds from the object's start, fade out over fadeOut seconds ending at
  // the start of its last frame; time is the frame as the context has it, start and end the
  // object's first and last frame, rate and scale the scene's.
  static Gains calcGains(float fadeIn, float fadeOut, double time, int start, int end, int rate, int scale);
  // Sample i of every channel times start + i x (end - start) / samples (padding included).
  static void applyGains(Media::AudioBuffer& buffer, Gains gains);
  AudioSamples filterAudio(AudioSamples samples, Render::AudioObjectContext& context) override;
  EffectItemNumber fadeIn{&items, L"イン", 0.5, 0, 10, 0.01};
  EffectItemNumber fadeOut{&items, L"アウト", 0.5, 0, 10, 0.01};
};

class AudioMonoFilter : public EffectClass<AudioMonoFilter> {
public:
  AudioMonoFilter();
  // Both channels become b x left + a x right (a sum); ratio (percent) below 0 weakens the right
  // side (a = 1 + ratio / 100), above 0 the left (b = 1 - ratio / 100). A mono buffer's channel
  // becomes (a + b) x sample.
  static void applyRatio(Media::AudioBuffer& buffer, double ratio);
  AudioSamples filterAudio(AudioSamples samples, Render::AudioObjectContext& context) override;
  EffectItemNumber ratio{&items, L"比率", 0, -100, 100, 0.01};
};

} // namespace Effect
