// The render halves of registered effects that are not built yet. An object that carries one is
// still rendered: a filter passes its image on, an input gives no picture and no sound. Each says
// so in one WARN line, the first time it is met.
#include <mutex>
#include <set>

#include "Effect/ControlEffects.h"
#include "Effect/MediaInputs.h"
#include "Effect/OutputEffects.h"
#include "Render/ObjectContext.h"
#include "System/Log.h"

namespace Effect {
namespace {

void warnPending(const EffectBase& effect)
{
  static std::mutex mutex;
  static std::set<std::wstring> warned;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!warned.insert(effect.displayName).second)
      return;
  }
  System::Log::warnWide("Effect::EffectBase::render", L"effect not rendered yet, skipped [%ls]", effect.displayName);
}

} // namespace

VideoImage ModelLoad::inputVideo(Render::ObjectContext&)
{
  warnPending(*this);
  return nullptr;
}

} // namespace Effect
