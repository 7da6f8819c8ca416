#pragma once
// The audio render tests' world on top of the render fixture: a tone input whose samples tell
// which sample of the scene they are, a group audio control with a fixed gain pair, and an audio
// worker rendering the fixture's scene.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Effect/Control/GroupAudioGain.h"
#include "Effect/Control/GroupControlLink.h"
#include "Media/Audio/AudioBuffer.h"
#include "Render/AudioObjectContext.h"
#include "Render/RenderAudioWorker.h"
#include "RenderTestSupport.h"

namespace AudioTest {

// Sample n of the scene in the tone's ramp form: (n mod 2^20 + 1) / 2^20, exact in float and
// never 0, so that a heard value tells which sample it is (for scenes up to 21 s at 48 kHz).
constexpr std::int64_t kRampPeriod = 1 << 20;
float ramp(std::int64_t n);

// "音声テスト": the samples of the context's frame, level x ramp(sample) (or the level alone),
// one channel or two. It can stall once at a frame, as a slow decoder does.
class ToneInput : public Effect::EffectClass<ToneInput> {
public:
  ToneInput();
  Effect::AudioSamples inputAudio(Render::AudioObjectContext& context) override;
  float level = 0.5f;
  bool useRamp = false;
  bool mono = false;
  // Written into the journal as "<tag> L<layer> f<frame> s<first sample> o<sample offset>" when
  // the tag is not empty.
  std::string tag;
  std::int32_t stallFrame = -1;
  std::int32_t stallMs = 0;
  std::atomic<int> calls{0};
};

// "グループ制御(音声)": its control job sets the gain pair the governed outputs multiply by.
class TestGroupAudioControl : public Effect::EffectClass<TestGroupAudioControl>,
                              public Effect::GroupControlLink,
                              public Effect::GroupAudioGain {
public:
  TestGroupAudioControl();
  int getLayerRange() override { return layers.value; }
  void controlAudio(Render::AudioObjectContext& context) override;
  Effect::EffectItemLayerRange layers{&items, L"対象レイヤー数", 0, 0, 1000};
  Effect::AudioGain made{0.5f, 0.25f};
};

class AudioFixture : public RenderTest::RenderFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // A tone object on the layer over frames start..end, mixed by "音声再生".
  std::shared_ptr<Edit::Object> tone(int layer, float level, int start = 0, int end = 99);
  static ToneInput& toneInput(const Edit::Object& object);
  // The frame's mix of the fixture's scene (rendered by a one-off task).
  std::shared_ptr<Render::RenderAudioWorker::RenderingBuffer> mix(int frame);

  std::unique_ptr<Render::RenderAudioWorker> audio;
};

} // namespace AudioTest
