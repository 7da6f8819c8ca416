// The audio output on SDL's dummy driver (real-time callbacks, no sound) and its disk driver
// (what was played lands in a file).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "Media/Audio/XAudio2Service.h"
#include "TestSupport.h"

using namespace Media;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
  void set(const char* name, const std::string& value)
  {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? old : "", old != nullptr});
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv()
  {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) {
        setenv(it->name, it->value.c_str(), 1);
      } else {
        unsetenv(it->name);
      }
    }
  }

private:
  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<Saved> saved_;
};

// frames of interleaved stereo: left = base + i / 1024, right = -(left).
System::AlignedBuffer frames(std::uint32_t count, float base = 0.25f)
{
  System::AlignedBuffer b;
  b.allocMemory(count * 8);
  auto* f = reinterpret_cast<float*>(b.data);
  for (std::uint32_t i = 0; i < count; ++i) {
    f[2 * i] = base + float(i % 256) / 1024.0f;
    f[2 * i + 1] = -f[2 * i];
  }
  return b;
}

template <class Pred>
bool waitFor(Pred pred, int milliseconds = 3000)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class XAudio2ServiceTest : public ::testing::Test {
protected:
  void SetUp() override { env.set("SDL_AUDIODRIVER", "dummy"); }
  ScopedEnv env;
};

} // namespace

TEST_F(XAudio2ServiceTest, QueueCountsTheBufferBeingPlayedAndFreesOnlyFinishedOnes)
{
  XAudio2Service service;
  service.createPlayer(48000);
  ASSERT_TRUE(service.hasVoice());
  EXPECT_FALSE(service.isPlaying());
  for (std::uint32_t n : {100u, 200u, 300u, 400u, 500u}) {
    service.submitBuffer(frames(n));
  }
  EXPECT_EQ(service.getHeldBufferCount(), 5u);
  EXPECT_EQ(service.getQueuedBytes(), 1500 * 8);

  // The device is paused: the test pulls what the callback would.
  std::vector<float> out(2 * 1600);
  service.render(out.data(), 300); // exactly the first two buffers
  EXPECT_EQ(service.getVoiceQueuedBuffers(), 3u);
  service.releasePlayedBuffers();
  EXPECT_EQ(service.getHeldBufferCount(), 3u);
  EXPECT_EQ(service.getQueuedBytes(), 1200 * 8);
  const System::AlignedBuffer expected = frames(200);
  EXPECT_EQ(std::memcmp(out.data() + 200, expected.data, 200 * 8), 0) << "second buffer follows the first";

  service.render(out.data(), 50); // part of the third: still queued, still held
  EXPECT_EQ(service.getVoiceQueuedBuffers(), 3u);
  service.releasePlayedBuffers();
  EXPECT_EQ(service.getHeldBufferCount(), 3u);
  service.render(out.data(), 250); // the rest of the third, from where the last call stopped
  const System::AlignedBuffer third = frames(300);
  EXPECT_EQ(std::memcmp(out.data(), third.data + 50 * 8, 250 * 8), 0);
  EXPECT_EQ(service.getVoiceQueuedBuffers(), 2u);

  // Past the end of the queue the callback gives silence.
  service.render(out.data(), 1600);
  EXPECT_EQ(service.getVoiceQueuedBuffers(), 0u);
  EXPECT_EQ(out[2 * 900], 0.0f);
  EXPECT_EQ(out[2 * 1599 + 1], 0.0f);
  service.releasePlayedBuffers();
  EXPECT_EQ(service.getHeldBufferCount(), 0u);
  EXPECT_EQ(service.getQueuedBytes(), 0);

  EXPECT_NE(TestSupport::exceptionText([&] {
              System::AlignedBuffer odd;
              odd.allocMemory(12);
              service.submitBuffer(std::move(odd));
            }).find("sourceVoice->SubmitSourceBuffer"),
            std::string::npos);
}

TEST_F(XAudio2ServiceTest, VolumeIsClampedAndAppliedInTheCallback)
{
  XAudio2Service service;
  service.setVolume(50); // no device yet: nothing
  EXPECT_EQ(service.getVolume(), 1.0f);
  service.createPlayer(44100);
  struct Case {
    int percent;
    float volume;
  };
  for (const Case& c : {Case{150, 1.0f}, Case{-5, 0.0f}, Case{40, 0.4f}, Case{100, 1.0f}}) {
    service.setVolume(c.percent);
    EXPECT_EQ(service.getVolume(), c.volume) << c.percent;
    service.submitBuffer(frames(4, 0.5f));
    float out[8];
    service.render(out, 4);
    EXPECT_FLOAT_EQ(out[0], 0.5f * c.volume) << c.percent;
    EXPECT_FLOAT_EQ(out[1], -0.5f * c.volume) << c.percent;
  }
}

TEST_F(XAudio2ServiceTest, OneDevicePerRateAndTheQueueSurvivesANewRate)
{
  XAudio2Service service;
  service.createPlayer(48000);
  ASSERT_TRUE(service.hasVoice());
  service.submitBuffer(frames(1000));
  service.createPlayer(48000);
  EXPECT_EQ(service.getOpenCount(), 1u);

  service.createPlayer(44100);
  EXPECT_EQ(service.getOpenCount(), 2u);
  EXPECT_TRUE(service.hasVoice());
  EXPECT_EQ(service.getSampleRate(), 44100);
  EXPECT_EQ(service.getVoiceQueuedBuffers(), 1u);
  EXPECT_EQ(service.getHeldBufferCount(), 1u);
  EXPECT_FALSE(service.isPlaying());

  // A playing device hands over to the new one and goes on playing.
  service.play();
  service.createPlayer(32000);
  EXPECT_TRUE(service.isPlaying());
  EXPECT_TRUE(waitFor([&] { return service.getVoiceQueuedBuffers() == 0; }));
}

TEST_F(XAudio2ServiceTest, PlayDrainsStopKeepsTheQueueFlushDropsIt)
{
  TestSupport::LogCapture log;
  XAudio2Service service;
  service.stop(); // no device: nothing
  service.play();
  EXPECT_FALSE(service.isPlaying());
  service.createPlayer(48000);
  for (int i = 0; i < 3; ++i) {
    service.submitBuffer(frames(2048));
  }
  service.play();
  service.play();
  EXPECT_TRUE(service.isPlaying());
  EXPECT_TRUE(waitFor([&] { return service.getVoiceQueuedBuffers() == 0; })) << "the device callback drains the queue";
  service.releasePlayedBuffers();
  EXPECT_EQ(service.getHeldBufferCount(), 0u);

  service.stop();
  service.stop();
  EXPECT_FALSE(service.isPlaying());
  service.submitBuffer(frames(2048));
  service.submitBuffer(frames(2048));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(service.getVoiceQueuedBuffers(), 2u) << "no callback runs while stopped";
  service.clearBuffer();
  EXPECT_EQ(service.getVoiceQueuedBuffers(), 0u);
  EXPECT_EQ(service.getHeldBufferCount(), 0u);
  EXPECT_EQ(service.getQueuedBytes(), 0);

  std::vector<std::string> infos;
  for (const auto& line : log.at("INFO")) {
    infos.push_back(line.place + ": " + line.text);
  }
  EXPECT_EQ(infos, (std::vector<std::string>{"Media::XAudio2Service::play: start audio player",
                                             "Media::XAudio2Service::stop: stop audio player"}));
}

TEST_F(XAudio2ServiceTest, WithoutWorkingAudioPlaybackIsSilentAndTheNextTryOpens)
{
  XAudio2Service service;
  {
    TestSupport::LogCapture log;
    env.set("SDL_AUDIODRIVER", "no-such-driver");
    service.createPlayer(48000);
    EXPECT_FALSE(service.hasVoice());
    const auto warnings = log.at("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].place, "Media::XAudio2Service::createPlayer");
    EXPECT_EQ(warnings[0].text, "audio player initialize failed.");
    ASSERT_FALSE(log.at("ERROR").empty());
    EXPECT_NE(log.at("ERROR")[0].text.find("SDL_InitSubSystem() failed."), std::string::npos);
  }
  service.play();
  EXPECT_FALSE(service.isPlaying());
  service.submitBuffer(frames(100));
  EXPECT_EQ(service.getHeldBufferCount(), 0u);
  EXPECT_EQ(service.getQueuedBytes(), 0);

  env.set("SDL_AUDIODRIVER", "dummy");
  service.createPlayer(48000);
  EXPECT_TRUE(service.hasVoice());
  service.createPlayer(0); // a rate no device takes: back to no voice
  EXPECT_FALSE(service.hasVoice());
}

TEST_F(XAudio2ServiceTest, TheDiskDriverHearsTheBuffersInOrderAtTheVolume)
{
  TestSupport::TempDir dir;
  const std::string file = (dir / "played.raw").string();
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", file);
  env.set("SDL_DISKAUDIODELAY", "5");

  // Odd sizes, so that buffers end in the middle of device callbacks.
  const std::vector<std::uint32_t> sizes = {1000, 3333, 517, 2150};
  std::vector<float> expected;
  {
    XAudio2Service service;
    service.createPlayer(48000);
    ASSERT_TRUE(service.hasVoice());
    service.setVolume(50);
    float base = 0.125f;
    for (std::uint32_t n : sizes) {
      System::AlignedBuffer b = frames(n, base);
      const auto* f = reinterpret_cast<const float*>(b.data);
      for (std::uint32_t i = 0; i < 2 * n; ++i) {
        expected.push_back(f[i] * 0.5f);
      }
      service.submitBuffer(std::move(b));
      base += 0.125f;
    }
    service.play();
    ASSERT_TRUE(waitFor([&] { return service.getVoiceQueuedBuffers() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    service.stop();
  } // closing the device flushes the file

  std::ifstream in(file, std::ios::binary);
  std::vector<float> played;
  float v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) {
    played.push_back(v);
  }
  std::size_t start = 0;
  while (start < played.size() && played[start] == 0.0f) {
    ++start;
  }
  ASSERT_LE(start + expected.size(), played.size()) << "the whole queue reached the device";
  EXPECT_EQ(start % 2, 0u) << "frames stay aligned to left, right";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(played[start + i], expected[i]) << "float " << i;
  }
  for (std::size_t i = start + expected.size(); i < played.size(); ++i) {
    ASSERT_EQ(played[i], 0.0f) << "silence after the queue, float " << i;
  }
}

// A device period at such rates lasts seconds or minutes, and SDL's audio thread sleeps a period at
// a time: stop and close must not wait for it.
TEST_F(XAudio2ServiceTest, AVeryLowRateStopsAndClosesAtOnceWhilePlaying)
{
  using Clock = std::chrono::steady_clock;
  for (std::int32_t rate : {100, 1}) {
    SCOPED_TRACE(rate);
    auto service = std::make_unique<XAudio2Service>();
    service->createPlayer(rate);
    ASSERT_TRUE(service->hasVoice());
    service->submitBuffer(frames(1));
    service->submitBuffer(frames(std::uint32_t(rate) * 10)); // ten seconds
    service->play();
    ASSERT_TRUE(waitFor([&] { return service->getVoiceQueuedBuffers() < 2; }, 5000));
    EXPECT_EQ(service->getVoiceQueuedBuffers(), 1u) << "the sound plays at its rate";

    const auto start = Clock::now();
    service->stop();
    const auto stopped = Clock::now() - start;
    service.reset(); // closes the device
    const auto closed = Clock::now() - start;
    EXPECT_LT(stopped, std::chrono::seconds(2));
    // Closing took minutes at rate 1: the other rate is not tried after a slow close.
    ASSERT_LT(closed, std::chrono::seconds(2));
  }
}

// Below the rates a device opens at, the callback plays the queue at 48000 Hz: every frame lasts
// 48000 / rate device frames and leads linearly to the next (across buffers, empty ones too); the
// last frame queued holds until it is over.
TEST_F(XAudio2ServiceTest, ALowRateIsConvertedAndConsumedAtItsRate)
{
  for (std::int32_t rate : {100, 1, 7999}) {
    SCOPED_TRACE(rate);
    XAudio2Service service;
    service.createPlayer(rate);
    ASSERT_TRUE(service.hasVoice());
    const float first[] = {0.5f, -0.5f, 0.25f, 0.25f}, last[] = {-0.5f, 1.0f};
    for (const auto& [data, count] : {std::pair<const float*, std::uint32_t>{first, 2}, {nullptr, 0}, {last, 1}}) {
      System::AlignedBuffer b;
      b.allocMemory(count * 8);
      if (count != 0) {
        std::memcpy(b.data, data, count * 8);
      }
      service.submitBuffer(std::move(b));
    }
    service.setVolume(50);

    // Device frames of source frame k start at ceil(k * 48000 / rate).
    const auto startOf = [rate](std::uint64_t k) { return std::uint32_t((k * 48000 + rate - 1) / rate); };
    std::vector<float> out(2 * (startOf(3) + 10), 7.0f);
    service.render(out.data(), startOf(2));
    EXPECT_EQ(service.getVoiceQueuedBuffers(), 1u) << "the first buffer and the empty one are over";
    service.render(out.data() + 2 * startOf(2), startOf(3) - startOf(2) - 1);
    EXPECT_EQ(service.getVoiceQueuedBuffers(), 1u) << "the last frame is not over yet";
    service.render(out.data() + 2 * (startOf(3) - 1), 11);
    EXPECT_EQ(service.getVoiceQueuedBuffers(), 0u);

    const float source[][2] = {{0.5f, -0.5f}, {0.25f, 0.25f}, {-0.5f, 1.0f}, {-0.5f, 1.0f}};
    for (std::uint64_t k = 0; k < 3; ++k) {
      for (std::uint32_t i = startOf(k); i < startOf(k + 1);
           i += std::max<std::uint32_t>(1, (startOf(k + 1) - i) / 7)) {
        const float t = float(double(std::uint64_t(i) * rate - k * 48000) / 48000.0);
        for (int c = 0; c < 2; ++c) {
          const float want = 0.5f * (source[k][c] + (source[k + 1][c] - source[k][c]) * t);
          ASSERT_NEAR(out[2 * i + c], want, 1e-5f) << "device frame " << i << " channel " << c;
        }
      }
    }
    for (std::uint32_t i = startOf(3); i < startOf(3) + 10; ++i) {
      ASSERT_EQ(out[2 * i], 0.0f) << "silence after the queue, device frame " << i;
    }
  }
}
