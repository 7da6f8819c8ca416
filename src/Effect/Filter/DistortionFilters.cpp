/*
 * Sets up the distortion filters: their names, categories, shaders and constant buffers, and which
 * displacement controls are shown. The buffers are created without data and filled by each
 * filterVideo before it draws. The displacement method's number ties the parts together, choosing
 * the visible controls here and the shader and constants when drawing.
 */
#include "Effect/Filter/DistortionFilters.h"

#include "Edit/UpdateSection.h"
#include "Effect/Item/EffectEvent.h"
#include "Shader/BuiltinShaders.h"

namespace Effect {

namespace {
const wchar_t kDeformation[] = L"変形";
} // namespace

const EffectItemSelect::SharedList& DisplacementFilter::methodList()
{
  // The numbers are what method.value holds, and both updateItemVisibility and filterVideo compare
  // against them, so they must not be renumbered.
  static const EffectItemSelect::SharedList list{{0, L"移動変形"}, {1, L"拡大変形"}, {2, L"回転変形"}};
  return list;
}

DisplacementFilter::DisplacementFilter()
    : EffectClass(L"ディスプレイスメントマップ", EffectType::Filter, MediaType::Video)
{
  positionGroup = &position;
  method.notify = 1;
  // Brings the controls in line with the initial method before any change event arrives.
  updateItemVisibility();
  category = kDeformation;
}

DisplacementFilter::CommonResource::CommonResource()
{
  moveScale.loadBuiltin(Shader::findBuiltinShader("displacementMoveScale"));
  rotate.loadBuiltin(Shader::findBuiltinShader("displacementRotate"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
static_assert(sizeof(DisplacementFilter::Constants) == 48);

void DisplacementFilter::shareResource(EffectBase& prototype)
{
  EffectClass::shareResource(prototype);
  // The cast requires the prototype to be a DisplacementFilter as well.
  shareBokashi(static_cast<DisplacementFilter&>(prototype));
}

void DisplacementFilter::updateItemVisibility()
{
  // A number outside 0 to 2 hides all five method controls.
  const int m = method.value;
  moveX.hasControl = moveY.hasControl = m == 0 ? 1 : 0;
  scale.hasControl = scaleAspect.hasControl = m == 1 ? 1 : 0;
  turn.hasControl = m == 2 ? 1 : 0;
}

bool DisplacementFilter::itemEvent(EffectEvent& event)
{
  if (event.code == kItemChanged)
    event.rebuildPanels();
  return false;
}

PolarFilter::PolarFilter() : EffectClass(L"極座標変換", EffectType::Filter, MediaType::Video)
{
  category = kDeformation;
}

PolarFilter::CommonResource::CommonResource()
{
  polar.loadBuiltin(Shader::findBuiltinShader("polar"));
  // The literal has to match sizeof(PolarConstants), which is asserted to be 32 beside the drawing
  // code.
  Media::ConstantBufferCommon::create(constants, nullptr, 32);
}

RippleFilter::RippleFilter() : EffectClass(L"波紋", EffectType::Filter, MediaType::Video)
{
  positionGroup = &center;
  category = kDeformation;
}

RippleFilter::CommonResource::CommonResource()
{
  ripple.loadBuiltin(Shader::findBuiltinShader("ripple"));
  Media::ConstantBufferCommon::create(constants, nullptr, 32);
}

RasterFilter::RasterFilter() : EffectClass(L"ラスター", EffectType::Filter, MediaType::Video)
{
  category = kDeformation;
}

RasterFilter::CommonResource::CommonResource()
{
  // One shader for each pairing of direction and random strength; the random pair also reads a
  // noise texture.
  horizontal.loadBuiltin(Shader::findBuiltinShader("rasterHorizontal"));
  vertical.loadBuiltin(Shader::findBuiltinShader("rasterVertical"));
  horizontalRandom.loadBuiltin(Shader::findBuiltinShader("rasterHorizontalRandom"));
  verticalRandom.loadBuiltin(Shader::findBuiltinShader("rasterVerticalRandom"));
  Media::ConstantBufferCommon::create(constants, nullptr, 32);
}

QuakeFilter::QuakeFilter() : EffectClass(L"振動", EffectType::Filter, MediaType::Video)
{
  category = L"アニメーション効果";
}

} // namespace Effect
