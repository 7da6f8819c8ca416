// The handles of a frame in pixel space: where they land in the image rectangle, which one a
// point hits, how thin polygons and crowded corners are made usable, and the hover that follows
// a handle from frame to frame.
#include <gtest/gtest.h>

#include "Anchor/AnchorList.h"
#include "Anchor/AnchorView.h"
#include "Edit/Object.h"
#include "Effect/EffectBase.h"

namespace {

// An effect that only gives handles an identity.
class Owner : public Effect::EffectBase {
public:
  Owner() : EffectBase(L"owner", Effect::EffectType::Filter, Effect::MediaType::Video) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Owner>(); }
};

// A view over the image rectangle of a 1920x1080 frame fitted into 1000x1000 pixels.
class View : public Anchor::AnchorView {
public:
  View() : AnchorView(nullptr, nullptr)
  {
    view = {0, 218.75f, 1000, 781.25f};
    items.reserve(16); // the tests keep references to the handles they add
  }
  // A handle of kind at clip point (x, y).
  Anchor::AnchorItem& add(int kind, float x, float y, int id = 0, std::shared_ptr<Effect::EffectBase> effect = {})
  {
    Anchor::AnchorItem& item = items.emplace_back();
    item.kind = kind;
    item.id = id;
    item.effect = effect ? effect : std::make_shared<Owner>();
    item.owner = item.effect.get();
    item.points = {{x, y}};
    return item;
  }
};

Anchor::AnchorItem::Point pixel(const View& v, float x, float y) { return {500 + x * 500, 500 - y * 281.25f}; }

} // namespace

TEST(AnchorView, ClipSpaceMapsOntoTheImageRectangle)
{
  View v;
  v.add(8, 0, 0);
  v.add(8, 1, 1);
  v.add(6, -1, -1);
  v.updateAnchors();
  ASSERT_EQ(v.interactive.size(), 3u);
  EXPECT_EQ(v.items[0].pixelPoints[0], pixel(v, 0, 0));
  EXPECT_EQ(v.items[1].pixelPoints[0], (Anchor::AnchorItem::Point{1000, 218.75f}));
  EXPECT_EQ(v.items[2].pixelPoints[0], (Anchor::AnchorItem::Point{0, 781.25f}));
  // The two frame corners are always snap targets.
  ASSERT_EQ(v.snapTargets.size(), 2u);
  EXPECT_EQ(v.snapTargets[0].x, 1);
  EXPECT_EQ(v.snapTargets[1].y, -1);
}

TEST(AnchorView, HitRanking)
{
  // Kind first, then the distance to the centre, then the lower id.
  struct Case {
    const char* what;
    int kindA;
    float xA;
    int idA;
    int kindB;
    float xB;
    int idB;
    int winner; // 0: A, 1: B
  } cases[] = {
      {"a point handle beats a position handle", 8, 0, 1, 6, 0.01f, 2, 1},
      {"same kind: the nearer centre", 8, 0.02f, 1, 8, 0.005f, 2, 1},
      {"same kind, same distance: the lower id", 8, 0.01f, 5, 8, -0.01f, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View v;
    v.add(c.kindA, c.xA, 0, c.idA);
    v.add(c.kindB, c.xB, 0, c.idB);
    v.updateAnchors();
    EXPECT_EQ(v.hitTest(500, 500), &v.items[c.winner]);
  }
  View v;
  v.add(8, 0, 0).flags = 0x10000000; // drawn, never hit
  v.add(7, 0.5f, 0);                 // out of reach
  v.updateAnchors();
  EXPECT_EQ(v.hitTest(500, 500), nullptr);
  EXPECT_EQ(v.hitTest(750, 509), &v.items[1]);
  EXPECT_EQ(v.hitTest(750, 511), nullptr);
}

TEST(AnchorView, ContainmentByKind)
{
  View v;
  Anchor::AnchorItem& line = v.add(4, 0, 0);
  line.points = {{0, 0}, {0.2f, 0}, {0.1f, 0}}; // the reference point 50 px away: the end 2 px out
  Anchor::AnchorItem& corner = v.add(5, 0, 0);
  corner.points = {{0, 0}, {0.5f, 0}, {0, 0.5f}};
  Anchor::AnchorItem& polygon = v.add(9, 0, 0);
  polygon.points = {{-0.2f, 0.2f}, {0.2f, 0.2f}, {0.2f, -0.2f}, {-0.2f, -0.2f}};
  v.updateAnchors();
  EXPECT_EQ(line.pixelPoints[1], (Anchor::AnchorItem::Point{502, 500}));
  EXPECT_FLOAT_EQ(line.vectorC.x, 20); // 40 / the end's distance
  EXPECT_TRUE(line.contains(507, 500));
  EXPECT_FALSE(line.contains(508, 500));
  EXPECT_TRUE(corner.contains(506, 494));
  EXPECT_FALSE(corner.contains(507, 500));
  EXPECT_TRUE(polygon.contains(599, 500));
  EXPECT_FALSE(polygon.contains(601, 500));
  // An axis that has no length on the screen gets no factor (its drag changes nothing).
  Anchor::AnchorItem& flat = v.add(4, 0, 0);
  flat.points = {{0, 0}, {0, 0}, {0, 0}};
  v.updateAnchors();
  EXPECT_EQ(flat.vectorC.x, 0);
}

TEST(AnchorView, ThinPolygonsBecomeBoxesAroundTheirLongestEdge)
{
  View v;
  // A horizontal sliver 200 px long and 2 px high.
  Anchor::AnchorItem& sliver = v.add(9, 0, 0);
  const float dy = 1 / 281.25f;
  sliver.points = {{-0.2f, dy}, {0.2f, dy}, {0.2f, -dy}, {-0.2f, -dy}};
  // A polygon collapsed to a point.
  Anchor::AnchorItem& dot = v.add(9, 0.5f, 0);
  dot.points = {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}};
  v.updateAnchors();
  ASSERT_EQ(sliver.pixelPoints.size(), 4u);
  float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
  for (const auto& p : sliver.pixelPoints) {
    minY = std::min(minY, p.second);
    maxY = std::max(maxY, p.second);
    minX = std::min(minX, p.first);
    maxX = std::max(maxX, p.first);
  }
  EXPECT_NEAR(maxY - minY, 16, 1e-3);
  EXPECT_NEAR(maxX - minX, 200, 1e-3);
  EXPECT_TRUE(sliver.contains(450, 507));
  EXPECT_NEAR(dot.pixelPoints[2].first - dot.pixelPoints[0].first, 16, 1e-3);
  EXPECT_TRUE(dot.contains(756, 493));
}

TEST(AnchorView, CornersOfASmallObjectArePushedApart)
{
  View v;
  // The four corners of a 10 x 10 pixel rectangle around the centre, each with its neighbours.
  const float hx = 5 / 500.0f, hy = 5 / 281.25f;
  const Anchor::AnchorItem::Point c[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  for (int i = 0; i < 4; ++i) {
    Anchor::AnchorItem& corner = v.add(5, 0, 0);
    corner.points = {c[i], c[(i + 3) % 4], c[(i + 1) % 4]};
  }
  v.updateAnchors();
  for (int i = 0; i < 4; ++i) {
    const auto& a = v.items[i].pixelPoints[0];
    const auto& b = v.items[(i + 1) % 4].pixelPoints[0];
    EXPECT_NEAR(std::hypot(a.first - b.first, a.second - b.second), 16, 1e-3) << i;
  }
}

TEST(AnchorView, IconsStackInAColumnAndItemsWithoutPointsAreNotShown)
{
  View v;
  v.controlWidth = 900; // the column ends at the control's edge when the image reaches further
  Anchor::AnchorList list;
  auto effect = std::make_shared<Owner>();
  list.addIconAnchor({}, effect, 200000000, 3);
  list.addIconAnchor({}, effect, 200000001, 1);
  list.addIconAnchor({}, effect, 200000002, 5); // refused: no such picture
  ASSERT_EQ(list.items.size(), 2u);
  Anchor::AnchorItem& broken = list.items.emplace_back();
  broken.kind = 9; // a polygon without points
  broken.effect = effect;
  v.takeItems(list.items);
  EXPECT_TRUE(list.items.empty());
  EXPECT_EQ(v.items[0].pixelPoints[0], (Anchor::AnchorItem::Point{868, 218.75f}));
  EXPECT_EQ(v.items[1].pixelPoints[1], (Anchor::AnchorItem::Point{900, 218.75f + 64}));
  EXPECT_FALSE(v.isShown(v.items[2]));
  EXPECT_EQ(v.interactive.size(), 2u);
  EXPECT_EQ(v.hitTest(880, 230), &v.items[0]);
}

TEST(AnchorView, HoverFollowsTheSameHandleIntoTheNextFrame)
{
  View v;
  auto effect = std::make_shared<Owner>();
  v.add(8, 0, 0, 100000000, effect).flags = 0x18000;
  v.updateAnchors();
  ASSERT_TRUE(v.setHoverAnchor(v.hitTest(500, 500)));
  EXPECT_FALSE(v.setHoverAnchor(v.hitTest(501, 500)));
  // The next frame offers the same handle elsewhere, and another one.
  std::vector<Anchor::AnchorItem> next;
  next.emplace_back();
  next.back().kind = 6;
  next.back().effect = std::make_shared<Owner>();
  next.back().points = {{0, 0}};
  next.emplace_back();
  next.back().kind = 8;
  next.back().effect = effect;
  next.back().id = 100000000;
  next.back().flags = 0x18000;
  next.back().points = {{0.5f, 0}};
  v.takeItems(next);
  EXPECT_EQ(v.hoveredItem(), &v.items[1]);
  // A frame without it loses the hover.
  std::vector<Anchor::AnchorItem> empty;
  v.takeItems(empty);
  EXPECT_EQ(v.hoveredItem(), nullptr);
}
