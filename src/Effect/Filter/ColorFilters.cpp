/*
 * Sets up the colour filters: the constructors give each its name and category, and the
 * CommonResource constructors load the built-in shaders and create a constant buffer of the size
 * of that filter's Constants. The static_asserts pin the layout of those structs, so a moved or
 * added field stops the build. ExpandedColorFilter has no such resources.
 */
#include "Effect/Filter/ColorFilters.h"

#include "Media/Gpu/Direct3DService.h"
#include "Shader/BuiltinShaders.h"

namespace Effect {

namespace {
const wchar_t kColor[] = L"色調整";
} // namespace

ColorFilter::ColorFilter() : EffectClass(L"色調補正", EffectType::Filter, MediaType::Video) { category = kColor; }

ColorFilter::CommonResource::CommonResource()
{
  correct.loadBuiltin(Shader::findBuiltinShader("colorCorrection"));
  correctVertex.loadBuiltin(Shader::findBuiltinShader("colorCorrectionVertex"));
  // The in-place shader is loaded only with framebuffer fetch, so inPlace must be checked before
  // correctInPlace is used.
  inPlace = Media::Direct3DService::require().framebufferFetch;
  if (inPlace)
    correctInPlace.loadBuiltin(Shader::findBuiltinShader("colorCorrectionInPlace"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
// Three rows of four floats take 48 bytes; processSaturate and its padding fill the last 16, as
// constant buffer sizes are multiples of 16.
static_assert(sizeof(ColorFilter::Constants) == 64 && offsetof(ColorFilter::Constants, processSaturate) == 48);

MonochromeFilter::MonochromeFilter() : EffectClass(L"単色化", EffectType::Filter, MediaType::Video)
{
  category = kColor;
}

MonochromeFilter::CommonResource::CommonResource()
{
  tint.loadBuiltin(Shader::findBuiltinShader("monochrome"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
static_assert(sizeof(MonochromeFilter::Constants) == 32 && offsetof(MonochromeFilter::Constants, yuv) == 16);

ColorChangeFilter::ColorChangeFilter() : EffectClass(L"特定色域変換", EffectType::Filter, MediaType::Video)
{
  category = kColor;
}

ColorChangeFilter::CommonResource::CommonResource()
{
  convert.loadBuiltin(Shader::findBuiltinShader("colorChange"));
  convertEdge.loadBuiltin(Shader::findBuiltinShader("colorChangeEdge"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
// Nine 4-byte values make 36 bytes, and the three pad floats bring them to 48.
static_assert(sizeof(ColorChangeFilter::Constants) == 48);

// The list is built on the first call and the same one is returned from then on.
const EffectItemSelect::SharedList& ColorShiftFilter::kindList()
{
  static const EffectItemSelect::SharedList list{{0, L"赤緑A"}, {1, L"赤青A"}, {2, L"緑青A"},
                                                 {3, L"赤緑B"}, {4, L"赤青B"}, {5, L"緑青B"}};
  return list;
}

ColorShiftFilter::ColorShiftFilter() : EffectClass(L"色ずれ", EffectType::Filter, MediaType::Video)
{
  category = L"光効果";
}

ColorShiftFilter::CommonResource::CommonResource()
{
  shift.loadBuiltin(Shader::findBuiltinShader("colorShift"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
// Five float pairs end at byte 40; alpha and mode complete the 48 without padding.
static_assert(sizeof(ColorShiftFilter::Constants) == 48 && offsetof(ColorShiftFilter::Constants, alpha) == 40);

ExpandedColorFilter::ExpandedColorFilter() : EffectClass(L"拡張色設定", EffectType::Filter, MediaType::Video)
{
  category = kColor;
}

} // namespace Effect
