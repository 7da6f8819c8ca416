/*
 * Finds preset targets by display name with a linear walk in list order; findTarget answers null
 * for a missing name, while getTarget throws, so the caller decides whether absence is an error.
 */
#include "Effect/Preset/EffectPresetTargetList.h"

#include "System/Exception.h"

namespace Effect {

const EffectPresetTarget* EffectPresetTargetList::findTarget(const std::wstring& name) const
{
  for (const EffectPresetTarget& t : targets)
    if (t.name == name)
      return &t;
  return nullptr;
}

EffectPresetTarget& EffectPresetTargetList::getTarget(const std::wstring& name)
{
  for (EffectPresetTarget& t : targets)
    if (t.name == name)
      return t;
  throw System::makeException("Effect::EffectPresetTargetList::getTarget", "not found effect preset target.");
}

} // namespace Effect
