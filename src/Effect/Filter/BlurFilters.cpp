/*
 * Gives the blur filters their names and category, and lets other effects borrow the "ぼかし"
 * routine. resolveBokashi looks its prototype up through findRegisteredPrototype and keeps it;
 * later calls go through bokashi(), which throws if none was found.
 */
#include "Effect/Filter/BlurFilters.h"

#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "System/Exception.h"

namespace Effect {

namespace {
const wchar_t kBlur[] = L"ぼかし";
} // namespace

BokashiFilter::BokashiFilter() : EffectClass(L"ぼかし", EffectType::Filter, MediaType::Video) { category = kBlur; }

BorderBlurFilter::BorderBlurFilter() : EffectClass(L"境界ぼかし", EffectType::Filter, MediaType::Video)
{
  category = kBlur;
}

BlurFilter::BlurFilter() : EffectClass(L"放射ブラー", EffectType::Filter, MediaType::Video) { category = kBlur; }

BlurDirectionFilter::BlurDirectionFilter() : EffectClass(L"方向ブラー", EffectType::Filter, MediaType::Video)
{
  category = kBlur;
}

BokehFilter::BokehFilter() : EffectClass(L"レンズブラー", EffectType::Filter, MediaType::Video) { category = kBlur; }

std::shared_ptr<EffectBase> findRegisteredPrototype(const wchar_t* name)
{
  EffectDefine* define = EffectService::findEffectDefine(name);
  // The blur routines take shaders and constants from the common resources, so a prototype without
  // them counts as not found.
  if (!define || !define->getPrototype() || !define->getPrototype()->hasCommonResource())
    return nullptr;
  return define->getPrototype();
}

void throwDefaultEffectNotFound()
{
  throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found");
}

void BokashiUser::resolveBokashi()
{
  // Casting null gives null, so a failed lookup does not throw here; the error comes at the first
  // use of bokashi().
  bokashi_ = std::dynamic_pointer_cast<BokashiFilter>(findRegisteredPrototype(L"ぼかし"));
}

} // namespace Effect
