// The export job's range and its read-ahead of rendered frames and audio.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ExportTestSupport.h"
#include "Media/Image/PixelFormat.h"
#include "TestSupport.h"

namespace {

using namespace ExportTest;

class Job : public Plugin::OutputFile {
public:
  using OutputFile::OutputFile;
  bool save() override { return true; }
};

TEST(OutputRange, WholeSceneOrTheSelectionClampedAndInOrder)
{
  struct Case {
    std::int32_t last, start, end;
    std::int32_t first, count;
  };
  const Case cases[] = {
      {29, -1, -1, 0, 30},                       // no selection
      {29, 5, -1, 0, 30},                        // one end only is no selection
      {29, 5, 9, 5, 5},    {29, 20, 99, 20, 10}, // clamped to the scene
      {29, 9, 5, 5, 5},                          // given end first
      {0, -1, -1, 0, 1},                         // an empty scene is one frame
  };
  Plugin::OutputReadAhead readAhead;
  for (const Case& c : cases) {
    Plugin::OutputScene s = scene(8, 8, c.last);
    s.selectStart = c.start;
    s.selectEnd = c.end;
    Job job(L"x", false, s, readAhead);
    EXPECT_EQ(job.firstFrame, c.first) << c.start << ".." << c.end;
    EXPECT_EQ(job.frameCount, c.count) << c.start << ".." << c.end;
    EXPECT_EQ(job.firstSample, Plugin::frameToSample(c.first, s));
    EXPECT_EQ(job.sampleCount, Plugin::frameToSample(c.count, s));
  }
  // 1601.6 samples per frame at 30000/1001 and 48 kHz, rounded half away from zero.
  const Plugin::OutputScene s = scene(8, 8, 0);
  EXPECT_EQ(Plugin::frameToSample(1, s), 1602);
  EXPECT_EQ(Plugin::frameToSample(5, s), 8008);
  EXPECT_EQ(Plugin::frameToSample(30, s), 48048);
}

struct ReadAhead : ::testing::Test {
  Plugin::OutputScene s = scene(8, 4, 29);
  Plugin::OutputReadAhead readAhead;
  ToneSource source{s};
  void SetUp() override { readAhead.source = &source; }
  void TearDown() override
  {
    readAhead.video.clear();
    readAhead.audio.clear();
  }
  static std::uint8_t frameOf(const Media::ImageBuffer& image) { return image.row(0)[0]; } // 3 x 0 + frame
};

TEST_F(ReadAhead, DepthFourRendersEveryFrameOnceAndKeepsFourFrames)
{
  Job job(L"x", false, s, readAhead);
  job.setVideoReadAhead(4);
  for (std::int32_t f = 0; f < 30; ++f) {
    auto image = job.getVideo(f, Media::FORMAT_B8G8R8X8_UNORM, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(frameOf(*image), f);
    EXPECT_LE(readAhead.video.getEntryCount(), 4u);
  }
  for (std::int32_t f = 0; f < 30; ++f)
    EXPECT_EQ(source.videoRequests(f), 1) << f;

  // Frames outside the scene give its first or last frame.
  EXPECT_EQ(frameOf(*job.getVideo(-3, Media::FORMAT_B8G8R8X8_UNORM, true)), 0);
  EXPECT_EQ(frameOf(*job.getVideo(35, Media::FORMAT_B8G8R8X8_UNORM, true)), 29);

  // A depth of 0 is 1; a new job starts with empty caches and renders again.
  job.setVideoReadAhead(0);
  EXPECT_EQ(job.getVideoReadAhead(), 1);
  EXPECT_EQ(readAhead.video.getLimit(), 1u);
  Job next(L"y", false, s, readAhead);
  EXPECT_EQ(readAhead.video.getEntryCount(), 0u);
  next.getVideo(29, Media::FORMAT_B8G8R8X8_UNORM, true);
  EXPECT_EQ(source.videoRequests(29), 2);
}

TEST_F(ReadAhead, AReleasedFrameLeavesTheCacheAndTheFramesAheadStay)
{
  Job job(L"x", false, s, readAhead);
  job.setVideoReadAhead(4);
  for (std::int32_t f = 0; f < 10; ++f) {
    auto image = job.getVideo(f, Media::FORMAT_B8G8R8X8_UNORM, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(frameOf(*image), f);
    job.releaseVideo(f);
    EXPECT_FALSE(readAhead.video.find(f)) << f;
  }
  // Only the released frame went: the frames asked for ahead were each rendered once (10 and 11,
  // ahead of the last, may still be queued).
  for (std::int32_t f = 0; f < 10; ++f)
    EXPECT_EQ(source.videoRequests(f), 1) << f;
  // Asked for again, a released frame is rendered again.
  EXPECT_EQ(frameOf(*job.getVideo(3, Media::FORMAT_B8G8R8X8_UNORM, true)), 3);
  EXPECT_EQ(source.videoRequests(3), 2);
}

TEST_F(ReadAhead, FramesAskedAheadByAnOldJobNeverReachTheNextJob)
{
  // The frames ahead of 0 are still rendering when the next job empties the caches.
  source.onVideo = [](std::int32_t f) {
    if (f != 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
  };
  Job job(L"x", false, s, readAhead);
  job.setVideoReadAhead(4);
  ASSERT_TRUE(job.getVideo(0, Media::FORMAT_B8G8R8X8_UNORM, true));
  Job next(L"y", false, s, readAhead);
  source.waitVideo();
  EXPECT_EQ(readAhead.video.getEntryCount(), 0u);
}

TEST_F(ReadAhead, TwoRequestsForAFrameStillLoadingShareOneRender)
{
  source.onVideo = [](std::int32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  Job job(L"x", false, s, readAhead);
  std::shared_ptr<Media::ImageBuffer> a, b;
  std::thread other([&] { a = job.getVideo(5, Media::FORMAT_B8G8R8X8_UNORM, true); });
  b = job.getVideo(5, Media::FORMAT_B8G8R8X8_UNORM, true);
  other.join();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(source.videoRequests(5), 1);
}

TEST_F(ReadAhead, AFrameThatIsNotRenderedIsNoneOrAnErrorNamingIt)
{
  source.missingVideo = {3};
  Job job(L"x", false, s, readAhead);
  EXPECT_FALSE(job.getVideo(3, Media::FORMAT_B8G8R8X8_UNORM, true));
  const std::string text = TestSupport::exceptionText([&] { job.requireVideo(3, Media::FORMAT_B8G8R8X8_UNORM, true); });
  EXPECT_NE(text.find("frame = 3"), std::string::npos) << text;
  readAhead.source = nullptr; // no renderer: nothing, never a wait without end
  EXPECT_FALSE(job.getVideo(4, Media::FORMAT_B8G8R8X8_UNORM, true));
}

TEST_F(ReadAhead, AudioOfAFrameInBothFormats)
{
  Job job(L"x", false, s, readAhead);
  for (std::int32_t tag : {1, 3}) {
    auto audio = job.getAudio(4, tag);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->formatTag, tag);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_EQ(audio->blockAlign, tag == 1 ? 4u : 8u);
    EXPECT_EQ(audio->samples, std::uint32_t(Plugin::frameToSample(5, s) - Plugin::frameToSample(4, s)));
    const auto expected = expectedAudio(s, 4, 1, tag);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), audio->data.data));
    readAhead.audio.clear(); // the cache is keyed by frame alone; one format per export
  }
}

} // namespace
