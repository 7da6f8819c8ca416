// Playback of the current scene through the render workers and the audio output: when the sound
// starts and which samples it starts with (heard through SDL's disk driver), the limits of what
// is queued in the output, the end of every callback at a stop (also in a quick play and stop
// loop, which the ThreadSanitizer run of tools/sanitize.sh checks), the restart after the sound ran
// dry, the buffering progress without an output, the level meters, a one-frame scene, and a 1080p
// scene whose every frame is either shown or counted as dropped.
#include <QSocketNotifier>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Edit/UpdateSection.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "GpuTestSupport.h"
#include "Media/Audio/XAudio2Service.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/AudioSectionMath.h"
#include "Render/MoviePlayer.h"
#include "TestSupport.h"

using AudioTest::ramp;
using Clock = std::chrono::steady_clock;

namespace {

// "遅延テスト": a small image after a delay, as a slow decoder gives it; counts its calls.
class DelayedInput : public Effect::EffectClass<DelayedInput> {
public:
  DelayedInput() : EffectClass(L"遅延テスト", Effect::EffectType::Input, Effect::MediaType::Video) {}
  Effect::VideoImage inputVideo(Render::ObjectContext&) override
  {
    calls += 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
    auto image = std::make_shared<Media::ResourceBuffer>(16, 16);
    const float white[4] = {1, 1, 1, 1};
    image->clear(white);
    return image;
  }
  std::atomic<int> delayMs{0};
  std::atomic<int> calls{0};
};

// Sets an environment variable for the test and puts the old value back.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name_(name)
  {
    if (const char* old = std::getenv(name))
      old_ = old;
    had_ = std::getenv(name) != nullptr;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv()
  {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Stretches of the disk driver's output that are not silent: where each begins (in frames of the
// file) and its left samples.
struct Stretch {
  std::size_t at = 0;
  std::vector<float> left;
};
std::vector<Stretch> heard(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<float> all;
  float pair[2];
  while (in.read(reinterpret_cast<char*>(pair), sizeof pair))
    all.push_back(pair[0]);
  std::vector<Stretch> out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == 0.0f)
      continue;
    if (out.empty() || i != out.back().at + out.back().left.size())
      out.push_back({i, {}});
    out.back().left.push_back(all[i]);
  }
  return out;
}

// The index of the first sample of the stretch, found from its first value and checked for the
// whole stretch: each value must be the ramp of the sample after the one before (-1 otherwise).
std::int64_t contiguousFrom(const Stretch& s, std::int64_t expectedFirst)
{
  for (std::size_t k = 0; k < s.left.size(); ++k)
    if (s.left[k] != ramp(expectedFirst + std::int64_t(k)))
      return -1;
  return expectedFirst;
}

// Tests whose outcome depends on frames rendered in real time are left out of the
// ThreadSanitizer run, where every render is many times slower; the play and stop loop, the lead
// time, the stall and the level tests stay in it.
#ifdef __SANITIZE_THREAD__
#define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "real-time playback is too slow under ThreadSanitizer"
#else
#define SKIP_UNDER_THREAD_SANITIZER() static_cast<void>(0)
#endif

class PlayerTest : public AudioTest::AudioFixture {
protected:
  void SetUp() override
  {
    AudioFixture::SetUp();
    registry->registerEffect<DelayedInput>();
    events = &Event::EventService::acquire();
    edit = std::make_unique<Edit::EditService>(nullptr, events);
    worker = std::make_unique<Render::RenderVideoWorker>(GpuTest::service(), edit.get());
    audio = std::make_unique<Render::RenderAudioWorker>(edit.get());
    scene = edit->getCurrentScene();
    scene->width = 64;
    scene->height = 36;
    scene->audioRate = 48000;
    Render::MoviePlayer::UserInterface ui;
    ui.addWaitHandle = [this](int handle, std::function<void()> callback) {
      auto notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
      QObject::connect(notifier.get(), &QSocketNotifier::activated, [callback] { callback(); });
      notifiers[handle] = std::move(notifier);
    };
    ui.removeWaitHandle = [this](int handle) {
      auto found = notifiers.find(handle);
      if (found == notifiers.end())
        return;
      found->second->setEnabled(false);
      found->second.release()->deleteLater();
      notifiers.erase(found);
    };
    ui.setProgress = [this](const std::wstring& text, const std::wstring&, float) { progress.push_back(text); };
    Render::MoviePlayer::setUserInterface(ui);
    events->frameShown.add(this, [this](int, int frame) { shown.push_back(frame); });
    events->playing.add(this, [this](bool on) { playingCalls.push_back(on); });
  }
  void TearDown() override
  {
    player.reset();
    speaker.reset();
    Render::MoviePlayer::setUserInterface({});
    events->removeListener(this);
    worker.reset();
    audio.reset();
    edit.reset();
    Event::EventService::release();
    AudioFixture::TearDown();
  }

  // The output and the player; the driver is chosen by the environment when the player first
  // opens the output.
  Render::MoviePlayer& makePlayer()
  {
    player.reset();
    speaker = std::make_unique<Media::XAudio2Service>();
    player = std::make_unique<Render::MoviePlayer>(*edit, events, speaker.get(), *worker, *audio);
    return *player;
  }
  std::shared_ptr<Edit::Object> ramped(int layer, int end)
  {
    auto object = tone(layer, 1.0f, 0, end);
    toneInput(*object).useRamp = true;
    return object;
  }
  DelayedInput& delayed(int layer, int end)
  {
    return dynamic_cast<DelayedInput&>(*place(L"遅延テスト", layer, 0, end)->chain.at(0));
  }
  std::int64_t sample(int frame) const
  {
    return Render::firstSampleOfFrame(scene->audioRate, frame, scene->videoRate, scene->videoScale);
  }

  Event::EventService* events = nullptr;
  std::unique_ptr<Edit::EditService> edit;
  std::unique_ptr<Media::XAudio2Service> speaker;
  std::unique_ptr<Render::MoviePlayer> player;
  std::map<int, std::unique_ptr<QSocketNotifier>> notifiers;
  std::vector<std::wstring> progress;
  std::vector<int> shown;
  std::vector<bool> playingCalls;
};

} // namespace

TEST_F(PlayerTest, SoundStartsAtTheLeadTimeWithTheCursorFramesSamples)
{
  const std::string file = (TestSupport::makeTempDir("tavrin2-disk") / "out.raw").string();
  ScopedEnv driver("SDL_AUDIODRIVER", "disk"), target("SDL_DISKAUDIOFILE", file);
  ramped(0, 89);
  // Slower than the lead: the frame buffer cannot fill before the clock reaches the start.
  delayed(1, 89).delayMs = 30;
  scene->cursorFrame = 10;
  Render::MoviePlayer& p = makePlayer();
  const auto start = Clock::now();
  p.play(false);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return speaker->isPlaying(); }, 3000));
  const double lead = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GE(lead, 0.333);
  EXPECT_LT(lead, 0.6);
  TestSupport::pumpFor(300);
  p.stop(false);
  EXPECT_EQ(playingCalls, (std::vector<bool>{true, false}));
  speaker.reset(); // closes the device and its file

  const auto stretches = heard(file);
  ASSERT_EQ(stretches.size(), 1u);
  EXPECT_EQ(contiguousFrom(stretches[0], sample(10)), sample(10));
  EXPECT_GT(stretches[0].left.size(), 4800u); // more than 0.1 s
}

TEST_F(PlayerTest, AudioQueueStaysWithinTheBufferAndByteLimits)
{
  SKIP_UNDER_THREAD_SANITIZER();
  struct Case {
    int rate;
    std::size_t heldAtLimit; // 64 buffers, or 3,840,000 bytes of 48000-sample buffers
  };
  for (const Case c : {Case{30, 64}, Case{1, 10}}) {
    SCOPED_TRACE(c.rate);
    scene->clearLayers();
    scene->videoRate = c.rate;
    ramped(0, 30 * c.rate);
    Render::MoviePlayer& p = makePlayer();
    p.BufferTime = 5000;
    // Held at the start until the frame buffer is full: nothing is played meanwhile.
    p.play(true);
    std::size_t most = 0;
    std::int32_t mostBytes = 0;
    const auto watch = [&] {
      most = std::max(most, speaker->getHeldBufferCount());
      mostBytes = std::max(mostBytes, speaker->getQueuedBytes());
      return false;
    };
    TestSupport::pumpUntil([&] { return watch() || most >= c.heldAtLimit; }, 3000);
    TestSupport::pumpUntil(watch, 200);
    p.stop(false);
    EXPECT_EQ(most, c.heldAtLimit);
    EXPECT_LE(mostBytes, Render::MoviePlayer::kMaxQueuedBytes);
    EXPECT_EQ(speaker->getHeldBufferCount(), 0u);
  }
}

TEST_F(PlayerTest, StoppingByAnEditOrASceneChangeEndsEveryCallback)
{
  SKIP_UNDER_THREAD_SANITIZER();
  auto& tone = toneInput(*ramped(0, 299));
  auto& video = delayed(1, 299);
  const std::vector<std::pair<const char*, std::function<void()>>> stops = {
      {"an update section opens", [this] { Edit::UpdateSection section(*edit); }},
      {"an object was edited", [this] { events->objectEdited.call(nullptr); }},
      {"the scene changed", [this] { events->sceneChanged.call(scene->id); }},
  };
  for (const auto& [what, stopper] : stops) {
    SCOPED_TRACE(what);
    shown.clear();
    playingCalls.clear();
    scene->cursorFrame = 5;
    Render::MoviePlayer& p = makePlayer();
    p.play(false);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return shown.size() >= 3; }, 3000));
    stopper();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(scene->playing);
    EXPECT_EQ(playingCalls, (std::vector<bool>{true, false}));
    // The cursor stays at the last frame shown (or passed over).
    EXPECT_EQ(scene->cursorFrame, scene->playPosition);
    EXPECT_GE(scene->playPosition, shown.back());
    const int audioCalls = tone.calls, videoCalls = video.calls;
    TestSupport::pumpFor(60);
    EXPECT_EQ(tone.calls, audioCalls);
    EXPECT_EQ(video.calls, videoCalls);
    EXPECT_FALSE(p.getPresentedImage());
    EXPECT_EQ(speaker->getHeldBufferCount(), 0u);
    EXPECT_TRUE(notifiers.empty());
  }
}

TEST_F(PlayerTest, PlayAndStopInQuickSuccession)
{
  ramped(0, 299);
  delayed(1, 299).delayMs = 2;
  // The waveform cache's loader learns of playback from the player, not from the scene.
  Cache::WaveformCache& waveforms = Cache::CacheService::acquire().getWaveformCache();
  Render::MoviePlayer& p = makePlayer();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    p.play(round % 2 == 1);
    EXPECT_TRUE(waveforms.isPlaying());
    TestSupport::pumpFor(10 + round % 4 * 10);
    p.stop(round % 3 == 0);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(waveforms.isPlaying());
    EXPECT_FALSE(p.getPresentedImage());
    EXPECT_EQ(speaker->getHeldBufferCount(), 0u);
    EXPECT_FALSE(p.takeLevels(INT_MAX));
  }
  EXPECT_EQ(playingCalls.size(), 40u);
  Cache::CacheService::release();
}

TEST_F(PlayerTest, AStalledAudioWorkerRestartsTheSoundOneSecondAhead)
{
  const std::string file = (TestSupport::makeTempDir("tavrin2-disk") / "out.raw").string();
  ScopedEnv driver("SDL_AUDIODRIVER", "disk"), target("SDL_DISKAUDIOFILE", file);
  auto& tone = toneInput(*ramped(0, 299));
  // Six frames (0.2 s) reach the output before the worker stalls longer than they last.
  tone.stallFrame = 6;
  tone.stallMs = 600;
  Render::MoviePlayer& p = makePlayer();
  p.play(false);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return p.getStatistics().underruns == 1 && speaker->isPlaying(); }, 4000));
  TestSupport::pumpFor(200);
  p.stop(false);
  EXPECT_EQ(p.getStatistics().underruns, 1);
  speaker.reset();

  const auto stretches = heard(file);
  ASSERT_EQ(stretches.size(), 2u);
  ASSERT_EQ(stretches[0].left.size(), std::size_t(sample(6)));
  EXPECT_EQ(contiguousFrom(stretches[0], 0), 0);
  // The restart is on a frame boundary a second after the sound ran dry, in one piece from there.
  ASSERT_FALSE(stretches[1].left.empty());
  const auto resumed = std::int64_t(double(stretches[1].left[0]) * AudioTest::kRampPeriod) - 1;
  EXPECT_EQ(resumed % 1600, 0);
  EXPECT_GE(resumed / 1600, 35);
  EXPECT_EQ(contiguousFrom(stretches[1], resumed), resumed);
  EXPECT_GT(stretches[1].left.size(), 4800u);
}

TEST_F(PlayerTest, BufferedStartWithoutAnOutputEndsItsProgressOnceTheClockRuns)
{
  SKIP_UNDER_THREAD_SANITIZER();
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  ramped(0, 89);
  Render::MoviePlayer& p = makePlayer();
  p.VisibleLevelMeter = 0;
  p.play(true);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return shown.size() >= 2; }, 3000));
  EXPECT_FALSE(speaker->hasVoice());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), L"バッファリング中");
  EXPECT_EQ(progress.back(), L"");
  EXPECT_TRUE(p.isPlaying());
  // No level records while the meter is off.
  EXPECT_FALSE(p.takeLevels(INT_MAX));
  p.stop(false);
}

TEST_F(PlayerTest, LevelMetersFollowPeaksHoldsAndTheRmsWindow)
{
  Render::MoviePlayer& p = makePlayer();
  p.resetLevelMeters(30, 1); // decay 2 dB per frame, hold 90 frames, RMS over 12 frames
  Media::AudioBuffer frame(1600, 2);
  const auto fill = [&](float left, float right) {
    for (std::uint32_t i = 0; i < 1600; ++i) {
      frame.channel(0)[i] = left;
      frame.channel(1)[i] = right;
    }
  };
  struct Step {
    int frame; // frames between the steps are silent
    float left, right;
    float peakLeft, holdLeft, rmsLeft, peakRight;
  };
  const float rmsOne = float(20 * std::log10(std::sqrt(0.25 / 12))); // one frame of 0.5 in the window
  const std::vector<Step> steps = {
      // A negative-only side shows its peak as loud as a positive one.
      {0, 0.5f, -0.25f, -6.0206f, -6.0206f, rmsOne, -12.0412f},
      // Silence: the peaks fall 2 dB per frame, the hold stays.
      {1, 0, 0, -8.0206f, -6.0206f, rmsOne, -14.0412f},
      // The loud frame has left the RMS window.
      {12, 0, 0, -30.0206f, -6.0206f, -60, -36.0412f},
      // The hold lets go 90 frames on.
      {90, 0, 0, -60, -6.0206f, -60, -60},
      {91, 0, 0, -60, -60, -60, -60},
  };
  int next = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frame);
    fill(0, 0);
    for (; next < s.frame; ++next)
      p.updateLevels(next, frame);
    fill(s.left, s.right);
    p.updateLevels(s.frame, frame);
    next = s.frame + 1;
    ASSERT_TRUE(p.takeLevels(s.frame));
    const auto level = p.getCurrentLevel();
    EXPECT_EQ(level.frame, s.frame);
    EXPECT_NEAR(level.left.peak, s.peakLeft, 1e-3);
    EXPECT_NEAR(level.left.hold, s.holdLeft, 1e-3);
    EXPECT_NEAR(level.left.rms, s.rmsLeft, 1e-3);
    EXPECT_NEAR(level.right.peak, s.peakRight, 1e-3);
    EXPECT_EQ(level.left.unused, -60.0f);
  }
}

TEST_F(PlayerTest, AOneFrameSceneIsShownOnceAndItsSoundsEndIsNoUnderrun)
{
  SKIP_UNDER_THREAD_SANITIZER();
  const std::string file = (TestSupport::makeTempDir("tavrin2-disk") / "out.raw").string();
  ScopedEnv driver("SDL_AUDIODRIVER", "disk"), target("SDL_DISKAUDIOFILE", file);
  ramped(0, 0);
  delayed(1, 0);
  Render::MoviePlayer& p = makePlayer();
  p.BufferTime = 0; // a buffer of two frames; only one exists
  // Held until the workers are idle, which is when the only frame is queued, not when its render
  // has merely begun; then it is due at once and the scene ends 0.05 s later.
  p.play(true);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !p.isPlaying(); }, 5000));
  EXPECT_EQ(shown, (std::vector<int>{0}));
  EXPECT_EQ(p.getStatistics().presented, 1);
  EXPECT_EQ(p.getStatistics().dropped, 0);
  // The output ran empty because the scene's sound had all been played.
  EXPECT_EQ(p.getStatistics().underruns, 0);
  EXPECT_EQ(playingCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(scene->cursorFrame, 0);
  EXPECT_TRUE(notifiers.empty());
  speaker.reset();
  // What was heard is the frame's own sound from its first sample, nothing after it.
  const auto stretches = heard(file);
  ASSERT_EQ(stretches.size(), 1u);
  EXPECT_EQ(contiguousFrom(stretches[0], 0), 0);
  EXPECT_LE(stretches[0].left.size(), std::size_t(sample(1)));
}

TEST_F(PlayerTest, FiveLayer1080pSceneShowsOrCountsEveryFrame)
{
  SKIP_UNDER_THREAD_SANITIZER();
  scene->width = 1920;
  scene->height = 1080;
  for (int layer = 0; layer < 5; ++layer) {
    auto object = solid(layer, 640, 360, {float(layer) / 4, 0.5f, 1 - float(layer) / 4, 1}, 0, 299);
    set(output(*object).x, -640 + 320 * layer);
    set(output(*object).y, -360 + 180 * layer);
  }
  // The preview has shown the scene before it is played: the worker's first render (its GPU
  // context, the programs of the pipeline) is not part of playback.
  worker->requestRenderingFrame(Render::RenderTaskType::OneOff, 0,
                                [](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {});
  worker->taskThread().waitTasks();
  Render::MoviePlayer& p = makePlayer();
  // Ten seconds of scene in a quarter of the time.
  p.clockSpeed = 4.0;
  p.play(false);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !p.isPlaying(); }, 20000));
  const auto stats = p.getStatistics();
  std::cout << "[ playback ] 300 frames at 4x: " << stats.presented << " presented, " << stats.dropped << " dropped\n";
  RecordProperty("presented", stats.presented);
  RecordProperty("dropped", stats.dropped);
  // A loaded machine may drop every frame; what is shown is in order and in the scene.
  for (std::size_t i = 1; i < shown.size(); ++i)
    ASSERT_LT(shown[i - 1], shown[i]);
  if (!shown.empty()) {
    EXPECT_GE(shown.front(), 0);
    EXPECT_LE(shown.back(), 299);
  }
  EXPECT_EQ(stats.presented, int(shown.size()));
  EXPECT_EQ(stats.presented + stats.dropped, 300);
  // Played to the end: the cursor is back where playback began.
  EXPECT_EQ(scene->cursorFrame, 0);
  EXPECT_EQ(scene->playPosition, 299);
}
