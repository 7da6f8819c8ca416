// 縁取り with a pattern image: the border takes the pattern's texels, tiled over the output.
#include <QColor>
#include <QImage>

#include "Effect/Filter/DecorationFilters.h"
#include "FilterTestSupport.h"
#include "MediaTestSupport.h"
#include "TestSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using RenderTest::near;

TEST_F(FilterFixture, BorderTilesItsPatternImage)
{
  MediaTest::Services services;
  TestSupport::TempDir dir;
  QImage pattern(2, 1, QImage::Format_RGBA8888);
  pattern.setPixelColor(0, 0, QColor(255, 0, 0));
  pattern.setPixelColor(1, 0, QColor(0, 0, 255));
  ASSERT_TRUE(pattern.save(QString::fromStdString((dir / "pattern.png").string())));

  auto effect = make<Effect::BorderFilter>(L"縁取り");
  EXPECT_TRUE(effect->acceptsDroppedFile(MediaTest::wide(dir / "pattern.png")));
  EXPECT_FALSE(effect->acceptsDroppedFile(L"/x/notes.txt"));
  effect->patternImage.path = MediaTest::wide(dir / "pattern.png");
  set(effect->size, 3);
  set(effect->softness, 0);
  const Image out = run(*effect, Image(4, 4, {0, 1, 0, 1}));
  ASSERT_EQ(out.width, 10);
  // Fully covered border pixels: red on even columns, blue on odd ones, on every row.
  EXPECT_TRUE(near(out.at(2, 5), {1, 0, 0, 1}, 0.01f));
  EXPECT_TRUE(near(out.at(1, 5), {0, 0, 1, 1}, 0.01f));
  EXPECT_TRUE(near(out.at(5, 1), {0, 0, 1, 1}, 0.01f));
  EXPECT_TRUE(near(out.at(5, 5), {0, 1, 0, 1})) << "the image over it";
  // A size past the direct taps tiles the same way.
  set(effect->size, 45);
  const Image reduced = run(*effect, Image(4, 4, {0, 1, 0, 1}));
  ASSERT_EQ(reduced.width, 94);
  EXPECT_TRUE(near(reduced.at(44, 46), {1, 0, 0, 1}, 0.02f));
  EXPECT_TRUE(near(reduced.at(43, 46), {0, 0, 1, 1}, 0.02f));
}
