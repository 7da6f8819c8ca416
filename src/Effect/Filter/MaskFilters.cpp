/*
 * Sets up the mask filter: its category and position group, the pixel shader and constant buffer
 * its draw uses, and the blur routine it shares with the prototype.
 */
#include "Effect/Filter/MaskFilters.h"

#include "Shader/BuiltinShaders.h"

namespace Effect {

MaskFilter::MaskFilter() : EffectClass(L"マスク", EffectType::Filter, MediaType::Video)
{
  positionGroup = &position;
  category = L"クリッピング";
}

MaskFilter::CommonResource::CommonResource()
{
  mask.loadBuiltin(Shader::findBuiltinShader("maskLuminance"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
static_assert(sizeof(MaskFilter::Constants) == 32);

void MaskFilter::shareResource(EffectBase& prototype)
{
  EffectClass::shareResource(prototype);
  shareBokashi(static_cast<MaskFilter&>(prototype));
}

} // namespace Effect
