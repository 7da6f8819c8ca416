// What a script learns of its surroundings, its messages and the bytes of its data parameters.
#include <algorithm>
#include <cstring>
#include <string>

#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemData.h"
#include "Effect/Item/EffectItemText.h"
#include "Plugin/OutputService.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Setting/SettingService.h"
#include "System/Log.h"
#include "System/PerformanceCounter.h"
#include "System/Text.h"

namespace Plugin::LuaFunctions {
namespace {} // namespace

int getinfo(lua_State* L)
{
  const LuaModule& m = api();
  const char* name = m.luaL_checklstring(L, 1, nullptr);
  enum { Clock, ScriptTime, ScriptPath, Saving, ImageMax, Version, Invalid } which = Invalid;
  const char* names[] = {"clock", "script_time", "script_path", "saving", "image_max", "version"};
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(name, names[i]) == 0) {
      which = decltype(which)(i);
      break;
    }
  switch (which) {
  case Clock: {
    const Setting::SettingService* settings = Setting::SettingService::Get();
    const std::int64_t start = settings ? settings->system.counterStart : 0;
    m.lua_pushnumber(L, double(System::PerformanceCounter::now() - start) /
                            double(System::PerformanceCounter::frequency()));
    return 1;
  }
  case ScriptTime: {
    double ms = 0.0;
    if (LuaInstance::current)
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - LuaInstance::current->startTime)
               .count();
    m.lua_pushnumber(L, ms);
    return 1;
  }
  case ScriptPath: {
    // The text is pushed inside the guard's scope; no raise follows while it lives.
    return luaGuard(L, [&] {
      std::string path = System::wideToUtf8(currentInstance().scriptFolder());
      path += '/';
      m.lua_pushlstring(L, path.data(), path.size());
      return 1;
    });
  }
  case Saving: {
    const OutputService* output = OutputService::Get();
    m.lua_pushboolean(L, output && output->getRunningJob() != nullptr);
    return 1;
  }
  case ImageMax:
    m.lua_pushinteger(L, 16384);
    m.lua_pushinteger(L, 16384);
    return 2;
  case Version:
    m.lua_pushinteger(L, 2002300);
    return 1;
  case Invalid:
    break;
  }
  return m.luaL_error(L, "invalid get info name");
}

int data(lua_State* L)
{
  const LuaModule& m = api();
  const char* name = m.luaL_checklstring(L, 1, nullptr);
  void* bytes = nullptr;
  bool found = false;
  const int results = luaGuard(L, [&] {
    Effect::EffectItem* item = currentInstance().getEffect().findScriptItem(std::string("data.") + name);
    if (item && item->kind == Effect::EffectItemKind::Data) {
      auto* dataItem = dynamic_cast<Effect::EffectItemData*>(item);
      if (!dataItem)
        throw std::runtime_error("invalid effect item type.\n\n[Place]\nEffect::EffectItem::to()");
      if (!dataItem->bytes.empty()) {
        bytes = dataItem->bytes.data();
        found = true;
      }
    }
    return 0;
  });
  (void)results;
  if (!found)
    return m.luaL_error(L, "invalid data name");
  m.lua_pushlightuserdata(L, bytes);
  return 1;
}

int mes(lua_State* L)
{
  const LuaModule& m = api();
  size_t length = 0;
  const char* text = m.luaL_checklstring(L, 1, &length);
  return luaGuard(L, [&] {
    // What a run prints is kept to the longest text an item holds: the rest is cut with one WARN
    // line and is not decoded. The bytes are decoded in pieces that end before a byte starting a
    // character, where a piece decodes as it would in the whole text; no more pieces than fill
    // the message (a character takes at most four bytes, a broken sequence more).
    std::wstring& message = currentInstance().messageText;
    constexpr size_t max = Effect::EffectItemText::kMaxLength;
    if (message.size() >= max)
      return 0; // cut already
    const std::string_view bytes(text, length);
    for (size_t from = 0; from < bytes.size() && message.size() <= max;) {
      size_t to = from + std::min(bytes.size() - from, std::max<size_t>(4 * (max - message.size()) + 4, 1 << 16));
      while (to < bytes.size() && (static_cast<unsigned char>(bytes[to]) & 0xC0) == 0x80)
        ++to;
      message += System::utf8ToWide(bytes.substr(from, to - from));
      from = to;
    }
    Effect::EffectItemText::cutToMaxLength(message, "Plugin::LuaFunctions::mes");
    return 0;
  });
}

int debugPrint(lua_State* L)
{
  const LuaModule& m = api();
  size_t length = 0;
  const char* text = m.luaL_checklstring(L, 1, &length);
  return luaGuard(L, [&] {
    const std::wstring line = System::utf8ToWide(std::string_view(text, length));
    System::Log::scriptWide(currentInstance().scriptName().c_str(), L"%ls", line.c_str());
    return 0;
  });
}

int filter(lua_State* L) { return api().luaL_error(L, "unsupported"); }

} // namespace Plugin::LuaFunctions
