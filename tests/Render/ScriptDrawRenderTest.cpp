// Custom-object scripts in a rendered frame: the image a script loads is the object's picture, and
// obj.draw / obj.drawpoly put it (or plain colours) where the script says, in frame pixels.
#include <QColor>
#include <QImage>
#include <filesystem>

#include "Effect/Script/ScriptEffects.h"
#include "LogCapture.h"
#include "MediaTestSupport.h"
#include "Plugin/Script/ScriptService.h"
#include "RenderTestSupport.h"
#include "TestSupport.h"

using RenderTest::kBlack;
using RenderTest::kBlue;
using RenderTest::kGreen;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;

namespace {

class ScriptDraw : public RenderTest::RenderFixture {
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
  // A custom object on the layer whose script is the text, drawn by 標準描画.
  std::shared_ptr<Edit::Object> scripted(const std::string& text, int layer = 0)
  {
    auto object = solid(layer, 1, 1, kBlack);
    rescript(*object, text);
    return object;
  }
  // The object's input becomes a custom object of the text.
  static void rescript(Edit::Object& object, const std::string& text, const std::wstring& folder = L"/tmp")
  {
    auto prototype = std::make_shared<Effect::ScriptInput>(L"drawing");
    prototype->loadScript({L"drawing", text}, folder, nullptr, nullptr);
    object.chain.at(0) = prototype->create();
  }
};

} // namespace

TEST_F(ScriptDraw, ALoadedPlaneIsTheObjectsPicture)
{
  scripted("obj.load('plane', 100, 50, 0xff0000)");
  auto frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kRed));
  EXPECT_TRUE(near(frame.at(960 - 49, 540 - 24), kRed));
  EXPECT_TRUE(near(frame.at(960 + 52, 540), kBlack));
  EXPECT_TRUE(near(frame.at(960, 540 + 27), kBlack));
}

// Each case draws into an empty frame; the pixels listed must hold the colours given.
TEST_F(ScriptDraw, DrawAndDrawpolyPlaceWhereTheScriptSays)
{
  const Pixel halfRed{0.5f, 0, 0, 0.5f};
  struct Case {
    const char* script;
    std::vector<std::pair<std::pair<int, int>, Pixel>> pixels;
  } cases[] = {
      // draw(): once more at the placement, and the object is not drawn again after the script
      {"obj.load('plane', 100, 100, 0xff0000) obj.draw()", {{{960, 540}, kRed}, {{960 + 55, 540}, kBlack}}},
      // offsets, zoom and alpha
      {"obj.load('plane', 100, 100, 0xff0000) obj.draw(300, -100, 0, 2, 0.5)",
       {{{1260 - 95, 440 - 95}, halfRed},
        {{1260 + 95, 440 + 95}, halfRed},
        {{1260 + 105, 440}, kBlack},
        {{960, 540}, kBlack}}},
      // the script's own placement counts: obj.ox moves the draw with it
      {"obj.load('plane', 10, 10, 0x00ff00) obj.ox = -400 obj.draw(0, 0, 0, 3)",
       {{{560 - 10, 540 + 10}, kGreen}, {{560 + 18, 540}, kBlack}}},
      // twelve numbers: the whole image on the quad, corner 0 top left, then clockwise
      {"obj.load('plane', 10, 10, 0xff0000) obj.drawpoly(-200,-100,0, 200,-100,0, 200,100,0, -200,100,0)",
       {{{960 - 198, 540 - 98}, kRed},
        {{960 + 198, 540 + 98}, kRed},
        {{960 + 203, 540}, kBlack},
        {{960, 540 + 103}, kBlack}}},
      // argument 21 is the alpha factor
      {"obj.load('plane', 10, 10, 0xff0000)"
       "obj.drawpoly(0,0,0, 100,0,0, 100,100,0, 0,100,0, 0,0, 10,0, 10,10, 0,10, 0.5)",
       {{{960 + 50, 540 + 50}, halfRed}, {{960 - 5, 540 - 5}, kBlack}}},
      // coloured vertices draw without an image
      {"obj.drawpoly({{-50,-50,0, 0,0,1,1}, {50,-50,0, 0,0,1,1}, {50,50,0, 0,0,1,1}, {-50,50,0, 0,0,1,1}})",
       {{{960 - 45, 540 - 45}, kBlue}, {{960 + 45, 540 + 45}, kBlue}, {{960 + 55, 540}, kBlack}}},
      // two textured triangles of one quad's corners, three vertices each
      {"obj.load('plane', 4, 4, 0x00ff00)"
       "local a, b, c, d = {-100,-100,0,0,0}, {100,-100,0,1,0}, {100,100,0,1,1}, {-100,100,0,0,1}"
       "obj.drawpoly({a, b, c, a, c, d}, 3)",
       {{{960 - 90, 540 + 80}, kGreen}, {{960 + 90, 540 - 80}, kGreen}, {{960 + 105, 540}, kBlack}}},
      // one quad per element, colours per corner (here one colour)
      {"obj.drawpoly({{0,0,0, 60,0,0, 60,60,0, 0,60,0, 1,0,0,1, 1,0,0,1, 1,0,0,1, 1,0,0,1}})",
       {{{960 + 30, 540 + 30}, kRed}, {{960 - 5, 540 + 30}, kBlack}}},
      // nothing to texture: a textured quad without an image draws nothing and is no error
      {"obj.drawpoly(-50,-50,0, 50,-50,0, 50,50,0, -50,50,0)", {{{960, 540}, kBlack}}},
  };
  auto object = scripted("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TestSupport::LogCapture log;
    rescript(*object, c.script);
    auto frame = render();
    for (const auto& [at, colour] : c.pixels)
      EXPECT_TRUE(near(frame.at(at.first, at.second), colour)) << at.first << "," << at.second;
    EXPECT_TRUE(log.at("WARN").empty());
  }
}

// The temporary buffer as draw target, then loaded as the object's picture: a 200 x 100 image
// with the blue plane drawn at its centre, shifted 60 to the left.
TEST_F(ScriptDraw, DrawingIntoTheTemporaryBufferAndLoadingIt)
{
  scripted("obj.setoption('drawtarget', 'tempbuffer', 200, 100)"
           "obj.load('plane', 40, 40, 0x0000ff) obj.draw(-60)"
           "obj.setoption('drawtarget', 'framebuffer') obj.load('tempbuffer')");
  auto frame = render();
  EXPECT_TRUE(near(frame.at(960 - 60, 540), kBlue));
  EXPECT_TRUE(near(frame.at(960 - 60 + 17, 540 + 17), kBlue));
  EXPECT_TRUE(near(frame.at(960, 540), kBlack));
  EXPECT_TRUE(near(frame.at(960 - 95, 540 - 45), kBlack));
}

// Another layer's object, and the image the object before this one drew.
TEST_F(ScriptDraw, LoadsWhatOtherObjectsShow)
{
  auto green = solid(0, 30, 30, kGreen);
  set(output(*green).x, -500);
  scripted("obj.load('layer', 1) obj.ox = 300", 1);
  auto frame = render();
  EXPECT_TRUE(near(frame.at(460, 540), kGreen));
  EXPECT_TRUE(near(frame.at(1260, 540), kGreen));
  EXPECT_TRUE(near(frame.at(1260 + 20, 540), kBlack));

  // "before" takes the last object's image once: a second load in the same frame finds none
  auto before = scripted("obj.load('before') obj.oy = 200 obj.draw() obj.load('before') obj.draw(0, -400)", 2);
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 740), kGreen));
  EXPECT_TRUE(near(frame.at(960, 340), kBlack));

  // layers outside the scene or without an object give no picture
  for (const char* script : {"obj.load('layer', 0)", "obj.load('layer', 4000)", "obj.load('layer', 4)"}) {
    SCOPED_TRACE(script);
    rescript(*before, script);
    frame = render();
    EXPECT_TRUE(near(frame.at(960, 540), kBlack));
  }
}

// Files are found beside the script: an image by its source name or by its extension alone, a
// movie's frame at the object's time and its length in seconds as the result.
TEST_F(ScriptDraw, LoadsImagesAndMovieFramesFromTheScriptsFolder)
{
  MediaTest::Services services;
  TestSupport::TempDir dir;
  QImage still(100, 50, QImage::Format_RGBA8888);
  still.fill(QColor(255, 0, 0, 255));
  ASSERT_TRUE(still.save(QString::fromStdString((dir.path() / "red.png").string())));
  const auto movie = MediaTest::ffmpegFile("blue-raw.avi", "-f lavfi -i color=c=0x3366CC:size=64x48:rate=30 "
                                                           "-frames:v 3 -c:v rawvideo -pix_fmt bgr24");
  std::filesystem::copy_file(movie, dir.path() / "blue.avi");
  const std::wstring folder = dir.path().wstring();

  auto first = scripted("");
  rescript(*first, "obj.load('image', 'red.png') obj.ox = -400", folder);
  auto second = scripted("", 1);
  rescript(*second, "obj.load('red.png') obj.oy = -300", folder);
  auto third = scripted("", 2);
  rescript(*third, "obj.ox = obj.load('movie', 'blue.avi') * 1000", folder);
  auto frame = render(1);
  EXPECT_TRUE(near(frame.at(560 - 48, 540), kRed));
  EXPECT_TRUE(near(frame.at(560 + 53, 540), kBlack));
  EXPECT_TRUE(near(frame.at(960, 240 + 23), kRed));
  // three frames at 30 fps: 0.1 s
  const Pixel blue{0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 1.0f};
  EXPECT_TRUE(near(frame.at(1060 - 30, 540), blue, 0.012f));
  EXPECT_TRUE(near(frame.at(1060 + 34, 540), kBlack));

  // a missing file leaves the object without a picture, the movie's length is 0
  rescript(*third, "obj.load('plane', 10, 10, 0xff0000) obj.ox = obj.load('movie', 'none.avi') * 1000 + 5", folder);
  frame = render(1);
  EXPECT_TRUE(near(frame.at(1060, 540), kBlack));
  EXPECT_TRUE(near(frame.at(965, 540), kBlack));
}

// Texture coordinates in pixels: the argument form clamps them to the image, a 20-number table
// element does not (outside the image the clip sampler gives nothing, the default for own
// vertices repeats the edge). The image is 20 x 10, its left half red and its right half green,
// made in the temporary buffer.
TEST_F(ScriptDraw, PixelTextureCoordinatesClampOnlyInTheArgumentForm)
{
  const std::string image = "obj.setoption('drawtarget', 'tempbuffer', 20, 10)"
                            "obj.load('plane', 10, 10, 0xff0000) obj.draw(-5)"
                            "obj.load('plane', 10, 10, 0x00ff00) obj.draw(5)"
                            "obj.setoption('drawtarget', 'framebuffer') obj.load('tempbuffer')";
  auto object = scripted(image + "obj.drawpoly(-100,-50,0, 100,-50,0, 100,50,0, -100,50,0, 10,0, 40,0, 40,10, 10,10)");
  auto frame = render();
  EXPECT_TRUE(near(frame.at(960 - 80, 540), kGreen));
  EXPECT_TRUE(near(frame.at(960 + 80, 540), kGreen));

  rescript(*object, image + "local q = {-100,-50,0, 100,-50,0, 100,50,0, -100,50,0, 10,0, 40,0, 40,10, 10,10}"
                            "obj.drawpoly({q}) obj.setoption('sampler', 'clip') obj.ox = 300 obj.drawpoly({q})");
  frame = render();
  for (int x : {960, 1260}) {
    EXPECT_TRUE(near(frame.at(x - 80, 540), kGreen));
    EXPECT_TRUE(near(frame.at(x - 40, 540), kGreen));
  }
  EXPECT_TRUE(near(frame.at(960 + 60, 540), kGreen));
  EXPECT_TRUE(near(frame.at(1260 + 60, 540), kBlack));
}
