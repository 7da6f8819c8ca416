/*
 * Prepares the line and fan clips: the constructors hand the centre group to the anchor handle
 * through positionGroup, and the resources load two shaders per filter and a buffer sized from
 * Constants, which applyClip fills before each draw.
 */
#include "Effect/Filter/ShapeClipFilters.h"

#include "Shader/BuiltinShaders.h"

namespace Effect {

namespace {
const wchar_t kClipping[] = L"クリッピング";
} // namespace

LineClipFilter::LineClipFilter() : EffectClass(L"斜めクリッピング", EffectType::Filter, MediaType::Video)
{
  positionGroup = &center;
  category = kClipping;
}

AngleClipFilter::AngleClipFilter() : EffectClass(L"扇クリッピング", EffectType::Filter, MediaType::Video)
{
  positionGroup = &center;
  category = kClipping;
}

LineClipFilter::CommonResource::CommonResource()
{
  half.loadBuiltin(Shader::findBuiltinShader("lineClipHalf"));
  band.loadBuiltin(Shader::findBuiltinShader("lineClipBand"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
// Direct3D wants constant buffers in multiples of 16 bytes: six floats and two of padding make 32.
static_assert(sizeof(LineClipFilter::Constants) == 32);

AngleClipFilter::CommonResource::CommonResource()
{
  narrow.loadBuiltin(Shader::findBuiltinShader("angleClipNarrow"));
  wide.loadBuiltin(Shader::findBuiltinShader("angleClipWide"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
static_assert(sizeof(AngleClipFilter::Constants) == 48);

} // namespace Effect
