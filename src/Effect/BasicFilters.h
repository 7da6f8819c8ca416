#pragma once
// The standard object effects ("基本効果") and the audio filters ("音声効果").
#include "Effect/AudioGain.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectItemCheck.h"
#include "Effect/EffectItemNumber.h"
#include "Effect/EffectItemNumberGroup.h"

namespace Effect {

class BasicMove : public EffectBase {
public:
  BasicMove();
  std::shared_ptr<EffectBase> create() override { return std::make_shared<BasicMove>(); }
  EffectItemNumber x{&items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{&items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{&items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y, &z}};
};

class BasicScale : public EffectBase {
public:
  BasicScale();
  std::shared_ptr<EffectBase> create() override { return std::make_shared<BasicScale>(); }
  EffectItemNumber scale{&items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber x{&items, L"X", 100, 0, 10000, 0.001};
  EffectItemNumber y{&items, L"Y", 100, 0, 10000, 0.001};
  EffectItemNumber z{&items, L"Z", 100, 0, 10000, 0.001};
};

class BasicAlpha : public EffectBase {
public:
  BasicAlpha();
  std::shared_ptr<EffectBase> create() override { return std::make_shared<BasicAlpha>(); }
  EffectItemNumber alpha{&items, L"透明度", 0, 0, 100, 0.01};
};

class BasicAngle : public EffectBase {
public:
  BasicAngle();
  std::shared_ptr<EffectBase> create() override { return std::make_shared<BasicAngle>(); }
  EffectItemNumber x{&items, L"X", 0, -3600, 3600, 0.01};
  EffectItemNumber y{&items, L"Y", 0, -3600, 3600, 0.01};
  EffectItemNumber z{&items, L"Z", 0, -3600, 3600, 0.01};
};

class BasicExpand : public EffectBase {
public:
  BasicExpand();
  std::shared_ptr<EffectBase> create() override { return std::make_shared<BasicExpand>(); }
  EffectItemNumber top{&items, L"上", 0, 0, 4000, 1};
  EffectItemNumber bottom{&items, L"下", 0, 0, 4000, 1};
  EffectItemNumber left{&items, L"左", 0, 0, 4000, 1};
  EffectItemNumber right{&items, L"右", 0, 0, 4000, 1};
  EffectItemCheck fill{&items, L"塗りつぶし", false};
};

class BasicInvert : public EffectBase {
public:
  // Three pixel shaders and a 16-byte constant buffer, made by the GPU layer.
  struct CommonResource;

  BasicInvert();
  std::shared_ptr<EffectBase> create() override { return std::make_shared<BasicInvert>(); }
  void createCommonResource() override;
  void shareResource(EffectBase& prototype) override;

  EffectItemCheck flipVertical{&items, L"上下反転", false};
  EffectItemCheck flipHorizontal{&items, L"左右反転", false};
  EffectItemCheck invertLuminance{&items, L"輝度反転", false};
  EffectItemCheck invertHue{&items, L"色相反転", false};
  EffectItemCheck invertAlpha{&items, L"透明度反転", false};

  std::shared_ptr<CommonResource> commonResource;
};

class AudioVolume : public EffectBase {
public:
  AudioVolume();
  std::shared_ptr<EffectBase> create() override { return std::make_shared<AudioVolume>(); }
  // The samples stay as they are: the context's pair takes "音量" and "左右".
  static void applyGain(AudioGain& gain, double volume, double balance) { applyVolumeBalance(gain, volume, balance); }
  EffectItemNumber volume{&items, L"音量", 100, 0, 1000, 0.01};
  EffectItemNumber balance{&items, L"左右", 0, -100, 100, 0.01};
};

class AudioFadeFilter : public EffectBase {
public:
  AudioFadeFilter();
  std::shared_ptr<EffectBase> create() override { return std::make_shared<AudioFadeFilter>(); }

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
  EffectItemNumber fadeIn{&items, L"イン", 0.5, 0, 10, 0.01};
  EffectItemNumber fadeOut{&items, L"アウト", 0.5, 0, 10, 0.01};
};

class AudioMonoFilter : public EffectBase {
public:
  AudioMonoFilter();
  std::shared_ptr<EffectBase> create() override { return std::make_shared<AudioMonoFilter>(); }
  // Both channels become b x left + a x right (a sum); ratio (percent) below 0 weakens the right
  // side (a = 1 + ratio / 100), above 0 the left (b = 1 - ratio / 100). A mono buffer's channel
  // becomes (a + b) x sample.
  static void applyRatio(Media::AudioBuffer& buffer, double ratio);
  EffectItemNumber ratio{&items, L"比率", 0, -100, 100, 0.01};
};

} // namespace Effect
