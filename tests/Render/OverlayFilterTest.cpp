// 画像合成, 枠線, ワイプ and オフスクリーン描画: a picture file laid over the object by each mode and
// scaled, the frame's colour, ring and corners, the wipe's phases, and the object drawn off screen.
#include <QColor>
#include <QImage>

#include "Effect/Filter/OverlayFilters.h"
#include "Effect/Output/OutputEffects.h"
#include "FilterTestSupport.h"
#include "MediaTestSupport.h"
#include "Resource/TransitionResource.h"
#include "System/Text.h"
#include "TestSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using FilterTest::Pixel;
using RenderTest::kBlack;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::RenderFixture;

namespace {

const Pixel kWhite{1, 1, 1, 1}, kNone{0, 0, 0, 0};

std::wstring savePicture(const TestSupport::TempDir& dir, const char* name, std::vector<QColor> colours)
{
  QImage picture(int(colours.size()), 1, QImage::Format_RGBA8888);
  for (int x = 0; x < int(colours.size()); ++x)
    picture.setPixelColor(x, 0, colours[std::size_t(x)]);
  EXPECT_TRUE(picture.save(QString::fromStdString((dir / name).string())));
  return MediaTest::wide(dir / name);
}

} // namespace

TEST_F(FilterFixture, ImageCompositeLaysThePictureByItsMode)
{
  MediaTest::Services services;
  TestSupport::TempDir dir;
  const std::wstring white = savePicture(dir, "white.png", {Qt::white, Qt::white});
  const std::wstring black = savePicture(dir, "black.png", {Qt::black, Qt::black});
  const std::wstring pair = savePicture(dir, "pair.png", {Qt::red, Qt::blue});
  auto composite = make<Effect::ImageComposite>(L"画像合成");
  EXPECT_EQ(composite->mode.value, 2);
  const Image halfWhite(2, 1, {0.5f, 0.5f, 0.5f, 0.5f});
  const struct {
    const std::wstring* file;
    int mode;
    Pixel expected; // over the half-transparent white object
  } cases[] = {
      {&pair, 2, {0.5f, 0, 0, 0.5f}}, // the colour inside the object's alpha
      {&white, 4, {0.5f, 0.5f, 0.5f, 0.5f}},
      {&black, 4, kNone},
      {&white, 3, {0.5f, 0.5f, 0.5f, 1}}, // the luminance becomes the alpha: opaque
      {&pair, 0, {1, 0, 0, 1}},
      {&pair, 1, {1, 0.5f, 0.5f, 1}}, // under the object
  };
  for (const auto& k : cases) {
    composite->picture.setFilePath(*k.file);
    composite->mode.value = k.mode;
    EXPECT_TRUE(near(run(*composite, halfWhite).at(0, 0), k.expected, 4e-3f)) << k.mode;
  }
  // Twice as large: one picture texel over two pixels, filtered between them.
  composite->picture.setFilePath(pair);
  composite->mode.value = 2;
  set(composite->zoom, 200);
  const Image wide = run(*composite, Image(4, 1, kWhite));
  EXPECT_TRUE(near(wide.at(1, 0), {0.75f, 0, 0.25f, 1}, 4e-3f));
  EXPECT_TRUE(near(wide.at(2, 0), {0.25f, 0, 0.75f, 1}, 4e-3f));
  // No zoom, or no media: the object as it is.
  set(composite->zoom, 0);
  EXPECT_LT(FilterTest::maxDifference(run(*composite, halfWhite), halfWhite), 1e-3f);
  set(composite->zoom, 100);
  composite->picture.setFilePath(L"");
  EXPECT_LT(FilterTest::maxDifference(run(*composite, halfWhite), halfWhite), 1e-3f);

  // A change of 画像 decides whether ループ再生 applies (a still has no playback to loop).
  const struct {
    std::wstring file;
    bool loopPlay;
  } pictures[] = {{pair, false}, {(dir / "clip.mp4").wstring(), true}, {L"", false}};
  for (const auto& p : pictures) {
    composite->picture.setFilePath(p.file);
    Effect::EffectBase::notifyItemChange(nullptr, nullptr, composite, composite->picture);
    EXPECT_EQ(composite->loopPlay.hasControl != 0, p.loopPlay) << System::wideToUtf8(p.file);
  }
}

TEST_F(FilterFixture, FrameLineDrawsAFrameRoundTheObject)
{
  auto frame = make<Effect::FrameLineFilter>(L"枠線");
  frame->color.fromString("ff0000");
  set(frame->size, 1);
  const Image out = run(*frame, Image(6, 6, kWhite));
  ASSERT_EQ(out.width, 8);
  ASSERT_EQ(out.height, 8);
  const Pixel mixed{1, 0.5f, 0.5f, 1};
  const std::pair<std::pair<int, int>, Pixel> cases[] = {{{4, 4}, kWhite},
                                                         {{0, 4}, {0.5f, 0, 0, 0.5f}},
                                                         {{1, 4}, mixed},
                                                         {{4, 7}, {0.5f, 0, 0, 0.5f}},
                                                         {{0, 0}, {0.5f, 0, 0, 0.5f}}};
  for (const auto& [at, expected] : cases)
    EXPECT_TRUE(near(out.at(at.first, at.second), expected, 2e-3f)) << at.first << "," << at.second;
  // Round corners cut the corner pixels away.
  set(frame->roundness, 4);
  EXPECT_TRUE(near(run(*frame, Image(6, 6, kWhite)).at(0, 0), kNone, 1e-3f));
  // Size 0: no frame colour, only the outermost ring of the object fades.
  set(frame->size, 0);
  set(frame->roundness, 0);
  const Image ring = run(*frame, Image(6, 4, kWhite));
  ASSERT_EQ(ring.width, 6);
  EXPECT_TRUE(near(ring.at(0, 2), {0.5f, 0.5f, 0.5f, 0.5f}, 2e-3f));
  EXPECT_TRUE(near(ring.at(2, 1), kWhite, 2e-3f));
  // An overlap larger than the object leaves nothing.
  set(frame->x, -1000);
  EXPECT_EQ(run(*frame, Image(6, 4, kWhite)).width, 0);
}

TEST_F(FilterFixture, WipeMasksTheObjectWhileItFades)
{
  auto wipe = make<Effect::WipeFilter>(L"ワイプ");
  EXPECT_EQ(wipe->kind.options->size(), Resource::TransitionResource::getTransitions().size());
  set(wipe->fadeIn, 1);
  set(wipe->fadeOut, 0);
  set(wipe->blur, 0);
  const Image white(16, 12, kWhite);
  const auto at = [&](int frame) {
    auto c = FilterTest::contextAtStart(scene.get());
    c.frame = frame;
    c.time = frame;
    return FilterTest::download(*wipe->filterVideo(FilterTest::upload(white), c));
  };
  // Fully in after a second: unchanged; at the start nothing shows.
  EXPECT_LT(FilterTest::maxDifference(at(30), white), 1e-3f);
  EXPECT_LT(FilterTest::maxDifference(at(0), Image(16, 12, kNone)), 1e-3f);
  // Half way, some shows and some not; inverted at half way, exactly the rest.
  for (int kind = 0; kind < Resource::TransitionResource::kBuiltinCount; ++kind) {
    wipe->kind.value = kind;
    wipe->invertIn.value = false;
    const Image half = at(15);
    wipe->invertIn.value = true;
    const Image rest = at(15);
    double shown = 0;
    for (std::size_t i = 0; i < half.pixels.size(); ++i) {
      shown += half.pixels[i][3];
      ASSERT_NEAR(half.pixels[i][3] + rest.pixels[i][3], 1, 4e-3) << kind << " pixel " << i;
    }
    EXPECT_GT(shown, 0) << kind;
    EXPECT_LT(shown, double(half.pixels.size())) << kind;
  }
  // No in and no out time: never changed.
  set(wipe->fadeIn, 0);
  EXPECT_LT(FilterTest::maxDifference(at(0), white), 1e-3f);
}

TEST_F(RenderFixture, OffScreenDrawingPlacesTheObjectOnceOnAFrameSizedImage)
{
  auto square = solid(0, 100, 100, kRed);
  set(output(*square).x, 200);
  square->chain.push_back(registry->createEffect(L"オフスクリーン描画"));
  square->chain.push_back(registry->createEffect(L"オフスクリーン描画")); // the second does nothing
  const auto image = render(0);
  // Moved by the output's X once, not twice.
  EXPECT_TRUE(near(image.at(1160, 540), kRed));
  EXPECT_TRUE(near(image.at(1205, 540), kRed));
  EXPECT_TRUE(near(image.at(960, 540), kBlack));
  EXPECT_TRUE(near(image.at(1360, 540), kBlack));
}
