// The drawing functions of scripts seen from one run: what setoption writes and getoption reads,
// the images load makes (texts by the font state, figures, planes) and the errors of wrong
// arguments.
#include <gtest/gtest.h>

#include <cmath>

#include "Edit/Object.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/MovementBase.h"
#include "Effect/Movement/MovementDefine.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Resource/SharedResourceSet.h"
#include "ScriptTestSupport.h"
#include "Setting/SettingService.h"
#include "Shader/BlendStateList.h"
#include "TestSupport.h"

namespace {

using ScriptTest::ObjectFixture;
using ScriptTest::TestScriptEffect;

class ScriptDrawFunctions : public ::testing::Test {
protected:
  void SetUp() override
  {
    Setting::SettingService::acquire();
    GpuTest::service();
    Effect::EffectService::acquire();
    service = &Plugin::ScriptService::acquire();
  }
  void TearDown() override
  {
    instance.reset();
    Plugin::ScriptService::release();
    Effect::EffectService::release();
    Setting::SettingService::release();
  }
  // Runs the text; the exception text, or empty. The instance is kept for a look at its image.
  std::string run(const std::string& text, const char* engine = "luaJIT")
  {
    // The instance before goes first: instances nest, and the current one is restored at the end.
    instance.reset();
    try {
      instance = service->findScriptPlugin(engine)->createEffectInstance(effect, f.context);
      instance->executeEffect(text);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  std::pair<std::uint32_t, std::uint32_t> imageSize() const
  {
    if (!instance || !instance->objectImage)
      return {0, 0};
    return {instance->objectImage->width(), instance->objectImage->height()};
  }

  Plugin::ScriptService* service = nullptr;
  ObjectFixture f;
  TestScriptEffect effect;
  std::unique_ptr<Plugin::ScriptPluginInstance> instance;
};

const char* const kEngines[] = {"lua", "luaJIT"};

TEST_F(ScriptDrawFunctions, WrongArgumentsEndTheRunWithTheirError)
{
  const std::pair<const char*, const char*> cases[] = {
      {"obj.drawpoly({1, 2, 3})", "argument not table"},
      {"local v = {0,0,0,0,0} obj.drawpoly({v, v, v, v, v, v})", "invalid vertex num (6/4)"},
      {"local v = {0,0,0,0,0} obj.drawpoly({v, v, v, v, v, v}, 2)", "invalid vertex num (6/2)"},
      {"local v = {0,0,0,0,0,0} obj.drawpoly({v, v, v, v})", "invalid number of argument"},
      {"local v = {0,0,0,0,0} obj.drawpoly({v, v, {0,0,0,0}, v})", "invalid number of argument"},
      {"local v = {0,0,0,0,0} obj.drawpoly({v, v, 7, v})", "invalid number of argument"},
      {"local v = {0,0,0,0,0} obj.drawpoly({v, v, {0,0,0,0,'x'}, v})", "invalid number of argument"},
      {"obj.drawpoly(1, 2, 3)", "bad argument #4"},
      {"obj.draw(0, 'x')", "bad argument #2"},
      {"obj.load('plane', 'wide', 10)", "bad argument #2"},
      {"obj.load('figure', '/no/such/figure.svg')", "figure not exist"},
      {"obj.load('figure', '円', 0xffffff, 20000)", "invalid figure size"},
      {"obj.load('tempbuffer')", "tempbuffer not exist"},
      {"obj.load()", "bad argument #1"},
      {"obj.setoption('blend', 'xyz')", "invalid blend type"},
      {"obj.setoption('drawtarget', 'screen')", "invalid drawtarget type"},
      {"obj.setoption('drawtarget', 'tmp', 0, 10)", "invalid tempbuffer size (0/10)"},
      {"obj.setoption('drawtarget', 'tmp', 100, 20000)", "invalid tempbuffer size (100/20000)"},
      {"obj.setoption('sampler', 'wrap')", "invalid shader sampler type"},
      {"obj.getoption('nothing')", "invalid get option name"},
      {"obj.getoption('track_mode', 5)", "invalid track name"},
      {"obj.getoption('camera_param')", "no camera control"},
      {"obj.setoption('camera_param', {})", "no camera control"},
      {"setfont('', -1)", "invalid font size"},
      {"obj.setfont('', 1/0)", "invalid font size"},
      {"setfont('', 0/0)", "invalid font size"},
      {"setfont()", "bad argument #1"},
  };
  for (const char* engine : kEngines)
    for (const auto& [text, message] : cases) {
      SCOPED_TRACE(std::string(engine) + ": " + text);
      const std::string error = run(text, engine);
      EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST_F(ScriptDrawFunctions, SetoptionWritesTheObjectsDrawingAndGetoptionReadsTheObject)
{
  struct Case {
    const char* script;
    int blend;
  } blends[] = {{"99", 23}, {"-4", 0}, {"'alpha_add'", 20}, {"'7'", 7}, {"'light_dark'", 11}, {"3.7", 3}};
  for (const Case& c : blends) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(run(std::string("obj.setoption('blend', ") + c.script + ")"), "");
    EXPECT_EQ(f.context.view.blend, c.blend);
  }
  ASSERT_EQ(run("obj.setoption('culling', 1) obj.setoption('billboard', 3) obj.setoption('sampler', 'dot')"
                "obj.setoption('antialias', 1) obj.setoption('shadow', 0) obj.setoption('focus_mode', 'fixed_size')"),
            "");
  EXPECT_TRUE(f.context.view.cullBackFace);
  EXPECT_EQ(f.context.view.orientation, 3);
  EXPECT_EQ(f.context.view.sampler, Resource::SharedResourceSet::require().samplers().get(5));
  ASSERT_EQ(run("obj.setoption('culling', 0) obj.setoption('sampler')"), "");
  EXPECT_FALSE(f.context.view.cullBackFace);
  EXPECT_EQ(f.context.view.sampler, nullptr);

  // An unknown option is a log line, and the script goes on.
  TestSupport::LogCapture log;
  ASSERT_EQ(run("obj.setoption('unknown', 1) obj.setoption('draw_state', true) obj.ox = 12"), "");
  EXPECT_FLOAT_EQ(f.context.view.x, 12.0f);
  EXPECT_TRUE(instance->drawState);
  const auto lines = log.at("SCRIPT");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "invalid set option name=unknown");
  EXPECT_EQ(lines[0].place, "test script");

  // What the object is: two section boundaries, a fixed and a moving track, one object.
  f.object->sections = {20, 50};
  auto& fixed = effect.add<Effect::EffectItemNumber>("track0", L"fixed", 0, -100, 100, 1);
  auto& moved = effect.add<Effect::EffectItemNumber>("track1", L"moved", 0, -100, 100, 1);
  moved.setMovement(Effect::EffectService::Get()->findMovement(L"直線移動").movement.get());
  (void)fixed;
  ASSERT_EQ(run("assert(obj.getoption('section_num') == 3)"
                "assert(obj.getoption('track_mode', 0) == 0)"
                "assert(obj.getoption('track_mode', '1') == '直線移動')"
                "assert(obj.getoption('multi_object') == false and obj.getoption('gui') == false)"
                "assert(obj.getoption('camera_mode') == false)"
                "assert(obj.getoption('script_name') == '' and obj.getoption('script_name', 1) == '')"),
            "");
  f.context.count = 3;
  ASSERT_EQ(run("assert(obj.getoption('multi_object') == true)"), "");
}

// The script names around this one in its object's chain.
TEST_F(ScriptDrawFunctions, ScriptNameWalksTheObjectsChain)
{
  auto before = std::make_shared<TestScriptEffect>(L"before");
  auto off = std::make_shared<TestScriptEffect>(L"off");
  off->disabled = true;
  auto self = std::shared_ptr<TestScriptEffect>(&effect, [](TestScriptEffect*) {});
  auto after = std::make_shared<TestScriptEffect>(L"after");
  // A filter object after the script's own object carries the scripts.
  auto owner = std::make_shared<Edit::Object>(3, 10, 109);
  owner->chain = {before, off, self, after};
  f.context.chain = std::make_shared<Render::ObjectContext::Chain>(Render::ObjectContext::Chain{f.object, owner});
  ASSERT_EQ(run("assert(obj.getoption('script_name') == 'test script')"
                "assert(obj.getoption('script_name', 1) == 'after')"
                "assert(obj.getoption('script_name', -1) == 'off')"
                "assert(obj.getoption('script_name', -1, true) == 'before')"
                "assert(obj.getoption('script_name', -3) == '' and obj.getoption('script_name', 2) == '')"),
            "");
}

TEST_F(ScriptDrawFunctions, LoadMakesTheImageItNames)
{
  // Figures of the shared list: white at size 100 unless the call says otherwise.
  ASSERT_EQ(run("obj.load('円')"), "");
  ASSERT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{100, 100}));
  auto pixels = GpuTest::readPixels(*instance->objectImage);
  EXPECT_NEAR(pixels[50 * 100 + 50][0], 1.0f, 0.01f);
  EXPECT_NEAR(pixels[50 * 100 + 50][3], 1.0f, 0.01f);
  EXPECT_NEAR(pixels[1 * 100 + 1][3], 0.0f, 0.01f);
  ASSERT_EQ(run("obj.load('figure', '四角形', 0x0000ff, 30)"), "");
  ASSERT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{30, 30}));
  pixels = GpuTest::readPixels(*instance->objectImage);
  EXPECT_NEAR(pixels[15 * 30 + 15][2], 1.0f, 0.01f);
  EXPECT_NEAR(pixels[15 * 30 + 15][0], 0.0f, 0.01f);
  // size 0 sets no image; an empty name keeps the image
  ASSERT_EQ(run("obj.load('plane', 8, 4) obj.load('figure', '円', 0xffffff, 0)"), "");
  EXPECT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  ASSERT_EQ(run("obj.load('plane', 8, 4) obj.load('figure', '')"), "");
  EXPECT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{8, 4}));

  // An SVG file by its name as given, in the colour asked (a one-colour document is recoloured);
  // the extension alone makes it a figure too.
  TestSupport::TempDir dir;
  const std::string svg = (dir / "box.svg").string();
  TestSupport::writeFile(dir / "box.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                                          "<rect width='10' height='10' fill='#00ff00'/></svg>");
  ASSERT_EQ(run("obj.load('figure', '" + svg + "', 0xff0000, 40)"), "");
  ASSERT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{40, 40}));
  pixels = GpuTest::readPixels(*instance->objectImage);
  EXPECT_NEAR(pixels[20 * 40 + 20][0], 1.0f, 0.01f);
  EXPECT_NEAR(pixels[20 * 40 + 20][1], 0.0f, 0.01f);
  ASSERT_EQ(run("obj.load('" + svg + "')"), "");
  EXPECT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{100, 100}));
  TestSupport::writeFile(dir / "bad.svg", "not a document");
  EXPECT_NE(run("obj.load('figure', '" + (dir / "bad.svg").string() + "')").find("not supported figure file"),
            std::string::npos);

  // Planes: sides clamped to the largest image, none below 1; the obj fields follow.
  ASSERT_EQ(run("obj.load('plane', 20000, 3, 0x00ff00) assert(obj.w == 16384 and obj.h == 3)"), "");
  ASSERT_EQ(run("obj.load('plane', 0, 3)"), "");
  EXPECT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));

  // Texts: the size follows the font state, which every run starts afresh.
  ASSERT_EQ(run("obj.load('text', 'Ab')"), "");
  const auto [w40, h40] = imageSize();
  EXPECT_GT(w40, 10u);
  EXPECT_GT(h40, 30u);
  ASSERT_EQ(run("setfont('', 80) obj.load('text', 'Ab')"), "");
  const auto [w80, h80] = imageSize();
  EXPECT_NEAR(double(h80) / h40, 2.0, 0.1);
  EXPECT_NEAR(double(w80) / w40, 2.0, 0.15);
  // a word that is no source, extension or figure is drawn as text, in the state of this run
  ASSERT_EQ(run("obj.load('Ab')"), "");
  EXPECT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{w40, h40}));
  // an outline makes it larger; an empty text keeps the image
  ASSERT_EQ(run("obj.setfont('', 40, 5, 0xffffff, 0x000000) obj.load('text', 'Ab')"), "");
  EXPECT_GT(imageSize().first, w40);
  ASSERT_EQ(run("obj.load('plane', 8, 4) obj.load('text', '')"), "");
  EXPECT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{8, 4}));
  // a text whose image would pass the largest side is refused, not drawn clamped
  EXPECT_NE(run("setfont('', 2000) obj.load('text', string.rep('W', 40))").find("text image too large"),
            std::string::npos);
}

// The frame being composed: a copy, or a part of it; an empty part is a log line.
TEST_F(ScriptDrawFunctions, LoadTakesTheFrameBuffer)
{
  Media::RenderBuffer frame;
  frame.createTexture2D(40, 20);
  const float red[4] = {1, 0, 0, 1};
  frame.clear(red);
  f.context.view.target = &frame;
  ASSERT_EQ(run("obj.load('framebuffer')"), "");
  EXPECT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{40, 20}));
  ASSERT_EQ(run("obj.load('framebuffer', 30, 5, 100, 100)"), "");
  EXPECT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{10, 15}));
  const auto pixels = GpuTest::readPixels(*instance->objectImage);
  EXPECT_NEAR(pixels[14 * 10 + 9][0], 1.0f, 0.01f);

  TestSupport::LogCapture log;
  ASSERT_EQ(run("obj.load('plane', 8, 4) obj.load('framebuffer', 0, 0, 0, 10)"), "");
  EXPECT_EQ(imageSize(), (std::pair<std::uint32_t, std::uint32_t>{8, 4}));
  const auto lines = log.at("SCRIPT");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "invalid framebuffer range");
  f.context.view.target = nullptr;
}

} // namespace

// The camera that governs the object, as the script reads it: its eye, target, roll, the up vector
// with its sign turned, and the projection distance.
TEST_F(ScriptDrawFunctions, CameraParamReadsTheGoverningCamera)
{
  auto camera = std::make_shared<Edit::Object>(0, 0, 200);
  auto control = Effect::EffectService::Get()->createEffect(L"カメラ制御");
  ASSERT_TRUE(control);
  camera->chain.push_back(control);
  auto* z = dynamic_cast<Effect::EffectItemNumber*>(control->findItem(L"Z"));
  auto* tilt = dynamic_cast<Effect::EffectItemNumber*>(control->findItem(L"傾き"));
  ASSERT_TRUE(z && tilt);
  z->setValue(-500, 0);
  z->setValue(-500, 1);
  tilt->setValue(10, 0);
  tilt->setValue(10, 1);
  f.context.view.camera = camera;
  ASSERT_EQ(run("assert(obj.getoption('camera_mode') == true)"
                "local c = obj.getoption('camera_param')"
                "assert(c.x == 0 and c.y == 0 and c.z == -500, 'eye')"
                "assert(c.tx == 0 and c.ty == 0 and c.tz == 0, 'target')"
                "assert(c.rz == 10 and c.ux == 0 and c.uy == -1 and c.uz == 0, 'roll and up')"
                "assert(c.d == 1024, 'distance')"
                "obj.setoption('camera_param', c)"),
            "");
  f.context.view.camera.reset();
}
