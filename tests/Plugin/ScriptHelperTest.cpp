// The helpers scripts depend on for exact numbers: the random sequence and its seed from the
// object, 32-bit bit operations at their edges, colour rounding (halves away from zero), and a
// few answers of obj.getvalue.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/MovementBase.h"
#include "GpuTestSupport.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptPluginInstance.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/SectionInfo.h"
#include "ScriptTestSupport.h"
#include "Setting/SettingService.h"
#include "TestSupport.h"

namespace {

// Runs short Lua texts against one fake object and checks what comes back. Each test turns an
// expression into a script and passes it to `run`, which yields the error text or an empty string;
// numeric results travel through `obj.ox` into the fixture's `view.x`. The context `f` is shared
// by every run in a test, so tests set its index, offset or time before running a script. The
// script service is acquired before each test and released after it.
class ScriptHelpers : public ::testing::Test {
protected:
  void SetUp() override { service = &Plugin::ScriptService::acquire(); }
  void TearDown() override { Plugin::ScriptService::release(); }

  // The text's failed assertion, or empty.
  std::string run(const std::string& text, const char* engine)
  {
    // A fresh instance is made for each call and dies with the statement. A failing Lua assert
    // surfaces as a C++ exception, so its message becomes the return value.
    try {
      service->findScriptPlugin(engine)->createEffectInstance(effect, f.context)->executeEffect(text);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  // Borrowed from the service's acquire; valid only between SetUp and TearDown.
  Plugin::ScriptService* service = nullptr;
  ScriptTest::ObjectFixture f; // layer index 2, frames 10..109, at frame 40
  ScriptTest::TestScriptEffect effect;
};

const char* const kEngines[] = {"lua", "luaJIT"};

TEST_F(ScriptHelpers, TheRandomSeedComesFromTheObjectAndTheFrame)
{
  // A negative seed argument stands for the whole seed, so the checks spell out the expected one.
  // Layer index 2 gives 2 x 1913 = 3826; piece 3 gives 3 x 757 = 2271, and 3826 XOR 2271 = 1581.
  // Offset 15 turns frame 40 into 25. In the known sequence, -34 is the same draw as 65, moved
  // down by 99.
  const struct {
    const char* what;
    int index, frameOffset;
    const char* check;
  } cases[] = {
      // seed = layer index x 1913, then XOR piece index x 757; frame = frame - offset.
      {"layer", 0, 0, "rand1() == rand1(-3826, 40) and rand(0, 1000) == rand(0, 1000, -3826, 40)"},
      {"piece", 3, 0, "rand1() == rand1(-XOR(3826, 2271), 40)"},
      {"frame offset", 0, 15, "rand1() == rand1(-3826, 25)"},
      {"a seed argument adds", 0, 0, "rand1(5) == rand1(-3831, 40) and rand1(0) == rand1()"},
      {"a frame argument replaces", 0, 0, "rand1(0, 7) == rand1(-3826, 7)"},
      {"the known sequence", 0, 0,
       "rand1(-1, 0) == 0.30434717726893723 and rand(0, 99, -1, 0) == 65 and rand(-99, 0, -1, 0) == -34"},
      {"a range wider than half the integers", 0, 0,
       "rand(-2^62, 2^62, -1, 0) >= -2^62 and rand(-2^62, 2^62, -1, 0) <= 2^62"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both fields are set for every case, so nothing carries over from the one before.
    f.context.index = c.index;
    f.context.frameOffset = c.frameOffset;
    for (const char* engine : kEngines)
      EXPECT_EQ(run(std::string("assert(") + c.check + ")", engine), "") << engine;
  }
}

TEST_F(ScriptHelpers, AMovementSeedsWithItsItem)
{
  struct Moving : Effect::MovementBase {
    Moving() : MovementBase(L"script", -1, -1, -1, 0, 0, 1, 0) {}
  } movement;
  Effect::ItemList items;
  Effect::EffectItemNumber item(&items, L"X", 0, -100, 100, 0.1);
  Plugin::ScriptInformation info;
  Render::SectionInfo section;
  // Here the item's own seed takes the place of the piece index term in the XOR.
  const std::int32_t seed = std::int32_t(3826u ^ std::uint32_t(item.getRandomSeed()));
  auto instance = service->findScriptPlugin(nullptr)->createMovementInstance(movement, info, item, section, f.context);
  // The seed is widened to 64 bits before the minus, as negating the smallest 32-bit value would
  // overflow.
  EXPECT_EQ(
      instance->executeMovement("return rand1() == rand1(" + std::to_string(-std::int64_t(seed)) + ", 40) and 1 or 0"),
      1);
}

TEST_F(ScriptHelpers, BitsAndColours)
{
  // The object starts at frame 10 and lasts 100 frames: (35 - 10) / 100 = 0.25.
  f.context.time = 35; // a quarter into the object, for the two-colour forms
  const struct {
    const char* expression;
    // OR, AND and XOR give unsigned 32-bit results, SHIFT signed ones. Shift counts wrap at 32, so
    // 33 shifts by 1 and 3 becomes 6; negative counts shift right and keep the sign.
    double expected;
  } cases[] = {
      {"OR(-1, 0)", 4294967295.0},
      {"OR(2^32 + 5, 2)", 7},
      {"AND(-1, 0xF0F0F0F0)", 4042322160.0},
      {"XOR(-1, -1)", 0},
      {"OR(2^53 + 2, 1)", 3},
      {"OR(-2^63, 1) + OR(1e300, 0) + OR(0/0, 0) + OR(1/0, 0)", 1},
      {"OR(7.9, 0)", 7},
      {"SHIFT(1, 31)", -2147483648.0},
      {"SHIFT(1, 32)", 1},
      {"SHIFT(3, 33)", 6},
      {"SHIFT(0xFFFFFFFF, 0)", -1},
      {"SHIFT(-8, -1)", -4},
      {"SHIFT(2^31, -1)", -1073741824.0},
      {"SHIFT(-1, -63)", -1},
      {"SHIFT(256, -64)", 256},
      {"RGB(300, -5, 128)", 0xFF0080},
      {"RGB(255.9, 0.5, 0/0)", 0xFF0000},
      {"select(2, RGB(0x123456))", 0x34},
      // Halves away from zero: 0.5, 1.5 and 2.5 give 1, 2 and 3.
      {"RGB(0, 0, 0, 2, 6, 10)", 0x010203},
      {"HSV(0, 0, 50)", 0x808080},
      {"HSV(120, 100, 100)", 0x00FF00},
      {"HSV(0, 100, 100, 120, 100, 100)", 0xFF8000}, // hue 30
      {"select(3, HSV(0x808080))", 128.0f / 255.0f * 100},
      {"select(1, HSV(0x00FFFF))", 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    for (const char* engine : kEngines) {
      const std::string text = std::string("obj.ox = ") + c.expression;
      EXPECT_EQ(run(text, engine), "") << engine;
      // The tolerance scales with the expected value, so an expected 0 must match exactly.
      EXPECT_NEAR(f.context.view.x, float(c.expected), std::abs(c.expected) * 1e-7) << engine;
    }
  }
}

// A number given for an item goes to its number parser: for a colour, 0xFF0000 is red (as text it
// would be read as hex digits).
TEST_F(ScriptHelpers, EffectCallsPassNumbersAsNumbers)
{
  Setting::SettingService::acquire();
  GpuTest::service();
  Effect::EffectService::acquire();
  {
    // The inner scope destroys the instance before the services are released.
    auto instance = service->findScriptPlugin(nullptr)->createEffectInstance(effect, f.context);
    // All four pixels start opaque white, so checking the first one is enough to see the tint.
    instance->setObjectBuffer(GpuTest::makeBuffer(2, 2, std::vector<GpuTest::Pixel>(4, {1, 1, 1, 1})));
    instance->executeEffect("obj.effect('単色化', '色', 0xFF0000, '輝度を保持する', 0)");
    ASSERT_TRUE(instance->objectImage);
    const auto pixels = GpuTest::readPixels(*instance->objectImage);
    EXPECT_NEAR(pixels[0][0], 1, 0.01);
    EXPECT_NEAR(pixels[0][1], 0, 0.01);
    EXPECT_NEAR(pixels[0][2], 0, 0.01);
  }
  Effect::EffectService::release();
  Setting::SettingService::release();
}

TEST_F(ScriptHelpers, GetValueEdges)
{
  // `select('#', ...)` counts returned values, which tells "nothing returned" apart from a
  // returned nil or false.
  const char* checks = R"(
    assert(obj.getvalue('frame_s', 0, -1) == 10, "frame_s ignores the time")
    assert(obj.getvalue('layer0') == false, "layers start at 1")
    assert(select('#', obj.getvalue('layer0.x')) == 0, "nothing with a sub-target")
    assert(math.abs(obj.getvalue('time', 1.5) - 1.5) < 1e-9, "time")
  )";
  for (const char* engine : kEngines)
    EXPECT_EQ(run(checks, engine), "") << engine;
}

} // namespace
