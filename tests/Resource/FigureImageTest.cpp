// Built-in figures drawn into GPU images: the path table, the outline and fill rules (inset
// outlines, whole-image squares, the circle on pixel centres, width 0), the background's scene
// size and the refusal of images past the GPU's side limit.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <cmath>

#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Resource/FigureImage.h"
#include "Resource/PathData.h"

using Resource::PathData;

namespace {

constexpr int kCircle = 1, kSquare = 2, kTriangle = 3;
const Resource::FigureColor kRed{1, 0, 0, 1};

struct Image {
  int width = 0, height = 0;
  std::vector<GpuTest::Pixel> pixels;
  float alpha(int x, int y) const { return pixels[std::size_t(y * width + x)][3]; }
  // Rows [y0, y1) and columns [x0, x1) all of one alpha.
  bool all(int x0, int y0, int x1, int y1, float a) const
  {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (std::fabs(alpha(x, y) - a) > 1e-3f)
          return false;
    return true;
  }
};

Image draw(int index, std::uint32_t w, std::uint32_t h, float line, bool round = false,
           Resource::FigureScene scene = {1920, 1080})
{
  GpuTest::service();
  auto buffer = Resource::createFigureImage(index, scene, w, h, kRed, line, round);
  Image image;
  if (!buffer)
    return image;
  image.width = int(buffer->width());
  image.height = int(buffer->height());
  image.pixels = GpuTest::readPixels(*buffer);
  return image;
}

} // namespace

TEST(FigurePaths, VerticesFollowTheTable)
{
  // Mapped into (0, 0, 2, 2) from the box (-1, -1, 2, 2), a point keeps its unit coordinates + 1.
  const auto vertices = [](PathData::Builtin which) {
    const QPainterPath p = PathData::builtin(which).createPathGeometry(-1, -1, 2, 2);
    std::vector<QPointF> list;
    for (int i = 0; i < p.elementCount(); ++i)
      list.push_back(p.elementAt(i));
    return list;
  };
  const auto triangle = vertices(PathData::Triangle);
  ASSERT_GE(triangle.size(), 3u);
  EXPECT_NEAR(triangle[0].x(), 0, 1e-6);
  EXPECT_NEAR(triangle[0].y(), -1, 1e-6);
  EXPECT_NEAR(triangle[1].x(), std::sin(120 * M_PI / 180), 1e-6);
  EXPECT_NEAR(triangle[1].y(), 0.5, 1e-6);
  EXPECT_NEAR(triangle[2].x(), -std::sin(120 * M_PI / 180), 1e-6);
  const auto star = vertices(PathData::Star);
  ASSERT_GE(star.size(), 10u);
  const double inner = std::cos(72 * M_PI / 180) / std::cos(36 * M_PI / 180);
  EXPECT_NEAR(std::hypot(star[1].x(), star[1].y()), inner, 1e-6);
  EXPECT_NEAR(std::atan2(star[1].x(), -star[1].y()) * 180 / M_PI, 36, 1e-4);
  EXPECT_NEAR(std::hypot(star[2].x(), star[2].y()), 1, 1e-6);
  EXPECT_NEAR(vertices(PathData::Hexagon)[3].y(), 1, 1e-6); // 180° is straight down

  EXPECT_FLOAT_EQ(PathData::builtin(PathData::Triangle).innerRatio, 0.5f);
  EXPECT_FLOAT_EQ(PathData::builtin(PathData::Star).innerRatio, float(std::sin(0.3141592653589793)));
  // The heart's arcs (radius 0.2 between points 0.403 apart) are widened to half circles of radius
  // 0.2016 around (0.3, 0.325) and (0.7, 0.325), a little wider than the box.
  const QRectF heart = PathData::builtin(PathData::Heart).createPathGeometry(0, 0, 82, 82).boundingRect();
  const double r = std::hypot(0.4, 0.05) / 2;
  EXPECT_NEAR(heart.left(), (0.3 - r - 0.09) * 100, 0.01);
  EXPECT_NEAR(heart.right(), (0.7 + r - 0.09) * 100, 0.01);
  EXPECT_LT(heart.top(), 21 - 2.0); // the lobes rise above their end points
  EXPECT_NEAR(heart.bottom(), 81, 0.05);
}

TEST(FigureImage, OutlinesStayInsideAndFullPixelsAreTheColour)
{
  // Square, line 10: a band of 10 pixels along the border, the rest empty.
  const Image square = draw(kSquare, 100, 100, 10);
  ASSERT_EQ(square.width, 100);
  EXPECT_TRUE(square.all(0, 0, 100, 10, 1));
  EXPECT_TRUE(square.all(0, 0, 10, 100, 1));
  EXPECT_TRUE(square.all(90, 0, 100, 100, 1));
  EXPECT_TRUE(square.all(10, 10, 90, 90, 0));
  EXPECT_FLOAT_EQ(square.pixels[0][0], 1.0f); // premultiplied opaque red
  EXPECT_FLOAT_EQ(square.pixels[0][1], 0.0f);

  // Triangle, line 10: inset by 10 / 0.5 / 2, so the bottom edge's outline ends at y 75 and the
  // apex's miter at the top row; nothing leaves the image.
  const Image triangle = draw(kTriangle, 100, 100, 10);
  EXPECT_TRUE(triangle.all(0, 76, 100, 100, 0));
  EXPECT_TRUE(triangle.all(40, 66, 60, 75, 1));
  EXPECT_TRUE(triangle.all(45, 30, 55, 60, 0)); // hollow
  EXPECT_GT(triangle.alpha(50, 1), 0.5f);

  // Width 0 is an outline of width 0: nothing at all (not a hairline).
  for (int index : {kCircle, kSquare, kTriangle, 6}) {
    const Image empty = draw(index, 64, 64, 0);
    ASSERT_EQ(empty.width, 64);
    EXPECT_TRUE(empty.all(0, 0, 64, 64, 0)) << index;
  }

  // Round corners: the corner pixel is cut, the middle of each side is not.
  const Image round = draw(kSquare, 100, 100, 10, true);
  EXPECT_LT(round.alpha(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(round.alpha(50, 0), 1.0f);
  EXPECT_TRUE(round.all(10, 10, 90, 90, 0));
  // Round corners with the widest line: the outline shrinks to a point and draws as a disc of
  // the line's width (m = 99 for the circle on pixel centres, 50 for the triangle).
  const struct {
    int index;
    int top; // the disc's top row around (50, 50)
  } discs[] = {{kCircle, 1}, {kTriangle, 25}};
  EXPECT_FLOAT_EQ(draw(kTriangle, 100, 100, 4000, true).alpha(50, 22), 0.0f);
  for (const auto& d : discs) {
    const Image disc = draw(d.index, 100, 100, 4000, true);
    EXPECT_FLOAT_EQ(disc.alpha(50, 50), 1.0f) << d.index;
    EXPECT_FLOAT_EQ(disc.alpha(50, d.top + 1), 1.0f) << d.index;
    EXPECT_FLOAT_EQ(disc.alpha(8, 8), 0.0f) << d.index;
  }
}

TEST(FigureImage, FillsSquaresWholeCirclesOnPixelCentresAndTheBackgroundAtSceneSize)
{
  // 2 x 25 >= 50: the whole image is the colour.
  EXPECT_TRUE(draw(kSquare, 100, 50, 25).all(0, 0, 100, 50, 1));
  // The circle filled on pixel centres: centre (50, 50), radius 49.5.
  const Image circle = draw(kCircle, 100, 100, 65536);
  EXPECT_TRUE(circle.all(30, 30, 70, 70, 1));
  EXPECT_FLOAT_EQ(circle.alpha(50, 1), 1.0f);
  EXPECT_GT(circle.alpha(0, 50), 0.3f);
  EXPECT_LT(circle.alpha(0, 50), 0.7f);
  EXPECT_GT(circle.alpha(99, 50), 0.3f);
  EXPECT_LT(circle.alpha(99, 50), 0.7f);
  EXPECT_FLOAT_EQ(circle.alpha(3, 3), 0.0f);
  // The background takes the scene's size whatever is asked.
  const Image background = draw(0, 10, 10, 4000, false, {64, 32});
  EXPECT_EQ(background.width, 64);
  EXPECT_EQ(background.height, 32);
  EXPECT_TRUE(background.all(0, 0, 64, 32, 1));

  // Every built-in figure filled: its centre is the colour; only the square kinds reach the corner.
  const struct {
    int index;
    bool corner;
  } figures[] = {{1, false}, {2, true}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false}};
  for (const auto& f : figures) {
    const Image image = draw(f.index, 80, 80, 4000);
    ASSERT_EQ(image.width, 80) << f.index;
    EXPECT_FLOAT_EQ(image.alpha(40, 42), 1.0f) << f.index;
    EXPECT_FLOAT_EQ(image.alpha(0, 0), f.corner ? 1.0f : 0.0f) << f.index;
  }
  EXPECT_EQ(draw(99, 10, 10, 1).width, 0) << "an index outside the list draws nothing";
  EXPECT_EQ(draw(kCircle, 0, 10, 1).width, 0);
}

TEST(FigureImage, AnImagePastTheSideLimitIsRefusedWithOneWarning)
{
  TestSupport::LogCapture log;
  EXPECT_EQ(draw(0, 10, 10, 4000, false, {20000, 100}).width, 0);
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find("too large"), std::string::npos);
  // A mask of a figure: opaque black in the mask format.
  auto mask = Resource::createFigureMask(kSquare, {1920, 1080}, 8, 8);
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->format(), 65u);
  EXPECT_FLOAT_EQ(GpuTest::readPixels(*mask)[27][3], 1.0f);
}
