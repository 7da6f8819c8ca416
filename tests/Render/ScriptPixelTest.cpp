// Scripts reading and writing pixels and buffers in a rendered frame: a filter script runs on a
// solid 4x2 object in the middle of the frame and prints what it sees with debug_print.
#include <QImage>

#include "RenderTestSupport.h"

#include "Effect/Script/ScriptEffects.h"
#include "LogCapture.h"
#include "MediaTestSupport.h"
#include "Plugin/Script/ScriptService.h"
#include "TestSupport.h"

using RenderTest::Frame;
using RenderTest::kBlack;
using RenderTest::kBlue;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;
using RenderTest::RenderFixture;

namespace {

const Pixel kHalfRed{1, 0, 0, 0.5f};

// Prints the values it is given, separated by blanks (numbers with up to three decimals).
const char* kPrintHelper = "local function p(...) local t = {} for i = 1, select('#', ...) do local v = select(i, ...) "
                           "t[i] = type(v) == 'number' and (v % 1 == 0 and string.format('%d', v) or "
                           "string.format('%.3f', v)) or tostring(v) end debug_print(table.concat(t, ' ')) end\n";

class ScriptPixel : public RenderFixture {
protected:
  void SetUp() override
  {
    Plugin::ScriptService::acquire();
    RenderFixture::SetUp();
    media = std::make_unique<MediaTest::Services>();
    object = solid(0, 4, 2, kRed);
  }
  void TearDown() override
  {
    object.reset();
    media.reset();
    RenderFixture::TearDown();
    Plugin::ScriptService::release();
  }

  // Runs the text as the object's filter script on an image of the colour; the SCRIPT lines of the
  // run (its prints, its log lines), joined by " | ".
  std::string run(const std::string& text, Pixel color = kRed)
  {
    auto prototype = std::make_shared<Effect::ScriptFilter>(L"pixels");
    prototype->loadScript({L"pixels", kPrintHelper + text}, L"/tmp", nullptr, nullptr);
    input(*object).color = color;
    object->chain.resize(2);
    object->chain.push_back(prototype->create());
    TestSupport::LogCapture log;
    frame = render();
    std::string out;
    for (const auto& line : log.at("SCRIPT"))
      out += (out.empty() ? "" : " | ") + line.text;
    for (const auto& line : log.at("WARN"))
      out += " | WARN " + line.text;
    return out;
  }

  // The object's pixel (x, y) in the frame (4x2 in the middle of 1920x1080).
  Pixel objectPixel(int x, int y) const { return frame.at(958 + x, 539 + y); }

  std::unique_ptr<MediaTest::Services> media; // the image cache of "image:"
  std::shared_ptr<Edit::Object> object;
  Frame frame;
};

struct Case {
  const char* name;
  Pixel color;
  const char* script;
  const char* expected;
};

} // namespace

TEST_F(ScriptPixel, GetAndPutPixelRoundTrips)
{
  // Values read are straight colour: a half-transparent red reads as red with alpha 128.
  const Case cases[] = {
      {"sizes", kRed, "p(obj.getpixel()) p(obj.putpixel())", "4 2 | 4 2"},
      {"rgb opaque", kRed, "p(obj.getpixel(0, 0, 'rgb'))", "255 0 0 255"},
      {"rgb half", kHalfRed, "p(obj.getpixel(3, 1, 'rgb'))", "255 0 0 128"},
      {"col half", kHalfRed, "p(obj.getpixel(1, 1))", "16711680 0.502"},
      {"col by option", kHalfRed,
       "obj.pixeloption('type', 'rgb') p(obj.getpixel(1)) obj.pixeloption('type', 'col') "
       "p(obj.getpixel(1))",
       "255 0 0 128 | 16711680 0.502"},
      {"yc white", {1, 1, 1, 1}, "p(obj.getpixel(0, 0, 'yc'))", "4096 0 0 4096"},
      // Coordinates are clamped into the image.
      {"clamped", kRed, "obj.putpixel(0, 1, 0x0000ff, 1) p(obj.getpixel(-5, 99999, 'rgb'))", "0 0 255 255"},
      {"put rgb", kRed, "obj.pixeloption('type', 'rgb') obj.putpixel(2, 0, 10, 20, 30, 128) p(obj.getpixel(2, 0))",
       "10 20 30 128"},
      {"put col half", kBlack, "obj.putpixel(1, 0, 0x00ff00, 0.5) p(obj.getpixel(1, 0, 'rgb'))", "0 255 0 128"},
      {"put yc", kBlack,
       "obj.pixeloption('type', 'yc') obj.putpixel(0, 0, 4096, 0, 0, 4096) p(obj.getpixel(0, 0, "
       "'rgb'))",
       "255 255 255 255"},
      // The read-back copy outlives putpixel; pixeloption "get" drops it.
      {"cached read", kRed,
       "p(obj.getpixel(0, 0)) obj.putpixel(0, 0, 0x00ff00, 1) p(obj.getpixel(0, 0)) "
       "obj.pixeloption('get', 'object') p(obj.getpixel(0, 0))",
       "16711680 1 | 16711680 1 | 65280 1"},
      // Writes outside the image (also past 32 bits, which must not wrap into it) change nothing.
      {"outside", kRed,
       "for _, c in ipairs({{-1, 0}, {4, 0}, {0, 2}, {4294967297, 0}, {0, -4294967295}}) do "
       "obj.putpixel(c[1], c[2], 0x0000ff, 1) end p(obj.getpixel(1, 0, 'rgb')) "
       "p(obj.getpixel(0, 1, 'rgb')) p(obj.getpixel(3, 0, 'rgb'))",
       "255 0 0 255 | 255 0 0 255 | 255 0 0 255"},
      // Two writes of one pixel blend in order (add on transparent black: the alphas sum to 1).
      {"repeated add", kBlack,
       "obj.pixeloption('blend', 1) obj.putpixel(0, 0, 0x800000, 0.5) obj.putpixel(0, 0, 0x800000, 0.5) "
       "p(obj.getpixel(0, 0, 'rgb'))",
       "128 0 0 255"},
      {"copypixel", kRed,
       "obj.putpixel(3, 1, 0x0000ff, 1) obj.copypixel(0, 0, 3, 1) obj.copypixel(1, 0, 9, 9) "
       "obj.copypixel(-1, 0, 3, 1) p(obj.getpixel(0, 0, 'rgb')) p(obj.getpixel(1, 0, 'rgb'))",
       "0 0 255 255 | 255 0 0 255"},
      {"frame source", kRed, "obj.pixeloption('get', 'frm') p(obj.getpixel()) p(obj.getpixel(0, 0, 'rgb'))",
       "1920 1080 | 0 0 0 0"},
      {"bad option", kRed, "p(pcall(obj.pixeloption, 'nothing', 1))", "false unsupported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.script, c.color), c.expected);
  }
}

TEST_F(ScriptPixel, PutPixelReachesTheDrawnObject)
{
  EXPECT_EQ(run("obj.putpixel(0, 0, 0x0000ff, 1) obj.putpixel(3, 1, 0x0000ff, 0.5)"), "");
  EXPECT_TRUE(near(objectPixel(0, 0), kBlue));
  EXPECT_TRUE(near(objectPixel(1, 0), kRed));
  EXPECT_TRUE(near(objectPixel(3, 1), {0, 0, 0.5f, 0.5f}));

  // Into the frame buffer, also when the script fails after the write.
  EXPECT_NE(run("obj.pixeloption('put', 'framebuffer') obj.putpixel(10, 20, 0x00ff00, 1) error('stop')").find("stop"),
            std::string::npos);
  EXPECT_TRUE(near(frame.at(10, 20), {0, 1, 0, 1}));
}

TEST_F(ScriptPixel, CopyBufferBetweenNames)
{
  const std::string image = (TestSupport::makeTempDir("script-pixel") / "four.png").string();
  QImage four(3, 5, QImage::Format_RGBA8888);
  four.fill(QColor(0, 0, 255));
  ASSERT_TRUE(four.save(QString::fromStdString(image)));

  const std::string imageCase =
      "p(obj.copybuffer('obj', 'image:" + image + "'), obj.w, obj.h, obj.getpixel(0, 0, 'rgb'))";
  const Case cases[] = {
      {"object through tempbuffer", kRed,
       "p(obj.copybuffer('tmp', 'obj')) obj.clearbuffer('object') p(obj.copybuffer('obj', 'tmp'), "
       "obj.getpixel(0, 0, 'rgb'))",
       "true | true 255 0 0 255"},
      {"cache to cache", kRed,
       "obj.copybuffer('cache:a', 'object') p(obj.copybuffer('cache:b', 'cache:a')) obj.clearbuffer('object') "
       "obj.copybuffer('object', 'cache:b') p(obj.getpixel(2, 1, 'rgb'))",
       "true | 255 0 0 255"},
      {"missing cache entry", kRed, "p(obj.copybuffer('obj', 'cache:none'))", "false"},
      {"missing image", kRed, "p(obj.copybuffer('tmp', 'image:/nowhere/none.png'))", "false"},
      {"image", kRed, imageCase.c_str(), "true 3 5 0 0 255 255"},
      {"frame into object", kRed, "p(obj.copybuffer('obj', 'frm'), obj.w, obj.h)", "true 1920 1080"},
      {"object into a frame of another size", kRed, "p(pcall(obj.copybuffer, 'framebuffer', 'object'))",
       "false different buffer size"},
      {"object onto itself", kRed, "p(pcall(obj.copybuffer, 'obj', 'obj'))", "false invalid buffer type"},
      // "frm" is an alias only of a source.
      {"frm destination", kRed, "p(pcall(obj.copybuffer, 'frm', 'obj'))", "false invalid buffer type"},
      {"unknown source", kRed, "p(pcall(obj.copybuffer, 'tmp', 'nothing'))", "false invalid buffer type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.script, c.color), c.expected);
  }
}

TEST_F(ScriptPixel, CopyBufferIntoTheFrame)
{
  // A full-frame image through the temporary buffer into the frame buffer; the object itself is
  // then cleared, so what shows is the copy.
  EXPECT_EQ(run("obj.copybuffer('tmp', 'frm') obj.copybuffer('obj', 'tmp') obj.clearbuffer('object', 0x0000ff) "
                "p(obj.copybuffer('framebuffer', 'obj')) obj.clearbuffer('object')"),
            "true");
  EXPECT_TRUE(near(frame.at(5, 5), kBlue));
}

TEST_F(ScriptPixel, ClearBuffer)
{
  const Case cases[] = {
      {"colour", kRed, "obj.clearbuffer('object', 0x0000ff) p(obj.getpixel(1, 1, 'rgb'))", "0 0 255 255"},
      {"transparent", kRed, "obj.clearbuffer('object') p(obj.getpixel(1, 1, 'rgb'))", "0 0 0 0"},
      {"missing cache entry", kRed, "obj.clearbuffer('cache:none') p('ok')", "ok"},
      {"unknown name", kRed, "p(pcall(obj.clearbuffer, 'nothing'))", "false invalid buffer type. target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.script, c.color), c.expected);
  }
}

TEST_F(ScriptPixel, PixelDataRoundTrips)
{
  const Case cases[] = {
      // Straight 8-bit data both ways: a half-transparent image comes back as it was.
      {"rgba", kHalfRed,
       "local d, w, h = obj.getpixeldata('object') p(type(d), w, h) obj.putpixeldata('object', d, w, h) "
       "p(obj.getpixel(0, 0, 'rgb'))",
       "userdata 4 2 | 255 0 0 128"},
      // bgra read, rgba written: red and blue change places.
      {"bgra", kRed,
       "local d, w, h = obj.getpixeldata('object', 'bgra') obj.putpixeldata('object', d, w, h) "
       "p(obj.getpixel(0, 0, 'rgb'))",
       "0 0 255 255"},
      // Another size makes a new object image.
      {"new size", kRed,
       "local d = obj.getpixeldata('object') obj.putpixeldata('object', d, 2, 4) p(obj.w, obj.h, obj.getpixel(1, 3, "
       "'rgb'))",
       "2 4 255 0 0 255"},
      {"cache entry", kRed,
       "local d, w, h = obj.getpixeldata('object') obj.putpixeldata('cache:x', d, w, h) obj.clearbuffer('object') "
       "obj.copybuffer('object', 'cache:x') p(obj.getpixel(3, 1, 'rgb'))",
       "255 0 0 255"},
      {"bad format", kRed, "p(select('#', obj.getpixeldata('object', 'argb')))", "invalid format type. name=argb | 0"},
      {"unknown name", kRed, "p(select('#', obj.getpixeldata('nothing')))", "invalid buffer type. name=nothing | 0"},
      {"frame of another size", kRed, "local d, w, h = obj.getpixeldata('object') obj.putpixeldata('frm', d, w, h)",
       "invalid buffer type. name=frm"},
      {"not userdata", kRed, "p(pcall(obj.putpixeldata, 'object', 'text', 1, 1))", "false invalid userdata"},
      // The data must hold width x height pixels.
      {"too little data", kRed, "local d = obj.getpixeldata('object') p(pcall(obj.putpixeldata, 'object', d, 8, 2))",
       "false invalid userdata"},
      {"negative size", kRed, "local d = obj.getpixeldata('object') p(pcall(obj.putpixeldata, 'object', d, -1, 2))",
       "false invalid buffer size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.script, c.color), c.expected);
  }
}

TEST_F(ScriptPixel, ManyWritesLandOnTheirPixels)
{
  // 40 x 30 = 1200 writes, more than one row of the queue; each pixel gets its own colour.
  input(*object).width = 40;
  input(*object).height = 30;
  EXPECT_EQ(run("for y = 0, 29 do for x = 0, 39 do obj.putpixel(x, y, x * 6 * 65536 + y * 8 * 256, 1) end end "
                "obj.pixeloption('type', 'rgb') p(obj.getpixel(0, 0)) p(obj.getpixel(23, 25)) p(obj.getpixel(24, 25)) "
                "p(obj.getpixel(39, 29))"),
            "0 0 0 255 | 138 200 0 255 | 144 200 0 255 | 234 232 0 255");
}
