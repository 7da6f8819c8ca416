// A scene used as media: its frames are rendered by the render service's video worker on a
// prefetch of the image cache and reach every getter of the same frame; a time past the scene's
// end gives its last frame.
#include "Cache/CacheKey.h"
#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Event/EventService.h"
#include "Media/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "Render/RenderService.h"
#include "RenderTestSupport.h"
#include "Undo/UndoService.h"

using RenderTest::near;

namespace {
class SceneMedia : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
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
    RenderFixture::TearDown();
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
