// The sound of a frame: which objects are mixed with which gains (layers, outputs, filters, group
// audio controls, time controls), the one-second blocks of a scene assembled from its frames, and
// the refusals (a scene inside itself, a scene's audio asked for on the audio threads).
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "AudioTestSupport.h"
#include "Edit/Layer.h"
#include "Effect/Filter/BasicFilters.h"
#include "LogCapture.h"
#include "Render/AudioRenderSection.h"
#include "Sync/Event.h"

using AudioTest::AudioFixture;
using AudioTest::ramp;
using RenderTest::journal;
using Lines = std::vector<std::string>;

namespace {

class AudioSectionTest : public AudioFixture {
protected:
  // The layer's settings, made on first use.
  Edit::Layer& layer(int index)
  {
    // Each call copies the current settings and installs the copy, so earlier values carry over:
    // layer(0).volume = 50 survives the next layer(0).balance = 30. A reference kept from an
    // earlier call no longer changes the layer.
    Edit::LayerEntry& entry = scene->ensureLayer(index);
    auto settings = std::make_shared<Edit::Layer>(*entry.settings());
    entry.setSettings(settings);
    return *settings;
  }
  // An audio filter object of the named effect on the layer.
  template <class T>
  T& filter(const wchar_t* name, int layerIndex)
  {
    return dynamic_cast<T&>(*place(name, layerIndex)->chain.at(0));
  }
};

} // namespace

TEST_F(AudioSectionTest, ObjectsAreMixedWithTheirLayerOutputFilterAndGroupGains)
{
  struct Case {
    const char* what;
    std::function<void()> build;
    float left0, right0;       // first sample
    float leftLast, rightLast; // last sample of the frame
  };
  const std::vector<Case> cases = {
      {"two objects add up past 1.0",
       [this] {
         tone(0, 0.6f);
         tone(1, 0.6f);
       },
       1.2f, 1.2f, 1.2f, 1.2f},
      {"layer volume 50 and balance 30",
       [this] {
         // Volume 50 halves both sides to 0.5; balance 30 then takes 30% off the left: 0.5 x 0.7 =
         // 0.35.
         tone(0, 1.0f);
         layer(0).volume = 50;
         layer(0).balance = 30;
       },
       0.35f, 0.5f, 0.35f, 0.5f},
      {"layer balance -100 silences the right",
       [this] {
         tone(0, 1.0f);
         layer(0).balance = -100;
       },
       1.0f, 0.0f, 1.0f, 0.0f},
      {"a hidden layer adds nothing",
       [this] {
         tone(0, 0.5f);
         tone(1, 0.25f);
         layer(1).hide = true;
       },
       0.5f, 0.5f, 0.5f, 0.5f},
      {"音声再生 volume 200 and balance 50",
       [this] {
         // The output sits second in the chain, after the tone. Volume 200 doubles 0.5 to 1.0, and
         // balance 50 halves the left again.
         auto object = tone(0, 0.5f);
         auto& out = dynamic_cast<Effect::AudioOutput&>(*object->chain.at(1));
         set(out.volume, 200);
         set(out.balance, 50);
       },
       0.5f, 1.0f, 0.5f, 1.0f},
      {"a mono source feeds both sides", [this] { toneInput(*tone(0, 0.3f)).mono = true; }, 0.3f, 0.3f, 0.3f, 0.3f},
      {"音量調整 on the next layer joins the chain",
       [this] {
         // The filter is an object of its own on layer 1, yet it scales the tone of layer 0: 0.8 x
         // 0.5 = 0.4.
         tone(0, 0.8f);
         auto& volume = filter<Effect::AudioVolume>(L"音量調整", 1);
         set(volume.volume, 50);
         set(volume.balance, -100);
       },
       0.4f, 0.0f, 0.4f, 0.0f},
      {"モノラル化 at 0 sums both sides",
       [this] {
         auto object = tone(0, 0.25f);
         object->initializeEffect(L"モノラル化", nullptr);
       },
       0.5f, 0.5f, 0.5f, 0.5f},
      {"音量フェード in over one second, frame 15",
       [this] {
         // Frame 15 at 30 fps is half a second in, so the gain starts at 0.5. It climbs with each
         // sample: the last one lies 1599/1600 of a frame later, and a frame is 1/30 of the fade.
         auto object = tone(0, 1.0f);
         object->initializeEffect(L"音量フェード", nullptr);
         auto& fade = dynamic_cast<Effect::AudioFadeFilter&>(*object->chain.back());
         set(fade.fadeIn, 1.0);
         set(fade.fadeOut, 0.0);
       },
       0.5f, 0.5f, 0.5f + 1599.0f / 1600.0f / 30.0f, 0.5f + 1599.0f / 1600.0f / 30.0f},
      {"a group audio control of range 1 governs the next layer",
       [this] {
         // Only layer 1 takes the group's 0.5 and 0.25; layer 2 adds its full 1.0, which gives 1.5
         // and 1.25.
         auto group = place(L"グループ制御(音声)", 0);
         dynamic_cast<AudioTest::TestGroupAudioControl&>(*group->chain.at(0)).layers.value = 1;
         tone(1, 1.0f);
         tone(2, 1.0f);
       },
       1.5f, 1.25f, 1.5f, 1.25f},
      {"range 0 governs every following layer",
       [this] {
         place(L"グループ制御(音声)", 0);
         tone(1, 1.0f);
         tone(2, 1.0f);
       },
       1.0f, 0.5f, 1.0f, 0.5f},
      {"a scene without sound is silent",
       [this] {
         solid(0, 100, 100, {1, 1, 1, 1});
       },
       0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene->clearLayers();
    c.build();
    scene->updateLayers();
    // The fade case depends on frame 15; the other cases hold constant levels. A frame is 48000 /
    // 30 = 1600 samples.
    const auto buffer = mix(15);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->samples(), 1600u);
    ASSERT_EQ(buffer->channels(), 2);
    EXPECT_NEAR(buffer->channel(0)[0], c.left0, 1e-5);
    EXPECT_NEAR(buffer->channel(1)[0], c.right0, 1e-5);
    EXPECT_NEAR(buffer->channel(0)[1599], c.leftLast, 1e-5);
    EXPECT_NEAR(buffer->channel(1)[1599], c.rightLast, 1e-5);
  }
}

TEST_F(AudioSectionTest, GroupsNestAndTimeControlsMoveTheLayersTheyGovern)
{
  // The outer group keeps range 0 and so reaches the inner one on layer 1, which therefore reports
  // layer 0 as its enclosing group. The inner one covers just layer 2.
  auto outer = place(L"グループ制御(音声)", 0);
  auto inner = place(L"グループ制御(音声)", 1);
  dynamic_cast<AudioTest::TestGroupAudioControl&>(*inner->chain.at(0)).layers.value = 1;
  auto time = place(L"時間制御(オブジェクト)", 3);
  for (const auto& [layerIndex, start, name] : {std::tuple{2, 0, "a"}, {4, 3, "b"}, {5, 0, "c"}})
    toneInput(*tone(layerIndex, 0.5f, start)).tag = name;
  // In the lines below, s counts from the start of the scene and o from the start of the object: b
  // plays frame 15 but begins at frame 3, so s is 15 x 1600 = 24000 and o is 12 x 1600 = 19200.
  mix(10);
  // The time control (range 1) moves layer 4 five frames on; layer 5 is back at the frame.
  EXPECT_EQ(journal().take(), (Lines{"audio group L0 outer -1 in -1", "audio group L1 outer 0 in 0",
                                     "a L2 f10 s16000 o16000", "b L4 f15 s24000 o19200", "c L5 f10 s16000 o16000"}));
}

TEST_F(AudioSectionTest, SceneBlocksAreAssembledFromTheFramesSamples)
{
  struct Case {
    int audioRate, rate, scale, block, lastFrame;
    std::uint32_t toneSamples; // samples from the block's start that carry the tone
  };
  const std::vector<Case> cases = {
      {48000, 30, 1, 0, 59, 48000},
      // Frame 29 starts 1427 samples before the block: its last 44 samples come first.
      {44100, 30000, 1001, 1, 89, 44100},
      {44100, 30000, 1001, 3, 299, 44100},
      // The scene ends inside the block, or before it.
      {48000, 30, 1, 0, 9, 16000},
      {48000, 30, 1, 1, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.audioRate << " Hz at " << c.rate << "/" << c.scale << ", block " << c.block);
    scene->clearLayers();
    scene->audioRate = c.audioRate;
    scene->videoRate = c.rate;
    scene->videoScale = c.scale;
    // At level 1.0 each sample equals the ramp of its scene index, so a block shifted by even one
    // sample shows. The tone ends with lastFrame: ending at frame 9 leaves 10 x 1600 = 16000
    // samples.
    toneInput(*tone(0, 1.0f, 0, c.lastFrame)).useRamp = true;
    scene->updateLayers();
    std::shared_ptr<Media::AudioBlockBuffer> block;
    audio->createSceneAudioBlock(scene, c.block, [&](std::shared_ptr<Media::AudioBlockBuffer> made) { block = made; });
    // The callback writes the local block by reference, so the worker must be drained before block
    // is read or goes out of scope.
    audio->objectThread().waitTasks();
    ASSERT_TRUE(block);
    ASSERT_EQ(block->samples(), std::uint32_t(c.audioRate));
    const std::int64_t first = std::int64_t(c.block) * c.audioRate;
    // Mismatches are counted and checked once, so a bad block gives one failure instead of
    // thousands.
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < block->samples(); ++i) {
      const float expected = i < c.toneSamples ? ramp(first + i) : 0.0f;
      wrong += block->channel(0)[i] != expected || block->channel(1)[i] != expected;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST_F(AudioSectionTest, RefusesASceneInsideItselfAndSceneAudioOnItsOwnThreads)
{
  tone(0, 0.5f);
  TestSupport::LogCapture log;
  Media::AudioBuffer target;
  // Marks the scene as already being rendered, which is what the section below runs into;
  // leaveScene undoes this once the section is gone.
  ASSERT_TRUE(audio->enterScene(scene->id));
  {
    Render::AudioRenderSection section(*audio, *scene, 0, target);
  }
  audio->leaveScene(scene->id);
  audio->objectThread().waitTasks();
  ASSERT_EQ(log.at("WARN").size(), 1u);
  EXPECT_EQ(log.at("WARN")[0].text, "recursive scene. index=1 num=1");
  // The refused section still sizes the target to a full frame, but the 0.5 tone is missing from
  // it.
  ASSERT_EQ(target.samples(), 1600u);
  EXPECT_EQ(target.channel(0)[0], 0.0f);

  std::string refused;
  // The call has to come from an audio thread to be refused. The exception is caught inside the
  // job and its text kept for the check after waitTasks.
  audio->pushJob([&] {
    try {
      audio->renderSceneAudio(scene, 0);
    } catch (const std::exception& e) {
      refused = e.what();
    }
  });
  audio->objectThread().waitTasks();
  // rfind from position 0 tests for a prefix, so the text after it may vary.
  EXPECT_EQ(refused.rfind("scene audio can not be rendered from an audio render thread.", 0), 0u) << refused;
}

TEST_F(AudioSectionTest, SceneSoundThatIsDroppedUnrenderedStillWakesItsWaiter)
{
  tone(0, 0.5f);
  // Shared with the task: it may still be leaving the wait when the test has returned.
  auto hold = std::make_shared<Sync::Event>();
  // Keeps the task thread busy so that the one-off render queued next cannot start; it is then
  // cancelled while still waiting.
  audio->taskThread().pushTask(int(Render::RenderTaskType::Playback), [hold] { hold->wait(); });
  auto buffer =
      std::dynamic_pointer_cast<Render::RenderAudioWorker::RenderingBuffer>(audio->renderSceneAudio(scene, 0));
  ASSERT_TRUE(buffer);
  audio->taskThread().cancelTasks(int(Render::RenderTaskType::OneOff));
  // The bounded wait turns a missing signal into a failure rather than a hang.
  EXPECT_TRUE(buffer->done.wait(5000));
  // Lets the blocked playback task end before the fixture destroys the worker.
  hold->set();
}
