// The script engines: typed arithmetic, states and runs, the error report, the restricted state
// of document scripts and the exchange of variables.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "Plugin/LuaBase.h"
#include "Plugin/LuaInstance.h"
#include "ScriptTestSupport.h"
#include "TestSupport.h"

namespace {

using ScriptTest::ObjectFixture;
using ScriptTest::TestScriptEffect;

class ScriptEngine : public ::testing::Test {
protected:
  void SetUp() override { service = &Plugin::ScriptService::acquire(); }
  void TearDown() override { Plugin::ScriptService::release(); }

  // Runs the text as the effect's script; the exception text, or empty.
  std::string run(TestScriptEffect& effect, Render::ObjectContext& context, const std::string& text,
                  const char* engine = "luaJIT")
  {
    try {
      auto instance = service->findScriptPlugin(engine)->createEffectInstance(effect, context);
      instance->executeEffect(text);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  Plugin::ScriptService* service = nullptr;
};

TEST_F(ScriptEngine, TypedArithmeticComputesWithTheDefaultEngine)
{
  EXPECT_EQ(service->executeCalc(L"1+2*3"), 7);
  EXPECT_EQ(service->executeCalc(L"(1+2)*3"), 9);
  EXPECT_EQ(service->executeCalc(L"2^10"), 1024);
  EXPECT_EQ(service->executeCalc(L"\"12\""), 12);
  EXPECT_EQ(service->executeCalc(L"{}"), 0);
  EXPECT_EQ(TestSupport::exceptionText([&] { service->executeCalc(L"math.sin(1)"); }), "pcall failed");
  EXPECT_EQ(TestSupport::exceptionText([&] { service->executeCalc(L"1+"); }), "loadstring failed");
}

TEST_F(ScriptEngine, EffectScriptMovesTheObject)
{
  ObjectFixture f;
  TestScriptEffect effect;
  EXPECT_EQ(run(effect, f.context, "obj.ox = obj.ox + 12.5 obj.alpha = 0.5"), "");
  EXPECT_FLOAT_EQ(f.context.view.x, 12.5f);
  EXPECT_FLOAT_EQ(f.context.view.alpha, 0.5f);
}

} // namespace
