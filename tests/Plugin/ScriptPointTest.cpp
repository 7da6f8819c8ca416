// obj.getpoint in movement scripts: point values and the linked group, the position in time,
// the movement's options and curve, and the errors a script gets.
#include <gtest/gtest.h>

#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/MovementBase.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/SectionInfo.h"
#include "ScriptTestSupport.h"
#include "TestSupport.h"

namespace {

// Supplies a movement whose parameters come only from its defaults, so a test can choose whether
// 'param' finds a number or an empty list.
struct TestMovement : Effect::MovementBase {
  explicit TestMovement(std::vector<double> params) : MovementBase(L"script", -1, -1, -1, 0, 0, 1, 1)
  {
    defaultParameters = std::move(params);
  }
};

// Each test starts from the same three linked items and one movement; run() executes a script for
// one item and error() returns the text of what it threw.
class ScriptPoint : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Acquired before anything else because run() goes through this pointer; TearDown gives the
    // service back.
    service = &Plugin::ScriptService::acquire();
    // Frames 10..109 with one boundary at frame 60, evaluated at frame 40; X, Y, Z linked.
    f.object->sections = {50};
    for (auto* item : {&x, &y, &z})
      item->movement = &movement;
    // With the step of 0.1, scripts see 10, 20, 30 for X, 1, 2, 3 for Y and 0.1, 0.2, 0.3 for Z,
    // so a result shows which item it came from.
    x.points = {100, 200, 300};
    y.points = {10, 20, 30};
    z.points = {1, 2, 3};
    // Deliberately different from the 0.6 that frame 40 gives within its section, so 'index' and
    // the progress from 'timecontrol' cannot be confused.
    section.position = 0.25;
  }
  void TearDown() override { Plugin::ScriptService::release(); }

  // The number the movement script returns when it runs for the item.
  double run(const Effect::EffectItemNumber& item, const std::string& text)
  {
    // A new instance is made per call from the item's own movement, which is dereferenced here and
    // so must be set.
    auto instance =
        service->findScriptPlugin(nullptr)->createMovementInstance(*item.movement, info, item, section, f.context);
    return instance->executeMovement(text);
  }
  std::string error(const Effect::EffectItemNumber& item, const std::string& text)
  {
    return TestSupport::exceptionText([&] { run(item, text); });
  }

  Plugin::ScriptService* service = nullptr;
  ScriptTest::ObjectFixture f;
  TestMovement movement{{7.5}};
  Plugin::ScriptInformation info;
  Render::SectionInfo section;
  // Declared before the items and the group, which take its address when they are constructed.
  Effect::ItemList items;
  // Step 0.1: a stored 100 is 10.
  Effect::EffectItemNumber x{&items, L"X", 0, -1000, 1000, 0.1};
  Effect::EffectItemNumber y{&items, L"Y", 0, -1000, 1000, 0.1};
  Effect::EffectItemNumber z{&items, L"Z", 0, -1000, 1000, 0.1};
  // The order here is the link position: X is 0, Y is 1 and Z is 2.
  Effect::EffectItemNumberGroup group{&items, L"XYZ", {&x, &y, &z}};
};

TEST_F(ScriptPoint, AnswersAboutTheMovedItem)
{
  // Point indexes past either end are clamped (-3 gives the first point, 99 the last), and a count
  // of 0 returns no values. Times are seconds from the object's start at 30 frames per second:
  // frame 40 is 30 frames in, so 1.
  const struct {
    const char* script;
    double expected;
  } cases[] = {
      {"return obj.getpoint(-3)", 10},
      {"return obj.getpoint(1)", 20},
      {"return obj.getpoint('1')", 20},
      {"return obj.getpoint(99)", 30},
      {"return select('#', obj.getpoint(0, 0, 0))", 0},
      // Cyclic in the linked group: Y, Z, then X itself; backwards from X is Z.
      {"local a, b, c = obj.getpoint(0, 1, 3) return a * 10000 + b * 100 + c", 1 * 10000 + 0.1 * 100 + 10},
      {"return obj.getpoint(2, -1)", 0.3},
      {"return obj.getpoint('index')", 0.6}, // 30 frames into a section of 50
      {"return obj.getpoint('num')", 3},
      {"return obj.getpoint('param')", 7.5},
      {"return obj.getpoint('accelerate') and 1 or 0", 0},
      {"return obj.getpoint('time')", 1},
      {"return obj.getpoint('time', 0)", 0},
      {"return obj.getpoint('time', 1)", 50.0 / 30},
      {"return obj.getpoint('time', 99)", 99.0 / 30},
      {"return obj.getpoint('timecontrol', 'value')", 0.25}, // the movement's progress
      {"return obj.getpoint('timecontrol', 'value', -1)", 0},
      {"return obj.getpoint('timecontrol', 'value', 99)", 1},
      {"return obj.getpoint('timecontrol', 'time', 1.65)", 1.65},
      {"return obj.getpoint('timecontrol', 'index', 1.65)", 0.99}, // frame 59.5
      {"return obj.getpoint('framerate')", 30},
      {"local p, n = obj.getpoint('link') return p * 10 + n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_NEAR(run(x, c.script), c.expected, 1e-9);
  }
  // Y is at position 1 of 3, hence 1 * 10 + 3.
  EXPECT_EQ(run(y, "local p, n = obj.getpoint('link') return p * 10 + n"), 13);
}

TEST_F(ScriptPoint, FlagsTheCurveAndAnUnlinkedItem)
{
  x.flags = Effect::EffectItemNumber::kAcceleration | Effect::EffectItemNumber::kIgnoreSections;
  // The two answers are summed as bits, so 1 means accelerating and not decelerating.
  EXPECT_EQ(run(x, "return (obj.getpoint('accelerate') and 1 or 0) + (obj.getpoint('decelerate') and 2 or 0)"), 1);
  // Across the whole object: 30 of 99 frames.
  EXPECT_NEAR(run(x, "return obj.getpoint('index')"), 30.0 / 99, 1e-9);
  // Other flags than the group's: the group's items are not taken.
  EXPECT_EQ(run(x, "local a, b = obj.getpoint(0, 1, 2) return a + b"), 20);

  x.curve = {0.8, 0.1, 0.1, 0.6};
  // 0.825 seconds is 24.75 frames, and 24.75 / 99 is 0.25 because sections are still ignored; the
  // curve is then applied to that.
  EXPECT_NEAR(run(x, "return obj.getpoint('timecontrol', 'value', 0.825)"), x.evaluateCurve(0.25), 1e-9);
  // Without this the check above could also pass with the curve left out.
  EXPECT_NE(x.evaluateCurve(0.25), 0.25);

  group.linked = 0;
  // Unlinked, the item repeats its own value for the whole count: 3 + 3 + 3.
  EXPECT_EQ(run(y, "local a, b, c = obj.getpoint(2, 1, 3) return a + b + c"), 9);
  EXPECT_EQ(run(y, "local p, n = obj.getpoint('link') return p * 10 + n"), 1);
}

TEST_F(ScriptPoint, Errors)
{
  TestMovement bare{{}};
  Effect::EffectItemNumber unset{&items, L"P", 0, -1000, 1000, 0.1};
  unset.movement = &bare;
  Effect::EffectItemNumber empty{&items, L"E", 0, -1000, 1000, 0.1};
  empty.movement = &movement;
  // With no points there is nothing to clamp index 0 to, so even that index is an error.
  empty.points.clear();
  const struct {
    const Effect::EffectItemNumber* item;
    const char* script;
    const char* message;
  } cases[] = {
      {&x, "obj.getpoint('width')", "invalid get point target"},
      {&x, "obj.getpoint('timecontrol', 'frame')", "invalid get point timecontrol option"},
      {&x, "obj.getpoint('timecontrol')", "invalid get point timecontrol option"},
      {&unset, "obj.getpoint('param')", "no set param"},
      {&x, "obj.getpoint(0, 0, 100000000)", "invalid get point count"},
      {&empty, "obj.getpoint(0)", "item value index out of range."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Searches within the text, since the message may be surrounded by more.
    EXPECT_NE(error(*c.item, c.script).find(c.message), std::string::npos);
  }

  // An effect script has no moved item.
  ScriptTest::TestScriptEffect effect;
  const std::string text = TestSupport::exceptionText([&] {
    service->findScriptPlugin(nullptr)->createEffectInstance(effect, f.context)->executeEffect("obj.getpoint(0)");
  });
  EXPECT_NE(text.find("not movement script."), std::string::npos);
}

} // namespace
