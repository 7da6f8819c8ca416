// The buffer and pixel functions of a script whose object has no image yet, and the sizes they
// refuse before touching any memory.
#include <gtest/gtest.h>

#include "Effect/Item/EffectItemData.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptService.h"
#include "ScriptTestSupport.h"

namespace {

// Scripts run here against one effect and one object context, which both engines and every run
// within a test share.
class ScriptBufferFunctions : public ::testing::Test {
protected:
  void SetUp() override
  {
    GpuTest::service();
    service = &Plugin::ScriptService::acquire();
  }
  // Instances live only inside run, so none is left when the service that supplied their plugin is
  // released.
  void TearDown() override { Plugin::ScriptService::release(); }

  // Runs the text on both engines; the exception text of the first that fails, or empty.
  std::string run(const std::string& text)
  {
    for (const char* engine : {"lua", "luaJIT"}) {
      try {
        // The instance is local to the try block, so it is destroyed before the next engine
        // creates its own, also when the script throws.
        auto instance = service->findScriptPlugin(engine)->createEffectInstance(effect, f.context);
        instance->executeEffect(text);
      } catch (const std::exception& e) {
        return std::string(engine) + ": " + e.what();
      }
    }
    return "";
  }

  Plugin::ScriptService* service = nullptr;
  ScriptTest::ObjectFixture f;
  ScriptTest::TestScriptEffect effect;
};

} // namespace

TEST_F(ScriptBufferFunctions, WithoutAnImageThereIsNothingToReadOrWrite)
{
  TestSupport::LogCapture log;
  // select('#', ...) counts the returned values, so 0 means the call returned nothing at all,
  // which a comparison with nil could not tell from a returned nil.
  EXPECT_EQ(run("local w, h = obj.getpixel() assert(w == 0 and h == 0)"
                "w, h = obj.putpixel() assert(w == 0 and h == 0)"
                "assert(select('#', obj.getpixel(1, 1)) == 0)"
                "obj.putpixel(0, 0, 0xffffff, 1) obj.copypixel(0, 0, 1, 1)"
                "assert(obj.copybuffer('tmp', 'obj') == false)"
                "assert(select('#', obj.getpixeldata('object')) == 0)"
                "obj.clearbuffer('object', 0xff0000)"),
            "");
  const auto lines = log.at("SCRIPT");
  ASSERT_EQ(lines.size(), 2u); // one per engine
  EXPECT_EQ(lines[0].text, "invalid buffer type. name=object");
  EXPECT_EQ(lines[0].place, "test script");
}

TEST_F(ScriptBufferFunctions, PixelDataSizesAreCheckedBeforeAnyRead)
{
  effect.add<Effect::EffectItemData>("data.block", L"block", 16);
  // A pixel takes 4 bytes: 2 x 2 fills the block exactly, 4 x 4 would need 64. A width of 16385
  // also needs more than 16 bytes, yet the expected error names the size, so the range check has
  // to come before the length check.
  const std::pair<const char*, const char*> cases[] = {
      // 16 bytes hold 2 x 2 pixels, not 4 x 4.
      {"obj.putpixeldata('object', obj.data('block'), 4, 4)", "invalid userdata"},
      {"obj.putpixeldata('object', obj.data('block'), 2, 2) assert(obj.w == 2 and obj.h == 2)", ""},
      {"obj.putpixeldata('object', 'pixels', 1, 1)", "invalid userdata"},
      {"obj.putpixeldata('object', obj.data('block'), 16385, 1)", "invalid buffer size"},
      {"obj.putpixeldata('object', obj.data('block'), 1, -1)", "invalid buffer size"},
      {"obj.pixeloption('nothing')", "unsupported"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    const std::string error = run(text);
    // The error starts with the engine's name, so the message is searched for within it; an empty
    // message means both engines must finish without an exception.
    if (*message)
      EXPECT_NE(error.find(message), std::string::npos) << error;
    else
      EXPECT_EQ(error, "");
  }
}
