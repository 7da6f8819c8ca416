// obj.setanchor: handles an effect script places on the preview for its own parameters — points
// the user drags (a table value parameter or the track items) and guide lines between them. They
// are added only while the preview collects the handles of the focused object; a drag comes back
// to the script effect (Effect::ScriptEffect::moveAnchor).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Anchor/AnchorFlags.h"
#include "Anchor/AnchorList.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Output/OutputView.h"
#include "Effect/Script/ScriptEffect.h"
#include "Media/Gpu/Matrix.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Render/ObjectContext.h"
#include "Setting/SettingService.h"

namespace Plugin::LuaFunctions {
namespace {

using Color = Anchor::AnchorList::Color;

// Far more points than a preview can show; a larger count is the script's mistake, not a size.
constexpr lua_Integer kMaxAnchors = 4096;

struct Request {
  bool table = false;
  const char* name = nullptr; // a parameter name or "track"; none for a table
  lua_Integer count = 0;
  bool xyz = false, inout = false, line = false, loop = false, star = false, arm = false;
  std::optional<lua_Integer> color;
};

// The values of the source of this call on this thread (a table's numbers as read, then the
// padded list). Not a local: reading and writing Lua tables may raise past the frame.
thread_local std::vector<float> anchorValues;

std::optional<Color> styleColor(const char* key)
{
  const Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings)
    return std::nullopt;
  try {
    const System::IniFile::RGBA c = settings->styleColor.getSection().findValue(key).toRGBA();
    return Color{c.r, c.g, c.b, c.a};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The point count; `found` false when the script effect is not on the object (no result). Leaves
// the values to write back into the script's table in anchorValues and says so.
lua_Integer place(const Request& r, bool& found, bool& writeBack)
{
  found = false;
  writeBack = false;
  if (!LuaInstance::current)
    throw std::runtime_error("no script instance.");
  LuaInstance& instance = *LuaInstance::current;
  Render::ObjectContext& context = instance.getRenderVideoTarget();
  Effect::EffectBase& effect = instance.getEffect().scriptEffect();
  if (!context.object)
    return 0;
  std::shared_ptr<Effect::EffectBase> self;
  for (const auto& e : context.object->chain)
    if (e.get() == &effect)
      self = e;
  if (!self)
    return 0;
  found = true;
  auto* script = dynamic_cast<Effect::ScriptEffect*>(&effect);
  const int components = r.xyz ? 3 : 2;
  const bool track = r.name && std::strcmp(r.name, "track") == 0;
  lua_Integer count = r.count;
  if (track) {
    count = 0;
    for (int j = 0; j < components; ++j)
      if (const Effect::EffectItemNumber* item = script ? script->getTrackItem(j) : nullptr)
        count = std::max<lua_Integer>(count, item->pointCount());
  }

  if (!context.anchors || effect.locked || !context.scene || context.focusObject != context.object.get())
    return count;
  const Edit::LayerEntry& entry = context.scene->getLayerEntry(context.object->layerIndex);
  if (entry.settings() && entry.settings()->lock)
    return count;

  const int points = int(std::clamp<lua_Integer>(count, 0, kMaxAnchors));
  const std::size_t total = std::size_t(components) * std::size_t(points);
  if (track)
    anchorValues = script->getTrackAnchorValues(context, components, points);
  else if (r.name)
    anchorValues = script ? script->readValueList(r.name) : std::vector<float>();
  anchorValues.resize(total, 0.0f);
  writeBack = r.name != nullptr;

  // Points in the object's space, taken to the screen as the object is drawn.
  Render::ObjectContext placement = context.parent ? *context.parent : context;
  Effect::OutputView view;
  placement.getOutputView(view);
  const Media::Float4x4 matrix = view.getMatrix();
  auto pointAt = [&](int k) {
    const float* v = anchorValues.data() + std::size_t(k) * std::size_t(components);
    return std::array<float, 3>{v[0], v[1], components == 3 ? v[2] : 0.0f};
  };
  auto screen = [&](const std::array<float, 3>& p) { return Media::transformPoint(p[0], p[1], p[2], matrix); };

  if (r.name) {
    const std::uint32_t kind = r.xyz ? Anchor::AnchorFlags::kScriptPoint3D : Anchor::AnchorFlags::kScriptPoint2D;
    for (int k = 0; k < points; ++k) {
      const std::uint32_t group = !r.inout         ? 0
                                  : 2 * k < points ? Anchor::AnchorFlags::kScriptIn
                                                   : Anchor::AnchorFlags::kScriptOut;
      const std::array<float, 3> p = pointAt(k);
      Anchor::AnchorItem& item =
          context.anchors->addPointAnchor(context.object, self, k, p.data(), matrix, kind | group);
      item.dragMatrix = matrix;
      item.pointA = item.pointB = {p[0], p[1], p[2], 1};
      item.name = r.name;
      item.value = int(total);
    }
  }

  const int groups = r.inout ? 2 : 1;
  const int n = points / groups;
  const Media::Float4 origin = screen({0, 0, 0});
  for (int g = 0; g < groups; ++g) {
    std::optional<Color> color = r.inout ? styleColor(g == 0 ? "AnchorIn" : "AnchorOut") : std::nullopt;
    if (!r.inout) {
      const lua_Integer c = r.color.value_or(0xFFFFFF);
      color = Color{float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f, 1.0f};
    }
    const int first = g * n;
    auto line = [&](const Media::Float4& a, const Media::Float4& b) {
      const Media::Float4 ends[2] = {a, b};
      context.anchors->addLineStrip(&effect, ends, 2, color);
    };
    for (int k = 0; k < n; ++k) {
      const Media::Float4 here = screen(pointAt(first + k));
      if ((r.line || r.loop || r.arm) && k < n - 1)
        line(here, screen(pointAt(first + k + 1)));
      if (r.loop && k == n - 1)
        line(here, screen(pointAt(first)));
      if (r.star || (r.arm && k == n - 1))
        line(here, origin);
    }
  }
  return count;
}

} // namespace

int setanchor(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  const int top = m.lua_gettop(L);
  Request r;
  r.table = m.lua_type(L, 1) == LUA_TTABLE;
  if (!r.table)
    r.name = m.luaL_checklstring(L, 1, nullptr);
  r.count = m.luaL_checkinteger(L, 2);
  // "track" counts its own points.
  if (r.count > kMaxAnchors && !(r.name && std::strcmp(r.name, "track") == 0))
    return m.luaL_error(L, "invalid anchor count");
  for (int i = 3; i <= top; ++i) {
    if (m.lua_type(L, i) != LUA_TSTRING)
      continue;
    const char* option = m.lua_tolstring(L, i, nullptr);
    if (std::strcmp(option, "xyz") == 0)
      r.xyz = true;
    else if (std::strcmp(option, "inout") == 0)
      r.inout = true;
    else if (std::strcmp(option, "line") == 0)
      r.line = true;
    else if (std::strcmp(option, "loop") == 0)
      r.loop = true;
    else if (std::strcmp(option, "star") == 0)
      r.star = true;
    else if (std::strcmp(option, "arm") == 0)
      r.arm = true;
    else if (std::strcmp(option, "color") == 0) {
      if (i == top)
        break;
      r.color = m.luaL_checkinteger(L, ++i);
    }
  }
  anchorValues.clear();
  if (r.table) {
    m.lua_pushnil(L);
    while (m.lua_next(L, 1)) {
      if (m.lua_type(L, -1) == LUA_TNUMBER)
        anchorValues.push_back(float(m.lua_tonumber(L, -1)));
      m.pop(L, 1);
    }
  }

  bool found = false, writeBack = false;
  lua_Integer count = 0;
  luaGuard(L, [&] {
    count = place(r, found, writeBack);
    return 0;
  });
  if (!found)
    return 0;
  // The script's global table of the parameter's name sees the padded list.
  if (writeBack) {
    LuaInstance::current->pushGlobal(L, r.name);
    if (m.lua_type(L, -1) == LUA_TTABLE)
      for (std::size_t i = 0; i < anchorValues.size(); ++i) {
        m.lua_pushnumber(L, anchorValues[i]);
        m.lua_rawseti(L, -2, int(i) + 1);
      }
    m.pop(L, 1);
  }
  m.lua_pushinteger(L, count);
  return 1;
}

} // namespace Plugin::LuaFunctions
