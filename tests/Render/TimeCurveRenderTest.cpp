// A time curve decides where a 直線移動(時間制御) item is drawn: the curve list the time-curve
// window writes, also after the project text went through a save and a load.
#include <gtest/gtest.h>

#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Output/OutputEffects.h"
#include "RenderTestSupport.h"

using RenderTest::kBlack;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::RenderFixture;

TEST_F(RenderFixture, TheCurveListMovesATimeControlledItem)
{
  auto object = solid(0, 10, 10, kRed, 0, 100);
  Effect::EffectItemNumber& x = output(*object).x;
  x.setMovement(registry->findMovement(L"直線移動(時間制御)").movement.get());
  x.setPointCount(2);
  x.setValue(-500, 0);
  x.setValue(500, 1);
  // halfway through the object the straight curve is halfway: x = 0
  EXPECT_TRUE(near(render(50).at(960, 540), kRed));

  // a curve through (0.5, 0.1) with flat handles: x = -500 + 0.1 * 1000 at the middle
  const std::vector<double> curve{0, 0, 0.1, 0, 0.5, 0.1, 0.1, 0, 1, 1, 0.1, 0};
  x.curve = curve;
  auto frame = render(50);
  EXPECT_TRUE(near(frame.at(560, 540), kRed));
  EXPECT_TRUE(near(frame.at(960, 540), kBlack));
  EXPECT_TRUE(near(render(100).at(1460, 540), kRed)); // the end stays the end

  // the movement's parameters are not its curve: a curve put there would not move anything
  x.curve.clear();
  x.parameters = curve;
  EXPECT_TRUE(near(render(50).at(960, 540), kRed));

  // the project text keeps the curve
  x.parameters.clear();
  x.curve = curve;
  const std::string text = x.toString();
  x.curve.clear();
  x.fromString(text);
  EXPECT_EQ(x.curve, curve);
  EXPECT_TRUE(near(render(50).at(560, 540), kRed));
}
