// The nine built-in movements: values at frames and subframes, with sections, acceleration and
// deceleration, linked groups and the random wandering.
#include <gtest/gtest.h>

#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/BuiltinMovements.h"
#include "Effect/Movement/Movements.h"
#include "EffectTestSupport.h"

using Effect::EffectItemNumber;
using EffectTest::ObjectAt;

namespace {

class MovementTest : public ::testing::Test {
protected:
  EffectTest::MovementTable movements;
  Effect::ItemList list;
};

} // namespace

TEST_F(MovementTest, ValuesAtFramesTable)
{
  struct Case {
    const char* text;
    int start, end;
    std::vector<int> boundaries;
    double time;
    double expected;
  } cases[] = {
      // no movement
      {"42.00", 0, 100, {}, 37, 42},
      // linear over one section: s = offset / length
      {"0.00,100.00,直線移動,0", 0, 100, {}, 50, 50},
      {"0.00,100.00,直線移動,0", 10, 110, {}, 35, 25},
      {"0.00,100.00,直線移動,0", 0, 100, {}, 100, 100},
      {"0.00,100.00,直線移動,0", 0, 100, {}, 12.5, 12.5}, // subframe
      // acceleration: Bezier 0, 0, 50, 100 at 0.5; with deceleration 0, 0, 100, 100
      {"0.00,100.00,直線移動,1", 0, 100, {}, 50, 31.25},
      {"0.00,100.00,直線移動,3", 0, 100, {}, 50, 50},
      {"0.00,100.00,直線移動,2", 0, 100, {}, 50, 68.75},
      // linear with sections: acceleration only in the first, deceleration only in the last
      {"0.00,10.00,30.00,直線移動,0", 0, 40, {20}, 30, 20},
      {"0.00,10.00,30.00,直線移動,1", 0, 40, {20}, 30, 20},
      {"0.00,10.00,30.00,直線移動,1", 0, 40, {20}, 10, 3.125},
      {"0.00,10.00,30.00,直線移動,2", 0, 40, {20}, 10, 5},
      // ignore sections: the whole object is one section over the first and last point
      {"0.00,100.00,直線移動,4", 0, 40, {20}, 10, 25},
      // teleportation shows 1, 2, 3 and never 4
      {"1,2,3,4,瞬間移動,0", 0, 30, {10, 20}, 0, 1},
      {"1,2,3,4,瞬間移動,0", 0, 30, {10, 20}, 15, 2},
      {"1,2,3,4,瞬間移動,0", 0, 30, {10, 20}, 30, 3},
      // speed: P(0) + P(1) per frame from the start
      {"10.00,0.50,移動量指定,4", 5, 100, {}, 25, 20},
      {"10.00,0.50,移動量指定,4", 5, 100, {40}, 65, 40},
      // play range and no movement read the first point
      {"3.000,8.000,再生範囲,0", 0, 10, {}, 5, 3},
      // interpolation through equal points stays constant; through 0, 10, 20 the extrapolated
      // end points bend the first half to the Bezier 0, 5/3, 20/3, 10 at t = 0.5
      {"5.00,5.00,5.00,補間移動,0", 0, 20, {10}, 7, 5},
      {"0.00,10.00,20.00,補間移動,0", 0, 20, {10}, 5, 4.375},
      {"0.00,10.00,20.00,補間移動,0", 0, 20, {10}, 15, 15.625},
      {"0.00,10.00,20.00,補間移動,0", 0, 20, {10}, 10, 10},
      // time-controlled linear: constant speed along 0, 10, 110
      {"0.00,10.00,110.00,直線移動(時間制御),0", 0, 110, {10}, 10, 10},
      {"0.00,10.00,110.00,直線移動(時間制御),0", 0, 100, {50}, 10, 11},
      {"0.00,10.00,110.00,直線移動(時間制御),0", 0, 100, {50}, 100, 110},
      // time-controlled interpolation: the middle point at the middle of the path, whatever the
      // boundary; equal points stay
      {"0.00,10.00,20.00,補間移動(時間制御),0", 0, 100, {70}, 50, 10},
      {"0.00,10.00,20.00,補間移動(時間制御),0", 0, 100, {70}, 0, 0},
      {"0.00,10.00,20.00,補間移動(時間制御),0", 0, 100, {70}, 100, 20},
      {"7.00,7.00,7.00,補間移動(時間制御),0", 0, 100, {70}, 33, 7},
  };
  for (const Case& c : cases) {
    EffectItemNumber item(&list, L"n", 0, -1000, 1000, 0.001);
    item.fromString(c.text);
    item.setPointCount(static_cast<int>(c.boundaries.size()) + 2);
    ObjectAt object(c.start, c.end, c.boundaries);
    const auto context = object.at(c.time);
    EXPECT_NEAR(item.getValue(context), c.expected, 1e-9) << c.text << " at " << c.time;
    EXPECT_NEAR(item.getValueAtSubframe(context, c.time), c.expected, 1e-9) << c.text;
  }
}

TEST_F(MovementTest, ValueAtAnExplicitFrameUsesThatFramesSection)
{
  EffectItemNumber item(&list, L"n", 0, -1000, 1000, 0.01);
  item.fromString("0.00,10.00,30.00,直線移動,0");
  ObjectAt object(0, 40, {20});
  const auto context = object.at(0);
  EXPECT_DOUBLE_EQ(item.getValueAtFrame(context, 10), 5);
  EXPECT_DOUBLE_EQ(item.getValueAtFrame(context, 30), 20);
  EXPECT_DOUBLE_EQ(item.getValueAtSubframe(context, 29.5), 19.5);
}

TEST_F(MovementTest, InterpolationDependsOnTheNeighbourSectionsAndEases)
{
  EffectItemNumber item(&list, L"n", 0, -1000, 1000, 0.01);
  item.fromString("0.00,100.00,補間移動,0");
  ObjectAt object(0, 100);
  // Without easing the ends are extrapolated: B 0, CP 80/3, 220/3, C 100 at t = 0.26171875.
  EXPECT_NEAR(item.getValue(object.at(25)), 24.330227375, 1e-9);
  EXPECT_NEAR(item.getValue(object.at(50)), 50, 1e-9);
  EXPECT_NEAR(item.getValue(object.at(25)) + item.getValue(object.at(75)), 100, 1e-9);
  item.fromString("0.00,100.00,補間移動,3");
  EXPECT_LT(item.getValue(object.at(25)), 24.33); // starts with zero speed
  EXPECT_NEAR(item.getValue(object.at(50)), 50, 1e-9);
  EXPECT_NEAR(item.getValue(object.at(100)), 100, 1e-9);
}

TEST_F(MovementTest, LinkedGroupsMoveAtConstantSpeedAlongTheSpatialPath)
{
  // X goes 0 -> 30 -> 30 while Y goes 0 -> 0 -> 40 (Z stays 0): path lengths 30 and 40.
  EffectItemNumber x(&list, L"X", 0, -1000, 1000, 1), y(&list, L"Y", 0, -1000, 1000, 1),
      z(&list, L"Z", 0, -1000, 1000, 1);
  Effect::EffectItemNumberGroup group(&list, L"Group", {&x, &y, &z});
  x.fromString("0,30,30,直線移動(時間制御),0");
  y.fromString("0,0,40,直線移動(時間制御),0");
  z.fromString("0,0,0,直線移動(時間制御),0");
  ObjectAt object(0, 70, {35});
  EXPECT_NEAR(x.getValue(object.at(30)), 30, 1e-9);
  EXPECT_NEAR(y.getValue(object.at(30)), 0, 1e-9);
  EXPECT_NEAR(y.getValue(object.at(50)), 20, 1e-9);
  EXPECT_NEAR(x.getValue(object.at(15)), 15, 1e-9);
  EXPECT_EQ(Effect::LinearSpeed::pointPositions(y), std::vector<double>{30.0 / 70.0});
  group.linked = 0; // alone, X's own path is 0 -> 30 -> 30, walked over the whole object
  EXPECT_NEAR(x.getValue(object.at(35)), 15, 1e-9);
  EXPECT_NEAR(x.getValue(object.at(70)), 30, 1e-9);
  // In a group of two the second partner is the item itself.
  Effect::EffectItemNumberGroup pair(&list, L"Pair", {&x, &y});
  EXPECT_EQ(&x.getGroupItem(2), &x);
}

TEST_F(MovementTest, TimeControlledPointPositionsAndSegments)
{
  EffectItemNumber item(&list, L"n", 0, -1000, 1000, 1);
  item.fromString("0,10,110,直線移動(時間制御),0");
  EXPECT_EQ(Effect::LinearSpeed::pointPositions(item), std::vector<double>{10.0 / 110.0});
  ObjectAt object(0, 110, {10});
  const auto& movement = *item.movement;
  EXPECT_EQ(movement.getSegmentIndex(item, object.at(5).section), 0);
  EXPECT_EQ(movement.getSegmentIndex(item, object.at(50).section), 1);
  item.fromString("5,5,直線移動(時間制御),0");
  EXPECT_TRUE(Effect::LinearSpeed::pointPositions(item).empty());
  item.fromString("0,10,20,補間移動(時間制御),0");
  const auto positions = Effect::InterpolationSpeed::pointPositions(item);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_NEAR(positions[0], 0.5, 1e-12);
}

TEST_F(MovementTest, RandomWanderingIsExactAndDependsOnStartLayerAndPart)
{
  // r(k) for the seed of an item named "X" (range +-100000, step 0.01) at start 0, layer 0, part
  // 0, from an independent implementation: keys -1, 0, 1, 2.
  const double r0 = 0.7907422780990601, r1 = 0.4835183918476105, r2 = 0.43409180641174316;
  EXPECT_FLOAT_EQ(Effect::RandomMove::random(-1, -618530942), 0.39076024293899536f);
  EXPECT_FLOAT_EQ(Effect::RandomMove::random(3, -618530942), 0.5124465823173523f);

  EffectItemNumber item(&list, L"X", 0, -100000, 100000, 0.01);
  item.fromString("0.00,100.00,ランダム移動,4|15");
  ObjectAt object(0, 100);
  EXPECT_DOUBLE_EQ(item.getValue(object.at(0)), 100 * r0);
  EXPECT_DOUBLE_EQ(item.getValue(object.at(15)), 100 * r1);
  EXPECT_DOUBLE_EQ(item.getValue(object.at(30)), 100 * r2);
  const double between = item.getValue(object.at(7.5));
  EXPECT_NE(between, 100 * r0);

  // Another start frame and layer give another wandering.
  ObjectAt moved(10, 110, {}, 2);
  const double r0moved = 0.8950728178024292;
  EXPECT_EQ(Effect::RandomMove::contextSeed(item, moved.at(10)), -618529408);
  EXPECT_DOUBLE_EQ(item.getValue(moved.at(10)), 100 * r0moved);
  auto part = object.at(0);
  part.index = 1;
  EXPECT_NE(item.getValue(part), 100 * r0);

  // The period is the first parameter, at least 1.
  item.fromString("0.00,100.00,ランダム移動,4|0");
  ObjectAt again(0, 100);
  EXPECT_DOUBLE_EQ(item.getValue(again.at(1)), 100 * r1);

  // A value text without a parameter list runs with the movement's own period of 15.
  item.fromString("0.00,100.00,ランダム移動,4");
  EXPECT_DOUBLE_EQ(item.getValue(again.at(15)), 100 * r1);
  EXPECT_DOUBLE_EQ(item.getValue(again.at(30)), 100 * r2);
  EXPECT_EQ(item.toString(), "0.00,100.00,ランダム移動,4"); // reading leaves the item as it was
}

TEST_F(MovementTest, EditablePointsAndAnchors)
{
  EffectItemNumber item(&list, L"n", 0, -1000, 1000, 1);
  item.fromString("1,2,3,4,瞬間移動,0");
  item.setAnchorValue(EffectItemNumber::kAllPoints, 2, 9);
  EXPECT_EQ(item.points, (std::vector<int32_t>{9, 9, 9, 4})); // the last point is not editable
  item.setAnchorValue(1, 2, 7);
  EXPECT_EQ(item.points[1], 7);
  EXPECT_FALSE(item.addAnchorValue(5, 2, 1)); // beyond the boundaries: the last point
  EXPECT_FALSE(item.addAnchorValue(3, 2, 1));
  EXPECT_EQ(item.points[3], 4);
  item.fromString("1,2,3,直線移動,0");        // three points for two boundaries: a boundary handle
  EXPECT_FALSE(item.addAnchorValue(1, 2, 1)); // names no point
  EXPECT_TRUE(item.addAnchorValue(0, 2, 1));
  EXPECT_EQ(item.points, (std::vector<int32_t>{2, 2, 3}));
}
