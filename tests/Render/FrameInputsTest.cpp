// The inputs that take what the frame holds so far (フレームバッファ, 直前オブジェクト) and the
// waveform image of a sound file (音声波形表示), as pixels of rendered frames.
#include <QImage>

#include <chrono>
#include <cstring>
#include <thread>

#include "Cache/CacheService.h"
#include "Effect/EffectService.h"
#include "Effect/Input/BufferInputs.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Input/WaveImageInput.h"
#include "Effect/Output/OutputEffects.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/InputService.h"
#include "RenderTestSupport.h"
#include "TestSupport.h"

using RenderTest::kBlack;
using RenderTest::kGreen;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;

namespace {

// "塗りテスト": paints its image green, as a filter that writes into what it gets does.
class PaintFilter : public Effect::EffectClass<PaintFilter> {
public:
  PaintFilter() : EffectClass(L"塗りテスト", Effect::EffectType::Filter, Effect::MediaType::Video) {}
  Effect::VideoImage filterVideo(Effect::VideoImage image, Render::ObjectContext&) override
  {
    const float green[4] = {0, 1, 0, 1};
    image->clear(green);
    return image;
  }
};

class FrameInputs : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    registry->registerEffect<PaintFilter>();
    services = std::make_unique<MediaTest::Services>();
  }
  void TearDown() override
  {
    services.reset();
    RenderFixture::TearDown();
  }
  // The object drawn by "標準描画" moved by dx.
  Effect::VideoOutput& drawnAt(Edit::Object& object, double dx)
  {
    object.chain.at(1) = registry->createEffect(L"標準描画");
    auto& out = output(object);
    set(out.x, dx);
    return out;
  }
  std::unique_ptr<MediaTest::Services> services;
  TestSupport::TempDir dir;
};

} // namespace

TEST_F(FrameInputs, FrameBufferCopiesTheFrameSoFarAndMayClearIt)
{
  const Pixel opaqueBlack{0, 0, 0, 1};
  struct Case {
    bool keepAlpha, clear;
    Pixel atSquare;    // where the red square was drawn, under the copy's transparent part
    Pixel outsideCopy; // a pixel the copy covers, away from the square and its copy
  } cases[] = {
      {true, false, kRed, kBlack},
      {true, true, kBlack, kBlack}, // cleared: the square is only in the copy
      {false, false, opaqueBlack, opaqueBlack},
      {false, true, opaqueBlack, opaqueBlack},
  };
  solid(0, 100, 100, kRed);
  auto frame = place(L"フレームバッファ", 1);
  auto& input = dynamic_cast<Effect::FrameLoad&>(*frame->chain.at(0));
  drawnAt(*frame, 300);
  for (const Case& c : cases) {
    input.keepAlpha.value = c.keepAlpha;
    input.clearFrame.value = c.clear;
    const auto image = render();
    EXPECT_TRUE(near(image.at(1260, 540), kRed)) << c.keepAlpha << c.clear; // the copy of the square
    EXPECT_TRUE(near(image.at(960, 540), c.atSquare)) << c.keepAlpha << c.clear;
    EXPECT_TRUE(near(image.at(1400, 100), c.outsideCopy)) << c.keepAlpha << c.clear;
    EXPECT_TRUE(near(image.at(100, 100), kBlack)) << c.keepAlpha << c.clear; // left of the copy
  }
}

TEST_F(FrameInputs, PreviousObjectTakesTheImageDrawnJustBefore)
{
  auto first = place(L"直前オブジェクト", 0);
  drawnAt(*first, -600);
  solid(1, 100, 100, kRed);
  auto second = place(L"直前オブジェクト", 2);
  drawnAt(*second, 300);
  // Its own image is what the next one takes.
  auto third = place(L"直前オブジェクト", 3);
  drawnAt(*third, -300);
  const auto image = render();
  EXPECT_TRUE(near(image.at(360, 540), kBlack)); // first of the frame: nothing before it
  EXPECT_TRUE(near(image.at(960, 540), kRed));
  EXPECT_TRUE(near(image.at(1260, 540), kRed));
  EXPECT_TRUE(near(image.at(660, 540), kRed));
  EXPECT_TRUE(near(image.at(1260 + 52, 540), kBlack));
}

TEST_F(FrameInputs, PreviousObjectNeverWritesIntoACachedStill)
{
  QImage still(100, 100, QImage::Format_RGBA8888);
  still.fill(QColor(255, 0, 0, 255));
  ASSERT_TRUE(still.save(QString::fromStdString((dir / "red.png").string())));
  auto image = place(L"画像ファイル", 0);
  dynamic_cast<Effect::ImageLoad&>(*image->chain.at(0)).file.path = MediaTest::wide(dir / "red.png");
  drawnAt(*image, -300);
  auto previous = place(L"直前オブジェクト", 1);
  drawnAt(*previous, 300);
  previous->chain.push_back(registry->createEffect(L"塗りテスト"));
  for (int frame : {0, 1, 2}) {
    const auto made = render(frame);
    EXPECT_TRUE(near(made.at(660, 540), kRed)) << frame;
    EXPECT_TRUE(near(made.at(1260, 540), kGreen)) << frame;
  }
}

namespace {

// One second of 48 kHz stereo 16-bit PCM: for 0.5 s a step of four samples at 0.45 and four at
// -0.2 in both channels, then silence.
std::filesystem::path stepWave()
{
  return MediaTest::ffmpegFile(
      "steps.wav",
      "-f lavfi -i \"aevalsrc=if(lt(t\\,0.5)\\,if(lt(mod(n\\,8)\\,4)\\,0.45\\,-0.2)\\,0):s=48000:d=1:c=stereo\""
      " -c:a pcm_s16le");
}

// A sound of every kind of step between samples: a slow swell on the left, noise on the right.
std::filesystem::path mixedWave()
{
  return MediaTest::ffmpegFile("mixed.wav",
                               "-f lavfi -i \"aevalsrc=0.9*sin(2*PI*97*t)*sin(2*PI*3*t)|random(0)-0.5:s=48000:d=1\""
                               " -c:a pcm_s16le");
}

} // namespace

// The pass over the rows each column may light gives the pixels of the pass over every pixel, also
// on the image of the frame before; the pass's cheaper reads (point samples, flat constants) give
// the pixels of texel loads and constant-buffer reads.
TEST_F(FrameInputs, WaveformOverLitRowsDrawsWhatTheWholePassDraws)
{
  scene->videoRate = 30;
  scene->videoScale = 1;
  scene->audioRate = 48000;
  auto object = place(L"音声波形表示", 0, 0, 59);
  auto& wave = dynamic_cast<Effect::WaveImageInput&>(*object->chain.at(0));
  wave.file.path = MediaTest::wide(mixedWave());
  struct Case {
    int width, height, across, down, spaceAcross, spaceDown;
    double volume;
  } cases[] = {
      {160, 90, 0, 0, 0, 0, 100},     // a cell per pixel
      {161, 77, 50, 30, 30, 20, 100}, // cells of several pixels with gaps
      {120, 60, 0, 0, 0, 0, 1000},    // lines past the top and bottom edges
      {200, 100, 400, 0, 0, 0, 300},  // more columns than pixels
      {90, 41, 0, 7, 0, 0, 350},      // rows of several pixels
      {300, 200, 0, 0, 0, 0, 0},      // silence at any volume
      {1700, 24, 0, 0, 0, 0, 300},    // more columns than samples: the last ones take the last sample
  };
  for (const Case& c : cases) {
    set(wave.width, c.width);
    set(wave.height, c.height);
    wave.horizontalResolution.value = c.across;
    wave.verticalResolution.value = c.down;
    wave.horizontalSpace.value = c.spaceAcross;
    wave.verticalSpace.value = c.spaceDown;
    set(wave.volume, c.volume);
    // Frames in turn: from the second on, the last image is drawn again over its own triangles;
    // frame 12's image is painted over by a filter and so is not drawn again.
    for (int frame : {0, 7, 12, 29, 3}) {
      if (frame == 12) {
        object->chain.insert(object->chain.begin() + 1, registry->createEffect(L"塗りテスト"));
        render(frame);
        object->chain.erase(object->chain.begin() + 1);
      }
      const auto rows = render(frame);
      Effect::WaveImageInput::setLitRowsOnly(false);
      const auto whole = render(frame);
      Effect::WaveImageInput::setFastReads(false);
      const auto loaded = render(frame);
      Effect::WaveImageInput::setLitRowsOnly(true);
      const auto rowsLoaded = render(frame);
      Effect::WaveImageInput::setFastReads(true);
      ASSERT_TRUE(rows.image && whole.image && loaded.image && rowsLoaded.image);
      ASSERT_EQ(rows.image->size(), loaded.image->size());
      for (const auto* other : {&rows, &whole, &rowsLoaded})
        EXPECT_EQ(0, std::memcmp(other->image->data(), loaded.image->data(), loaded.image->size()))
            << c.width << "x" << c.height << " frame " << frame << " fast " << (other != &rowsLoaded) << " lit rows "
            << (other != &whole);
    }
  }
}

// A frame's prefetch asks for the sound a quarter second ahead: the file's next second is in the
// audio cache before any frame reads it (the frames' own reads are those above).
TEST_F(FrameInputs, WaveformLoadsTheNextSecondOfItsFileAhead)
{
  scene->videoRate = 30;
  scene->videoScale = 1;
  scene->audioRate = 48000;
  auto object = place(L"音声波形表示", 0, 0, 59);
  auto& wave = dynamic_cast<Effect::WaveImageInput&>(*object->chain.at(0));
  const std::filesystem::path path = MediaTest::ffmpegFile(
      "two-seconds.wav", "-f lavfi -i \"sine=frequency=220:sample_rate=48000:duration=2\" -c:a pcm_s16le");
  wave.file.path = MediaTest::wide(path);
  Cache::AudioCache& audio = Cache::CacheService::Get()->getAudioCache();
  const std::wstring name = Plugin::InputService::MakeMultiTrackFileName(wave.file.path, 0);
  const auto loaded = [&](std::int32_t block) {
    for (int i = 0; i < 500 && !audio.getLoaded({{name, block}}); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return audio.getLoaded({{name, block}}) != nullptr;
  };
  ASSERT_TRUE(render(22).image); // 0.733 .. 0.767 s, and ahead up to 1.017 s
  EXPECT_TRUE(loaded(0));
  EXPECT_TRUE(loaded(1));
}

TEST_F(FrameInputs, WaveformColumnsOfAGeneratedWave)
{
  scene->videoRate = 30;
  scene->videoScale = 1;
  scene->audioRate = 48000;
  auto object = place(L"音声波形表示", 0, 0, 59);
  auto& wave = dynamic_cast<Effect::WaveImageInput&>(*object->chain.at(0));
  wave.file.path = MediaTest::wide(stepWave());
  set(wave.width, 32);
  set(wave.height, 16);
  // The image is 32 x 16 at the frame's centre: pixel (x, y) of it is (944 + x, 532 + y).
  const auto at = [](const RenderTest::Frame& f, int x, int y) { return f.at(944 + x, 532 + y); };

  // One cell per pixel: column x shows samples x and x + 1 (L + R: 0.9 or -0.4, at a quarter
  // volume) as rows counted from the bottom, floor(16 * (s / 4 + 0.5)): 11 or 6.
  const auto steps = render(0);
  const Pixel white{1, 1, 1, 1};
  struct Column {
    int x;
    std::vector<int> lit;  // rows y of the full colour
    std::vector<int> soft; // rows y of a partial cover (a soft edge towards a neighbour)
  } columns[] = {
      {1, {3, 4}, {}},                // 11 -> 11: rows 11, 12
      {2, {3, 4}, {5, 6, 7, 8, 9}},   // the column after the next falls to 6
      {3, {3, 4, 5, 6, 7, 8, 9}, {}}, // 11 -> 6: the step, rows 6 .. 12
      {5, {8, 9}, {}},                // 6 -> 6: rows 6, 7
  };
  for (const Column& c : columns)
    for (int y = 0; y < 16; ++y) {
      const Pixel p = at(steps, c.x, y);
      const bool lit = std::find(c.lit.begin(), c.lit.end(), y) != c.lit.end();
      const bool soft = std::find(c.soft.begin(), c.soft.end(), y) != c.soft.end();
      if (lit)
        EXPECT_TRUE(near(p, white)) << c.x << "," << y;
      else if (soft)
        EXPECT_TRUE(p[3] > 0.05f && p[3] < 0.95f && near(p, {p[3], p[3], p[3], p[3]}))
            << c.x << "," << y << " " << p[3];
      else
        EXPECT_TRUE(near(p, kBlack)) << c.x << "," << y;
    }
  // Beside the image nothing is drawn.
  EXPECT_TRUE(near(steps.at(943, 534), kBlack));

  // Eight cells across with half of each a gap: the inner two pixels of every four are drawn.
  wave.horizontalResolution.value = 8;
  wave.horizontalSpace.value = 50;
  const auto cells = render(0);
  for (int x : {0, 3, 4, 7})
    EXPECT_TRUE(near(at(cells, x, 3), kBlack)) << x;
  for (int x : {1, 2})
    EXPECT_TRUE(near(at(cells, x, 3), white)) << x;
  // All gap: nothing.
  wave.horizontalResolution.value = 0;
  wave.horizontalSpace.value = 0;
  wave.verticalSpace.value = 100;
  const auto none = render(0);
  for (int x : {1, 3, 5})
    for (int y : {2, 5, 8})
      EXPECT_TRUE(near(at(none, x, y), kBlack)) << x << "," << y;
  wave.verticalSpace.value = 0;

  // Silence is a line two rows high at the middle (rows 8 and 9 from the bottom).
  const auto silent = render(20);
  for (int x : {0, 13, 31}) {
    EXPECT_TRUE(near(at(silent, x, 6), white)) << x;
    EXPECT_TRUE(near(at(silent, x, 7), white)) << x;
    EXPECT_TRUE(near(at(silent, x, 5), kBlack)) << x;
    EXPECT_TRUE(near(at(silent, x, 8), kBlack)) << x;
  }
  // Past the end of the file: no image.
  const auto past = render(31);
  EXPECT_TRUE(near(at(past, 5, 6), kBlack));
  EXPECT_TRUE(near(at(past, 5, 7), kBlack));
}

TEST_F(FrameInputs, SpectrumOfSilenceAndOfASound)
{
  scene->videoRate = 30;
  scene->videoScale = 1;
  scene->audioRate = 48000;
  auto object = place(L"音声波形表示", 0, 0, 59);
  auto& wave = dynamic_cast<Effect::WaveImageInput&>(*object->chain.at(0));
  wave.file.path = MediaTest::wide(stepWave());
  set(wave.width, 32);
  set(wave.height, 16);
  wave.spectrum.value = 1;
  wave.verticalResolution.value = 4; // cells four pixels high
  const auto at = [](const RenderTest::Frame& f, int x, int y) { return f.at(944 + x, 532 + y); };
  const auto count = [&](const RenderTest::Frame& f) {
    int lit = 0;
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 16; ++y)
        lit += at(f, x, y)[3] > 0.5f;
    return lit;
  };
  // Bars from the bottom: silence draws nothing, the steps light some bottom cells.
  EXPECT_EQ(count(render(20)), 0);
  const auto bars = render(0);
  EXPECT_GT(count(bars), 0);
  for (int x = 0; x < 32; ++x) {
    if (at(bars, x, 0)[3] > 0.5f) {
      EXPECT_GT(at(bars, x, 15)[3], 0.5f) << x; // a lit top row has its bottom row lit
    }
  }
  // Mirrored: the centre cells are lit even in silence, the outer ones are not.
  wave.mirror.value = 1;
  const auto mirrored = render(20);
  for (int x : {0, 16, 31}) {
    EXPECT_GT(at(mirrored, x, 7)[3], 0.5f) << x;
    EXPECT_GT(at(mirrored, x, 8)[3], 0.5f) << x;
    EXPECT_TRUE(near(at(mirrored, x, 0), kBlack)) << x;
    EXPECT_TRUE(near(at(mirrored, x, 15), kBlack)) << x;
  }
}
