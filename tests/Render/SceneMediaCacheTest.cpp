// A scene used as media: its frames and its one-second blocks of sound are rendered by the render
// service's workers on a prefetch of the image and audio caches and reach every getter of the same
// frame or block; a time past the scene's end gives its last frame.
#include "AudioTestSupport.h"
#include "Cache/CacheKey.h"
#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Event/EventService.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "Render/RenderService.h"
#include "RenderTestSupport.h"
#include "Undo/UndoService.h"

using RenderTest::near;

namespace {
class SceneMedia : public AudioTest::AudioFixture {
protected:
  void SetUp() override
  {
    AudioFixture::SetUp();
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    Render::RenderService::acquire();
    services = std::make_unique<MediaTest::Services>();
  }
  void TearDown() override
  {
    services.reset();
    Render::RenderService::release();
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    AudioFixture::TearDown();
  }
  Edit::EditService* edit = nullptr;
  std::unique_ptr<MediaTest::Services> services;
};
} // namespace

TEST_F(SceneMedia, FramesOfAScenePrefetchedOnceAndReadByTime)
{
  auto nested = edit->getProject().getOrCreateScene(2);
  nested->width = 1920;
  nested->height = 1080;
  nested->videoRate = 30;
  nested->videoScale = 1;
  // Red over frames 0..4, green over 5..9.
  for (const auto& [start, end, colour] :
       {std::tuple{0, 4, RenderTest::Pixel{1, 0, 0, 1}}, std::tuple{5, 9, RenderTest::Pixel{0, 1, 0, 1}}}) {
    auto object = nested->createLayerObject(L"単色テスト", 0, start, end);
    ASSERT_TRUE(object);
    input(*object).color = colour;
  }
  nested->updateLayers();
  ASSERT_EQ(nested->getLastFrame(), 9);

  Cache::ImageCache& images = services->caches().getImageCache();
  const std::wstring name = Cache::makeSceneFileName(2);
  struct Case {
    double seconds;
    std::int32_t frame;
    RenderTest::Pixel colour;
  };
  for (const Case& c : {Case{0.1, 3, {1, 0, 0, 1}}, Case{0.2, 6, {0, 1, 0, 1}}, Case{100.0, 9, {0, 1, 0, 1}}}) {
    // Nothing cached or rendering: the getter gives nothing and claims nothing.
    EXPECT_FALSE(images.getFrameImage(name, 0, c.seconds)) << c.seconds;
    EXPECT_FALSE(images.isPending({{name, c.frame}}));
    images.prefetchFrameImage(name, 0, c.seconds);
    images.prefetchFrameImage(name, 0, c.seconds); // claimed or cached: no second render
    auto image = images.getFrameImage(name, 0, c.seconds);
    ASSERT_TRUE(image) << c.seconds;
    EXPECT_EQ(images.find({{name, c.frame}}), image) << c.seconds;
    EXPECT_TRUE(near(RenderTest::decode(image).at(960, 540), c.colour)) << c.seconds;
  }
  EXPECT_EQ(images.getEntryCount(), 3u);
  // A scene the project does not hold renders nothing.
  images.prefetchFrameImage(Cache::makeSceneFileName(7), 0, 0.0);
  EXPECT_FALSE(images.getFrameImage(Cache::makeSceneFileName(7), 0, 0.0));
  EXPECT_EQ(images.getEntryCount(), 3u);
  // A change of the current scene drops scene frames.
  services->caches().dropSceneEntries();
  EXPECT_EQ(images.getEntryCount(), 0u);
}

TEST_F(SceneMedia, SoundOfAScenePrefetchedByBlocksAndReadAcrossThem)
{
  auto nested = edit->getProject().getOrCreateScene(3);
  nested->videoRate = 30;
  nested->videoScale = 1;
  nested->audioRate = 48000;
  auto object = nested->createLayerObject(L"音声テスト", 0, 0, 89);
  ASSERT_TRUE(object);
  toneInput(*object).useRamp = true;
  toneInput(*object).level = 1.0f;
  nested->updateLayers();

  Cache::AudioCache& sound = services->caches().getAudioCache();
  const std::wstring name = Cache::makeSceneFileName(3);
  // 300 samples across the first block boundary, at the scene's own rate.
  const Cache::AudioCache::Position at{47900, 48000};
  // Nothing rendered yet: silence, and nothing claimed.
  auto before = sound.readAudio(name, 0, at, 300, 0.0, 1.0);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->channel(0)[0], 0.0f);
  EXPECT_FALSE(sound.isPending({{name, 0}}));
  sound.prefetchAudio(name, 0, at, 300, 0.0, 1.0);
  sound.prefetchAudio(name, 0, at, 300, 0.0, 1.0); // claimed or cached: no second render
  auto after = sound.readAudio(name, 0, at, 300, 0.0, 1.0);
  ASSERT_TRUE(after);
  std::uint32_t wrong = 0;
  for (std::uint32_t i = 0; i < 300; ++i) {
    const float expected = AudioTest::ramp(47900 + std::int64_t(i));
    wrong += after->channel(0)[i] != expected || after->channel(1)[i] != expected;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_TRUE(sound.find({{name, 0}}));
  EXPECT_TRUE(sound.find({{name, 1}}));
  EXPECT_EQ(toneInput(*object).calls.load(), 60); // two seconds of frames, once each
  // A scene the project does not hold has no sound.
  EXPECT_FALSE(sound.readAudio(Cache::makeSceneFileName(7), 0, at, 300, 0.0, 1.0));
}
