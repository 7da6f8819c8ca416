// obj.getpoint: a movement script's view of the number item it moves — the values at the points,
// its linked group, the position in time, the movement's options and the easing curve.
#include <algorithm>
#include <cstring>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Render/ObjectContext.h"
#include "Render/SectionInfo.h"

namespace Plugin::LuaFunctions {
namespace {

// Far more than any group or script asks for; a larger count is the script's mistake.
constexpr lua_Integer kMaxPointValues = 4096;

// Why answer produced no value. The reason is carried back so that getpoint can raise the Lua
// error after luaGuard has returned: luaL_error does not return to its caller, and raised inside
// answer it could jump past live C++ objects. None together with zero results is a normal outcome,
// as for a count below 1.
enum class Failure { None, Target, TimecontrolOption, NoParam };

// The Lua arguments in plain form. With numeric set, index, offset and count apply; otherwise name
// and the optional arguments do. name and option point into strings Lua owns, which stay valid
// while the arguments remain on the stack, so they must not be kept beyond the call.
struct Arguments {
  bool numeric = false;
  lua_Integer index = 0;
  bool grouped = false; // getpoint(i, offset [, count])
  lua_Integer offset = 0;
  lua_Integer count = 1;
  const char* name = nullptr;
  bool hasSecond = false;
  double second = 0;
  const char* option = nullptr;
  bool hasThird = false;
  double third = 0;
};

// Converts frames to seconds for a rate stored as a fraction: at rate 30000 and scale 1001, 30
// frames last 30 * 1001 / 30000 = 1.001 seconds.
struct Timing {
  double rate = 30, scale = 1;
  int start = 0, end = 0;
  double seconds(double frames) const { return frames * scale / rate; }
};

Timing timingOf(const Render::ObjectContext& context)
{
  Timing t;
  // Both parts must be positive because each is used as a divisor, rate in seconds() and scale in
  // the "framerate" answer. Otherwise the defaults of 30 and 1 stay.
  if (context.scene && context.scene->videoRate > 0 && context.scene->videoScale > 0) {
    t.rate = context.scene->videoRate;
    t.scale = context.scene->videoScale;
  }
  if (context.object) {
    t.start = context.object->startFrame;
    t.end = context.object->endFrame;
  }
  return t;
}

// The item's place in its linked group and the group's size; 0 and 1 without one.
std::pair<int, int> groupPlace(const Effect::EffectItemNumber& item)
{
  const Effect::EffectItemNumberGroup* group = item.group;
  // The size must never be 0, since callers use it as the right side of %. An unlinked or empty
  // group, or one that does not list the item, therefore counts as a group of one.
  if (!group || !group->linked || group->members.empty())
    return {0, 1};
  const auto& members = group->members;
  const auto it = std::find(members.begin(), members.end(), &item);
  if (it == members.end())
    return {0, 1};
  return {int(it - members.begin()), int(members.size())};
}

// Pushes the results (the stack has room for them); throws the instance's and the item's errors.
int answer(lua_State* L, const Arguments& a, Failure& failure)
{
  const LuaModule& m = *LuaModule::current;
  if (!LuaInstance::current)
    throw std::runtime_error("no script instance.");
  LuaInstance& instance = *LuaInstance::current;
  instance.getMovement();
  const Effect::EffectItemNumber& item = instance.getEffectItem();
  // Stands in when the instance has no context, so the reference always binds. Its scene and
  // object are checked before use, which leaves the default timing and a position of 0.
  static const Render::ObjectContext none;
  const Render::ObjectContext& context = instance.context ? *instance.context : none;
  const Timing timing = timingOf(context);
  const int points = item.pointCount();

  if (a.numeric) {
    // Clamping as lua_Integer comes before the narrowing to int, so a huge script value cannot
    // wrap into a valid index. With 5 points, 1000 becomes 5 and -7 becomes -1.
    const int index = int(std::clamp<lua_Integer>(a.index, -1, std::max(points, 1)));
    if (!a.grouped) {
      m.lua_pushnumber(L, item.valueAt(index));
      return 1;
    }
    if (a.count < 1)
      return 0;
    // The group is cyclic: the offset is taken modulo its size (negative offsets count back).
    const lua_Integer size = groupPlace(item).second;
    // C++ % keeps the sign of the left side, hence the second step: offset -1 in a group of 3
    // gives (-1 + 3) % 3 = 2, the last member. Counts above the size go round again.
    const lua_Integer first = (a.offset % size + size) % size;
    for (lua_Integer k = 0; k < a.count; ++k)
      m.lua_pushnumber(L, item.getGroupItem(int((first + k) % size)).valueAt(index));
    return int(a.count);
  }

  const char* name = a.name;
  if (std::strcmp(name, "index") == 0) {
    m.lua_pushnumber(L, context.object ? item.getSectionPosition(*context.object, context.time) : 0.0);
    return 1;
  }
  if (std::strcmp(name, "num") == 0) {
    m.lua_pushinteger(L, points);
    return 1;
  }
  if (std::strcmp(name, "param") == 0) {
    const std::vector<double>& params = item.getMovementParams();
    // An empty list is an error for the script, not a value of 0, so the script can tell it from a
    // parameter set to 0.
    if (params.empty()) {
      failure = Failure::NoParam;
      return 0;
    }
    m.lua_pushnumber(L, params.front());
    return 1;
  }
  if (std::strcmp(name, "accelerate") == 0 || std::strcmp(name, "decelerate") == 0) {
    // Just two names reach this line, so the first letter is enough to tell them apart.
    const int bit = name[0] == 'a' ? Effect::EffectItemNumber::kAcceleration : Effect::EffectItemNumber::kDeceleration;
    m.lua_pushboolean(L, (item.flags & bit) != 0);
    return 1;
  }
  if (std::strcmp(name, "time") == 0) {
    double frame = context.time;
    if (a.hasSecond) {
      const double i = a.second;
      const Edit::Object* object = context.object.get();
      if (i <= 0)
        frame = timing.start;
      else if (i < points - 1) {
        // i is at least 1 here because getpoint read it as an integer. Sections hold offsets from
        // the start frame: with start 100, sections {30, 75}, 4 points and 30 fps, i = 2 gives
        // frame 175, and 2.5 seconds after the start is subtracted below.
        const std::size_t boundary = std::size_t(i);
        frame = object && boundary <= object->sections.size() ? timing.start + object->sections[boundary - 1]
                                                              : timing.end + 1;
      } else
        frame = timing.end;
    }
    m.lua_pushnumber(L, timing.seconds(frame - timing.start));
    return 1;
  }
  if (std::strcmp(name, "timecontrol") == 0) {
    double progress = instance.getTargetSection().position;
    if (a.hasThird) {
      const double length = timing.seconds(timing.end - timing.start);
      // A time in seconds from the object's start becomes a fraction of its length: 1.5 in a 3
      // second object gives 0.5. A zero length would divide by zero, so it yields 0.
      progress = length <= 0 ? 0.0 : std::clamp(a.third / length, 0.0, 1.0);
    }
    // The option picks only the unit of the curve's result: a section position, seconds or the
    // bare value. A missing option becomes "" so that strcmp never sees null, and it ends as an
    // error.
    const double c = item.evaluateCurve(progress);
    const char* option = a.option ? a.option : "";
    if (std::strcmp(option, "index") == 0) {
      const double frame = timing.start + (timing.end - timing.start) * c;
      m.lua_pushnumber(L, context.object ? item.getSectionPosition(*context.object, frame) : 0.0);
    } else if (std::strcmp(option, "time") == 0) {
      m.lua_pushnumber(L, c * timing.seconds(timing.end - timing.start));
    } else if (std::strcmp(option, "value") == 0) {
      m.lua_pushnumber(L, c);
    } else {
      failure = Failure::TimecontrolOption;
      return 0;
    }
    return 1;
  }
  if (std::strcmp(name, "framerate") == 0) {
    m.lua_pushnumber(L, timing.rate / timing.scale);
    return 1;
  }
  if (std::strcmp(name, "link") == 0) {
    const auto [place, size] = groupPlace(item);
    m.lua_pushinteger(L, place % size);
    m.lua_pushinteger(L, size);
    return 2;
  }
  failure = Failure::Target;
  return 0;
}

} // namespace

int getpoint(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  const int top = m.lua_gettop(L);
  Arguments a;
  // lua_isnumber also accepts strings that convert to a number, so "2" selects a point just as 2
  // does.
  a.numeric = top >= 1 && m.lua_isnumber(L, 1);
  if (a.numeric) {
    a.index = m.luaL_checkinteger(L, 1);
    if (top >= 2) {
      a.grouped = true;
      a.offset = m.luaL_checkinteger(L, 2);
      a.count = top >= 3 ? m.luaL_checkinteger(L, 3) : 1;
      // The limit is tested first, so the cast to int cannot truncate. Stack room must be reserved
      // here because answer pushes one value per item without checking. A count of 0 or less
      // passes and gives no results.
      if (a.count > kMaxPointValues || (a.count > 0 && !m.lua_checkstack(L, int(a.count) + 1)))
        return m.luaL_error(L, "invalid get point count");
    }
  } else {
    a.name = m.luaL_checklstring(L, 1, nullptr);
    // An explicit nil counts as an omitted argument.
    a.hasSecond = top >= 2 && m.lua_type(L, 2) != LUA_TNIL;
    if (std::strcmp(a.name, "timecontrol") == 0) {
      a.option = a.hasSecond ? m.luaL_checklstring(L, 2, nullptr) : nullptr;
      a.hasThird = top >= 3 && m.lua_type(L, 3) != LUA_TNIL;
      a.third = a.hasThird ? m.luaL_checknumber(L, 3) : 0.0;
    } else if (std::strcmp(a.name, "time") == 0 && a.hasSecond) {
      a.second = double(m.luaL_checkinteger(L, 2));
    }
  }
  Failure failure = Failure::None;
  const int results = luaGuard(L, [&] { return answer(L, a, failure); });
  switch (failure) {
  case Failure::None:
    return results;
  case Failure::Target:
    return m.luaL_error(L, "invalid get point target");
  case Failure::TimecontrolOption:
    return m.luaL_error(L, "invalid get point timecontrol option");
  case Failure::NoParam:
    return m.luaL_error(L, "no set param");
  }
  return 0;
}

} // namespace Plugin::LuaFunctions
