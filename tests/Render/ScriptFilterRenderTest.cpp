// Script effects in a rendered frame: an animation script moves its object by its track value,
// "スクリプト制御" runs the object's own text, a failing script hides the object at that frame, a
// camera script moves the camera it opens with, an object's script the camera it is seen through,
// and a scene-change script hands the before image over by its progress.
#include "RenderTestSupport.h"

#include <algorithm>
#include <cmath>

#include "Effect/Control/ControlEffects.h"
#include "Effect/Control/SceneChange.h"
#include "Effect/Input/TextInput.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/ScriptMovement.h"
#include "Effect/Script/ScriptEffects.h"
#include "LogCapture.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "Render/SectionInfo.h"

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

// Without the script service nothing can run a script: each such effect (and a script movement)
// says so in one line,
// however many frames are rendered, and no error is logged per frame.
TEST_F(RenderFixture, WithoutAScriptEngineEachScriptEffectSaysOnceThatItCannotRun)
{
  ASSERT_EQ(Plugin::ScriptService::Get(), nullptr);
  auto object = solid(0, 100, 100, kRed);
  auto edit = std::dynamic_pointer_cast<Effect::ScriptEdit>(registry->createEffect(L"スクリプト制御"));
  ASSERT_TRUE(edit);
  edit->script.text = L"obj.oy = obj.oy - 300";
  object->chain.push_back(edit);
  auto text = place(L"テキスト", 1);
  dynamic_cast<Effect::TextInput&>(*text->chain.at(0)).text.text = L"<?mes('a')?>";
  Effect::ScriptMovement movement(L"揺らぎ");
  const Effect::EffectItemNumber item{nullptr, L"X", 0, -100, 100, 1};
  TestSupport::LogCapture log;
  for (int frame = 0; frame < 3; ++frame) {
    render(frame);
    EXPECT_EQ(movement.getValue(item, Render::SectionInfo{}, Render::ObjectContext{}), 0);
  }
  std::vector<std::string> lines;
  for (const auto& line : log.lines())
    if (line.level == "WARN" || line.level == "ERROR")
      lines.push_back(line.level + " " + line.place + ": " + line.text);
  std::sort(lines.begin(), lines.end()); // the render threads log in any order
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "WARN Effect::ScriptEdit::filterVideo: スクリプト制御 can not run: no script engine: "
                       "Plugin::ScriptService not created.",
                       "WARN Effect::ScriptMovement::getValue: 揺らぎ can not run: no default script plugin.",
                       "WARN Effect::TextInput::expandScript: テキスト can not run: no script engine: "
                       "Plugin::ScriptService not created."}));
}

TEST_F(ScriptRender, ACameraScriptMovesTheCameraItOpensWith)
{
  registry->unregisterEffect(L"カメラ制御");
  registry->registerEffect<Effect::CameraControl>();
  auto prototype = std::make_shared<Effect::CameraScript>(L"pan");
  prototype->loadScript({L"pan", "--track0:X,-500,500,0\n"
                                 "assert(obj.getoption('camera_mode'))\n"
                                 "local c = obj.getoption('camera_param')\n"
                                 "c.x = c.x + obj.track0\n"
                                 "c.tx = c.tx + obj.track0\n"
                                 "obj.setoption('camera_param', c)\n"},
                        L"/tmp", nullptr, nullptr);
  auto cameraObject = place(L"カメラ制御", 0);
  auto script = std::dynamic_pointer_cast<Effect::CameraScript>(prototype->create());
  cameraObject->chain.push_back(script);
  solid(1, 100, 100, kRed);

  // Eye and target 200 to the right (1024 away, focal length 1024: a unit a pixel): the object
  // at the origin shows 200 pixels left of the centre.
  set(*script->getTrackItem(0), 200);
  auto frame = render();
  EXPECT_TRUE(near(frame.at(760, 540), kRed));
  EXPECT_TRUE(near(frame.at(960, 540), kBlack));

  set(*script->getTrackItem(0), -100);
  frame = render();
  EXPECT_TRUE(near(frame.at(1060, 540), kRed));
  EXPECT_TRUE(near(frame.at(760, 540), kBlack));

  // A failing script is logged once and the camera stays where its items put it.
  TestSupport::LogCapture log;
  script->setScriptText({L"pan", "error('no way')"});
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kRed));
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].place, "Effect::CameraScript::preInputVideo");
  EXPECT_NE(warnings[0].text.find("no way"), std::string::npos);
}

// An object's script writes the camera it is drawn through: that object moves, the others under
// the same camera do not, and the script reads back what it wrote.
TEST_F(ScriptRender, AnObjectsScriptWritesTheCameraItIsSeenThrough)
{
  registry->unregisterEffect(L"カメラ制御");
  registry->registerEffect<Effect::CameraControl>();
  place(L"カメラ制御", 0);
  auto prototype = std::make_shared<Effect::ScriptFilter>(L"look");
  prototype->loadScript({L"look", "local c = obj.getoption('camera_param')\n"
                                  "assert(c.z == -1024 and c.d == 1024 and c.uy == -1, 'the camera as it opened')\n"
                                  "c.x = c.x + 200\n"
                                  "c.tx = c.tx + 200\n"
                                  "obj.setoption('camera_param', c)\n"
                                  "local r = obj.getoption('camera_param')\n"
                                  "assert(r.x == 200 and r.tx == 200 and r.uy == -1 and r.d == 1024, 'read back')\n"},
                        L"/tmp", nullptr, nullptr);
  auto moved = solid(1, 100, 100, kRed);
  auto script = std::dynamic_pointer_cast<Effect::ScriptFilter>(prototype->create());
  moved->chain.push_back(script);
  auto still = solid(2, 100, 100, RenderTest::kBlue);
  set(output(*still).y, 300);

  TestSupport::LogCapture log;
  auto frame = render();
  EXPECT_TRUE(log.at("WARN").empty());
  EXPECT_TRUE(near(frame.at(760, 540), kRed));
  EXPECT_TRUE(near(frame.at(960, 540), kBlack));
  EXPECT_TRUE(near(frame.at(960, 840), RenderTest::kBlue));

  // Missing and non-numeric fields count 0: an up of 0 and a projection distance of 0 leave no
  // picture of the object, and nothing else of the frame breaks.
  script->setScriptText({L"look", "obj.setoption('camera_param', {x = 0/0, z = -1024, d = 1/0})"});
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kBlack));
  EXPECT_TRUE(near(frame.at(960, 840), RenderTest::kBlue));
  for (int y = 0; y < 1080; y += 60)
    for (int x = 0; x < 1920; x += 60)
      for (float c : frame.at(x, y))
        ASSERT_TRUE(std::isfinite(c)) << x << "," << y;
}

TEST_F(ScriptRender, ASceneChangeScriptBlendsTheBeforeImageByItsProgress)
{
  auto prototype = std::make_shared<Effect::SceneChangeScript>(L"fade");
  prototype->loadScript({L"fade", "obj.draw(0, 0, 0, 1, 1 - obj.getvalue(\"scenechange\"))\n"}, L"/tmp", nullptr,
                        nullptr);
  // Red until frame 9, blue from 10, the change over 10..20: at frame 10 + k the progress is k / 10.
  solid(0, 1920, 1080, kRed, 0, 9);
  solid(1, 1920, 1080, RenderTest::kBlue, 10, 30);
  auto change = place(L"シーンチェンジ", 2, 10, 20);
  change->chain[0] = prototype->create();

  for (const auto& [frameNumber, expected] : std::vector<std::pair<int, RenderTest::Pixel>>{
           {10, kRed}, {13, {0.7f, 0, 0.3f, 1}}, {18, {0.2f, 0, 0.8f, 1}}, {20, RenderTest::kBlue}}) {
    const auto frame = render(frameNumber);
    EXPECT_TRUE(near(frame.at(960, 540), expected)) << "frame " << frameNumber;
    EXPECT_TRUE(near(frame.at(10, 10), expected)) << "frame " << frameNumber;
  }

  // What the script leaves as its object image is not drawn: a script that draws nothing shows
  // the after image; a failing one the same, with its WARN line.
  auto quiet = std::dynamic_pointer_cast<Effect::SceneChangeScript>(change->chain[0]);
  quiet->setScriptText({L"fade", "obj.alpha = 0.5"});
  EXPECT_TRUE(near(render(13).at(960, 540), RenderTest::kBlue));
  TestSupport::LogCapture log;
  quiet->setScriptText({L"fade", "error('broken')"});
  EXPECT_TRUE(near(render(13).at(960, 540), RenderTest::kBlue));
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].place, "Effect::SceneChangeScript::controlVideo");
}
