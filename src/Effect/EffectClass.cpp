/*
 * Checks that both services behind shared GPU resources exist, and raises the exception that
 * EffectClass::commonResource throws when an instance holds no resource.
 */
#include "Effect/EffectClass.h"

#include "Media/Gpu/Direct3DService.h"
#include "Resource/SharedResourceSet.h"
#include "System/Exception.h"

namespace Effect {

bool gpuResourcesAvailable() { return Media::Direct3DService::Get() && Resource::SharedResourceSet::Get(); }

void throwNoCommonResource(const wchar_t* displayName)
{
  throw System::makeException("Effect::EffectClass::commonResource", "common resource not created.",
                              std::wstring(displayName));
}

} // namespace Effect
