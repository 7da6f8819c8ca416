// Number items: stored integers scaled by the step, value texts, point counts and seeds.
#include "TestSupport.h"
#include <gtest/gtest.h>

#include <stdexcept>

#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/MovementBase.h"
#include "Effect/Movement/Movements.h"
#include "EffectTestSupport.h"

using Effect::EffectItemNumber;

namespace {

// Items are locals of the test bodies, so they are destroyed before the list that registers them,
// and the list goes before the movement table because members die in reverse order. Keep both as
// fixture members.
class NumberItemTest : public ::testing::Test {
protected:
  EffectTest::MovementTable movements;
  Effect::ItemList list;
};

} // namespace

// A point is held as a whole number of steps, so with step 0.01 the text "0.125" becomes 12.5 and
// is stored as 13. Writing goes from the stored integer, which is why the text comes back as
// "0.13" and not as it was typed.
TEST_F(NumberItemTest, ValuesAreStoredScaledAndRoundedHalfAwayFromZero)
{
  struct Case {
    double step;
    const char* text;
    // Counted in steps, not in the unit of the text: the maximum 1000 at step 0.01 is 100000.
    int32_t stored;
    const char* written;
  } cases[] = {
      {0.01, "100.004", 10000, "100.00"},
      {0.01, "0.125", 13, "0.13"}, // 12.5 rounds away from zero
      {0.01, "-0.125", -13, "-0.13"},
      {0.01, "0.05", 5, "0.05"},
      {0.01, "-0.5", -50, "-0.50"},
      {0.01, "5000", 100000, "1000.00"}, // clamped to the maximum
      {0.01, "-5000", -100000, "-1000.00"},
      {1, "7", 7, "7"},
      {1, "2.5", 3, "3"},
  };
  for (const Case& c : cases) {
    EffectItemNumber item(&list, L"n", 100, -1000, 1000, c.step);
    item.fromString(c.text);
    ASSERT_EQ(item.pointCount(), 1) << c.text;
    EXPECT_EQ(item.points[0], c.stored) << c.text;
    EXPECT_EQ(item.toString(), c.written) << c.text;
  }
}

TEST_F(NumberItemTest, ConstructionStoresDefaultAndDecimals)
{
  EffectItemNumber a(&list, L"a", 100, 0, 10000, 0.01);
  // The default is converted to steps like a point, 100 / 0.01 = 10000. It equals the maximum
  // passed above only by its digits, as that one is given in value units.
  EXPECT_EQ(a.defaultValue, 10000);
  EXPECT_EQ(a.scale, 100);
  EXPECT_EQ(a.decimals(), 2);
  EXPECT_EQ(a.toString(), "100.00");
  EXPECT_EQ(a.movement, &Effect::Movements::noMove());
  EffectItemNumber b(&list, L"b", 0.5, 0, 10, 0.001);
  EXPECT_EQ(b.decimals(), 3);
  EXPECT_EQ(b.toString(), "0.500");
  EXPECT_EQ(list.size(), 2u);
  // The list holds the address of the item itself, in order of construction, so a registered item
  // must not move while the list is in use.
  EXPECT_EQ(list[0], &a);
  EXPECT_EQ(list[1], &b);
  auto copy = a.clone();
  EXPECT_EQ(list.size(), 2u); // clones are registered nowhere
  EXPECT_TRUE(copy->equals(a));
}

// The second argument is the number of decimals, and the work is done on integers, so no binary
// fraction can disturb the digits.
TEST_F(NumberItemTest, PointFormattingIsExact)
{
  EXPECT_EQ(EffectItemNumber::formatPoint(12345, 2), "123.45");
  EXPECT_EQ(EffectItemNumber::formatPoint(5, 2), "0.05");
  EXPECT_EQ(EffectItemNumber::formatPoint(-50, 2), "-0.50");
  EXPECT_EQ(EffectItemNumber::formatPoint(7, 0), "7");
  // The integer part is zero here, so the minus sign has to be written separately from it, and the
  // fraction is padded to three digits.
  EXPECT_EQ(EffectItemNumber::formatPoint(-7, 3), "-0.007");
  // The smallest 32-bit integer has no positive counterpart in 32 bits, so taking its absolute
  // value in that type would overflow.
  EXPECT_EQ(EffectItemNumber::formatPoint(INT32_MIN, 0), "-2147483648");
}

// The layout is points, movement name, flags, then an optional list after "|". Each text uses as
// many decimals as its step gives, otherwise the points would be rewritten, while the numbers of
// the list do not follow the step: 7.5 and 0.25 stay whole at steps 0.1 and 0.01.
TEST_F(NumberItemTest, ValueTextsRoundTripExactly)
{
  struct Case {
    double step;
    const char* text;
    int points;
  } cases[] = {
      {0.01, "100.00", 1},
      {0.01, "0.00,50.00,直線移動,0", 2},
      {0.1, "0.0,10.0,ランダム移動,4|15", 2},
      {0.1, "0.0,10.0,ランダム移動,4|7.5", 2},
      {0.01, "0.00,10.00,110.00,直線移動(時間制御),3|0.25,0,0.75,1", 3},
      {1, "1,2,3,4,瞬間移動,0", 4},
      {0.01, "-5.25,5.25,補間移動,3", 2},
      {0.001, "1.000,2.000,再生範囲,0", 2},
  };
  for (const Case& c : cases) {
    EffectItemNumber item(&list, L"n", 0, -1000, 1000, c.step);
    item.fromString(c.text);
    EXPECT_EQ(item.pointCount(), c.points) << c.text;
    EXPECT_EQ(item.toString(), c.text);
  }
}

TEST_F(NumberItemTest, ReadingAValueTextSetsMovementFlagsAndLists)
{
  EffectItemNumber item(&list, L"n", 0, -1000, 1000, 0.1);
  item.fromString("0.0,10.0,ランダム移動,4|15");
  EXPECT_STREQ(item.movement->name, L"ランダム移動");
  EXPECT_EQ(item.flags, 4);
  EXPECT_EQ(item.parameters, std::vector<double>{15});
  EXPECT_TRUE(item.curve.empty());
  // A curve is read only for movements that offer one.
  item.fromString("0.0,10.0,直線移動,0|0.25,0,0.75,1");
  EXPECT_TRUE(item.curve.empty());
  EXPECT_TRUE(item.parameters.empty());
  // The same list as above, but this movement takes a curve, so the numbers land in it.
  item.fromString("0.0,10.0,直線移動(時間制御),0|0.25,0,0.75,1");
  EXPECT_EQ(item.curve, (std::vector<double>{0.25, 0, 0.75, 1}));
  // One field goes back to the default movement.
  item.fromString("3");
  EXPECT_EQ(item.movement, &Effect::Movements::noMove());
  EXPECT_EQ(item.flags, 0);
  EXPECT_TRUE(item.curve.empty());
  // 3 / 0.1 = 30 steps, and the second point of the earlier text is gone.
  EXPECT_EQ(item.points, std::vector<int32_t>{30});
}

TEST_F(NumberItemTest, MalformedValueTextsThrowAndLeaveTheItemUnchanged)
{
  struct Case {
    const char* text;
    // The "stod" and "stoi" texts come from the standard library's number conversions, whose
    // wording is up to the library.
    const char* error; // start of the exception text
  } cases[] = {
      {"直線移動,0", "invalid effect parameter."},
      {",0", "invalid effect parameter."},
      {"1,2,謎の移動,0", "not found movement."},
      {"1,x,直線移動,0", "stod"},
      {"1,2,直線移動,", "stoi"},
      {"1,2,ランダム移動,4|", "invalid effect parameter."},
      {"1,2,ランダム移動,4|a,b", "invalid effect parameter."},
      // a curve or parameter that is no finite decimal would reach the solver and the value
      {"1,2,直線移動(時間制御),0|0.25,nan,0.25,1", "invalid effect parameter."},
      {"1,2,直線移動(時間制御),0|inf,0,0.25,1", "invalid effect parameter."},
      {"1,2,直線移動(時間制御),0|0x10,0,0.25,1", "invalid effect parameter."},
      {"1,2,直線移動(時間制御),0|0.25,0,0.25,1abc", "invalid effect parameter."},
      {"1,2,ランダム移動,4|1e999", "invalid effect parameter."},
      {"", "stod"},
      {"abc", "stod"},
  };
  for (const Case& c : cases) {
    EffectItemNumber item(&list, L"n", 0, -1000, 1000, 0.01);
    // Two points, a movement and a nonzero flag are set first, so a reader that stored some fields
    // before failing would differ from the clone.
    item.fromString("1.00,2.00,直線移動,1");
    const auto before = item.clone();
    const std::string error = TestSupport::exceptionText([&] { item.fromString(c.text); });
    // A search from position 0 backwards can match only at the start, so this is a prefix check.
    // It also fails when nothing was thrown, because an empty text holds no prefix.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    EXPECT_TRUE(item.equals(*before)) << c.text;
  }
}

TEST_F(NumberItemTest, PointCountFollowsMovementAndFlags)
{
  EffectItemNumber item(&list, L"n", 0, -1000, 1000, 1);
  item.fromString("5,直線移動,0");
  EXPECT_EQ(item.setPointCount(3), 3);
  // Added points repeat the one that was there.
  EXPECT_EQ(item.points, (std::vector<int32_t>{5, 5, 5}));

  item.fromString("1,2,3,4,直線移動,0");
  EXPECT_EQ(item.setPointCount(2), 2);
  EXPECT_EQ(item.points, (std::vector<int32_t>{1, 4})); // first and last stay

  item.fromString("1,2,直線移動,4"); // ignore sections: always two points
  EXPECT_EQ(item.setPointCount(6), 2);

  item.fromString("1,2,3,再生範囲,0"); // fixed count of two: the third value is ignored
  // The fixed count is applied while reading, before any call to setPointCount.
  EXPECT_EQ(item.points, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(item.setPointCount(5), 2);
}

// With step 0.5 the range -10 to 10 is -20 to 20 in stored steps. Writing to an index outside the
// points does nothing, whereas reading with valueAt falls back to the nearest end.
TEST_F(NumberItemTest, SetAndAddClampToTheRangeAndIgnoreOtherIndices)
{
  EffectItemNumber item(&list, L"n", 0, -10, 10, 0.5);
  item.fromString("1.0,2.0,直線移動,0");
  item.setValue(99, 0);
  EXPECT_EQ(item.points[0], 20);
  item.setValue(3, 5);
  EXPECT_EQ(item.points, (std::vector<int32_t>{20, 4}));
  // The result tells whether the stored point changed, not whether the index was valid.
  EXPECT_FALSE(item.addValue(1, 0));    // already at the maximum
  EXPECT_TRUE(item.addValue(-0.25, 1)); // -0.5 stored units rounds to -1
  EXPECT_EQ(item.points[1], 3);
  EXPECT_FALSE(item.addValue(1, -1));
  // Index -3 reads the first point, 20 * 0.5 = 10, and index 7 below reads the last, 3 * 0.5 =
  // 1.5.
  EXPECT_DOUBLE_EQ(item.valueAt(-3), 10.0);
  EXPECT_DOUBLE_EQ(item.valueAt(7), 1.5);
}

// 30000000 at step 0.01 would be 3000000000 steps, above the 32-bit maximum of 2147483647. The
// limit must therefore be applied before the conversion to an integer, or the value would wrap or
// be undefined.
TEST_F(NumberItemTest, ValuesFarOutsideTheRangeClampInsteadOfWrapping)
{
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"30000000", "100000.00"}, // x scale is beyond 32 bits
      {"-30000000", "-100000.00"},
      {"1e20", "100000.00"},
      {"-1e20", "-100000.00"},
      {"inf", "100000.00"},
      {"0,1e20,直線移動,0", "0.00,100000.00,直線移動,0"},
      {"nan", "0.00"}, // not a number: the point keeps what it held
  };
  for (const Case& c : cases) {
    EffectItemNumber item(&list, L"X", 0, -100000, 100000, 0.01);
    item.fromString(c.text);
    EXPECT_EQ(item.toString(), c.written) << c.text;
  }
  EffectItemNumber item(&list, L"X", 0, -100000, 100000, 0.01);
  EXPECT_TRUE(item.addValue(1e20, 0));
  EXPECT_EQ(item.points[0], 10000000);
  // The sum is clamped as well: from 10000000 steps, taking off 3000000000 ends at the minimum.
  EXPECT_TRUE(item.addValue(-3e7, 0));
  EXPECT_EQ(item.points[0], -10000000);
  item.fromString("0,0,直線移動,0");
  // A captured entry pairs a value with a point index, where -1 stands for no index.
  EffectItemNumber::CapturedValues captured{{&item, {4e9, -1}}};
  item.setPointValue(1, &captured);
  EXPECT_EQ(item.points[1], 10000000);
}

TEST_F(NumberItemTest, ParameterAndCurveNumbersReadBackExactly)
{
  EffectItemNumber item(&list, L"n", 0, -1000, 1000, 0.01);
  item.fromString("0.00,1.00,直線移動(時間制御),0|0,0,0,0,1,1,0,0");
  // Eight numbers make two groups of four, and they cover a long fraction, very large and very
  // small magnitudes and a negative zero.
  item.curve = {0.1234567891234, 1e60, -2.5e-9, 1.0 / 3, 5, 0.25, 1e-300, -0.0};
  const std::string text = item.toString();
  EXPECT_EQ(text.find('e'), std::string::npos) << text; // decimals, no exponent, nothing cut
  // 1e60 has no exact double, so the digits are those of the nearest one, written in full. A third
  // is cut to the 16 digits that read back as the same double, and only the beginning of 1e-300 is
  // compared.
  EXPECT_NE(text.find("|0.1234567891234,9999999999999999493871352970740188669636450110134100730839"
                      "04,-0.0000000025,0.3333333333333333,5,0.25,0.0000"),
            std::string::npos)
      << text;
  EffectItemNumber back(&list, L"n", 0, -1000, 1000, 0.01);
  back.fromString(text);
  EXPECT_TRUE(back.equals(item)) << text;
  EXPECT_EQ(back.toString(), text);

  item.fromString("0.0,10.0,ランダム移動,4|15");
  item.parameters = {7.123456789};
  // The points take the two decimals of the step, the parameter keeps all of its digits.
  EXPECT_EQ(item.toString(), "0.00,10.00,ランダム移動,4|7.123456789");
}

TEST_F(NumberItemTest, InsertAndOverwritePointsWithCapturedValues)
{
  EffectItemNumber item(&list, L"n", 1, -100, 100, 1);
  item.fromString("10,30,直線移動,0");
  // Without captured values the new point gets the item's default, 1, and goes behind the point at
  // the given index.
  item.insertPoint(0, nullptr);
  EXPECT_EQ(item.points, (std::vector<int32_t>{10, 1, 30}));
  // No index is captured, so the position passed to the call counts, and 20.4 rounds to 20.
  EffectItemNumber::CapturedValues captured{{&item, {20.4, -1}}};
  item.setPointValue(1, &captured);
  EXPECT_EQ(item.points, (std::vector<int32_t>{10, 20, 30}));
  captured[&item] = {25, 0};
  // Position 5 does not exist among three points; the captured index 0 puts 25 right behind the
  // first one.
  item.insertPoint(5, &captured); // the captured index replaces the position
  EXPECT_EQ(item.points, (std::vector<int32_t>{10, 25, 20, 30}));
  item.fromString("1,2,再生範囲,0"); // fixed counts are left alone
  item.insertPoint(0, nullptr);
  EXPECT_EQ(item.pointCount(), 2);
}

TEST_F(NumberItemTest, PickingAMovementAppliesItsDefaults)
{
  EffectItemNumber item(&list, L"n", 0, -100, 100, 1);
  item.setMovement(&Effect::Movements::find(L"ランダム移動"));
  // The argument is the same 3 both times. While sections are ignored two points are enough; the
  // second movement respects them and gets 3 + 1 = 4. setMovement comes first, since the defaults
  // are those of the current movement.
  item.applyMovementFlags(3);
  EXPECT_EQ(item.flags, EffectItemNumber::kIgnoreSections);
  EXPECT_EQ(item.pointCount(), 2);
  EXPECT_EQ(item.parameters, std::vector<double>{15});
  item.setMovement(&Effect::Movements::find(L"補間移動"));
  item.applyMovementFlags(3);
  EXPECT_EQ(item.flags, EffectItemNumber::kAcceleration | EffectItemNumber::kDeceleration);
  EXPECT_EQ(item.pointCount(), 4);
  EXPECT_TRUE(item.parameters.empty());
}

TEST_F(NumberItemTest, RandomSeedHashesTheUtf16NameWithTheRange)
{
  // Expected values from an independent FNV-1a over the UTF-16LE bytes.
  struct Case {
    const wchar_t* name;
    // The hash is a 32-bit pattern read as a signed number, hence the negative values.
    int32_t seed;
  } cases[] = {
      {L"X", -618530942}, {L"拡大率", -1026588736}, {L"\U0002000B", 1303259793}, // outside the BMP: a surrogate pair
  };
  for (const Case& c : cases) {
    EffectItemNumber item(&list, c.name, 0, -100000, 100000, 0.01);
    EXPECT_EQ(item.getRandomSeed(), c.seed);
    // Only the default differs, and it takes no part in the seed.
    EffectItemNumber same(&list, c.name, 5, -100000, 100000, 0.01);
    EXPECT_EQ(same.getRandomSeed(), c.seed);
  }
  // Only the step differs from the first case, and that alone must change the seed.
  EffectItemNumber other(&list, L"X", 0, -100000, 100000, 0.1);
  EXPECT_NE(other.getRandomSeed(), -618530942);
}

TEST_F(NumberItemTest, TimingCurves)
{
  EffectItemNumber item(&list, L"n", 0, -100, 100, 0.01);
  item.fromString("0.00,1.00,直線移動(時間制御),0|0.25,0,0.25,1");
  // The second pair counts back from the end point (1,1), which puts the handles at (0.25,0) and
  // (0.75,0). At x = 0.5 the Bezier parameter is 0.5, and y = 0.5^3 = 0.125.
  EXPECT_NEAR(item.evaluateCurve(0.5), 0.125, 1e-6); // x is linear here, y = t^3
  item.fromString("0.00,1.00,直線移動(時間制御),0|0.25,0,0.25,0");
  EXPECT_NEAR(item.evaluateCurve(0.5), 0.5, 1e-6); // symmetric easing
  EXPECT_NEAR(item.evaluateCurve(0.0), 0.0, 1e-6);
  EXPECT_NEAR(item.evaluateCurve(1.0), 1.0, 1e-6);
  EXPECT_LT(item.evaluateCurve(0.2), 0.2);
  // Key points: (0,0) to (1,1) with no handles is a straight line; beyond the last key: its Y.
  item.fromString("0.00,1.00,直線移動(時間制御),0|0,0,0,0,0.5,0.5,0,0,1,1,0,0");
  // Each key takes four numbers, its X and Y and then its handle, so the twelve numbers are keys
  // at 0, 0.5 and 1. This input falls in the first segment, the next one in the second.
  EXPECT_NEAR(item.evaluateCurve(0.25), 0.25, 1e-6);
  EXPECT_NEAR(item.evaluateCurve(0.75), 0.75, 1e-6);
  EXPECT_DOUBLE_EQ(item.evaluateCurve(1.5), 1.0);
  // Not a multiple of four, or a movement without curves: unchanged.
  item.fromString("0.00,1.00,直線移動(時間制御),0|0.25,0,0.25");
  // Three numbers form no curve, so the input is returned as it is; hence the exact comparison
  // instead of the tolerance used for solved curves.
  EXPECT_DOUBLE_EQ(item.evaluateCurve(0.3), 0.3);
}

TEST_F(NumberItemTest, GroupPartnersNeedTheSameMovementAndFlags)
{
  EffectItemNumber x(&list, L"X", 0, -100, 100, 1), y(&list, L"Y", 0, -100, 100, 1), z(&list, L"Z", 0, -100, 100, 1);
  Effect::EffectItemNumberGroup group(&list, L"Group", {&x, &y, &z});
  EXPECT_EQ(group.getCaption(), L"[X,Y,Z]");
  EXPECT_EQ(&x.getGroupItem(1), &y);
  EXPECT_EQ(&x.getGroupItem(2), &z);
  // Partners are counted onward from the item itself and wrap around, so Z is followed by X.
  EXPECT_EQ(&z.getGroupItem(1), &x);
  y.fromString("1,2,直線移動,0");
  // Y now has another movement than X, and an item without a matching partner answers with itself,
  // so callers always get a usable reference.
  EXPECT_EQ(&x.getGroupItem(1), &x);
  // The group's own value is its link state. With "0" X stands alone, although Z still has the
  // same movement.
  group.fromString("0");
  EXPECT_EQ(&x.getGroupItem(2), &x);
  EXPECT_EQ(group.toString(), "0");
}
