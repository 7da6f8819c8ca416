/*
 * Builds scenes with sound and renders their frames, so that tests can compare exact sample
 * values. A test places objects with tone, whose ToneInput fills the sample buffers, then calls
 * mix, which asks the worker for one frame and waits for it. The effects also write journal lines
 * that show in what order, and for which frames, the worker ran them.
 */
#include "AudioTestSupport.h"

#include <chrono>
#include <thread>

#include "Effect/EffectService.h"

namespace AudioTest {

// n must not be negative: ramp(-1) would be 0, the value of silence.
float ramp(std::int64_t n) { return float(n % kRampPeriod + 1) / float(kRampPeriod); }

ToneInput::ToneInput() : EffectClass(L"音声テスト", Effect::EffectType::Input, Effect::MediaType::Audio) {}

Effect::AudioSamples ToneInput::inputAudio(Render::AudioObjectContext& context)
{
  calls += 1;
  if (!tag.empty())
    RenderTest::journal().add(tag + " L" + std::to_string(context.layer) + " f" + std::to_string(context.frame) + " s" +
                              std::to_string(context.firstSample) + " o" + std::to_string(context.sampleOffset));
  if (context.frame == stallFrame) {
    // Cleared before the sleep, so the stall happens once even if the frame is rendered again.
    stallFrame = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
  }
  auto samples = std::make_shared<Media::AudioBuffer>(std::uint32_t(context.sampleCount), mono ? 1 : 2);
  for (int c = 0; c < samples->channels(); ++c) {
    float* x = samples->channel(c);
    for (std::int32_t i = 0; i < context.sampleCount; ++i)
      x[i] = useRamp ? level * ramp(context.firstSample + i) : level;
  }
  return samples;
}

TestGroupAudioControl::TestGroupAudioControl()
    : EffectClass(L"グループ制御(音声)", Effect::EffectType::Control, Effect::MediaType::Audio)
{}

void TestGroupAudioControl::controlAudio(Render::AudioObjectContext& context)
{
  setGain(made);
  RenderTest::journal().add("audio group L" + std::to_string(context.layer) + " outer " +
                            std::to_string(enclosingGroupLayer) + " in " +
                            std::to_string(context.group ? context.group->layerIndex : -1));
}

void AudioFixture::SetUp()
{
  RenderFixture::SetUp();
  registry->registerEffect<ToneInput>();
  // Frees the name for the test class, which is registered next under the same one.
  registry->unregisterEffect(L"グループ制御(音声)");
  registry->registerEffect<TestGroupAudioControl>();
  audio = std::make_unique<Render::RenderAudioWorker>(nullptr);
  scene->audioRate = 48000;
}

void AudioFixture::TearDown()
{
  // The worker goes first, since its tasks use the scene that the base fixture set up.
  audio.reset();
  RenderFixture::TearDown();
}

std::shared_ptr<Edit::Object> AudioFixture::tone(int layer, float level, int start, int end)
{
  auto object = place(L"音声テスト", layer, start, end);
  toneInput(*object).level = level;
  return object;
}

ToneInput& AudioFixture::toneInput(const Edit::Object& object) { return dynamic_cast<ToneInput&>(*object.chain.at(0)); }

std::shared_ptr<Render::RenderAudioWorker::RenderingBuffer> AudioFixture::mix(int frame)
{
  auto buffer =
      std::dynamic_pointer_cast<Render::RenderAudioWorker::RenderingBuffer>(audio->renderSceneAudio(scene, frame));
  EXPECT_TRUE(buffer);
  if (buffer) {
    // The samples may be read only once done is set. A timeout fails the test, but the buffer is
    // still returned.
    EXPECT_TRUE(buffer->done.wait(5000));
  }
  return buffer;
}

} // namespace AudioTest
