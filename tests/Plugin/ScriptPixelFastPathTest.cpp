// getpixel and putpixel of the LuaJIT states run as Lua functions over the read-back copy and the
// pending writes; every script here runs once with them and once with the native functions
// alone, and must print, fail and leave the object image exactly alike.
#include <gtest/gtest.h>

#include <cmath>

#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/Script/LuaPixelPrelude.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptService.h"
#include "ScriptTestSupport.h"

namespace {

// Prints its values exactly (numbers with 17 digits), separated by blanks.
const char* kPrintHelper = "local function p(...) local t = {} for i = 1, select('#', ...) do local v = select(i, ...) "
                           "t[i] = type(v) == 'number' and string.format('%.17g', v) or tostring(v) end "
                           "debug_print(table.concat(t, ' ')) end\n";

constexpr std::uint32_t kWidth = 48, kHeight = 32; // more writes than the first room of the batch

// Straight colours of every kind and alphas from 0 to 1, stored premultiplied.
std::vector<GpuTest::Pixel> pattern()
{
  const float alphas[] = {1.0f, 0.5f, 0.0f, 0.25f, 0.8f};
  std::vector<GpuTest::Pixel> pixels;
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const float a = alphas[(x + y) % 5];
      const float r = float(x * 5 % 256) / 255.0f, g = float(y * 8) / 255.0f, b = float((x + y) * 3 % 256) / 255.0f;
      pixels.push_back({r * a, g * a, b * a, a});
    }
  return pixels;
}

struct Outcome {
  std::string printed, error;
  std::vector<GpuTest::Pixel> pixels;
};

class ScriptPixelFastPath : public ::testing::Test {
protected:
  void SetUp() override { GpuTest::service(); }
  void TearDown() override { Plugin::setPixelPreludeEnabled(true); }

  // Each script on the LuaJIT engine with or without the prelude, each on a new pattern image.
  std::vector<Outcome> runAll(const std::vector<std::string>& scripts, bool prelude)
  {
    Plugin::setPixelPreludeEnabled(prelude);
    Plugin::ScriptService& service = Plugin::ScriptService::acquire();
    std::vector<Outcome> outcomes;
    for (const std::string& script : scripts) {
      Outcome out;
      std::shared_ptr<Media::ResourceBuffer> image = GpuTest::makeBuffer(kWidth, kHeight, pattern());
      {
        TestSupport::LogCapture log;
        auto instance = service.findScriptPlugin("luaJIT")->createEffectInstance(effect, f.context);
        instance->setObjectBuffer(image);
        try {
          instance->executeEffect(kPrintHelper + script);
        } catch (const std::exception& e) {
          out.error = e.what();
        }
        image = instance->takeObjectBuffer();
        for (const auto& line : log.at("SCRIPT"))
          out.printed += line.text + " | ";
      }
      if (image)
        out.pixels = GpuTest::readPixels(*image);
      outcomes.push_back(std::move(out));
    }
    Plugin::ScriptService::release();
    return outcomes;
  }

  ScriptTest::ObjectFixture f;
  ScriptTest::TestScriptEffect effect;
};

bool samePixels(const std::vector<GpuTest::Pixel>& a, const std::vector<GpuTest::Pixel>& b)
{
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 4; ++c)
      if (!(a[i][c] == b[i][c] || (std::isnan(a[i][c]) && std::isnan(b[i][c]))))
        return false;
  return true;
}

} // namespace

TEST_F(ScriptPixelFastPath, GivesWhatTheNativeFunctionsGive)
{
  const std::vector<std::string> scripts = {
      // Reads: sizes, every pixel, the forms, clamped and odd coordinates.
      "p(obj.getpixel()) p(obj.putpixel())",
      "local s = 0 for y = 0, 31 do for x = 0, 47 do local c, a = obj.getpixel(x, y) s = s + c * 3 + a end end p(s)",
      "for _, t in ipairs({'col', 'rgb', 'yc', 'other'}) do p(obj.getpixel(7, 3, t)) end "
      "p(obj.getpixel(7, 3, 1)) p(obj.getpixel(7, 3, nil))",
      "p(obj.getpixel(5)) p(obj.getpixel(5, nil)) p(obj.getpixel(-5, 99999)) p(obj.getpixel(1.7, 2.2)) "
      "p(obj.getpixel(-0.5, -0.9)) p(obj.getpixel(47.99, 31.5)) p(obj.getpixel(48, 32))",
      "p(obj.getpixel(0/0, 1)) p(obj.getpixel(1/0, -1/0)) p(obj.getpixel(1e300, 2)) p(obj.getpixel('3', '2')) "
      "p(obj.getpixel(2^62, 1))",
      "obj.pixeloption('type', 'rgb') p(obj.getpixel(9, 9)) obj.pixeloption('type', 'yc') p(obj.getpixel(9, 9)) "
      "obj.pixeloption('type', 'col') p(obj.getpixel(9, 9))",
      // Writes in the "col" form: alphas past 1, below 0, NaN and infinite; colours out of range.
      "local a = {1, 0.5, 0, 2, -0.5, 0/0, 1/0, 1e300, 0.3} for i, v in ipairs(a) do obj.putpixel(i, 1, 0x123456, v) "
      "end",
      "local c = {0, 0xffffff, 0x80ff01, 255.9, -1, 2^32 + 5, 0x1000000 + 0x00ff00, 1e20} "
      "for i, v in ipairs(c) do obj.putpixel(i, 2, v, 0.7) end",
      "obj.putpixel(1.5, 0.5, 0xff0000, 1) obj.putpixel(-0.5, 3, 0x00ff00, 1) obj.putpixel(-1, 3, 0x0000ff, 1) "
      "obj.putpixel(48, 3, 0xffffff, 1) obj.putpixel(0/0, 4, 0xffffff, 1) obj.putpixel(3, 1/0, 0xffffff, 1) "
      "obj.putpixel('4', 4, '255', '1') obj.putpixel(5, 4, 0xffffff, 1, 'extra')",
      // "rgb" and "yc" forms.
      "obj.pixeloption('type', 'rgb') obj.putpixel(1, 1, 10.5, 300, -20, 128) obj.putpixel(2, 1, 255, 0, 0, 0/0) "
      "obj.putpixel(3, 1, 1e39, 0, 0, 255) obj.putpixel(4, 1, 0, 0, 255, 64) obj.putpixel(5, 1, 1, 2, 3)",
      "obj.pixeloption('type', 'yc') obj.putpixel(1, 1, 4096, 0, 0, 4096) obj.putpixel(2, 1, 2000, -300, 700, 2048)",
      // Every pixel twice (the second write of a queued pixel applies the batch first), read back anew.
      "for n = 1, 2 do for y = 0, 31 do for x = 0, 47 do local c, a = obj.getpixel(x, y) "
      "obj.putpixel(x, y, 0xffffff - c, a * 0.5 + n * 0.1) end end end obj.pixeloption('get', 'object') "
      "local s = 0 for y = 0, 31 do for x = 0, 47 do local r, g, b, a = obj.getpixel(x, y, 'rgb') "
      "s = s + r + g * 2 + b * 3 + a * 5 end end p(s)",
      // Opaque writes stored as 16-bit pixels, mixed in a row with writes that make the row float.
      "for y = 0, 31 do for x = 0, 47 do obj.putpixel(x, y, x * 4099 + y * 77, (x + y) % 7 == 0 and 0.5 or 1) end "
      "end p(obj.getpixel(5, 5)) p(obj.getpixel(6, 1)) obj.putpixel(2, 2, 0x123456, 1) p(obj.getpixel(2, 2))",
      // Opaque "col" writes kept as colour words, then overwritten in another form, blended over
      // and read back.
      "for x = 0, 47 do obj.putpixel(x, 4, 0xff0000 + x * 5, 1) end obj.pixeloption('type', 'rgb') "
      "obj.putpixel(3, 4, 0, 255, 0, 255) obj.pixeloption('type', 'col') obj.pixeloption('blend', 1) "
      "obj.putpixel(5, 4, 0x000010, 1) obj.pixeloption('blend') obj.putpixel(6, 4, 0x0000ff, 0.5) "
      "obj.pixeloption('get', 'object') for x = 2, 7 do p(obj.getpixel(x, 4, 'rgb')) end",
      // Blends, and the order of writes against the other pixel and buffer functions.
      "obj.pixeloption('blend', 1) obj.putpixel(0, 0, 0x800000, 0.5) obj.putpixel(0, 0, 0x800000, 0.5) "
      "obj.pixeloption('blend', 3) obj.putpixel(1, 0, 0x808080, 1) obj.pixeloption('blend') "
      "obj.putpixel(2, 0, 0x0000ff, 0.25) obj.pixeloption('blend', 0) obj.putpixel(3, 0, 0x00ff00, 0.5)",
      "p(obj.getpixel(0, 0)) obj.putpixel(0, 0, 0x00ff00, 1) p(obj.getpixel(0, 0)) obj.copypixel(1, 0, 0, 0) "
      "obj.putpixel(2, 0, 0x0000ff, 1) obj.pixeloption('get', 'object') p(obj.getpixel(0, 0)) p(obj.getpixel(1, 0)) "
      "p(obj.getpixel(2, 0))",
      "obj.putpixel(3, 3, 0xff00ff, 1) local d, w, h = obj.getpixeldata('object') obj.putpixel(4, 4, 0x00ffff, 1) "
      "obj.putpixeldata('object', d, w, h) p(obj.getpixel(3, 3, 'rgb')) p(obj.getpixel(4, 4, 'rgb'))",
      "obj.putpixel(5, 5, 0xffffff, 1) obj.clearbuffer('object', 0x0000ff) obj.putpixel(6, 6, 0xff0000, 1) "
      "p(obj.getpixel(5, 5, 'rgb')) obj.pixeloption('get', 'object') p(obj.getpixel(6, 6, 'rgb'))",
      "obj.pixeloption('put', 'framebuffer') obj.putpixel(1, 1, 0xffffff, 1) obj.pixeloption('put', 'object') "
      "obj.putpixel(2, 2, 0xffffff, 1) obj.pixeloption('get', 'frm') p(obj.getpixel(1, 1))",
      // Errors.
      "obj.putpixel(1, 1)",
      "\nobj.putpixel(1, 1, 'red', 1)",
      "obj.putpixel({}, 1, 0, 1)",
      "p(obj.getpixel({}))",
      "p(pcall(obj.getpixel, nil)) p(pcall(obj.putpixel, 0, 0, 0)) p(pcall(obj.getpixel, 1, 'y')) "
      "p(pcall(obj.putpixel, 0, nil, 0, 1))",
  };
  const std::vector<Outcome> native = runAll(scripts, false);
  const std::vector<Outcome> fast = runAll(scripts, true);
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(scripts[i]);
    EXPECT_EQ(fast[i].printed, native[i].printed);
    EXPECT_EQ(fast[i].error, native[i].error);
    EXPECT_TRUE(samePixels(fast[i].pixels, native[i].pixels));
    EXPECT_EQ(fast[i].pixels.size(), std::size_t(kWidth * kHeight));
  }
  // A few values as the two forms give them (straight colour over premultiplied storage).
  EXPECT_EQ(fast[2].printed.substr(0, 25), "2299934 1 | 35 24 30 255 ");
  EXPECT_NE(native[20].error.find(":3: bad argument #3"), std::string::npos) << native[20].error;
}

TEST_F(ScriptPixelFastPath, IsLuaInTheLuaJitStatesOnly)
{
  Plugin::ScriptService& service = Plugin::ScriptService::acquire();
  const auto what = [&](const char* engine, const wchar_t* name) {
    ScriptTest::TestScriptEffect named(name);
    TestSupport::LogCapture log;
    auto instance = service.findScriptPlugin(engine)->createEffectInstance(named, f.context);
    instance->executeEffect("debug_print((debug and debug.getinfo(obj.getpixel).what or 'none') .. ' ' .. "
                            "tostring(ffi) .. ' ' .. tostring(rawget(_G, 'jit') ~= nil))");
    return log.at("SCRIPT").at(0).text;
  };
  EXPECT_EQ(what("luaJIT", L"pixels"), "Lua nil true");
  EXPECT_EQ(what("lua", L"pixels"), "C nil false");
  // Document scripts: no debug, ffi or jit, and the native functions.
  EXPECT_EQ(what("luaJIT", L"スクリプト制御"), "none nil false");
  Plugin::ScriptService::release();
}

TEST_F(ScriptPixelFastPath, NothingOfARunStaysReachable)
{
  // The pooled state outlives the run; its next run, without an image, must see none of the
  // last run's copy or pending writes.
  Plugin::ScriptService& service = Plugin::ScriptService::acquire();
  auto engine = service.findScriptPlugin("luaJIT");
  std::shared_ptr<Media::ResourceBuffer> image = GpuTest::makeBuffer(kWidth, kHeight, pattern());
  {
    auto instance = engine->createEffectInstance(effect, f.context);
    instance->setObjectBuffer(image);
    instance->executeEffect("assert(obj.getpixel(0, 0) == 0) obj.putpixel(0, 0, 0xffffff, 1) "
                            "obj.putpixel(1, 0, 0xffffff, 1) kept = {obj.getpixel, obj.putpixel}");
    image = instance->takeObjectBuffer();
  }
  {
    TestSupport::LogCapture log;
    auto instance = engine->createEffectInstance(effect, f.context);
    instance->executeEffect("debug_print(select('#', kept[1](0, 0)) .. ' ' .. select('#', kept[2]()) .. ' ' .. "
                            "table.concat({kept[2]()}, ' ')) kept[2](2, 0, 0xffffff, 1)");
    EXPECT_EQ(log.at("SCRIPT").at(0).text, "0 2 0 0");
  }
  const std::vector<GpuTest::Pixel> pixels = GpuTest::readPixels(*image);
  EXPECT_EQ(pixels[0], (GpuTest::Pixel{1, 1, 1, 1}));
  EXPECT_EQ(pixels[1], (GpuTest::Pixel{1, 1, 1, 1}));
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(pixels[2][c], pattern()[2][c], 1e-3);
  Plugin::ScriptService::release();
}

TEST_F(ScriptPixelFastPath, ImagesWithoutACpuCopyQueueTheirWrites)
{
  // Only 16-bit float images get a CPU copy: an 8-bit object image takes its writes through the
  // GPU batch, with the prelude passing every write on to the native function.
  const std::string script =
      "obj.putpixel(1, 1, 0xff0000, 1) obj.putpixel(1, 1, 0x00ff00, 1) "
      "obj.putpixel(2, 1, 0x0000ff, 0.5) p(obj.getpixel(1, 1, 'rgb')) p(obj.getpixel(2, 1, 'rgb'))";
  for (const bool prelude : {false, true}) {
    SCOPED_TRACE(prelude);
    Plugin::setPixelPreludeEnabled(prelude);
    Plugin::ScriptService& service = Plugin::ScriptService::acquire();
    std::shared_ptr<Media::ResourceBuffer> image =
        Media::ResourceBuffer::create(kWidth, kHeight, Media::FORMAT_R8G8B8A8_UNORM);
    TestSupport::LogCapture log;
    auto instance = service.findScriptPlugin("luaJIT")->createEffectInstance(effect, f.context);
    instance->setObjectBuffer(image);
    instance->executeEffect(kPrintHelper + script);
    image = instance->takeObjectBuffer();
    ASSERT_EQ(log.at("SCRIPT").size(), 2u);
    EXPECT_EQ(log.at("SCRIPT")[0].text, "0 255 0 255");
    EXPECT_EQ(log.at("SCRIPT")[1].text, "0 0 255 128");
    instance.reset();
    Plugin::ScriptService::release();
  }
}
