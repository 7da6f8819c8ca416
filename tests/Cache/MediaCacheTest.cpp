// The media caches over real files: frames by time, one-second audio blocks read at any speed and
// rate (against an independent computation here), and waveform summaries built in the background.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <future>

#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "Media/Image/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/InputService.h"
#include "Plugin/OutputFile.h"
#include "Plugin/OutputPlugin.h"
#include "Plugin/OutputService.h"
#include "Setting/SettingService.h"
#include "System/IniFile.h"
#include "TestSupport.h"

using namespace MediaTest;

namespace {
std::int16_t smooth(std::uint32_t i, int c) { return std::int16_t(std::lround(12000.0 * std::sin(i * 0.013 + c))); }
std::int16_t half(std::uint32_t, int) { return 16384; }
double source(std::int64_t n, int c) { return n < 0 ? 0.0 : smooth(std::uint32_t(n), c) / 32768.0; }

// What a read at target rate t from source rate s at speed v gives for output sample i, computed
// as a function of time: the linear interpolation of the source at position (q + i e) / t when
// the source is slower, the average of the source's step function over the output sample's span
// when it is faster.
double expected(std::int64_t q, std::int64_t e, std::int64_t t, std::int64_t i, int c)
{
  const double begin = double(q + i * e) / double(t);
  if (e == t) {
    return source(std::int64_t(begin), c);
  }
  if (e < t) {
    const double whole = std::floor(begin);
    const double frac = begin - whole;
    return source(std::int64_t(whole), c) * (1.0 - frac) + source(std::int64_t(whole) + 1, c) * frac;
  }
  const double end = double(q + (i + 1) * e) / double(t);
  double sum = 0.0;
  for (std::int64_t n = std::int64_t(std::floor(begin)); double(n) < end; ++n) {
    sum += source(n, c) * (std::min(end, double(n + 1)) - std::max(begin, double(n)));
  }
  return sum / (end - begin);
}

// A writer whose export runs until it is let go.
class HeldWriter : public Plugin::OutputPlugin {
public:
  class Job : public Plugin::OutputFile {
  public:
    explicit Job(std::shared_future<void> until)
        : OutputFile(L"/tmp/held", false, Plugin::OutputScene{}, Plugin::OutputService::require().getReadAhead()),
          until_(std::move(until))
    {}
    bool save() override
    {
      until_.wait();
      return true;
    }

  private:
    std::shared_future<void> until_;
  };
  std::shared_ptr<Plugin::OutputFile> createOutputFile() override { return std::make_shared<Job>(released); }
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
};
} // namespace

TEST(MediaCache, FramesByTimeAndStills)
{
  Services services;
  TestSupport::TempDir dir;
  AviSpec spec;
  for (int k = 0; k < 12; ++k) {
    spec.frames.push_back(rawFrame(8, 4, 24, k, true));
  }
  spec.rate = 30000;
  spec.scale = 1001;
  TestSupport::writeFile(dir / "movie.avi", buildAvi(spec));
  Cache::ImageCache& images = services.caches().getImageCache();
  const std::wstring movie = wide(dir / "movie.avi");
  struct Case {
    double seconds;
    int frame;
  };
  for (const Case c : {Case{0.0, 0}, Case{1.0 / 3.0, 10}, Case{0.2, 6}, Case{-1.0, 0}, Case{100.0, 11}}) {
    images.prefetchFrameImage(movie, 0, c.seconds);
    auto image = images.getFrameImage(movie, 0, c.seconds);
    ASSERT_TRUE(image) << c.seconds;
    EXPECT_EQ(image->row(0)[2], 200 - c.frame) << c.seconds;
    EXPECT_EQ(images.find({{movie, c.frame}}), image);
  }
  EXPECT_EQ(images.getTotal(), images.getEntryCount() * images.find({{movie, 0}})->size());
  EXPECT_FALSE(images.getFrameImage(wide(dir / "missing.avi"), 0, 0.0));
  // AVI files have no tracks: track 1 is the same picture under its own name.
  auto track = images.getFrameImage(movie, 1, 0.0);
  ASSERT_TRUE(track);
  EXPECT_TRUE(images.find({{L":1" + movie, 0}}));
  auto still = images.getImage(TestSupport::fixture("images/old24.bmp").wstring());
  ASSERT_TRUE(still);
  EXPECT_EQ(images.getImage(TestSupport::fixture("images/old24.bmp").wstring()), still);
  // A scene name without a project gives nothing and claims nothing.
  EXPECT_FALSE(images.getFrameImage(L"*1", 0, 0.0));
  EXPECT_FALSE(images.isPending({{L"*1", 0}}));
}

TEST(MediaCache, PlayedPicturesStayOnlyAmongTheNewest)
{
  Services services;
  TestSupport::TempDir dir;
  AviSpec spec;
  const int count = int(Cache::ImageCache::kPlayedPictures) + 8;
  for (int k = 0; k < count; ++k) {
    spec.frames.push_back(rawFrame(8, 4, 24, k, true));
  }
  TestSupport::writeFile(dir / "movie.avi", buildAvi(spec));
  Cache::ImageCache& images = services.caches().getImageCache();
  const std::wstring movie = wide(dir / "movie.avi");
  const auto at = [](int frame) { return frame / 30.0; };
  // Frames 0 and 1 were looked at before playback: they stay whatever is played after them.
  const auto looked = images.getFrameImage(movie, 0, at(0));
  ASSERT_TRUE(looked);
  images.getFrameImage(movie, 0, at(1));
  images.setPlaying(true);
  for (int k = 0; k < count; ++k) {
    images.prefetchFrameImage(movie, 0, at(k));
    const auto played = images.getFrameImage(movie, 0, at(k));
    ASSERT_TRUE(played) << k;
    EXPECT_EQ(played->row(0)[2], 200 - k) << k;
  }
  EXPECT_EQ(images.find({{movie, 0}}), looked);
  for (int k = 2; k < count; ++k) {
    EXPECT_EQ(bool(images.find({{movie, k}})), k >= count - int(Cache::ImageCache::kPlayedPictures)) << k;
  }
  EXPECT_EQ(images.getEntryCount(), Cache::ImageCache::kPlayedPictures + 2);
  // A played picture is the one a read outside playback gives.
  const auto played = images.getFrameImage(movie, 0, at(2));
  images.setPlaying(false);
  images.removeIf([](const Cache::ImageCacheKey& key) { return key.index == 2; });
  const auto lasting = images.getFrameImage(movie, 0, at(2));
  ASSERT_TRUE(played && lasting);
  ASSERT_EQ(played->size(), lasting->size());
  EXPECT_EQ(std::memcmp(played->data(), lasting->data(), played->size()), 0);
  // After playback pictures are kept again.
  for (int k = 0; k < count; ++k) {
    images.getFrameImage(movie, 0, at(k));
  }
  EXPECT_EQ(images.getEntryCount(), std::size_t(count));
}

TEST(MediaCache, AudioReadsAtEverySpeedAndRate)
{
  Services services;
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "stereo.wav", buildWav(waveFormat(1, 2, 44100, 16), pcm16(44100 * 3, 2, smooth)));
  TestSupport::writeFile(dir / "mono.wav", buildWav(waveFormat(1, 1, 44100, 16), pcm16(44100 * 3, 1, smooth)));
  Cache::AudioCache& audio = services.caches().getAudioCache();
  const std::wstring stereo = wide(dir / "stereo.wav");
  struct Case {
    std::int32_t target;
    std::int64_t position;
    double speed;
    double offset;
  };
  // Positions put the reads across the first block boundary.
  const Case cases[] = {
      {44100, 44000, 1.0, 0.0}, {48000, 47800, 1.0, 0.0}, {22050, 21900, 1.0, 0.0},  {44100, 21950, 2.0, 0.0},
      {44100, 87900, 0.5, 0.0}, {48000, 23900, 2.0, 0.0}, {44100, 44000, 1.0, 0.25}, {30000, 1000, 1.5, 0.5},
  };
  for (const Case& c : cases) {
    const std::uint32_t count = 300;
    audio.prefetchAudio(stereo, 0, {c.position, c.target}, count, c.offset, c.speed);
    auto out = audio.readAudio(stereo, 0, {c.position, c.target}, count, c.offset, c.speed);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->samples(), count);
    const auto r = Cache::AudioCache::getReadPosition({c.position, c.target}, 44100, c.offset, c.speed);
    const std::int64_t q = r.effectiveRate * c.position + std::llround(double(c.target) * 44100.0 * c.offset);
    double worst = 0.0;
    for (std::uint32_t i = 0; i < count; ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        worst = std::max(worst, std::abs(out->channel(ch)[i] - expected(q, r.effectiveRate, c.target, i, ch)));
      }
    }
    EXPECT_LT(worst, 1e-5) << c.target << " " << c.position << " speed " << c.speed;
  }
  // Backwards: the samples of the forward read in reverse order.
  auto forward = audio.readAudio(stereo, 0, {44000, 44100}, 300, 0.0, 1.0);
  auto backward = audio.readAudio(stereo, 0, {44000, 44100}, 300, 0.0, -1.0);
  for (std::uint32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(backward->channel(0)[i], forward->channel(0)[299 - i]);
    ASSERT_EQ(backward->channel(1)[i], forward->channel(1)[299 - i]);
  }
  // A mono file gives its one channel on both sides.
  auto mono = audio.readAudio(wide(dir / "mono.wav"), 0, {44000, 44100}, 300, 0.0, 1.0);
  for (std::uint32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(mono->channel(0)[i], forward->channel(0)[i]);
    ASSERT_EQ(mono->channel(1)[i], forward->channel(0)[i]);
  }
  // An offset before the start reads from the first sample; speed 0 is silence.
  auto early = audio.readAudio(stereo, 0, {10, 44100}, 50, -2.0, 1.0);
  EXPECT_EQ(early->channel(0)[0], float(source(0, 0)));
  auto still = audio.readAudio(stereo, 0, {44000, 44100}, 50, 0.0, 0.0);
  EXPECT_EQ(still->channel(0)[10], 0.0f);
  // A file without sound gives nothing.
  EXPECT_FALSE(audio.readAudio(wide(dir / "missing.wav"), 0, {0, 44100}, 50, 0.0, 1.0));
  // Blocks count channels x samples x 4 bytes.
  EXPECT_EQ(audio.find({{stereo, 0}})->samples(), 44100u);
  EXPECT_EQ(audio.getTotal() % (2u * 44100u * 4u), 0u);
}

TEST(MediaCache, WaveformsAreBuiltOnceInTheBackground)
{
  Event::EventService::acquire();
  Edit::EditService::acquire();
  {
    Services services;
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "half.wav", buildWav(waveFormat(1, 2, 8000, 16), pcm16(8000 * 2 + 100, 2, half)));
    const std::wstring path = wide(dir / "half.wav");
    Cache::WaveformCache& waveforms = services.caches().getWaveformCache();
    int ready = 0;
    Event::EventService::Get()->waveformReady.add(&ready, [&ready] { ++ready; });

    // While the player plays nothing is stored, and the next request asks again.
    waveforms.setPlaying(true);
    EXPECT_FALSE(waveforms.getWaveform(path, 0));
    waveforms.getLoader().waitTasks();
    EXPECT_FALSE(waveforms.find({{path, 0}}));
    waveforms.setPlaying(false);
    // Nor while a file export runs.
    Plugin::OutputService& output = Plugin::OutputService::acquire();
    auto writer = std::make_shared<HeldWriter>();
    output.registerPlugin(writer);
    output.outputFile(std::int32_t(output.getPlugins().size()) - 1);
    ASSERT_TRUE(output.isRunning());
    EXPECT_FALSE(waveforms.getWaveform(path, 0));
    waveforms.getLoader().waitTasks();
    EXPECT_FALSE(waveforms.find({{path, 0}}));
    writer->release.set_value();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return !output.isRunning(); }));
    Plugin::OutputService::release();

    EXPECT_FALSE(waveforms.getWaveform(path, 0));
    // Still building or already built: either way it is not queued again.
    waveforms.getWaveform(path, 0);
    waveforms.getLoader().waitTasks();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return ready == 1; }));
    TestSupport::pumpFor(50);
    EXPECT_EQ(ready, 1);
    auto waveform = waveforms.getWaveform(path, 0);
    ASSERT_TRUE(waveform);
    // Three blocks (2 s and 100 samples) of 128 pairs; a constant 0.5 gives (128, 192).
    EXPECT_EQ(waveform->pairs(), 3u * 128u);
    EXPECT_EQ(waveform->data()[0], 128);
    EXPECT_EQ(waveform->data()[1], 192);
    EXPECT_EQ(waveform->data()[256 * 2 + 1], 192);   // the first pair of the last block has sound
    EXPECT_EQ(waveform->data()[256 * 2 + 255], 128); // its last pair is past the end: silence
    EXPECT_EQ(waveforms.getTotal(), 3u * 256u);
    // The blocks went through the audio cache.
    EXPECT_TRUE(services.caches().getAudioCache().find({{path, 2}}));
    Event::EventService::Get()->removeListener(&ready);
  }
  Edit::EditService::release();
  Event::EventService::release();
}

TEST(MediaCache, SizesComeFromTheCacheSectionAndGoBack)
{
  Setting::SettingService::acquire();
  System::IniFile& ini = *Setting::SettingService::getMainSettings();
  ini.getOrCreateValue("Cache", "ImageCacheSize").text = "100";
  ini.getOrCreateValue("Cache", "VramCacheSize").text = "0";
  ini.getOrCreateValue("Cache", "AudioCacheSize").text = "many";
  {
    Services services;
    Cache::CacheService& caches = services.caches();
    EXPECT_EQ(caches.getImageCache().getLimit(), 100ull << 20);
    EXPECT_FALSE(caches.getVramCache().isEnabled());
    // A text that is no number, and keys that are missing, give the defaults.
    EXPECT_EQ(caches.getAudioCache().getLimit(), 64ull << 20);
    EXPECT_EQ(caches.getModelCache().getLimit(), 64ull << 20);
    EXPECT_EQ(caches.getWaveformCache().getLimit(), 64ull << 20);
    caches.getImageCache().setCacheSize(200);
    EXPECT_EQ(caches.getImageCache().getLimit(), 200ull << 20);
  }
  EXPECT_EQ(ini.getOrCreateValue("Cache", "ImageCacheSize").text, "200");
  EXPECT_EQ(ini.getOrCreateValue("Cache", "AudioCacheSize").text, "64");
  EXPECT_EQ(ini.getOrCreateValue("Cache", "WaveformCacheSize").text, "64");
  Setting::SettingService::release();
}

TEST(MediaCache, SceneRendersGoWheneverASceneIsMadeCurrent)
{
  Event::EventService::acquire();
  {
    Services services; // after the event service, as at start-up
    Edit::EditService& edit = Edit::EditService::acquire();
    Cache::ImageCache& images = services.caches().getImageCache();
    const Cache::ImageCacheKey scene{{L"*1", 0}}, file{{L"/media/still.png", 0}};
    auto frame = std::make_shared<Media::ImageBuffer>();
    images.put(file, frame, 1);
    // Another scene, the same scene again, and a new project whose current scene has the same id
    // as before: the frames rendered of the old scenes are gone every time; file images stay.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"another scene", [&] { edit.updateScene(1); }},
        {"back to scene 0", [&] { edit.updateScene(0); }},
        {"scene 0 again", [&] { edit.updateScene(0); }},
        {"new project", [&] { edit.clearProject(); }},
    };
    for (const auto& [name, step] : steps) {
      images.put(scene, frame, 1);
      step();
      EXPECT_FALSE(images.find(scene)) << name;
      EXPECT_TRUE(images.find(file)) << name;
    }
    Edit::EditService::release();
  }
  Event::EventService::release();
}
