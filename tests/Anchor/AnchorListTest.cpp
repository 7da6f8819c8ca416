// The handles effects add while a preview frame renders: points behind the camera are dropped,
// polygons are clipped at the camera plane, degenerate lines are left out.
#include <gtest/gtest.h>

#include "Anchor/AnchorList.h"

namespace {

// A projection whose w / z equals the point's x (z 1, w x): points with x above 1 are in front.
Media::Float4x4 frontByX()
{
  Media::Float4x4 m;
  m.m[0][0] = 1;
  m.m[1][1] = 1;
  m.m[2][2] = 0;
  m.m[3][2] = 1; // z = 1
  m.m[3][3] = 0;
  m.m[0][3] = 1; // w = x
  return m;
}

} // namespace

TEST(AnchorList, PointsOnOrBehindTheCameraPlaneAreNotAdded)
{
  Anchor::AnchorList list;
  const Media::Float4x4 m = frontByX();
  const float onPlane[3] = {1, 0, 0}, inFront[3] = {1.001f, 2, 0};
  list.addPositionAnchor({}, {}, 7, onPlane, m, 0);
  EXPECT_TRUE(list.items.empty());
  Anchor::AnchorItem& item = list.addPointAnchor({}, {}, 7, inFront, m, 0x10);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(&item, &list.items[0]);
  EXPECT_EQ(item.kind, Anchor::AnchorList::PointHandle);
  EXPECT_EQ(item.flags, 0x8010u);
  EXPECT_FLOAT_EQ(item.points[0].first, 1);
  EXPECT_FLOAT_EQ(item.points[0].second, 2 / 1.001f);
  list.clear();
  EXPECT_TRUE(list.items.empty());
}

TEST(AnchorList, PolygonsAreClippedAtTheCameraPlane)
{
  const Media::Float4x4 m = frontByX();
  struct Case {
    const char* what;
    float x[4];
    std::size_t points;
  } cases[] = {
      {"all in front", {3, 3, 3, 3}, 4},
      {"one corner behind: a pentagon", {3, 3, 3, -1}, 5},
      {"three behind: a triangle", {3, -1, -1, -1}, 3},
      {"all behind", {-1, -1, -1, -1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Anchor::AnchorList list;
    Media::Float4 corners[4];
    for (int i = 0; i < 4; ++i)
      corners[i] = {c.x[i], float(i), 0, 1};
    list.addPolygonAnchor({}, {}, 1, corners, m, 0);
    ASSERT_EQ(list.items.size(), c.points ? 1u : 0u);
    if (c.points)
      EXPECT_EQ(list.items[0].points.size(), c.points);
  }
}

TEST(AnchorList, LinesStripsAndIcons)
{
  Anchor::AnchorList list;
  const float position[3] = {1, 2, 3};
  list.addLineAnchor({1, 1, 1, 4}, {1, 1, 2, 5}, {}, {}, 1, position, {}, 0); // same X and Y: left out
  EXPECT_TRUE(list.items.empty());
  list.addLineAnchor({1, 1, 1, 4}, {2, 1, 1, 4}, {}, {}, 1, position, {}, 0);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].points.size(), 3u);
  EXPECT_FLOAT_EQ(list.items[0].pointA.z, 3);
  // A strip is cut at the point behind; a run of one point is dropped.
  const Media::Float4 strip[5] = {{0, 0, 1, 2}, {1, 0, 1, 2}, {0, 0, 1, -1}, {2, 0, 1, 2}, {3, 0, 1, 2}};
  list.clear();
  list.addLineStrip(nullptr, strip, 5, std::nullopt);
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].kind, Anchor::AnchorList::Strip);
  EXPECT_EQ(list.items[1].points.size(), 2u);
  const Media::Float4 lone[3] = {{0, 0, 1, 2}, {0, 0, 1, -1}, {1, 0, 1, 2}};
  list.clear();
  list.addLineStrip(nullptr, lone, 3, Anchor::AnchorList::Color{1, 0, 0, 1});
  EXPECT_TRUE(list.items.empty());
  Anchor::AnchorItem& icon = list.addIconAnchor({}, {}, 200000000, 3);
  EXPECT_EQ(icon.flags, 0x68000u);
  EXPECT_EQ(icon.points.size(), 2u);
}
