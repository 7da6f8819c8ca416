// The media inputs in a rendered frame: a still image and movie frames (raw RGB and MJPEG, which
// arrives as YUY2 and is converted on the GPU; MP4 and WebM through the input plug-in) drawn by
// "標準描画"; the pictures a playback frame has decoded ahead.
#include <QImage>

#include <climits>

#include "Cache/CacheService.h"
#include "Cache/ImageCache.h"
#include "Effect/EffectService.h"
#include "Effect/Input/MediaInputs.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "MediaTestSupport.h"
#include "Render/ObjectContext.h"
#include "Render/RenderSection.h"
#include "Render/ResourceCache.h"
#include "RenderTestSupport.h"
#include "TestSupport.h"

using RenderTest::near;
using RenderTest::Pixel;

namespace {
class MediaRender : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    services = std::make_unique<MediaTest::Services>();
  }
  void TearDown() override
  {
    services.reset();
    RenderFixture::TearDown();
  }
  // The drawing items of "標準描画" or "映像再生".
  static Effect::BasicOutput& drawing(const Edit::Object& object)
  {
    return dynamic_cast<Effect::BasicOutput&>(*object.chain.at(1));
  }
  std::unique_ptr<MediaTest::Services> services;
  TestSupport::TempDir dir;
};
} // namespace

TEST_F(MediaRender, StillsAndMovieFramesReachTheFrame)
{
  QImage still(100, 50, QImage::Format_RGBA8888);
  still.fill(QColor(255, 0, 0, 255));
  ASSERT_TRUE(still.save(QString::fromStdString((dir / "red.png").string())));
  auto image = place(L"画像ファイル", 0);
  dynamic_cast<Effect::ImageLoad&>(*image->chain.at(0)).file.path = MediaTest::wide(dir / "red.png");
  set(drawing(*image).x, -400);

  const auto movies = MediaTest::ffmpegFiles("-f lavfi -i color=c=0x3366CC:size=64x48:rate=30",
                                             {{"blue-mjpeg.avi", "-frames:v 3 -c:v mjpeg -q:v 2"},
                                              {"blue-raw.avi", "-frames:v 3 -c:v rawvideo -pix_fmt bgr24"}});
  auto mjpeg = place(L"動画ファイル", 1);
  auto& mjpegInput = dynamic_cast<Effect::MovieLoad&>(*mjpeg->chain.at(0));
  mjpegInput.file.path = MediaTest::wide(movies[0]);
  auto raw = place(L"動画ファイル", 2);
  dynamic_cast<Effect::MovieLoad&>(*raw->chain.at(0)).file.path = MediaTest::wide(movies[1]);
  set(drawing(*raw).x, 400);

  const auto frame = render(1);
  const Pixel blue{0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 1.0f};
  EXPECT_TRUE(near(frame.at(560, 540), {1, 0, 0, 1}));
  EXPECT_TRUE(near(frame.at(560 - 49, 540 - 24), {1, 0, 0, 1}));
  EXPECT_TRUE(near(frame.at(560 - 51, 540), {0, 0, 0, 0}));
  EXPECT_TRUE(near(frame.at(960, 540), blue, 0.03f));   // full-range MJPEG through YUY2
  EXPECT_TRUE(near(frame.at(1360, 540), blue, 0.012f)); // ffmpeg's own RGB of the colour
  EXPECT_TRUE(near(frame.at(1360 + 33, 540), {0, 0, 0, 0}));
  // A missing file draws nothing.
  mjpegInput.file.path = MediaTest::wide(dir / "missing.avi");
  mjpegInput.clearMediaGeneration();
  EXPECT_TRUE(near(render(1).at(960, 540), {0, 0, 0, 0}));
}

TEST_F(MediaRender, AStillIsDrawnUncopiedOnlyWhenNothingAfterItsInputWritesIntoIt)
{
  QImage still(8, 4, QImage::Format_RGBA8888);
  still.fill(QColor(0, 255, 0, 255));
  ASSERT_TRUE(still.save(QString::fromStdString((dir / "green.png").string())));
  auto object = place(L"画像ファイル", 0);
  auto& input = dynamic_cast<Effect::ImageLoad&>(*object->chain.at(0));
  input.file.path = MediaTest::wide(dir / "green.png");
  const auto imageFor = [&](bool withFilter) {
    if (withFilter)
      object->chain.insert(object->chain.begin() + 1, registry->createEffect(L"座標"));
    Render::ObjectContext context;
    context.scene = scene.get();
    context.setCurrent(object);
    context.buildFilterChain(1);
    const bool readOnly = context.outputReadsOnly() && !context.hasVideoFilter();
    context.imageReadOnly = readOnly;
    auto image = input.inputVideo(context);
    if (withFilter)
      object->chain.erase(object->chain.begin() + 1);
    return std::pair{readOnly, image};
  };
  const auto cached = Cache::CacheService::Get()->getVramCache().getImageResource(input.file.path);
  ASSERT_TRUE(cached);
  const auto [plainReadOnly, plain] = imageFor(false);
  EXPECT_TRUE(plainReadOnly);
  EXPECT_EQ(plain, cached) << "drawn as cached";
  const auto [filteredReadOnly, filtered] = imageFor(true);
  EXPECT_FALSE(filteredReadOnly);
  ASSERT_TRUE(filtered);
  EXPECT_NE(filtered, cached) << "a filter gets a copy of its own";
  // The frame shows the still drawn uncopied.
  EXPECT_TRUE(near(render(0).at(960, 540), {0, 1, 0, 1}));
  // An output that may keep or change the image gets a copy.
  object->chain[1] = registry->createEffect(L"パーティクル出力");
  EXPECT_FALSE(imageFor(false).first);
}

TEST_F(MediaRender, MoviesOfTheInputPluginShowTheFrameOfTheirTime)
{
  // Frame n of the movie is grey 16 + 6 n (stored in limited range, read back to it), in H.264
  // with B-frames and in WebM, whose frames are found by a packet scan at open.
  const auto movies = MediaTest::ffmpegFiles(
      "-f lavfi -i nullsrc=s=64x48:r=30:d=2,format=gray,geq=lum='16+N*6',format=yuv420p",
      {{"grey-h264.mp4", "-c:v libx264 -g 10 -bf 3 -crf 4"}, {"grey-vp9.webm", "-c:v libvpx-vp9 -g 10 -crf 4 -b:v 0"}});
  auto mp4 = place(L"動画ファイル", 1);
  dynamic_cast<Effect::MovieLoad&>(*mp4->chain.at(0)).file.path = MediaTest::wide(movies[0]);
  auto webm = place(L"動画ファイル", 2);
  dynamic_cast<Effect::MovieLoad&>(*webm->chain.at(0)).file.path = MediaTest::wide(movies[1]);
  set(drawing(*webm).x, 400);
  for (int frame : {33, 7, 20}) {
    SCOPED_TRACE(frame);
    const auto image = render(frame);
    const float grey = float(16 + frame * 6) / 255.0f;
    EXPECT_TRUE(near(image.at(960, 540), {grey, grey, grey, 1}, 0.012f));
    EXPECT_TRUE(near(image.at(1360, 540), {grey, grey, grey, 1}, 0.012f));
  }
}

TEST_F(MediaRender, PlaybackFramesStartDecodingTheNextPicturesOfTheirMovies)
{
  const auto movie =
      MediaTest::ffmpegFiles("-f lavfi -i testsrc=size=64x48:rate=30", {{"eight.avi", "-frames:v 8 -c:v mjpeg"}});
  auto object = place(L"動画ファイル", 0, 0, 4);
  const std::wstring name = MediaTest::wide(movie[0]);
  dynamic_cast<Effect::MovieLoad&>(*object->chain.at(0)).file.path = name;
  Cache::ImageCache& images = services->caches().getImageCache();
  struct Case {
    int readAhead;
    int frame;
    std::vector<int> loaded; // the movie's pictures in the cache after the frame's walk
  };
  // Never past the object's last frame.
  const Case cases[] = {{0, 1, {1}}, {2, 1, {1, 2, 3}}, {2, 3, {3, 4}}, {3, 4, {4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "read ahead " << c.readAhead << ", frame " << c.frame);
    images.clear();
    auto buffer = std::make_shared<Media::RenderBuffer>(Media::FORMAT_R16G16B16A16_FLOAT);
    Render::ResourceCache resources(worker->getTemporaryImageCacheSize());
    {
      Render::RenderWorkerBase::RenderSection section(*worker, *scene, c.frame, *buffer, resources, nullptr, INT_MAX,
                                                      false, 0, c.readAhead);
    }
    worker->objectThread().waitTasks();
    images.getLoader().waitTasks();
    std::vector<int> loaded;
    for (int k = 0; k < 8; ++k)
      if (images.find(Cache::ImageCacheKey{{name, k}}))
        loaded.push_back(k);
    EXPECT_EQ(loaded, c.loaded);
  }
}

TEST_F(MediaRender, AMovieCutShortRendersToTheEndOfItsObject)
{
  // The first half of a faststart MP4 (its index whole, its pictures cut): the object keeps the
  // file's full 10 s, so the frames past the cut are asked for too. Each renders, the last good
  // picture standing in where the file holds none.
  const auto full = MediaTest::ffmpegFiles("-f lavfi -i testsrc2=s=320x180:r=30:d=10 -f lavfi -i sine=duration=10",
                                           {{"play-faststart.mp4", "-c:v libx264 -g 30 -c:a aac -movflags +faststart"}})
                        .front();
  const std::string bytes = TestSupport::readFile(full);
  TestSupport::writeFile(dir / "cut.mp4", bytes.substr(0, bytes.size() / 2));
  auto movie = place(L"動画ファイル", 0, 0, 299);
  dynamic_cast<Effect::MovieLoad&>(*movie->chain.at(0)).file.path = MediaTest::wide(dir / "cut.mp4");
  for (int frame : {0, 120, 140, 150, 160, 240, 241, 270, 299, 100}) {
    SCOPED_TRACE(frame);
    EXPECT_GT(render(frame).at(960, 540)[3], 0.99f); // a picture, not the empty frame
  }
}
