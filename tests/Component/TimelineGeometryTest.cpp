// Coordinates, hit tests and collision fitting of the timeline, without a window.
#include <gtest/gtest.h>

#include <random>

#include "Component/Timeline/TimelineFit.h"
#include "Component/Timeline/TimelineGeometry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"

using Component::TimelineGeometry;

TEST(TimelineGeometry, FramesNearTheIntLimitMapExactlyAtEveryZoom)
{
  struct Case {
    int zoom, first, frame, x;
  };
  const Case cases[] = {
      {10000, 0, 100, 100},
      {20, 0, 1000, 2},                       // 500 frames per pixel
      {100000, 0, 3, 30},                     // ten pixels per frame
      {20, 1999999000, 2000000000, 2},        // near the limit at the smallest zoom
      {100000, 1999999990, 2000000000, 100},  // and at the largest
      {100000, 0, 2000000000, int(1 << 30)},  // far right: clamped, never wrapped
      {100000, 2000000000, 0, -int(1 << 30)}, // far left
  };
  for (const Case& c : cases) {
    TimelineGeometry g;
    g.zoom = c.zoom;
    g.firstFrame = c.first;
    EXPECT_EQ(g.xOf(c.frame), c.x) << c.zoom << " " << c.frame;
  }
  TimelineGeometry g;
  g.zoom = 20;
  g.firstFrame = 2000000000;
  EXPECT_EQ(g.frameAt(1000000000), 2147483647); // clamped, not wrapped negative
  g.zoom = 20;
  g.firstFrame = 0;
  EXPECT_EQ(g.frameAt(3), 1500);
  EXPECT_EQ(g.frameAt(-3), -1500);
}

namespace {

// Positions of a block of `length` frames on one layer where it meets no unselected object.
bool freeAt(const Edit::Scene& scene, int layer, int64_t start, int64_t length)
{
  for (const auto& o : scene.getLayerEntry(layer).objects)
    if (!o->selected && o->startFrame <= start + length - 1 && o->endFrame >= start)
      return false;
  return start >= 0;
}

} // namespace

// The placement of a dragged object against a brute-force search: no overlap, never before
// frame 0, the nearest free place inside the searched window, ties after the wish.
TEST(TimelineFit, MatchesTheNearestFreePlaceOfABruteForceSearch)
{
  std::mt19937 random(19);
  for (int round = 0; round < 400; ++round) {
    Edit::Scene scene(0, 0);
    int64_t f = random() % 20;
    while (f < 400) {
      const int64_t len = 1 + random() % 30;
      scene.addObject(1, int(f), int(f + len - 1));
      f += len + random() % 25;
    }
    const int length = 1 + random() % 40;
    auto moving = scene.addObject(2, 500, 500 + length - 1);
    scene.updateLayers();
    moving->selected = true;
    const Component::DragBlock block = Component::DragBlock::of({moving});
    const int64_t wish = random() % 420; // wanted start on layer 1
    const int64_t G = wish - 500;
    const int firstVisible = 0, visible = 450;
    int64_t adjust = 0;
    const bool ok = Component::fitMove(scene, block, -1, G, firstVisible, visible, adjust);

    // the searched window: left down to frame 0 (or the view's left edge for the block's end),
    // right up to the view's right edge, both limits themselves excluded
    const int64_t leftBase = std::max<int64_t>(0, G + std::min<int64_t>(500, 500 + length - 1 - firstVisible));
    const int64_t rightBase = std::min<int64_t>(0, G + 500 - visible - firstVisible);
    const int64_t lo = wish - leftBase, hi = wish - rightBase;
    int64_t best = -1, bestDistance = 0;
    for (int64_t p = lo + 1; p < hi; ++p) {
      if (!freeAt(scene, 1, p, length))
        continue;
      const int64_t d = std::llabs(p - wish);
      if (best < 0 || d < bestDistance || (d == bestDistance && p > wish)) {
        best = p;
        bestDistance = d;
      }
    }
    ASSERT_EQ(ok, best >= 0) << "round " << round << " wish " << wish;
    if (ok) {
      EXPECT_EQ(wish + adjust, best) << "round " << round << " wish " << wish;
      EXPECT_TRUE(freeAt(scene, 1, wish + adjust, length));
    }
  }
}

TEST(TimelineFit, BlocksOverSeveralLayersFitTogether)
{
  Edit::Scene scene(0, 0);
  scene.addObject(3, 100, 149); // obstacle on the upper target layer only
  auto a = scene.addObject(0, 0, 19);
  auto b = scene.addObject(1, 10, 29);
  scene.updateLayers();
  a->selected = b->selected = true;
  const Component::DragBlock block = Component::DragBlock::of({a, b});
  EXPECT_EQ(block.firstLayer, 0);
  EXPECT_EQ(block.lastLayer, 1);
  ASSERT_EQ(block.spans.size(), 2u);
  int64_t adjust = 0;
  // wanted: layers 2-3, block start at 120 (b at 130..149 collides with 100..149 on layer 3)
  ASSERT_TRUE(Component::fitMove(scene, block, 2, 120, 0, 1000, adjust));
  EXPECT_EQ(adjust, 150 - 130); // after the obstacle: 20 frames, before it: 50
}
