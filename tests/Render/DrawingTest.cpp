// Objects drawn into a 1920x1080 frame by "標準描画" and "基本出力": placement, perspective,
// rotation, aspect, opacity, blend modes, clipping at the frame's edges and the layer order.
#include "RenderTestSupport.h"

using RenderTest::near;
using RenderTest::Pixel;
using RenderTest::RenderFixture;

namespace {
const Pixel kBlack{0, 0, 0, 0};
const Pixel kRed{1, 0, 0, 1};
const Pixel kGreen{0, 1, 0, 1};
} // namespace

TEST_F(RenderFixture, PlacementCoversExactlyThePixelSize)
{
  auto object = solid(0, 100, 100, kRed);
  set(output(*object).x, 200);
  set(output(*object).y, -100);
  const auto frame = render();
  ASSERT_EQ(frame.width, 1920);
  ASSERT_EQ(frame.height, 1080);
  // Centre (960 + 200, 540 - 100): pixels 1110..1209 x 390..489.
  EXPECT_TRUE(near(frame.at(1110, 390), kRed));
  EXPECT_TRUE(near(frame.at(1209, 489), kRed));
  EXPECT_TRUE(near(frame.at(1109, 400), kBlack));
  EXPECT_TRUE(near(frame.at(1210, 400), kBlack));
  EXPECT_TRUE(near(frame.at(1150, 389), kBlack));
  EXPECT_TRUE(near(frame.at(1150, 490), kBlack));
}
