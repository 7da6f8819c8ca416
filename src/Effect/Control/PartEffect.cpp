/*
 * Sets up the partial filter: its constructor, the mask shader and constant buffer its instances
 * share, and the handing on of the blur routine when an instance takes over a prototype's
 * resources.
 */
#include "Effect/Control/PartEffect.h"

#include "Shader/BuiltinShaders.h"

namespace Effect {

PartEffect::PartEffect() : EffectClass(L"部分フィルタ", EffectType::Control, MediaType::Video, 1)
{
  positionGroup = &position;
}

PartEffect::CommonResource::CommonResource()
{
  part.loadBuiltin(Shader::findBuiltinShader("partMask"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
static_assert(sizeof(PartEffect::Constants) == 32);

void PartEffect::shareResource(EffectBase& prototype)
{
  EffectClass::shareResource(prototype);
  shareBokashi(static_cast<PartEffect&>(prototype));
}

} // namespace Effect
