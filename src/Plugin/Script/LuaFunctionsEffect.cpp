// obj.effect: the filters after the script's own effect, or one built-in filter by name with item
// values, applied to the object image of the run.
#include <cstring>
#include <string>

#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItem.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Render/ObjectContext.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin::LuaFunctions {
namespace {

constexpr int kMaxArguments = 256;

struct Argument {
  const char* text;
  bool isNumber;
};

// The image goes through the filter and comes back into the instance, with the variables read
// back before and written again after.
template <class Filter>
void filterObjectImage(LuaInstance& instance, Filter filter)
{
  instance.getObjectVariables();
  Effect::VideoImage image = instance.takeObjectBuffer();
  instance.setObjectBuffer(filter(std::move(image)));
  instance.setObjectVariables();
}

void applyNamedFilter(LuaInstance& instance, Render::ObjectContext& context, const Argument* arguments, int count)
{
  const std::wstring name = System::utf8ToWide(arguments[0].text);
  Effect::EffectService* service = Effect::EffectService::Get();
  std::shared_ptr<Effect::EffectBase> effect = service ? service->createEffect(name) : nullptr;
  const auto media = effect ? effect->media : Effect::MediaType::Audio;
  if (!effect || effect->type != Effect::EffectType::Filter ||
      (media != Effect::MediaType::Video && media != Effect::MediaType::VideoAudio)) {
    System::Log::scriptWide(instance.scriptName().c_str(), L"invalid filter effect. effect=%ls", name.c_str());
    return;
  }
  for (int i = 1; i + 1 < count; i += 2) {
    const std::wstring itemName = System::utf8ToWide(arguments[i].text);
    const std::string value = arguments[i + 1].text;
    if (Effect::EffectItem* item = effect->findItem(itemName)) {
      if (arguments[i + 1].isNumber)
        item->fromNumberText(value);
      else
        item->fromString(value);
    } else if (Effect::EffectItem* legacy = effect->findLegacyItem(itemName)) {
      legacy->fromLegacyParameter(value, itemName, effect->displayName, arguments[i + 1].isNumber);
    } else {
      System::Log::scriptWide(instance.scriptName().c_str(), L"invalid filter effect param. effect=%ls param=%ls",
                              name.c_str(), itemName.c_str());
    }
  }
  filterObjectImage(instance, [&](Effect::VideoImage image) { return effect->filterVideo(std::move(image), context); });
}

} // namespace

int effect(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  // Every argument is read before any C++ object lives (a wrong type raises with longjmp).
  Argument arguments[kMaxArguments];
  const int top = m.lua_gettop(L);
  const int count = top < kMaxArguments ? top : kMaxArguments;
  if (count > 0)
    arguments[0] = {m.luaL_checklstring(L, 1, nullptr), false};
  for (int i = 1; i < count; ++i) {
    // The type first: lua_tolstring turns a number on the stack into a string.
    const bool isNumber = m.lua_type(L, i + 1) == LUA_TNUMBER;
    const char* text = m.lua_tolstring(L, i + 1, nullptr);
    arguments[i] = {text ? text : "", isNumber};
  }
  return luaGuard(L, [&] {
    if (!LuaInstance::current)
      throw std::runtime_error("no script instance.");
    LuaInstance& instance = *LuaInstance::current;
    Render::ObjectContext& context = instance.getRenderVideoTarget();
    if (!instance.objectImage || instance.objectImage->width() == 0 || instance.objectImage->height() == 0)
      return 0;
    if (count == 0) {
      const Effect::EffectBase* self = &instance.getEffect().scriptEffect();
      filterObjectImage(instance, [&](Effect::VideoImage image) {
        return context.applyVideoFilters(std::move(image), self, nullptr);
      });
    } else {
      applyNamedFilter(instance, context, arguments, count);
    }
    return 0;
  });
}

} // namespace Plugin::LuaFunctions
