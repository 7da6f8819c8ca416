// Script filters in a rendered frame: an animation script moves its object by its track value,
// "スクリプト制御" runs the object's own text, and a failing script hides the object at that frame.
#include "RenderTestSupport.h"

#include "Effect/EffectItemNumber.h"
#include "Effect/ScriptEffects.h"
#include "LogCapture.h"
#include "Plugin/ScriptService.h"

using RenderTest::kBlack;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::RenderFixture;

namespace {

class ScriptRender : public RenderFixture {
protected:
  void SetUp() override
  {
    Plugin::ScriptService::acquire();
    RenderFixture::SetUp();
  }
  void TearDown() override
  {
    RenderFixture::TearDown();
    Plugin::ScriptService::release();
  }
};

} // namespace

TEST_F(ScriptRender, AnAnimationScriptMovesTheObjectByItsTrackValue)
{
  auto prototype = std::make_shared<Effect::ScriptFilter>(L"move");
  prototype->loadScript({L"move", "--track0:X,-500,500,0\nobj.ox = obj.ox + obj.track0\n"}, L"/tmp", nullptr, nullptr);
  auto object = solid(0, 100, 100, kRed);
  auto effect = std::dynamic_pointer_cast<Effect::ScriptFilter>(prototype->create());
  object->chain.push_back(effect);
  set(*effect->getTrackItem(0), 200);

  auto frame = render();
  EXPECT_TRUE(near(frame.at(1160, 540), kRed));
  EXPECT_TRUE(near(frame.at(1205, 540), kRed));
  EXPECT_TRUE(near(frame.at(960, 540), kBlack));

  // A new track value moves it again.
  set(*effect->getTrackItem(0), -100);
  frame = render();
  EXPECT_TRUE(near(frame.at(860, 540), kRed));
  EXPECT_TRUE(near(frame.at(1160, 540), kBlack));
}

TEST_F(ScriptRender, ScriptControlRunsTheObjectsTextAndAFailureHidesOnlyThatFrame)
{
  auto object = solid(0, 100, 100, kRed);
  auto edit = std::dynamic_pointer_cast<Effect::ScriptEdit>(registry->createEffect(L"スクリプト制御"));
  ASSERT_TRUE(edit);
  object->chain.push_back(edit);

  // Untouched: the image goes through.
  auto frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kRed));

  edit->script.text = L"obj.oy = obj.oy - 300";
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 240), kRed));
  EXPECT_TRUE(near(frame.at(960, 540), kBlack));

  // A document script has no io: the run fails, the object is not drawn, one WARN per frame.
  TestSupport::LogCapture log;
  edit->script.text = L"io.write('x')";
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kBlack));
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].place, "Effect::ScriptEdit::filterVideo");
  EXPECT_EQ(warnings[0].text.rfind("script exception: ", 0), 0u);

  edit->script.text = L"";
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kRed));
}
