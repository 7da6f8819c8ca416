// The drawing facade over a window's back buffer: nesting, clipping, origin and the resource holder.
#include <gtest/gtest.h>

#include <QPainter>

#include "Media/Draw/ComResource.h"
#include "Media/Draw/IconGlyph.h"
#include "Media/Draw/RenderTargetWindow.h"

namespace {

Media::Brush solid(QColor c)
{
  Media::Brush b;
  b.color = c;
  return b;
}

struct Target {
  Media::RenderTargetWindow window;
  int presents = 0;
  Target(int w = 64, int h = 64)
  {
    window.createRenderTarget(w, h, [this] { ++presents; });
  }
  QColor at(int x, int y) const { return window.backBuffer().pixelColor(x, y); }
};

} // namespace

TEST(RenderTarget, NestedScopesOpenAndPresentOnce)
{
  Target t;
  Media::RenderTarget control(&t.window);
  {
    Media::RenderTarget::DrawScope outer(t.window.render, 0, 0, 64, 64, true);
    {
      Media::RenderTarget::DrawScope inner(control, 10, 10, 20, 20, true);
      control.fillBackground(solid(Qt::red));
    }
    EXPECT_EQ(t.presents, 0);
    EXPECT_EQ(t.window.nesting, 1);
  }
  EXPECT_EQ(t.window.beginCount, 1);
  EXPECT_EQ(t.presents, 1);
  EXPECT_EQ(t.window.nesting, 0);
  EXPECT_EQ(t.at(15, 15), QColor(Qt::red));
  EXPECT_EQ(t.at(25, 25), QColor(Qt::black));
}

TEST(RenderTarget, ClipPushedUnlessAbsoluteAreaIsUnchanged)
{
  Target t;
  Media::RenderTarget& r = t.window.render;
  {
    Media::RenderTarget::DrawScope same(r, 0, 0, 64, 64, true);
    EXPECT_FALSE(same.clipped());
    Media::RenderTarget::DrawScope relative(r, 0, 0, 64, 64);
    EXPECT_TRUE(relative.clipped());
    // relative to the current area: area (8, 8)-(16, 16), origin at its corner
    Media::RenderTarget::DrawScope inner(r, 8, 8, 16, 16);
    r.fillRect(-100, -100, 100, 100, solid(Qt::green)); // clipped to the area
    EXPECT_EQ(r.originX, 8);
  }
  EXPECT_EQ(t.at(10, 10), QColor(Qt::green));
  EXPECT_EQ(t.at(7, 7), QColor(Qt::black));
  EXPECT_EQ(t.at(16, 16), QColor(Qt::black));
  EXPECT_EQ(r.originX, 0);
  EXPECT_EQ(r.width, 64);
}

TEST(RenderTarget, RectOutlineLiesOnPixelCentresInside)
{
  Target t;
  {
    Media::RenderTarget::DrawScope s(t.window.render, 10, 10, 40, 40, true);
    t.window.render.drawRect(0, 0, 10, 10, solid(Qt::white), 1);
  }
  struct Case {
    int x, y;
    bool white;
  } cases[] = {{10, 10, true}, {19, 19, true}, {19, 10, true}, {20, 20, false}, {15, 15, false}, {9, 9, false}};
  for (const auto& c : cases)
    EXPECT_EQ(t.at(c.x, c.y) == QColor(Qt::white), c.white) << c.x << "," << c.y;
}

TEST(RenderTarget, TextWithZeroSizeReachesTheAreaEdges)
{
  Target t(200, 40);
  {
    Media::RenderTarget::DrawScope s(t.window.render, 0, 0, 200, 40, true);
    QFont f;
    f.setPixelSize(20);
    t.window.render.drawText(L"WWWWWWWWWWWW", f, solid(Qt::white), 0, 0, 0, 0);
  }
  int lit = 0;
  for (int x = 100; x < 200; ++x)
    for (int y = 0; y < 40; ++y)
      lit += t.at(x, y) != QColor(Qt::black);
  EXPECT_GT(lit, 0); // laid out up to the right edge of the area, not cut at an empty width
}

TEST(RenderTarget, IconListDrawsRoundDots)
{
  Target t(100, 100);
  {
    Media::RenderTarget::DrawScope s(t.window.render, 0, 0, 100, 100, true);
    t.window.render.drawIcon(Media::iconList, 0, 0, 100, 100, solid(Qt::white));
  }
  // dot at (20, 20) of diameter 17.5: its middle and points 8 pixels away are lit, 10 are not
  EXPECT_EQ(t.at(20, 20), QColor(Qt::white));
  EXPECT_NE(t.at(20, 12), QColor(Qt::black));
  EXPECT_EQ(t.at(20, 9), QColor(Qt::black));
  EXPECT_EQ(t.at(14, 14), QColor(Qt::white)); // inside the round dot
  EXPECT_EQ(t.at(12, 12).red() < 128, true);  // the square's corner is not
  EXPECT_EQ(Media::iconGlyphs().size(), 23u);
}

TEST(ComResource, CreatedOnceAndRetriedAfterFailure)
{
  Media::ComResource<int> empty;
  try {
    empty.get();
    FAIL() << "expected an exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("resource generator not set."), std::string::npos);
  }
  EXPECT_FALSE(empty.created());

  int calls = 0;
  bool fail = true;
  Media::ComResource<int> holder([&](std::unique_ptr<int>* out) {
    ++calls;
    if (fail)
      throw std::runtime_error("no");
    *out = std::make_unique<int>(7);
  });
  EXPECT_THROW(holder.get(), std::runtime_error);
  EXPECT_FALSE(holder.created());
  fail = false;
  EXPECT_EQ(holder.get(), 7);
  EXPECT_EQ(holder.get(), 7);
  EXPECT_EQ(calls, 2);
}

TEST(RenderTarget, DashesEllipsesPolylinesAndBitmapInterpolation)
{
  Target t(64, 64);
  Media::StrokeStyle dots;
  dots.dash = Qt::CustomDashLine;
  dots.pattern = {3.0, 3.0};
  QImage checker(2, 1, QImage::Format_ARGB32_Premultiplied);
  checker.setPixelColor(0, 0, Qt::white);
  checker.setPixelColor(1, 0, Qt::black);
  {
    Media::RenderTarget::DrawScope s(t.window.render, 0, 0, 64, 64, true);
    Media::RenderTarget& r = t.window.render;
    r.drawPixelLine(0, 2, 30, 2, solid(Qt::white), 1, &dots); // 3 on, 3 off
    r.fillEllipse(16, 30, 6, 6, solid(Qt::red));
    r.drawPolyline({{40, 5}, {60, 5}, {60, 25}}, solid(Qt::green), 2.5f); // open: no closing side
    r.drawBitmap(checker, 0, 50, 20, 60, 1.0f, Media::RenderTarget::Interpolation::Nearest);
    r.drawBitmap(checker, 30, 50, 50, 60, 1.0f, Media::RenderTarget::Interpolation::Linear);
  }
  for (int x = 1; x < 13; ++x) // from the pixel centre of the start: 1-3 on, 4-6 off, ...
    EXPECT_EQ(t.at(x, 2) == QColor(Qt::white), (x - 1) % 6 < 3) << x;
  EXPECT_EQ(t.at(16, 30), QColor(Qt::red));
  EXPECT_EQ(t.at(10, 24), QColor(Qt::black)); // outside the circle, inside its square
  EXPECT_EQ(t.at(50, 5), QColor(Qt::green));
  EXPECT_EQ(t.at(50, 15), QColor(Qt::black)); // the open side stays empty
  EXPECT_EQ(t.at(9, 55), QColor(Qt::white));  // nearest: hard halves
  EXPECT_EQ(t.at(10, 55), QColor(Qt::black));
  const QColor mid = t.at(40, 55); // linear: a blend across the middle
  EXPECT_GT(mid.red(), 20);
  EXPECT_LT(mid.red(), 235);
}
