// obj.getaudio: samples, spectrum and magnitudes of the scene's mix and of a media file at the
// script's frame, and a script reading the mix while the scene renders and plays with a script
// movement on an audio item (which takes the script lock on the audio threads).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "AudioTestSupport.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/Movements.h"
#include "Effect/Movement/ScriptMovement.h"
#include "Effect/Output/OutputEffects.h"
#include "Effect/Script/ScriptEffects.h"
#include "MediaTestSupport.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptPluginInstance.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/RenderService.h"
#include "TestSupport.h"

namespace {

using RenderTest::kBlack;
using RenderTest::kRed;
using RenderTest::near;

// A shared script: it reads the level of the scene's mix and moves its object by it.
const char* const kLevelScript = "local n, _, t = obj.getaudio(nil, 'audiobuffer', 'pcm')\n"
                                 "obj.ox = obj.ox + t[1] / 100\n";

// 1 kHz on the left at 0.5, silence on the right, 2 s at 48 kHz.
const char* const kLeftTone = "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*1000*t)|0:s=48000:d=2' -c:a pcm_s16le";

class ScriptAudio : public AudioTest::AudioFixture {
protected:
  void SetUp() override
  {
    Plugin::ScriptService::acquire();
    AudioFixture::SetUp();
    Render::RenderService::acquire();
    services = std::make_unique<MediaTest::Services>();
  }
  void TearDown() override
  {
    services.reset();
    Render::RenderService::release();
    AudioFixture::TearDown();
    Plugin::ScriptService::release();
  }

  // Runs the text as the script of an effect on the object at the frame; the exception text, or
  // empty. The script leaves its answer in obj.ox.
  std::string run(const std::shared_ptr<Edit::Object>& object, int frame, const std::string& text, double* ox = nullptr)
  {
    Render::ObjectContext context;
    context.scene = scene.get();
    context.layer = object->layerIndex;
    context.frame = frame;
    context.time = frame;
    context.setCurrent(object);
    auto effect = std::make_shared<Effect::ScriptFilter>(L"audio");
    effect->loadScript({L"audio", ""}, L"/tmp", nullptr, nullptr);
    try {
      auto instance =
          Plugin::ScriptService::require().findScriptPlugin(nullptr)->createEffectInstance(*effect, context);
      instance->executeEffect(text);
    } catch (const std::exception& e) {
      return e.what();
    }
    if (ox)
      *ox = context.view.x;
    return "";
  }
  double answer(const std::shared_ptr<Edit::Object>& object, int frame, const std::string& text)
  {
    double ox = -1;
    EXPECT_EQ(run(object, frame, text, &ox), "") << text;
    return ox;
  }

  std::unique_ptr<MediaTest::Services> services;
};

// Lua helpers: the largest absolute value and the 1-based index of the largest value of a list.
const char* const kHelpers = R"(
  local function peak(t) local p = 0 for i = 1, #t do p = math.max(p, math.abs(t[i])) end return p end
  local function loudest(t) local k = 1 for i = 2, #t do if t[i] > t[k] then k = i end end return k end
)";

} // namespace

TEST_F(ScriptAudio, SamplesOfTheScenesMix)
{
  auto dc = tone(0, 0.25f); // both channels 0.25 in every sample
  auto own = solid(1, 10, 10, kRed);
  const struct {
    const char* script;
    double expected;
  } cases[] = {
      {"local n, rate, t = obj.getaudio(nil, 'audiobuffer', 'pcm') obj.ox = n + rate + t[1] + t[n]",
       1600 + 48000 + 16384 * 2},
      {"local n = obj.getaudio(nil, 'audiobuffer', 'pcm', 10) obj.ox = n", 10},
      {"local n, _, t = obj.getaudio(nil, 'audiobuffer', 'pcm.l') obj.ox = t[1]", 8192},
      {"local t = {} local n, rate = obj.getaudio(t, 'audiobuffer', 'pcm.r', 3) obj.ox = n + #t + t[3]", 3 + 3 + 8192},
      {"obj.ox = select('#', obj.getaudio(nil, 'audiobuffer', 'pcm', 0))", 0},
      {"obj.ox = select('#', obj.getaudio(nil, 'audiobuffer', 'pcm', -4))", 0},
      {"local n, _, t = obj.getaudio(nil, 'audiobuffer', 'spectrum', 100000) obj.ox = n", 1024},
      {"local n = obj.getaudio(nil, 'audiobuffer', 'fourier', 5) obj.ox = n", 1024},
      {"obj.ox = select('#', obj.getaudio(nil, 'missing.wav', 'pcm'))", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_DOUBLE_EQ(answer(own, 30, c.script), c.expected);
  }
  EXPECT_NE(run(own, 30, "obj.getaudio(5, 'audiobuffer', 'pcm')").find("attempt to index"), std::string::npos);
  (void)dc;
}

// The same tone reaches the script from the scene (an audio file object) and from the file
// itself: its peak level, the fourier bin of 1 kHz, and a spectrum only on the left.
TEST_F(ScriptAudio, AToneFromTheSceneAndFromAFile)
{
  const std::filesystem::path file = MediaTest::ffmpegFile("left-1khz.wav", kLeftTone);
  auto sound = place(L"音声ファイル", 0, 0, 99);
  dynamic_cast<Effect::AudioLoad&>(*sound->chain.at(0)).file.path = MediaTest::wide(file);
  scene->updateLayers();
  auto own = solid(1, 10, 10, kRed);
  const std::string path = file.string();
  for (const std::string& source : {std::string("audiobuffer"), path}) {
    SCOPED_TRACE(source);
    std::string read = kHelpers;
    read.append("local source = '").append(source).append("'\n");
    // 0.5 on the left, (left + right) x 32768.
    EXPECT_NEAR(answer(own, 15, read + "local _, _, t = obj.getaudio(nil, source, 'pcm') obj.ox = peak(t)"), 16384,
                16384 * 0.01);
    // Bin k of 2048 points at 48 kHz is k x 23.4 Hz: 1 kHz is bin 42.7 (the frame's 1600 samples
    // repeat to fill the 2048, so the peak may fall on either neighbour).
    EXPECT_NEAR(answer(own, 15, read + "local _, _, t = obj.getaudio(nil, source, 'fourier') obj.ox = loudest(t) - 1"),
                42.7, 1.0);
    EXPECT_EQ(answer(own, 15, read + "local _, _, t = obj.getaudio(nil, source, 'spectrum.r', 64) obj.ox = peak(t)"),
              0);
    const double left =
        answer(own, 15, read + "local _, _, t = obj.getaudio(nil, source, 'spectrum.l', 64) obj.ox = loudest(t)");
    const double both =
        answer(own, 15, read + "local _, _, t = obj.getaudio(nil, source, 'spectrum', 64) obj.ox = loudest(t)");
    EXPECT_EQ(left, both);
    // A low band, away from both ends: 1 kHz of a scale reaching 24 kHz.
    EXPECT_GT(left, 10);
    EXPECT_LT(left, 50);
  }
}

// A script filter reads the scene's mix in every frame while the audio worker renders the same
// scene, whose tone's 音量 a script movement sets to 50 under a group audio control of half the
// left side: the object thread of the video waits for nothing the audio threads hold, and both
// walks see the script's volume and the group's pair, each its own.
TEST_F(ScriptAudio, AScriptReadsTheMixWhileTheSceneRendersAndPlays)
{
  Effect::ScriptMovement half(L"half");
  half.loadScript({L"half", "return 50\n"}, L"/tmp", nullptr, nullptr);
  auto group = place(L"グループ制御(音声)", 0);
  auto& control = dynamic_cast<AudioTest::TestGroupAudioControl&>(*group->chain.at(0));
  control.made = {0.5f, 1.0f};
  control.layers.value = 1;
  auto sound = tone(1, 0.5f);
  auto& volume = dynamic_cast<Effect::AudioOutput&>(*sound->chain.at(1)).volume;
  volume.setMovement(&half);

  auto reader = std::make_shared<Effect::ScriptFilter>(L"level");
  reader->loadScript({L"level", kLevelScript}, L"/tmp", nullptr, nullptr);
  auto object = solid(2, 10, 10, kRed);
  object->chain.push_back(reader->create());

  std::atomic<bool> playing{true};
  std::atomic<int> wrongMixes{0};
  std::thread player([&] {
    for (int frame = 0; playing; frame = (frame + 1) % 100) {
      const auto buffer = mix(frame);
      if (!buffer || buffer->samples() != 1600 || buffer->channel(0)[0] != 0.125f || buffer->channel(1)[0] != 0.25f)
        ++wrongMixes;
    }
  });
  auto frames = std::async(std::launch::async, [&] {
    std::vector<RenderTest::Frame> made;
    for (int frame = 0; frame < 8; ++frame)
      made.push_back(render(frame));
    return made;
  });
  if (frames.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "the script's audio read and the audio worker wait for each other\n");
    std::_Exit(1);
  }
  playing = false;
  player.join();
  volume.setMovement(&Effect::Movements::noMove());

  EXPECT_EQ(wrongMixes, 0);
  // 0.125 on the left and 0.25 on the right: 12288, moved by 122.88 pixels.
  for (const RenderTest::Frame& frame : frames.get()) {
    EXPECT_TRUE(near(frame.at(960 + 123, 540), kRed));
    EXPECT_TRUE(near(frame.at(960, 540), kBlack));
  }
}
