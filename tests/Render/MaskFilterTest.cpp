// マスク from a figure, an image file and a named buffer of the render: the kept square, its
// inversion, the degenerate sizes, and a scene that is not rendered yet.
#include <QColor>
#include <QImage>

#include "Edit/EditService.h"
#include "Effect/Filter/MaskFilters.h"
#include "FilterTestSupport.h"
#include "MediaTestSupport.h"
#include "Render/ResourceCache.h"
#include "TestSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using FilterTest::Pixel;
using RenderTest::near;

namespace {
const Pixel kWhite{1, 1, 1, 1}, kNone{0, 0, 0, 0};
constexpr int kSquare = 2; // "四角形" of the figure list
} // namespace

TEST_F(FilterFixture, MaskKeepsWhatTheFigureCovers)
{
  auto mask = make<Effect::MaskFilter>(L"マスク");
  EXPECT_EQ(mask->maskKind.figure, 1) << "starts on the circle";
  mask->maskKind.figure = kSquare;
  set(mask->size, 10);
  // A 10 x 10 square in the middle of 20 x 20: pixels 5 .. 14 kept, the rest cleared; inverted,
  // the other way round.
  for (const bool inverted : {false, true}) {
    mask->invert.value = inverted;
    const Image out = run(*mask, Image(20, 20, kWhite));
    ASSERT_EQ(out.width, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
        ASSERT_TRUE(near(out.at(x, y), inside != inverted ? kWhite : kNone, 2e-3f)) << inverted << " " << x << "," << y;
      }
  }
  // Moved right by X and squeezed by the aspect: 縦横比 50 halves the width, so the square spans
  // 10.5 .. 15.5 and the columns on its sides are half covered.
  mask->invert.value = false;
  set(mask->x, 3);
  set(mask->aspect, 50);
  const Image moved = run(*mask, Image(20, 20, kWhite));
  const Pixel half{0.5f, 0.5f, 0.5f, 0.5f};
  const std::pair<int, Pixel> columns[] = {{9, kNone}, {10, half}, {11, kWhite}, {14, kWhite}, {15, half}, {16, kNone}};
  for (const auto& [x, expected] : columns)
    EXPECT_TRUE(near(moved.at(x, 10), expected, 3e-3f)) << x;
  EXPECT_TRUE(near(moved.at(12, 4), kNone, 2e-3f));

  // Size 0 or an aspect of 100: cleared, left as it is when inverted; stretched over the object
  // the aspect does not count.
  const struct {
    double size, aspect;
    bool inverted, fit;
    Pixel centre;
  } degenerate[] = {{0, 0, false, false, kNone},
                    {0, 0, true, false, kWhite},
                    {10, 100, false, false, kNone},
                    {10, -100, true, false, kWhite},
                    {10, 100, false, true, kWhite}};
  set(mask->x, 0);
  for (const auto& k : degenerate) {
    set(mask->size, k.size);
    set(mask->aspect, k.aspect);
    mask->invert.value = k.inverted;
    mask->fitObject.value = k.fit;
    const Image out = run(*mask, Image(20, 20, kWhite));
    EXPECT_TRUE(near(out.at(10, 10), k.centre, 2e-3f)) << k.size << " " << k.aspect << " " << k.inverted;
  }
}

TEST_F(FilterFixture, MaskTakesAFileOrANamedBufferByItsLuminance)
{
  MediaTest::Services services;
  TestSupport::TempDir dir;
  // White, white, grey, black: stretched over a 4 x 1 object each pixel takes one texel.
  QImage picture(4, 1, QImage::Format_RGBA8888);
  picture.setPixelColor(0, 0, QColor(255, 255, 255));
  picture.setPixelColor(1, 0, QColor(255, 255, 255));
  picture.setPixelColor(2, 0, QColor(128, 128, 128));
  picture.setPixelColor(3, 0, QColor(0, 0, 0));
  ASSERT_TRUE(picture.save(QString::fromStdString((dir / "mask.png").string())));
  auto mask = make<Effect::MaskFilter>(L"マスク");
  mask->maskKind.setFilePath(MediaTest::wide(dir / "mask.png"));
  mask->fitObject.value = true;
  const Image out = run(*mask, Image(4, 1, kWhite));
  EXPECT_TRUE(near(out.at(0, 0), kWhite, 2e-3f));
  EXPECT_TRUE(near(out.at(1, 0), kWhite, 2e-3f));
  const float grey = 128.0f / 255;
  EXPECT_TRUE(near(out.at(2, 0), {grey, grey, grey, grey}, 4e-3f));
  EXPECT_TRUE(near(out.at(3, 0), kNone, 2e-3f));

  // "*name": the render's buffer of that name, white on the left, black on the right.
  Render::ResourceCache buffers(1 << 20);
  Image left(2, 1, {0, 0, 0, 1});
  left.at(0, 0) = kWhite;
  buffers.insert("shape", FilterTest::upload(left), 2);
  mask->maskKind.fromString("*shape");
  auto c = FilterTest::contextAtStart(scene.get());
  c.resources = &buffers;
  auto shaped = mask->filterVideo(FilterTest::upload(Image(2, 1, kWhite)), c);
  ASSERT_TRUE(shaped);
  const Image read = FilterTest::download(*shaped);
  EXPECT_TRUE(near(read.at(0, 0), kWhite, 2e-3f));
  EXPECT_TRUE(near(read.at(1, 0), kNone, 2e-3f));
  // A buffer that is not there, or a render without buffers: the image stays.
  mask->maskKind.fromString("*other");
  EXPECT_TRUE(near(FilterTest::download(*mask->filterVideo(FilterTest::upload(Image(2, 1, kWhite)), c)).at(1, 0),
                   kWhite, 1e-3f));
  c.resources = nullptr;
  mask->maskKind.fromString("*shape");
  EXPECT_TRUE(near(FilterTest::download(*mask->filterVideo(FilterTest::upload(Image(2, 1, kWhite)), c)).at(1, 0),
                   kWhite, 1e-3f));
}
