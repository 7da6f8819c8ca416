// The 8-bit composition format end to end, and a frame whose preparation fails part-way.
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "RenderTestSupport.h"

using RenderTest::near;
using RenderTest::RenderFixture;

namespace {

// "失敗テスト": its preparation on the walking thread throws.
class FailingInput : public Effect::EffectClass<FailingInput> {
public:
  FailingInput() : EffectClass(L"失敗テスト", Effect::EffectType::Input, Effect::MediaType::Video) {}
  void preInputVideo(Render::ObjectContext&) override { throw std::runtime_error("prefetch failed"); }
  Effect::VideoImage inputVideo(Render::ObjectContext&) override { return {}; }
};

} // namespace

TEST_F(RenderFixture, EightBitCompositionUploadsStraightImagesAndReadsStraightFrames)
{
  Media::Direct3DService::Settings settings = GpuTest::settings();
  settings.pixelFormat = 28;
  Media::Direct3DService eightBit(settings);
  worker = std::make_unique<Render::RenderVideoWorker>(eightBit, nullptr);
  solid(0, 100, 100, {1, 0, 0, 0.5f});
  const auto frame = render();
  ASSERT_EQ(frame.width, 1920);
  EXPECT_TRUE(near(frame.at(960, 540), {1, 0, 0, 0.5f}, 0.01f));
  EXPECT_TRUE(near(frame.at(0, 0), {0, 0, 0, 0}));

  // A straight 8-bit image is premultiplied on its way up in the 8-bit format too.
  Media::ImageBuffer image(28);
  image.allocate(2, 1);
  const std::uint8_t pixels[8] = {255, 0, 0, 128, 0, 255, 0, 255};
  std::copy(pixels, pixels + 8, image.data());
  Media::ResourceBuffer uploaded(image);
  EXPECT_EQ(uploaded.format(), 28u);
  const auto read = GpuTest::readPixels(uploaded);
  EXPECT_TRUE(near(read[0], {128 / 255.0f, 0, 0, 128 / 255.0f}, 0.005f));
  EXPECT_TRUE(near(read[1], {0, 1, 0, 1}, 0.005f));
  worker.reset();
}

TEST_F(RenderFixture, FailedPreparationLeavesTheSceneKeyAndTheQueuedJobsRun)
{
  registry->registerEffect<FailingInput>();
  solid(0, 100, 100, {1, 0, 0, 1});
  place(L"失敗テスト", 1);
  std::shared_ptr<Media::ImageBuffer> image;
  EXPECT_THROW(worker->renderSceneImage(scene, 0, [&](std::shared_ptr<Media::ImageBuffer> i) { image = i; }),
               std::runtime_error);
  worker->objectThread().waitTasks();
  EXPECT_FALSE(image);
  EXPECT_EQ(worker->sceneCount(), 0u);
  // The next frame renders as usual.
  scene->clearLayers();
  solid(0, 100, 100, {1, 0, 0, 1});
  EXPECT_TRUE(near(render().at(960, 540), {1, 0, 0, 1}));
}
