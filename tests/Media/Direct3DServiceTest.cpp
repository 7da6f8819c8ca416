// Device start-up, state lists, built-in shaders and passes against CPU references.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <epoxy/gl.h>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Dialog/AnswerSeam.h"
#include "GpuTestSupport.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/NoiseTexture.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceConvert.h"
#include "Media/Gpu/TexelBands.h"
#include "Media/Gpu/VertexList.h"
#include "Media/Gpu/VertexShader.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/YUVformat.h"
#include "Resource/SharedResourceSet.h"
#include "Setting/SettingService.h"
#include "Shader/BuiltinShaders.h"
#include "Shader/PipelineStates.h"
#include "System/Log.h"

using GpuTest::Pixel;

namespace {

// Collects log lines while it lives. The sink holds `this`, so the destructor must put an empty
// sink in its place before `lines` and `mutex` go. It does not bring back a sink that was set
// earlier.
struct LogCapture {
  std::mutex mutex;
  std::vector<std::string> lines;
  LogCapture()
  {
    System::Log::setSink([this](const System::Log::Type& t, const char* place, const char* text) {
      // The same mutex guards adding here and searching in has(), so a line logged from another
      // thread cannot move the vector during a search.
      std::lock_guard lock(mutex);
      lines.push_back(std::string(t.name) + " " + place + " " + text);
    });
  }
  ~LogCapture() { System::Log::setSink({}); }
  bool has(const std::string& part)
  {
    std::lock_guard lock(mutex);
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos)
        return true;
    return false;
  }
};

Shader::PixelShaderList& shaders() { return Resource::SharedResourceSet::Get()->shaders(); }

void expectNear(const Pixel& a, const Pixel& b, float tolerance, const std::string& what)
{
  // A tolerance of 0 asks for equal values. NaN has its own check, so that a division by zero in a
  // shader is named as such in the report and not shown merely as a difference.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(std::isnan(a[std::size_t(i)])) << what;
    EXPECT_NEAR(a[std::size_t(i)], b[std::size_t(i)], tolerance) << what << " channel " << i;
  }
}

} // namespace

// A second service is built beside the shared one while the log and the message box are both
// captured. Start-up can be watched this way even when the shared service was started long before.
TEST(Direct3DService, StartUpLogsLevelFormatsAndAsksAboutMissingOrderedViews)
{
  GpuTest::service();
  LogCapture log;
  std::vector<std::wstring> warnings;
  Media::Direct3DService::setWarningHandler({}); // the message box, answered by the test seam
  Dialog::AnswerSeam seam;
  Media::Direct3DService second(GpuTest::settings());
  // Title and text are joined with a bar, so that one comparison further down covers both.
  for (const auto& call : seam.calls()) {
    EXPECT_EQ(call.kind, Dialog::AnswerSeam::Warning);
    warnings.push_back(call.title + L"|" + call.text);
  }
  EXPECT_TRUE(log.has("D3D feature level : 0x00004500"));
  EXPECT_TRUE(log.has("D3D DXGI_FORMAT_R16G16B16A16_FLOAT Texture2D Supported : 1"));
  EXPECT_TRUE(log.has("D3D DXGI_FORMAT_A8_UNORM Texture2D Supported : 1"));
  EXPECT_TRUE(log.has("[YUV2RGB] 1: BT.709"));
  // The outcome depends on the GPU. A device without ordered views must log 0 and ask exactly
  // once; on a device that has them, the number of warnings is not checked.
  if (!second.rovsSupported) {
    EXPECT_TRUE(log.has("D3D ROVsSupported : 0"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], L"Tavrin Sorvel2|D3D ROVs not supported.\n\n一部の機能が正しく動作しない可能性があります");
  }
  EXPECT_EQ(second.pixelFormat, 10u);
  EXPECT_EQ(second.maskFormat, 65u);
  // The handler is static and outlives this test, so one that does nothing replaces the message
  // box before `seam` goes.
  Media::Direct3DService::setWarningHandler([](const std::wstring&, const std::wstring&) {});
}

// Follows the settings in both directions: start-up takes values from the main settings and from
// system.conf, and a field changed on the running service must be found in the main settings once
// that service is gone.
TEST(Direct3DService, ReadsSystemConfAndWritesItsSectionBack)
{
  GpuTest::service();
  Setting::SettingService& settings = Setting::SettingService::acquire();
  System::IniFile* main = Setting::SettingService::getMainSettings();
  ASSERT_NE(main, nullptr);
  // Set before the service is built, because the constructor is what reads it. `highDpiMode` must
  // then come out as 0.
  main->getOrCreateValue("Direct3D", "HighDpiMode").text = "0";
  {
    // The block ends the service's life before its section is examined, since the colour space
    // assigned in the last statement reaches the settings through the destructor. The seam is
    // declared first and so still exists while the service is destroyed.
    Dialog::AnswerSeam seam;
    Media::Direct3DService::setWarningHandler({});
    Media::Direct3DService d3d;
    EXPECT_EQ(d3d.pixelFormat, 10u);
    EXPECT_EQ(d3d.maskFormat, 65u);
    EXPECT_EQ(d3d.shadowBufferSize, 2048); // the shipped system.conf
    EXPECT_EQ(d3d.highDpiMode, 0);
    EXPECT_EQ(d3d.multiSampleCount, 8);
    EXPECT_EQ(Media::YUVformat::yuvToRgb().size(), 2u);
    d3d.outputYUVColorSpace = L"BT.709";
  }
  EXPECT_EQ(main->findSection("Direct3D").findValue("OutputYUVColorSpace").text, "BT.709");
  EXPECT_EQ(main->findSection("Direct3D").findValue("MaxAnisotropy").text, "16");
  // Without "ShadowBufferSize" start-up stops with the ini error.
  auto& config = settings.system.systemConf.getOrCreateSection("Config");
  // This has to be a copy: erase() destroys the stored value, and the copy is put back afterwards
  // so that later services can start.
  const System::IniFile::VALUE kept = config["ShadowBufferSize"];
  config.erase("ShadowBufferSize");
  // Reaching ADD_FAILURE means the constructor did not throw. Only std::runtime_error is handled,
  // so an exception of an unrelated type fails the test as well.
  try {
    Media::Direct3DService d3d;
    ADD_FAILURE() << "started without ShadowBufferSize";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ini file parameter invalid format(int) or undefined."), std::string::npos)
        << e.what();
  }
  config["ShadowBufferSize"] = kept;
  Media::Direct3DService::setWarningHandler([](const std::wstring&, const std::wstring&) {});
  Setting::SettingService::release();
}

TEST(Direct3DService, EveryStateAndBuiltInShaderIsCreated)
{
  GpuTest::service();
  auto& set = Resource::SharedResourceSet::require();
  for (std::size_t i = 0; i < Shader::BlendStateList::count; ++i)
    EXPECT_NE(set.blends().get(i), nullptr);
  for (std::size_t i = 0; i < Shader::RasterizerStateList::count; ++i)
    EXPECT_NE(set.rasterizers().get(i), nullptr);
  for (std::size_t i = 0; i < Shader::SamplerStateList::count; ++i)
    EXPECT_NE(set.samplers().get(i)->sampler, 0u);
  // Access is bounds checked: an index past the end throws instead of reading beyond the list. The
  // loop over the blend states stops at `count`, which therefore cannot be more than 22.
  EXPECT_THROW(set.blends().get(22), std::out_of_range);
  std::size_t count = 0;
  const Shader::BuiltinShader* all = Shader::builtinShaders(count);
  // The shaders that effect families load for themselves are not in the shared list.
  const std::set<std::string> familyShaders = {"waveImageWavePixel", "waveImageSpectrumPixel", "waveImageMirrorPixel"};
  // Counted by exclusion and compared with a lower bound. A further shared shader keeps the test
  // passing, while a shader that a family loads for itself counts as shared until its name is in
  // the set.
  const auto shared =
      std::count_if(all, all + count, [&](const Shader::BuiltinShader& s) { return familyShaders.count(s.name) == 0; });
  // At least the YUY2 unpacker and the 30 variants of the textured object shader.
  EXPECT_GE(std::size_t(shared), std::size_t(Shader::PixelShaderList::shaderCount + 31));
  auto& l = shaders();
  // The draw kind says what geometry a shader expects. These must all be Position, as they are
  // drawn through calls such as drawSource and drawConstant, which take no vertex buffer.
  // sampleCopy is Textured because it needs coordinates from the quad, and the object shader is
  // None.
  for (const Media::PixelShader* p : {&l.yuvToRgb,
                                      &l.rgbToYuv,
                                      &l.copy,
                                      &l.fillColor,
                                      &l.white,
                                      &l.copyOffset,
                                      &l.copyOffsetClamped,
                                      &l.copyTwo,
                                      &l.alphaColor,
                                      &l.multiplyAlpha,
                                      &l.offsetMultiplyAlpha,
                                      &l.premultiply,
                                      &l.unpremultiply,
                                      &l.opaqueCopy,
                                      &l.clampPremultiplied,
                                      &l.saturateCopy,
                                      &l.boxAverageX,
                                      &l.boxAverageY,
                                      &l.resample,
                                      &l.brightExtract,
                                      &l.expEncode,
                                      &l.logDecode,
                                      &l.blendComposite,
                                      &l.blendCompositeOffset,
                                      &l.yuy2ToRgb,
                                      &l.premultiplyOffset,
                                      &l.opaqueCopyOffset})
    EXPECT_EQ(p->drawKind(), Media::PixelShader::DrawKind::Position) << "utility shader " << (p - &l.yuvToRgb);
  EXPECT_EQ(l.luminanceMask.drawKind(), Media::PixelShader::DrawKind::Textured);
  EXPECT_EQ(shaders().sampleCopy.drawKind(), Media::PixelShader::DrawKind::Textured);
  EXPECT_EQ(shaders().objectTexturedPixel.drawKind(), Media::PixelShader::DrawKind::None);
  EXPECT_NE(shaders().putPixel.program(), 0u);
}

// Built-in programs are reflected and made on first use: every one links, and one first used by
// two threads at once is reflected and made once and draws on a third context.
TEST(Direct3DService, BuiltInShadersLinkOnFirstUseFromAnyThread)
{
  GpuTest::service();
  std::size_t count = 0;
  const Shader::BuiltinShader* all = Shader::builtinShaders(count);
  // Each entry gets an object of its own, and asking for program() is what has the program made,
  // since loading alone leaves that for the first use. A kind other than "ps" or "vs" is taken as
  // a compute shader.
  for (std::size_t i = 0; i < count; ++i) {
    const std::string kind = all[i].kind;
    std::uint32_t program = 0;
    if (kind == "ps") {
      Media::PixelShader s;
      s.loadBuiltin(all[i]);
      program = s.program();
    } else if (kind == "vs") {
      Media::VertexShader s;
      s.loadBuiltin(all[i]);
      program = s.program();
    } else {
      Media::ComputeShader s;
      s.loadBuiltin(all[i]);
      program = s.program();
    }
    EXPECT_NE(program, 0u) << all[i].name;
  }
  Media::PixelShader white;
  // Loaded on this thread but not yet asked for its program or draw kind, so the two threads below
  // compete for the first use. They ask in opposite order, which lets either question come first.
  white.loadBuiltin(Shader::findBuiltinShader("white"));
  std::uint32_t made[2] = {};
  Media::PixelShader::DrawKind kinds[2] = {};
  std::thread a([&] {
    kinds[0] = white.drawKind();
    made[0] = white.program();
  });
  std::thread b([&] {
    made[1] = white.program();
    kinds[1] = white.drawKind();
  });
  a.join();
  b.join();
  // The joins make it correct to read the plain arrays here. Equal nonzero names show that both
  // threads were given one program; two programs made side by side would have different names.
  EXPECT_NE(made[0], 0u);
  EXPECT_EQ(made[0], made[1]);
  EXPECT_EQ(kinds[0], Media::PixelShader::DrawKind::Position);
  EXPECT_EQ(kinds[1], Media::PixelShader::DrawKind::Position);
  // The target starts as transparent black, so the white read back can only come from the draw on
  // this thread's context.
  auto target = GpuTest::makeBuffer(2, 2, std::vector<Pixel>(4, {0, 0, 0, 0}));
  white.drawConstant(*target, nullptr, nullptr);
  expectNear(GpuTest::readPixels(*target)[3], {1, 1, 1, 1}, 1e-3f, "drawn by the shader made on other threads");
}

TEST(Direct3DService, BlendStateBindsOnceUnlessAFactorIsGiven)
{
  GpuTest::service();
  auto& c = Media::GpuContext::current();
  // Emptied first, so that the first bind really reaches GL and does not find its state already in
  // the slot.
  c.clearSlots();
  const Shader::BlendState* b = Resource::SharedResourceSet::Get()->blends().get(20);
  b->bind();
  EXPECT_EQ(c.stateSlots[Media::GpuContext::BlendSlot], b);
  // Changes GL without the cache knowing. The bind with a factor must still replace this colour
  // although its state already fills the slot, because the slot holds the state's address and says
  // nothing about a factor.
  glBlendColor(0, 0, 0, 0);
  b->bind(); // cached: the blend colour is not touched
  const float factor[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  b->bind(factor);
  float colour[4];
  glGetFloatv(GL_BLEND_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.25f);
  // After this the slot no longer names the state, so the next bind of it goes to GL again.
  GpuTest::service().clearBoundState();
  EXPECT_EQ(c.stateSlots[Media::GpuContext::BlendSlot], nullptr);
}

// CPU reference of the blend modes (premultiplied source s over destination d with opacity a).
Pixel referenceBlend(Pixel s, Pixel d, int mode, float a)
{
  // Returns luminance and two signed colour differences. The first row of weights sums to 1 and
  // the other two to 0, so a grey has its own value as luminance and no colour difference.
  auto ycc = [](float r, float g, float b) {
    return std::array<float, 3>{0.299f * r + 0.587f * g + 0.114f * b, -0.169f * r - 0.331f * g + 0.5f * b,
                                0.5f * r - 0.419f * g - 0.081f * b};
  };
  // Starts as the source, so mode 0 keeps its colour. Below mode 20 the alpha stays that of the
  // source whatever the colour becomes, and both are multiplied by the opacity at the end.
  Pixel c{s[0], s[1], s[2], s[3]};
  for (int i = 0; i < 3; ++i) {
    const float sc = s[std::size_t(i)], dc = d[std::size_t(i)], sa = s[3];
    float v = sc;
    switch (mode) {
    case 1:
      // The destination is scaled by the source's alpha, which puts both terms on the same
      // premultiplied scale. Half-transparent red over white gives 1 * 0.5 + 0.5 = 1 in red, and
      // 0.8 after the opacity.
      v = dc * sa + sc;
      break;
    case 2:
      v = dc * sa - sc;
      break;
    case 3:
      v = dc * sc;
      break;
    case 4:
      v = dc * (sa - sc) + sc;
      break;
    case 5:
      // The two halves meet at dc = 0.5, where both give sc: 2 * 0.5 * sc on one side and 2 * (0.5
      // * (sa - sc) + sc) - sa on the other. Which branch takes the limit itself therefore makes
      // no difference.
      v = dc < 0.5f ? 2 * dc * sc : 2 * (dc * (sa - sc) + sc) - sa;
      break;
    case 6:
      v = std::max(sc, sa * dc);
      break;
    case 7:
      v = std::min(sc, sa * dc);
      break;
    case 10:
      // Clamping to [0, sa] keeps the colour a valid premultiplied one. For half-transparent red
      // over white, red is 0.5 + 0.5 - 0.5 = 0.5 and green 0.5 + 0 - 0.5 = 0.
      v = std::clamp(dc * sa + sc - sa, 0.0f, sa);
      break;
    case 11:
      v = std::clamp(dc * sa + 2 * sc - sa, 0.0f, sa);
      break;
    case 12:
      v = std::fabs(dc * sa - sc);
      break;
    default:
      break;
    }
    c[std::size_t(i)] = v;
  }
  // These two mix channels, so they replace what the loop per channel left in `c`. Mode 8 joins
  // the source's luminance to the destination's colour differences and mode 9 does the reverse.
  // The destination is multiplied by the source's alpha first, so that both parts are on one
  // scale.
  if (mode == 8 || mode == 9) {
    const auto ys = ycc(s[0], s[1], s[2]);
    const auto yd = ycc(s[3] * d[0], s[3] * d[1], s[3] * d[2]);
    const float Y = mode == 8 ? ys[0] : yd[0], cb = mode == 8 ? yd[1] : ys[1], cr = mode == 8 ? yd[2] : ys[2];
    c = {Y + 1.402f * cr, Y - 0.344f * cb - 0.714f * cr, Y + 1.772f * cb, s[3]};
  }
  // From here on the result replaces the destination outright, alpha included. The opacity is
  // already inside each formula, so these modes return before the final multiplication, which
  // would apply it twice.
  if (mode >= 20) {
    // Rescales `m` until its alpha is `alpha`, keeping the ratio of colour to alpha. With an alpha
    // of 0 there is no such ratio and the result is transparent black, which is how the reference
    // avoids NaN.
    auto scaleTo = [](Pixel m, float alpha) {
      Pixel o{};
      for (int i = 0; i < 4; ++i)
        o[std::size_t(i)] = m[3] != 0 ? alpha * m[std::size_t(i)] / m[3] : 0;
      return o;
    };
    Pixel m{};
    float alpha = 0;
    if (mode == 20) {
      // Sums both, limits the alpha to 1 and scales the colour to fit. Half-transparent red at
      // opacity 0.8 over white sums to {1.4, 1, 1, 1.4}; the alpha becomes 1 and the colour {1,
      // 0.714, 0.714}.
      alpha = std::min(s[3] * a + d[3], 1.0f);
      for (int i = 0; i < 4; ++i)
        m[std::size_t(i)] = s[std::size_t(i)] * a + d[std::size_t(i)];
      return s[3] * a + d[3] != 0 ? scaleTo(m, alpha) : Pixel{0, 0, 0, 0};
    }
    if (mode == 21) {
      // The colour is that of normal "over" blending, but the alpha is the limited sum. For red
      // over the dark destination, `m` has alpha 0.6 * 0.6 + 0.4 = 0.76, while the result gets 0.4
      // + 0.6 = 1, so the colour is scaled up by 1 / 0.76.
      alpha = std::min(s[3] * a + d[3], 1.0f);
      for (int i = 0; i < 4; ++i)
        m[std::size_t(i)] = d[std::size_t(i)] * (1 - s[3] * a) + s[std::size_t(i)] * a;
    } else if (mode == 22) {
      // Takes the larger alpha instead of a sum: red over the dark destination has max(0.6, 0.4) =
      // 0.6, although the summed `m` has 1.0, so the colour is scaled by 0.6.
      alpha = std::max(d[3], s[3] * a);
      for (int i = 0; i < 4; ++i)
        m[std::size_t(i)] = s[std::size_t(i)] * a + d[std::size_t(i)];
    } else {
      // Mode 23 lets the source take alpha away from the destination and adds no colour. With
      // alpha 0.6 under red at 0.4, 0.2 is left and the colour falls to a third; where the source
      // takes more than there is, the limit of 0 leaves nothing.
      alpha = std::max(d[3] - s[3] * a, 0.0f);
      m = d;
    }
    return scaleTo(m, alpha);
  }
  for (float& v : c)
    v *= a;
  return c;
}

TEST(Direct3DService, BlendCompositeMatchesTheCpuForEveryModeAndNeverGivesNaN)
{
  GpuTest::service();
  // Sources: half-transparent red, opaque grey-blue, fully transparent (kept for the mode 20..23
  // divisions by zero). Destinations: white, dark, transparent.
  const std::vector<Pixel> sources = {{0.5f, 0, 0, 0.5f}, {0.2f, 0.4f, 0.6f, 1}, {0, 0, 0, 0}};
  const std::vector<Pixel> dests = {{1, 1, 1, 1}, {0.1f, 0.3f, 0.2f, 0.6f}, {0, 0, 0, 0}};
  std::vector<Pixel> src, dst;
  // Pairs each source with each destination, nine in all, laid out as one row. A single draw per
  // mode then covers all the pairs, and pixel i of the output belongs to src[i] and dst[i].
  for (const auto& s : sources)
    for (const auto& d : dests) {
      src.push_back(s);
      dst.push_back(d);
    }
  const std::uint32_t n = std::uint32_t(src.size());
  auto source = GpuTest::makeBuffer(n, 1, src);
  auto frame = GpuTest::makeBuffer(n, 1, dst);
  // Has to match the shader's constant block in order and size, an integer followed by a float,
  // because the struct is copied as raw bytes.
  struct Constants {
    std::int32_t blend;
    float alpha;
  } k{};
  // Modes 13 to 19 are left out. The reference would treat such a number like mode 0, so adding
  // one here needs its own case above first.
  for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23}) {
    k = {mode, 0.8f};
    Media::ConstantBufferCommon cb;
    Media::ConstantBufferCommon::create(cb, &k, sizeof k);
    // Filled with a value that is easy to tell from transparent black, so that a pixel the shader
    // discards differs from one it writes as 0.
    auto out = GpuTest::makeBuffer(n, 1, std::vector<Pixel>(n, Pixel{0.25f, 0.25f, 0.25f, 0.25f}));
    Media::GpuContext::current();
    cb.bind(0);
    shaders().blendComposite.drawTwoSources(*out, *source, *frame, nullptr);
    const auto px = GpuTest::readPixels(*out);
    for (std::uint32_t i = 0; i < n; ++i) {
      // A discarded source (alpha below 0.001) leaves the target as it was.
      const Pixel expected =
          src[i][3] < 0.001f ? Pixel{0.25f, 0.25f, 0.25f, 0.25f} : referenceBlend(src[i], dst[i], mode, 0.8f);
      expectNear(px[i], expected, 0.01f, "mode " + std::to_string(mode) + " case " + std::to_string(i));
    }
  }
}

TEST(Direct3DService, PremultiplyUnpremultiplyAndStraightReadBack)
{
  GpuTest::service();
  auto image = Media::createImageBuffer(28, 3, 1);
  // Three pixels in R, G, B, A order with straight alpha: half-transparent, opaque and fully
  // transparent with colour left in it. The upload has to multiply by alpha, so green of the first
  // becomes 128/255 * 128/255, about 0.252.
  const std::uint8_t straight[12] = {255, 128, 0, 128, 10, 20, 30, 255, 200, 200, 200, 0};
  std::memcpy(image->data(), straight, 12);
  Media::ResourceBuffer gpu(*image);
  const auto px = GpuTest::readPixels(gpu);
  expectNear(px[0], {128.0f / 255, 128.0f / 255 * 128 / 255, 0, 128.0f / 255}, 0.004f, "premultiplied");
  expectNear(px[2], {0, 0, 0, 0}, 0.0f, "transparent");

  Media::RenderBuffer frame(10);
  frame.createTexture2D(3, 1);
  shaders().copy.drawViewToRenderBuffer(frame, gpu.getShaderResourceView(), nullptr);
  // With `true` the colour is divided by alpha again: 0.252 / 0.502 gives back 0.502, which is
  // 128. The tolerance of one step allows for rounding on the way through the frame.
  const auto back = frame.convertToImage(28, true);
  // Three pixels take 12 bytes, rounded up to the row alignment of 32.
  ASSERT_EQ(back->pitch(), 32u);
  EXPECT_NEAR(back->data()[0], 255, 1);
  EXPECT_NEAR(back->data()[1], 128, 1);
  EXPECT_NEAR(back->data()[3], 128, 1);
  EXPECT_EQ(back->data()[4], 10);
  for (int i = 8; i < 12; ++i)
    EXPECT_EQ(back->data()[i], 0) << "a transparent pixel reads back as transparent black";
  // Without straight alpha the colour is clamped to [0, alpha].
  auto over = GpuTest::makeBuffer(1, 1, {{0.9f, -0.2f, 0.3f, 0.5f}});
  Media::RenderBuffer overFrame(10);
  overFrame.createTexture2D(1, 1);
  shaders().copy.drawViewToRenderBuffer(overFrame, over->getShaderResourceView(), nullptr);
  const auto clamped = overFrame.convertToImage(87, false);
  EXPECT_NEAR(clamped->data()[2], 128, 1); // red (BGRA order) clamped to alpha
  EXPECT_EQ(clamped->data()[1], 0);
  // Blue is below alpha and only rounded: 0.3 * 255 = 76.5.
  EXPECT_NEAR(clamped->data()[0], 77, 1);
}

TEST(Direct3DService, SamplersBorderMirrorAndClamp)
{
  GpuTest::service();
  // A 2 x 1 texture: red | green. sampleCopy draws it at 6 x 1 with texture coordinates 0..1 over
  // the quad, so we sample at the columns' centres.
  auto tex = GpuTest::makeBuffer(2, 1, {{1, 0, 0, 1}, {0, 1, 0, 1}});
  struct Case {
    std::size_t sampler;
    float u;
    Pixel expected;
  };
  // Each u lies on or beyond the texture's edge. At -0.25 a clamp takes the first texel and a
  // mirror reads 0.25, which is red as well, so one expected value suits both ways. The white
  // expected from sampler 7 is in neither texel and has to come from its border colour.
  const Case cases[] = {
      {5, -0.25f, {0, 0, 0, 0}}, {6, -0.25f, {1, 0, 0, 1}}, {6, 1.25f, {0, 1, 0, 1}}, {3, -0.25f, {1, 0, 0, 1}},
      {3, 1.25f, {0, 1, 0, 1}},  {0, 1.5f, {0, 0, 0, 0}},   {7, 2.0f, {1, 1, 1, 1}},
  };
  auto& set = Resource::SharedResourceSet::require();
  for (const Case& c : cases) {
    // A one-pixel target whose single texture coordinate is the quad's centre (0.5) is moved to u
    // through a translated quad: draw the shared textured quad with a custom vertex buffer instead.
    Media::VertexBufferCommon quad;
    // All four corners carry the same u, so interpolation gives c.u wherever the target's one
    // pixel is sampled. v = 0.5 is the middle of the single row. A vertex is seven floats, which
    // makes the stride of 28 bytes passed below.
    const Media::XYZ_UV v[4] = {{-1, -1, 0, c.u, 0.5f, 1, 0},
                                {1, -1, 0, c.u, 0.5f, 1, 0},
                                {-1, 1, 0, c.u, 0.5f, 1, 0},
                                {1, 1, 0, c.u, 0.5f, 1, 0}};
    Media::VertexBufferCommon::create(quad, v, 4, 28);
    auto out = Media::ResourceBuffer::create(1, 1, 10);
    set.samplers().get(c.sampler)->bind();
    GpuTest::service().setResourceBufferTarget(*out);
    glBindTextureUnit(0, tex->getShaderResourceView());
    set.rasterizers().get(0)->bind();
    set.blends().get(4)->bind();
    set.shaders().fullScreenTexturedVertex.bind();
    set.shaders().sampleCopy.bind();
    GpuTest::service().drawVertexBuffer(quad);
    GpuTest::service().unbindRenderTargets();
    expectNear(GpuTest::readPixels(*out)[0], c.expected, 0.02f,
               "sampler " + std::to_string(c.sampler) + " u " + std::to_string(c.u));
  }
}

TEST(Direct3DService, YuvTablesRoundTripInEveryRange)
{
  GpuTest::service();
  // YUY2 Y = 16, Cb = Cr = 128 is black through a limited-range block; Y = 235 is white.
  auto yuy2 = Media::createImageBuffer(107, 2, 1);
  // A pair of pixels is stored as Y, Cb, Y, Cr, so the two luminances 16 and 235 share one neutral
  // colour difference of 128.
  const std::uint8_t limited[4] = {16, 128, 235, 128};
  std::memcpy(yuy2->data(), limited, 4);
  Media::ResourceBuffer decoded(*yuy2, {1, 0});
  auto px = GpuTest::readPixels(decoded);
  expectNear(px[0], {0, 0, 0, 1}, 0.01f, "limited black");
  expectNear(px[1], {1, 1, 1, 1}, 0.01f, "limited white");
  Media::ResourceBuffer full(*yuy2, {9, 1}); // choice beyond the table: its last entry, full range
  px = GpuTest::readPixels(full);
  expectNear(px[0], {16.0f / 255, 16.0f / 255, 16.0f / 255, 1}, 0.01f, "full range");

  // RGB -> YUY2 -> RGB keeps a colour in both ranges and both tables.
  for (int range : {0, 1}) {
    // The service's two fields steer the conversion to YUY2, while the way back is told its table
    // and range by the options of the upload. Both sides must agree, or the colour shifts.
    GpuTest::service().outputYUVColorRange = range;
    for (const wchar_t* name : {L"BT.601", L"BT.709"}) {
      GpuTest::service().outputYUVColorSpace = name;
      // Both pixels have the same colour because a YUY2 pair shares its colour differences; two
      // different ones would be mixed and could not return exactly.
      auto colour = GpuTest::makeBuffer(2, 1, {{0.8f, 0.3f, 0.1f, 1}, {0.8f, 0.3f, 0.1f, 1}});
      Media::RenderBuffer frame(10);
      frame.createTexture2D(2, 1);
      shaders().copy.drawViewToRenderBuffer(frame, colour->getShaderResourceView(), nullptr);
      auto packed = frame.convertToImage(107, false);
      ASSERT_EQ(packed->format(), 107u);
      // Comparing with a std::wstring compares the characters. Comparing the two literals directly
      // would compare their addresses.
      Media::ResourceBuffer back(*packed, {std::uint32_t(name == std::wstring(L"BT.601") ? 1 : 2), range});
      expectNear(GpuTest::readPixels(back)[0], {0.8f, 0.3f, 0.1f, 1}, 0.02f, "round trip");
    }
  }
  // The service is shared by the tests, so the fields changed in the loops are set back for the
  // conversions that follow.
  GpuTest::service().outputYUVColorSpace.clear();
  GpuTest::service().outputYUVColorRange = 0;
}

TEST(Direct3DService, Yuy2UnpackingByPairsGivesWhatFullWidthTexelsGave)
{
  GpuTest::service();
  // The unpacking as it was: the rows as RG8 texels at full width, three fetches a pixel.
  Media::PixelShader fullWidth;
  // Serves as the reference. Pixels 2 and 3 both take Cb from texel 2 and Cr from texel 3. At
  // width 7 the last pixel, 6, has no right neighbour, so the min() makes it read texel 6 for
  // both.
  fullWidth.loadFromSource("yuy2FullWidth.hlsl", R"(
Texture2D texture0 : register(t0);
cbuffer Constant : register(b0) { float4 transform[4]; float4 offset; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  int2 p = int2(pos.xy);
  float y = texture0.Load(int3(p, 0)).r;
  float cb = texture0.Load(int3(p.x & ~1, p.y, 0)).g;
  float cr = texture0.Load(int3(min(p.x | 1, int(w) - 1), p.y, 0)).g;
  float4 t = float4(cb, y, cr, 1) + offset;
  return float4(dot(transform[0], t), dot(transform[1], t), dot(transform[2], t), dot(transform[3], t));
})",
                           "main");
  // Every byte value in every place of a pair, at an even and an odd width, in both ranges.
  for (const std::uint32_t width : {64u, 7u}) {
    auto image = Media::createImageBuffer(107, width, 8);
    // Byte i gets i / 4 plus 64 for each place in its group of four. At width 64 there are 128 * 8
    // = 1024 bytes, so i / 4 runs from 0 to 255 and each place meets all values; the offsets keep
    // the four places of one pair different.
    for (std::size_t i = 0; i < image->size(); ++i)
      image->data()[i] = std::uint8_t(i / 4 + (i % 4) * 64);
    for (const Media::YuvOptions options : {Media::YuvOptions{1, 0}, Media::YuvOptions{2, 1}}) {
      SCOPED_TRACE(std::to_string(width) + " range " + std::to_string(options.range));
      Media::ResourceBuffer now(*image, options);
      Media::ResourceBuffer rows;
      // Uploads the rows without turning them into RGB, which leaves the conversion to the
      // reference shader.
      rows.uploadImage(*image);
      auto before = Media::ResourceBuffer::create(width, 8, now.format());
      // Picks the same table and range that the constructor of `now` was given, so the two paths
      // differ only in how they fetch the texels.
      const Media::YUVformat::Entry& e = Media::YUVformat::choose(Media::YUVformat::yuvToRgb(), options.choice, 8);
      const Media::YUVformat::Block block = options.range == 0 ? e.limited : e.full;
      Media::ConstantBufferCommon cb;
      Media::ConstantBufferCommon::create(cb, &block, sizeof block);
      fullWidth.drawSourceConstant(*before, rows, &cb, nullptr);
      // Compared without a tolerance: both ways use the same bytes and the same matrix, so the
      // floats must be identical.
      EXPECT_EQ(GpuTest::readPixels(now), GpuTest::readPixels(*before));
    }
  }
}

TEST(Direct3DService, CropAndRegionCopy)
{
  GpuTest::service();
  // Red holds the column and green the row, each divided by 4, so a pixel read back tells where it
  // came from.
  std::vector<Pixel> px;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      px.push_back({float(x) / 4, float(y) / 4, 0, 1});
  auto src = GpuTest::makeBuffer(4, 4, px);
  // The offset places the source at (-1, 2) in the result, so result (x, y) shows source (x + 1, y
  // - 2). (0, 2) shows (1, 0), (2, 5) shows (3, 3), and (3, 2) would need column 4 and stays
  // transparent.
  auto cropped = src->createCropped(6, 6, -1, 2);
  const auto c = GpuTest::readPixels(*cropped);
  expectNear(c[2 * 6 + 0], {0.25f, 0, 0, 1}, 0.001f, "source column 1 at 0");
  expectNear(c[5 * 6 + 2], {0.75f, 0.75f, 0, 1}, 0.001f, "source (3,3) at (2,5)");
  expectNear(c[1 * 6 + 0], {0, 0, 0, 0}, 0, "above");
  expectNear(c[2 * 6 + 3], {0, 0, 0, 0}, 0, "right of the source");

  // A box narrower than the destination copies what it holds and leaves the rest.
  auto dst = GpuTest::makeBuffer(3, 3, std::vector<Pixel>(9, Pixel{0, 0, 1, 1}));
  // Takes the 2 x 2 box at source (1, 1) to the destination's origin, so destination (1, 1) holds
  // source (2, 2), while column 2 keeps its blue.
  dst->copyRegion(*src, 1, 1, 2, 2);
  const auto d = GpuTest::readPixels(*dst);
  expectNear(d[0], {0.25f, 0.25f, 0, 1}, 0.001f, "box origin");
  expectNear(d[1 * 3 + 1], {0.5f, 0.5f, 0, 1}, 0.001f, "box end");
  expectNear(d[2], {0, 0, 1, 1}, 0, "outside the box");
  // A box reaching beyond the source copies only the part inside it.
  dst->copyRegion(*src, 3, 3, 3, 3);
  expectNear(GpuTest::readPixels(*dst)[0], {0.75f, 0.75f, 0, 1}, 0.001f, "clipped box");
}

// Large copies run in bands on the pool's threads: each copy gives what one copy on the calling
// thread gives, also from and into images whose draws are still queued.
TEST(Direct3DService, LargeCopiesInBandsGiveWhatCopiesOnTheCallingThreadGive)
{
  GpuTest::service();
  constexpr std::uint32_t W = 1101, H = 1000;
  std::vector<Pixel> px;
  // Gives each pixel a colour of its own: red and green hold the low eight bits of x and y, and
  // blue combines x / 256 and y / 256. A row or column that lands in the wrong place is therefore
  // visible even when it is off by exactly 256.
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      px.push_back({float(x % 256) / 256, float(y % 256) / 256, float((x / 256) * 8 + y / 256) / 64, 1});
  auto src = GpuTest::makeBuffer(W, H, px);
  const auto at = [&](std::int64_t x, std::int64_t y) { return px[std::size_t(y) * W + std::size_t(x)]; };
  const std::vector<Pixel> blue(std::size_t(W) * H, Pixel{0, 0, 1, 1});
  // Each copy returns the image it wrote; `expected` checks a few of its pixels.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Media::ResourceBuffer>()> run;
    // {x, y} of the copy from {x, y} of the source; -1 the blue it held, -2 transparent.
    std::vector<std::array<std::int64_t, 4>> expected;
  };
  const Case cases[] = {
      {"clone",
       [&] { return std::shared_ptr<Media::ResourceBuffer>(src->clone()); },
       {{0, 0, 0, 0}, {1100, 999, 1100, 999}}},
      {"region, moved and clipped",
       [&] {
         std::shared_ptr<Media::ResourceBuffer> d = GpuTest::makeBuffer(W, H, blue);
         // Destination (x, y) takes source (x + 13, y - 7). Column 1087 reads the last source
         // column, 1100, so 1088 keeps its blue, and so do the rows above 7.
         d->copyRegion(*src, 13, -7, W, H);
         return d;
       },
       {{0, 7, 13, 0}, {1087, 999, 1100, 992}, {1088, 500, -1, -1}, {20, 3, -1, -1}}},
      {"region of a source still being drawn",
       [&] {
         auto drawn = Media::ResourceBuffer::create(W, H, 10);
         std::shared_ptr<Media::ResourceBuffer> d = GpuTest::makeBuffer(W, H, blue);
         // The copy follows at once, while this draw may still be queued. It has to wait for the
         // draw's result, or it would take over whatever the new image held before.
         shaders().copy.drawSource(*drawn, *src, nullptr);
         d->copyRegion(*drawn, 0, 0, W, H);
         return d;
       },
       {{0, 0, 0, 0}, {700, 640, 700, 640}}},
      {"rows into another image",
       [&] {
         std::shared_ptr<Media::ResourceBuffer> d = GpuTest::makeBuffer(W, H, blue);
         // Source rows 100 to 749 go to rows 300 to 949, so rows 299 and 950 are the first ones on
         // either side that must stay blue.
         d->copyRows(*src, 100, 300, 650);
         return d;
       },
       {{5, 300, 5, 100}, {1100, 949, 1100, 749}, {5, 299, -1, -1}, {5, 950, -1, -1}}},
      {"rows within the image",
       [&] {
         std::shared_ptr<Media::ResourceBuffer> d = src->clone();
         // Source and destination are the same image, with rows 0 to 499 going to 500 to 999. The
         // two halves do not overlap, so no row is overwritten before it is read, and the upper
         // half must stay as it was.
         d->copyRows(*d, 0, 500, 500);
         return d;
       },
       {{9, 499, 9, 499}, {9, 500, 9, 0}, {1000, 999, 1000, 499}}},
      {"from a frame still being drawn",
       [&] {
         Media::RenderBuffer frame(10);
         frame.createTexture2D(W, H);
         std::shared_ptr<Media::ResourceBuffer> d = GpuTest::makeBuffer(W, H, blue);
         shaders().copy.drawViewToRenderBuffer(frame, src->getShaderResourceView(), nullptr);
         d->copyFrom(frame);
         return d;
       },
       {{0, 0, 0, 0}, {1100, 999, 1100, 999}}},
      {"cropped",
       [&] { return std::shared_ptr<Media::ResourceBuffer>(src->createCropped(1050, 980, -20, 31)); },
       {{0, 31, 20, 0}, {1049, 979, 1069, 948}, {0, 30, -2, -2}, {1040, 10, -2, -2}}},
  };
  // In the cropped case the source sits at (-20, 31) in the result: (0, 31) shows source (20, 0),
  // (1049, 979) shows (1069, 948), and the rows above 31 are transparent.
  for (const Case& c : cases) {
    std::vector<Pixel> got[2];
    std::int64_t width = 0;
    for (int banded = 0; banded < 2; ++banded) {
      // This switch is shared by the whole process. It is turned on again right after the copy, so
      // the readback and the later tests run with bands whichever pass came before.
      Media::setTexelBands(banded == 1);
      const auto copy = c.run();
      Media::setTexelBands(true);
      got[banded] = GpuTest::readPixels(*copy);
      width = copy->width();
    }
    EXPECT_TRUE(got[0] == got[1]) << c.name;
    for (const auto& e : c.expected) {
      // Uses the width of the copy, because the cropped image is narrower than W and an index
      // built from W would land in other rows.
      const auto i = std::size_t(e[1] * width + e[0]);
      ASSERT_LT(i, got[1].size()) << c.name;
      // The markers are looked at before the source is: at() does no range check, so -1 or -2 must
      // not reach it.
      const Pixel want = e[2] == -1 ? Pixel{0, 0, 1, 1} : e[2] == -2 ? Pixel{0, 0, 0, 0} : at(e[2], e[3]);
      expectNear(got[1][i], want, 0.002f, c.name);
    }
  }
}

TEST(Direct3DService, TextureMadeOnOneThreadDrawsRightOnAnother)
{
  GpuTest::service();
  std::unique_ptr<Media::ResourceBuffer> made;
  std::thread producer([&] {
    made = GpuTest::makeBuffer(2, 2, std::vector<Pixel>(4, Pixel{0.1f, 0.6f, 0.3f, 1}));
    auto inverted = Media::ResourceBuffer::create(2, 2, 10);
    const float c[4] = {0.1f, 0.6f, 0.3f, 1};
    inverted->clear(c);
    // Called after the last write to the texture and before this thread ends. GL contexts that
    // share objects see each other's changes only once the commands making them have completed, so
    // the drawing thread depends on this step.
    made->handOver();
  });
  // The join also orders the two threads' access to `made`, a plain pointer without a lock. The
  // worker starts only after the producer has stored it.
  producer.join();
  std::vector<Pixel> seen;
  std::thread worker([&] {
    auto out = Media::ResourceBuffer::create(2, 2, 10);
    shaders().opaqueCopy.drawSource(*out, *made, nullptr);
    seen = GpuTest::readPixels(*out);
  });
  worker.join();
  ASSERT_EQ(seen.size(), 4u);
  expectNear(seen[3], {0.1f, 0.6f, 0.3f, 1}, 0.001f, "worker");
}

TEST(Direct3DService, A8MaskKeepsTheAlphaAShaderWrites)
{
  GpuTest::service();
  auto mask = Media::ResourceBuffer::create(1, 1, 65);
  auto src = GpuTest::makeBuffer(1, 1, {{0.2f, 0.4f, 0.6f, 0.4f}});
  // The shader writes all four channels, but the mask has room for alpha alone, so the colour
  // reads back as 0. An alpha of 0.4 is exactly 102 of 255, and the tolerance is about one such
  // step.
  shaders().copy.drawSource(*mask, *src, nullptr);
  expectNear(GpuTest::readPixels(*mask)[0], {0, 0, 0, 0.4f}, 0.004f, "mask");
}

TEST(VertexList, EveryFormatDrawsAndShortListsAreRefusedCleanly)
{
  GpuTest::service();
  auto& set = Resource::SharedResourceSet::require();
  auto target = Media::ResourceBuffer::create(8, 8, 10);
  const float clear[4] = {0, 0, 0, 0};
  Media::VertexListQuadPosColor quad;
  // The corners lie at -1 and 1 and the projection below is the identity, so a quad that is drawn
  // covers the whole target and one pixel is enough to tell.
  quad.vertices = {
      {-1, -1, 0.5f, 1, 0, 0, 1}, {1, -1, 0.5f, 1, 0, 0, 1}, {1, 1, 0.5f, 1, 0, 0, 1}, {-1, 1, 0.5f, 1, 0, 0, 1}};
  Media::VertexListTrianglePosColor triangle;
  Shader::ObjectConstants k{};
  for (int i = 0; i < 4; ++i)
    k.projection[i][i] = 1;
  k.alpha = 1;
  set.shaders().objectConstants.update(&k);
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u}) {
    target->clear(clear);
    GpuTest::service().setResourceBufferTarget(*target);
    set.shaders().objectConstants.bind(0);
    set.blends().get(4)->bind();
    set.rasterizers().get(0)->bind();
    Media::VertexListQuadPosColor q;
    // Copies at most the four corners that exist; the fifth vertex is added separately. A list of
    // five must still draw its one complete quad despite the vertex left over.
    q.vertices.assign(quad.vertices.begin(), quad.vertices.begin() + std::ptrdiff_t(std::min<std::size_t>(n, 4)));
    if (n == 5)
      q.vertices.push_back(quad.vertices[0]);
    q.bindShader();
    const bool drew = q.draw();
    GpuTest::service().unbindRenderTargets();
    EXPECT_EQ(drew, n >= 4) << n;
    // Index 9 is pixel (1, 1) of the 8 x 8 target. For short lists it also shows that draw() left
    // the target alone, beyond returning false.
    EXPECT_FLOAT_EQ(GpuTest::readPixels(*target)[9][0], n >= 4 ? 1.0f : 0.0f) << n;
    // No target is bound any more at this point, so for the triangles only the return value is
    // looked at.
    triangle.vertices.assign(quad.vertices.begin(),
                             quad.vertices.begin() + std::ptrdiff_t(std::min<std::size_t>(n, 3)));
    EXPECT_EQ(triangle.draw(), n >= 3) << n;
  }
  // Appending under a transform: positions divided by w, alpha scaled, other formats ignored.
  Media::Float4x4 m;
  // Sets w to 2 for the points transformed, so x = 1 becomes 1 / 2 = 0.5. The alpha of 0.5 comes
  // from the factor passed in, not from w.
  m.m[3][3] = 2;
  Media::VertexListQuadPosUv uv;
  uv.appendTransformed(quad, m, 0.5f);
  EXPECT_TRUE(uv.isEmpty());
  Media::VertexListQuadPosColor copy;
  copy.appendTransformed(quad, m, 0.5f);
  ASSERT_EQ(copy.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(copy.vertices[1].x, 0.5f);
  EXPECT_FLOAT_EQ(copy.vertices[1].a, 0.5f);
  // The quad is centred on the origin: 100 by 50 gives corners at -50 and 50 in x, and at -25 and
  // 25 in y.
  auto& common = Media::VertexListQuadPosUvCommon::getQuad(100, 50);
  EXPECT_FLOAT_EQ(common.vertices[0].x, -50);
  EXPECT_FLOAT_EQ(common.vertices[2].y, 25);
  float n[3];
  const float a[3] = {1, 1, 1};
  // Three equal points span no area, so their normal has length 0. Dividing by that length would
  // give NaN, and the function has to answer with 0 instead.
  Media::faceNormal(a, a, a, n);
  EXPECT_EQ(n[0], 0.0f);
  // With normals: every list format draws through the normal path.
  Media::VertexListTrianglePosUvNorm withNormals;
  // Ten floats a vertex: position, normal, u and v, alpha, and one reserved.
  withNormals.vertices = {
      {0, 0, 0, 0, 0, 1, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 1, 0, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 1, 1, 0}};
  GpuTest::service().setResourceBufferTarget(*target);
  EXPECT_TRUE(withNormals.drawWithNormals());
  // This list has no normals in its vertices and must still draw on this path.
  EXPECT_TRUE(quad.drawWithNormals());
  GpuTest::service().unbindRenderTargets();
}

TEST(ImageBuffer, PitchesAndBitmapHeaders)
{
  struct Case {
    std::uint32_t format, width, pitch;
  };
  // Rows are rounded up to a multiple of 32 bytes: 100 pixels of 4 bytes take 400 and become 416,
  // 100 of 2 bytes take 200 and become 224, while 100 of 8 bytes are 800 and already fit.
  for (const Case& c : {Case{87, 100, 416}, Case{107, 100, 224}, Case{10, 100, 800}, Case{28, 3, 32}}) {
    Media::ImageBuffer image(c.format);
    image.allocate(c.width, 10);
    EXPECT_EQ(image.pitch(), c.pitch) << c.format;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.data()) % 32, 0u);
    EXPECT_EQ(image.size(), std::size_t(c.pitch) * 10);
  }
  Media::ImageBuffer rgba(28);
  rgba.allocate(1, 1);
  // An uncompressed bitmap stores blue first, so an image in R, G, B, A order has no header that
  // would describe it.
  EXPECT_THROW(rgba.getBitmapInfoHeader(), std::runtime_error);
  Media::ImageBuffer huge(28);
  // 100000 * 4 * 100000 is 40,000,000,000 bytes, more than 32 bits can count. The refusal has to
  // be a std::runtime_error; a std::bad_alloc from a real attempt would fail the test.
  EXPECT_THROW(huge.allocate(100000, 100000), std::runtime_error);
  // A 24-bit DIB of width 3 (rows padded to 12 bytes) arrives bottom-up with X bytes 0.
  Media::ImageBuffer bgrx(88);
  bgrx.allocate(3, 2);
  std::uint8_t dib[24] = {};
  // Fills the 9 colour bytes of each 12-byte row, 1 to 9 in the first stored row and 101 to 109 in
  // the second, and leaves the padding at 0.
  for (int i = 0; i < 9; ++i) {
    dib[i] = std::uint8_t(i + 1);
    dib[12 + i] = std::uint8_t(101 + i);
  }
  bgrx.convertFrom(bgrx.getBitmapInfoHeader(), dib);
  // The second stored row is the top of the picture, so row 0 starts with 101. Pixel 1 begins at
  // byte 4 in the image but at byte 3 in the DIB, which holds the value 4.
  EXPECT_EQ(bgrx.row(0)[0], 101);
  EXPECT_EQ(bgrx.row(1)[4], 4);
  EXPECT_EQ(bgrx.row(0)[3], 0);
}

TEST(NoiseTexture, PermutationHoldsEveryValueOnceAndSmoothNoiseSpansItsRange)
{
  GpuTest::service();
  auto& set = Resource::SharedResourceSet::require();
  Media::ResourceBuffer& permutation = set.permutationTexture();
  // Two requests must give the same object, so the table is built once and shared.
  EXPECT_EQ(&permutation, &set.permutationTexture());
  ASSERT_EQ(permutation.width(), 256u);
  EXPECT_EQ(permutation.format(), 41u);
  std::vector<float> values(65536);
  glGetTextureImage(permutation.getShaderResourceView(), 0, GL_RED, GL_FLOAT, GLsizei(values.size() * 4),
                    values.data());
  // Compared before sorting, so this checks the order in the texture as well as the values.
  EXPECT_EQ(values, Media::NoiseTexture::permutationValues());
  std::sort(values.begin(), values.end());
  // Once sorted, place k must hold (k + 0.5) / 65536. A value that was missing or doubled would
  // shift the places between it and its counterpart. Every 997th is looked at, 66 of them.
  for (std::size_t k = 0; k < values.size(); k += 997)
    EXPECT_FLOAT_EQ(values[k], float((double(k) + 0.5) / 65536.0));
  // The first value is not the smallest one, as it would be if the table had been left in sorted
  // order.
  EXPECT_NE(Media::NoiseTexture::permutationValues()[0], 0.5f / 65536);

  const auto smooth = Media::NoiseTexture::smoothNoiseValues();
  // Both ends must be reached exactly, so the noise is stretched to fill its range and not merely
  // kept inside it.
  EXPECT_FLOAT_EQ(*std::min_element(smooth.begin(), smooth.end()), -0.5f);
  EXPECT_FLOAT_EQ(*std::max_element(smooth.begin(), smooth.end()), 0.5f);
  EXPECT_EQ(set.smoothNoiseTexture().height(), 256u);
}

TEST(ResourceConvert, EveryCpuFormatReachesTheCompositionFormat)
{
  GpuTest::service();
  struct Case {
    std::uint32_t format;
    std::vector<std::uint8_t> bytes;
    Pixel expected;
  };
  // Packs four 16-bit channels in the machine's own byte order, the same order in which the
  // image's memory is read.
  auto u16 = [](std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
    std::vector<std::uint8_t> v(8);
    const std::uint16_t c[4] = {r, g, b, a};
    std::memcpy(v.data(), c, 8);
    return v;
  };
  // In the last format 4096 stands for 1.0 and the colour differences are signed around 0. Y =
  // 2048 and Cr = 1024 are 0.5 and 0.25, so red is 0.5 + 1.402 * 0.25 = 0.8505. The fourth channel
  // is 0 in both rows, yet alpha must come out as 1.
  const Case cases[] = {
      {87, {255, 0, 0, 128}, {0, 0, 128.0f / 255, 128.0f / 255}},     // BGRA straight: blue, premultiplied
      {88, {0, 255, 0, 7}, {0, 1, 0, 1}},                             // BGRX: alpha read as 1
      {11, u16(65535, 32768, 0, 65535), {1, 32768.0f / 65535, 0, 1}}, // 16-bit UNORM copied
      {13, u16(4096, 0, 0, 0), {1, 1, 1, 1}},                         // 16-bit Y, Cb, Cr: white
      {13, u16(2048, 0, 1024, 0), {0.5f + 1.402f * 0.25f, 0.5f - 0.714136f * 0.25f, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    auto image = Media::createImageBuffer(c.format, 1, 1);
    std::memcpy(image->data(), c.bytes.data(), c.bytes.size());
    Media::ResourceBuffer gpu(*image, {1, 0});
    EXPECT_EQ(gpu.format(), 10u);
    expectNear(GpuTest::readPixels(gpu)[0], c.expected, 0.003f, "format " + std::to_string(c.format));
  }
  // Float images of the composition format are uploaded as they are.
  auto half = Media::createImageBuffer(10, 1, 1);
  // Half floats: 0x3C00 is 1.0 and 0x3800 is 0.5. Both are exact, so the comparison can use a
  // tolerance of 0.
  const std::uint16_t one[4] = {0x3C00, 0x3800, 0, 0x3C00};
  std::memcpy(half->data(), one, 8);
  Media::ResourceBuffer direct(*half);
  expectNear(GpuTest::readPixels(direct)[0], {1, 0.5f, 0, 1}, 0, "RGBA16F");

  // GPU -> CPU: 16-bit Y, Cb, Cr of white, BGRX opaque, UNORM copy.
  auto white = GpuTest::makeBuffer(1, 1, {{1, 1, 1, 1}});
  Media::RenderBuffer frame(10);
  frame.createTexture2D(1, 1);
  shaders().copy.drawViewToRenderBuffer(frame, white->getShaderResourceView(), nullptr);
  auto ycc = frame.convertToImage(13, false);
  ASSERT_EQ(ycc->format(), 13u);
  // Read as signed numbers, because colour differences may be negative. White has Y = 4096 and no
  // colour difference; two steps are allowed for rounding.
  std::int16_t y[4];
  std::memcpy(y, ycc->data(), 8);
  EXPECT_NEAR(y[0], 4096, 2);
  EXPECT_NEAR(y[1], 0, 2);
  auto bgrx = frame.convertToImage(88, false);
  EXPECT_EQ(bgrx->data()[3], 255);
  auto unorm = frame.convertToImage(11, false);
  std::uint16_t u[4];
  std::memcpy(u, unorm->data(), 8);
  EXPECT_EQ(u[0], 65535);
  auto single = frame.convertToImage(41, false); // any other format: a copy pass into it
  float r = 0;
  std::memcpy(&r, single->data(), 4);
  EXPECT_FLOAT_EQ(r, 1.0f);
}

// A picture of more than a band goes up a band of rows at a time: the same pixels as one upload,
// over a shorter last band and a pitch wider than the rows.
TEST(ResourceConvert, PicturesUploadedInBandsGiveTheWholeUploadsPixels)
{
  GpuTest::service();
  constexpr std::uint32_t W = 61, H = 37;
  for (std::uint32_t format : {28u, 87u, 88u, 11u}) {
    // A fixed seed makes the bytes the same on each run. The padding at the row ends is filled
    // too, so an upload that ignored the pitch would bring wrong pixels into view.
    auto image = Media::createImageBuffer(format, W, H);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < image->size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      image->data()[i] = std::uint8_t(seed >> 16);
    }
    std::vector<Pixel> got[2];
    for (int banded = 0; banded < 2; ++banded) {
      // A band of five rows cuts the 37 rows into seven full bands and a last one of two. The
      // other pass uses 64 MiB, far more than the picture, and so uploads it in one piece.
      Media::ResourceConvert::setUploadBandBytes(banded ? std::size_t(image->pitch()) * 5 : std::size_t(64) << 20);
      Media::ResourceBuffer gpu(*image, {});
      // The band size is shared by the whole process and is set back at once, before an assertion
      // can leave the test.
      Media::ResourceConvert::setUploadBandBytes(std::size_t(64) << 20);
      ASSERT_EQ(gpu.width(), W);
      ASSERT_EQ(gpu.height(), H);
      got[banded] = GpuTest::readPixels(gpu);
    }
    int wrong = 0;
    for (std::size_t i = 0; i < got[0].size(); ++i)
      wrong += got[0][i] != got[1][i];
    EXPECT_EQ(wrong, 0) << "format " << format;
  }
}

namespace {
// Takes one list type through building, transforming and drawing. A 40-byte vertex is one with a
// normal, whose remaining four floats start at index 6 instead of 3. `name` must begin with 'U'
// for lists with texture coordinates, because that letter decides where the alpha is looked for.
template <class List>
void buildTransformDraw(const char* name, std::size_t corners)
{
  List list;
  using V = typename decltype(list.vertices)::value_type;
  for (std::size_t i = 0; i < corners; ++i) {
    // The first four vertices go round the square from (-1, 1). Those from index 4 on all fall on
    // (-1, -1), so the second quad of 8 corners and the second triangle of 6 have no area, but
    // still count as vertices.
    V v{};
    v.x = i == 1 || i == 2 ? 1.0f : -1.0f;
    v.y = i >= 2 ? -1.0f : 1.0f;
    v.z = 0.5f;
    if constexpr (sizeof(V) == 40) {
      v.nz = 1.0f;
    }
    float* tail = reinterpret_cast<float*>(&v) + (sizeof(V) == 40 ? 6 : 3);
    tail[0] = 1.0f; // u or r
    tail[2] = 1.0f; // alpha or b
    tail[3] = 1.0f; // reserved or a
    list.vertices.push_back(v);
  }
  // Points are multiplied as rows, so the move is in the last row of the matrix: x = 1 becomes 2
  // and z = 0.5 becomes 3.5.
  Media::Float4x4 scale; // scale by 2 in x, move 3 in z
  scale.m[0][0] = 2;
  scale.m[3][2] = 3;
  auto copy = list.createEmpty();
  ASSERT_TRUE(copy->isEmpty()) << name;
  copy->appendTransformed(list, scale, 0.5f);
  auto& out = static_cast<List&>(*copy).vertices;
  ASSERT_EQ(out.size(), corners) << name;
  EXPECT_FLOAT_EQ(out[1].x, 2.0f) << name;
  EXPECT_FLOAT_EQ(out[1].z, 3.5f) << name;
  if constexpr (sizeof(V) == 40) {
    // A normal is carried over as the difference of two transformed points, (0.5 + 1 + 3) - (0.5 +
    // 3) = 1, in which the move cancels out.
    EXPECT_FLOAT_EQ(out[1].nz, 1.0f) << name; // T(p + n) - T(p)
  }
  const float* tail = reinterpret_cast<const float*>(&out[1]) + (sizeof(V) == 40 ? 6 : 3);
  const bool uv = name[0] == 'U';
  // With texture coordinates the alpha is the third float of the tail, with a colour the fourth;
  // the test vertex has 1 in both places, so half of that is expected in either case.
  EXPECT_FLOAT_EQ(uv ? tail[2] : tail[3], 0.5f) << name << ": alpha scaled";
  auto target = Media::ResourceBuffer::create(4, 4, 10);
  GpuTest::service().setResourceBufferTarget(*target);
  list.bindShader();
  EXPECT_TRUE(list.draw()) << name;
  list.bindNormalShader();
  EXPECT_TRUE(list.drawWithNormals()) << name;
  // These two are bound without a draw, which shows that each list has shaders for the shadow and
  // depth passes.
  list.bindShadowShader();
  list.bindDepthShader();
  GpuTest::service().unbindRenderTargets();
}
} // namespace

TEST(VertexList, EveryConcreteListBuildsTransformsAndDraws)
{
  GpuTest::service();
  buildTransformDraw<Media::VertexListQuadPosUv>("Uv quad", 4);
  buildTransformDraw<Media::VertexListQuadPosColor>("Color quad", 4);
  buildTransformDraw<Media::VertexListQuadPosUvNorm>("UvNorm quad", 8);
  buildTransformDraw<Media::VertexListQuadPosColorNorm>("ColorNorm quad", 4);
  buildTransformDraw<Media::VertexListTrianglePosUv>("Uv triangles", 3);
  buildTransformDraw<Media::VertexListTrianglePosColor>("Color triangles", 6);
  buildTransformDraw<Media::VertexListTrianglePosUvNorm>("UvNorm triangles", 3);
  buildTransformDraw<Media::VertexListTrianglePosColorNorm>("ColorNorm triangles", 3);
}

TEST(Direct3DService, ADestroyedPixelShaderLeavesTheBoundStateCache)
{
  // Effects' shaders go with their registry; the next shader made at that address would otherwise
  // be taken as already bound, and a sampler bind would read the destroyed one's bindings.
  GpuTest::service();
  auto target = Media::ResourceBuffer::create(2, 2, 10);
  auto shader = std::make_unique<Media::PixelShader>();
  shader->loadBuiltin(Shader::findBuiltinShader("white"));
  shader->drawConstant(*target, nullptr, nullptr);
  // A reference to the cache entry itself, so the check after reset() sees the entry's present
  // value and not a copy taken here.
  const void*& slot = Media::GpuContext::current().stateSlots[Media::GpuContext::PixelShaderSlot];
  ASSERT_EQ(slot, shader.get());
  shader.reset();
  // The destructor must clear the entry. A pointer left behind could equal the address of the next
  // shader, whose bind would then be skipped.
  EXPECT_EQ(slot, nullptr);
  Resource::SharedResourceSet::Get()->samplers().get(1)->bind(); // reaches no destroyed shader
  shaders().copy.drawSource(*target, *GpuTest::makeBuffer(2, 2, std::vector<Pixel>(4, {0, 1, 0, 1})), nullptr);
  expectNear(GpuTest::readPixels(*target)[3], {0, 1, 0, 1}, 1e-3f, "drawn by the next shader");
}

TEST(Direct3DService, ReusedFrameStartsEachCameraOnEmptyDepthAtItsOwnSize)
{
  GpuTest::service();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(4, 2);
  const float stale[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  // Reads both scene buffers in full. One channel is enough, because the stale value fills all
  // four.
  const auto expectEmpty = [&](const char* what) {
    for (Media::ResourceBuffer* buffer : {&frame.getDepthBuffer(), &frame.getTransparentBuffer()})
      for (const auto& p : GpuTest::readPixels(*buffer))
        EXPECT_EQ(p[0], 0.0f) << what;
  };
  // Written all over, as by a draw without bounds.
  frame.getDepthBuffer().clear(stale);
  frame.getTransparentBuffer().clear(stale);
  frame.boundSceneWrite();
  frame.clearSceneDepth();
  expectEmpty("whole");
  // Two draws' pixels, announced by their bounds: the emptying covers both.
  frame.boundSceneWrite(0, 0, 1, 1);
  frame.boundSceneWrite(2, 0, 3, 1);
  frame.getDepthBuffer().clear(stale, 0, 0, 1, 1);
  frame.getTransparentBuffer().clear(stale, 2, 0, 3, 1);
  frame.clearSceneDepth();
  expectEmpty("bounded");
  EXPECT_FALSE(frame.sceneWritten());
  // A frame of another size gets depth of that size.
  frame.createTexture2D(6, 3);
  EXPECT_EQ(frame.getDepthBuffer().width(), 6u);
  EXPECT_EQ(frame.getTransparentDepthBuffer().height(), 3u);
}

// The announced rectangles come back as pieces that cover each pixel of their union once:
// overlapping, held by an earlier one, holding earlier ones, reaching past the frame.
TEST(Direct3DService, SceneWritesComeBackAsRectanglesThatDoNotOverlap)
{
  GpuTest::service();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(16, 12);
  // The fourth rectangle passes the right edge at 16 and the fifth the bottom at 12, so both must
  // be cut to the frame. The third and the last lie wholly inside others.
  const std::array<std::int32_t, 4> announced[] = {{1, 1, 6, 5},  {4, 3, 9, 8},   {2, 2, 4, 4}, {8, 0, 20, 2},
                                                   {0, 9, 3, 30}, {3, 6, 10, 11}, {4, 7, 6, 9}};
  std::vector<int> expected(16 * 12, 0);
  for (const auto& r : announced) {
    frame.boundSceneWrite(r[0], r[1], r[2], r[3]);
    for (int y = std::max(r[1], 0); y < std::min(r[3], 12); ++y)
      for (int x = std::max(r[0], 0); x < std::min(r[2], 16); ++x)
        expected[std::size_t(y * 16 + x)] = 1;
  }
  // Counts instead of marking: a pixel held by two pieces reaches 2 and one left out stays at 0,
  // and either differs from the expected 0 or 1. The loop does not clamp, so the pieces must
  // already lie inside the frame.
  std::vector<int> covered(16 * 12, 0);
  for (const auto& r : frame.sceneWrittenRects())
    for (int y = r[1]; y < r[3]; ++y)
      for (int x = r[0]; x < r[2]; ++x)
        ++covered[std::size_t(y * 16 + x)];
  EXPECT_EQ(covered, expected);
  // While the pieces are exact, this is the one box around them all. Together the rectangles touch
  // all four edges, so it is the whole frame.
  EXPECT_EQ(frame.sceneWritten(), (std::array<std::int32_t, 4>{0, 0, 16, 12}));
  // An unbounded write is the whole frame; the emptying leaves nothing.
  frame.boundSceneWrite();
  EXPECT_EQ(frame.sceneWrittenRects(), (std::vector<std::array<std::int32_t, 4>>{{0, 0, 16, 12}}));
  frame.clearSceneDepth();
  EXPECT_TRUE(frame.sceneWrittenRects().empty());
}

// The driver loaded ahead of the service (as the program's main begins it): the service's thread
// gets the root context, the next threads the contexts made ahead, a later thread one of its own,
// and all of them see one share group. Run in a fresh process, where nothing has opened the
// display yet.
TEST(Direct3DService, DriverLoadedAheadServesTheServiceAndEveryThread)
{
  // This style starts the test program again for the child instead of continuing from a fork,
  // which would inherit a display and contexts opened by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's verdict reaches the parent through its exit code and the line on stderr, and both
  // must match. A failed expectation inside the child would not be counted here, so the checks are
  // gathered in `rootOk` and `good`.
  EXPECT_EXIT(
      {
        Media::GpuDisplay::startOpening();
        GpuTest::service();
        const bool rootOk = Media::GpuDisplay::isOpen() && Media::GpuContext::hasCurrent();
        auto image = GpuTest::makeBuffer(2, 1, {{0.25f, 0.5f, 0.75f, 1}, {1, 0, 0, 1}});
        std::atomic<int> good{0};
        auto readOnNewThread = [&] {
          // Each thread is joined before the next one starts, so the three take their contexts one
          // after another. Reading the right colours shows that a texture made on the root context
          // is visible in theirs.
          std::thread t([&] {
            Media::GpuContext::current();
            const std::vector<Pixel> seen = GpuTest::readPixels(*image);
            if (seen.size() == 2 && std::fabs(seen[0][2] - 0.75f) < 1e-3f && std::fabs(seen[1][0] - 1) < 1e-3f)
              ++good;
          });
          t.join();
        };
        for (int i = 0; i < 3; ++i) // two spare contexts, then one made by its thread
          readOnNewThread();
        std::fprintf(stderr, "root %d, threads that read the image %d\n", rootOk ? 1 : 0, good.load());
        std::exit(rootOk && good == 3 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "root 1, threads that read the image 3");
}
