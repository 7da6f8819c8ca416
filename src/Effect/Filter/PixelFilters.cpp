/*
 * Sets up the items, option lists, shaders and constant buffers of the pixel filters, whose
 * filterVideo methods do the drawing. Each CommonResource loads its shaders by name; edge and
 * gradation also create a constant buffer, while deinterlace and sharpen rely on the shared small
 * constants. The edge filter's two checks are kept exclusive in itemEvent, and the sharpen filter
 * shares a blur routine as well as its shaders.
 */
#include "Effect/Filter/PixelFilters.h"

#include "Edit/UpdateSection.h"
#include "Effect/Item/EffectEvent.h"
#include "Shader/BuiltinShaders.h"

namespace Effect {

const EffectItemSelect::SharedList& DeinterlaceFilter::methodList()
{
  static const EffectItemSelect::SharedList list{{0, L"奇数"}, {1, L"偶数"}, {2, L"二重化"}};
  return list;
}

DeinterlaceFilter::DeinterlaceFilter() : EffectClass(L"インターレース解除", EffectType::Filter, MediaType::Video)
{
  category = L"加工";
}

DeinterlaceFilter::CommonResource::CommonResource()
{
  deinterlace.loadBuiltin(Shader::findBuiltinShader("deinterlace"));
}

EdgeFilter::EdgeFilter() : EffectClass(L"エッジ抽出", EffectType::Filter, MediaType::Video)
{
  luminance.notify = 1;
  alpha.notify = 1;
  category = L"抽出";
}

EdgeFilter::CommonResource::CommonResource()
{
  colorEdge.loadBuiltin(Shader::findBuiltinShader("edgeColor"));
  luminanceEdge.loadBuiltin(Shader::findBuiltinShader("edgeLuminance"));
  alphaEdge.loadBuiltin(Shader::findBuiltinShader("edgeAlpha"));
  // Has to equal the size of EdgeConstants, as the 64 for the gradation has to equal
  // GradationConstants.
  Media::ConstantBufferCommon::create(constants, nullptr, 32);
}

bool EdgeFilter::itemEvent(EffectEvent& event)
{
  if (event.code != kItemChanged || (event.item() != &luminance && event.item() != &alpha))
    return false;
  // The check just changed wins: with luminance on, turning alpha on clears luminance. Both may be
  // off, and filterVideo then takes the colour edge, so the panels are rebuilt only when a check
  // was cleared here.
  if (luminance.value && alpha.value) {
    (event.item() == &luminance ? alpha : luminance).value = 0;
    event.rebuildPanels();
  }
  return true;
}

ShapeFilter::ShapeFilter() : EffectClass(L"シャープ", EffectType::Filter, MediaType::Video) { category = L"加工"; }

ShapeFilter::CommonResource::CommonResource() { sharpen.loadBuiltin(Shader::findBuiltinShader("sharpen")); }

void ShapeFilter::shareResource(EffectBase& prototype)
{
  EffectClass::shareResource(prototype);
  // The blur is shared apart from the base class's resources, and the cast requires the prototype
  // to be a ShapeFilter too.
  shareBokashi(static_cast<ShapeFilter&>(prototype));
}

const EffectItemSelect::SharedList& GradationFilter::shapeList()
{
  static const EffectItemSelect::SharedList list{{0, L"線形"}, {1, L"円形"}, {2, L"矩形"}, {3, L"凸形"}};
  return list;
}

GradationFilter::GradationFilter() : EffectClass(L"グラデーション", EffectType::Filter, MediaType::Video)
{
  positionGroup = &center;
  category = L"色調整";
}

GradationFilter::CommonResource::CommonResource()
{
  gradation.loadBuiltin(Shader::findBuiltinShader("gradation"));
  Media::ConstantBufferCommon::create(constants, nullptr, 64);
}

} // namespace Effect
