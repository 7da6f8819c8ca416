// obj.getvalue: an item, the timing or the display values of the script's object, of the object
// its filters apply to or of the object on another layer, at the run's or another time. The query
// works on a copy of the context, so nothing it changes reaches the running script.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Output/OutputView.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Render/ObjectContext.h"
#include "System/Log.h"

namespace Plugin::LuaFunctions {
namespace {

// How getvalue turns the outcome into Lua results: None returns nothing, Number and Boolean both
// read the same double, and InvalidTarget raises an error.
enum class Answer { None, Number, Boolean, InvalidTarget };

// target points into a string on the Lua stack and is valid only during the call. section has
// meaning only when hasTime is set.
struct Query {
  const char* target;
  bool numeric;
  bool hasTime;
  double seconds;
  bool hasSection;
  lua_Integer section;
};

// The first effect of the chain decides; an empty chain is ruled out before front() is used.
bool isInput(const Edit::Object& object)
{
  return !object.chain.empty() && object.chain.front()->type == Effect::EffectType::Input;
}

bool carriesVideo(const Effect::EffectBase& effect)
{
  return effect.media == Effect::MediaType::Video || effect.media == Effect::MediaType::VideoAudio;
}

// Whether a layer's object counts for "layer N": its first effect carries video and is on, or it
// is a filter object with any effect on.
bool qualifies(const Edit::Object& object)
{
  if (object.chain.empty())
    return false;
  const Effect::EffectBase& first = *object.chain.front();
  if (first.type == Effect::EffectType::Filter) {
    for (const auto& effect : object.chain)
      if (!effect->disabled)
        return true;
    return false;
  }
  return carriesVideo(first) && !first.disabled;
}

Answer evaluate(LuaInstance& instance, const Query& query, double& value)
{
  Render::ObjectContext copy = instance.getRenderVideoTarget();
  std::string_view target = query.target;
  if (target == "scenechange") {
    value = instance.sceneChangeProgress;
    return Answer::Number;
  }
  // Only a numeric target is looked up as a number item. When one is found, the layer and chain
  // switches below are skipped, so it is evaluated on the run's own object.
  const Effect::EffectItemNumber* track = query.numeric ? instance.findNumberItem(query.target) : nullptr;
  if (!track && target.substr(0, 5) == "layer") {
    std::string_view rest = target.substr(5);
    while (!rest.empty() && rest.front() == ' ')
      rest.remove_prefix(1);
    // For "layer 3.x" the number is "3" and the rest, "x", becomes the target further down.
    // Without a dot, substr takes everything up to the end.
    const std::size_t dot = rest.find('.');
    std::string_view number = rest.substr(0, dot);
    while (!number.empty() && number.back() == ' ')
      number.remove_suffix(1);
    int layer = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), layer);
    // from_chars stops at the first character that does not fit, so the end pointer must be
    // checked too: "3a" would otherwise pass as 3. Overflow is reported through ec.
    if (number.empty() || parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) {
      System::Log::scriptWide(instance.scriptName().c_str(), L"invalid layer parameter");
      return Answer::None;
    }
    const bool hasSub = dot != std::string_view::npos;
    // The bare form "layer 3" asks whether an object is there and answers false when it is not;
    // the form with a dot has no value to give and returns nothing.
    const Answer missing = hasSub ? Answer::None : Answer::Boolean;
    value = 0;
    if (!copy.scene || layer < 1 || layer > copy.scene->getLayerCount())
      return missing;
    // Scripts count layers from 1, the scene from 0; the range check above makes the subtraction
    // valid.
    const Edit::LayerEntry& entry = copy.scene->getLayerEntry(layer - 1);
    if (entry.settings()->hide)
      return missing;
    // The lookup uses the run's frame. The query's time is applied later, so it does not change
    // which object is chosen.
    std::shared_ptr<Edit::Object> object = entry.findObjectAt(copy.frame);
    if (!object || !qualifies(*object) || !isInput(*object))
      return missing;
    if (!hasSub) {
      value = 1;
      return Answer::Boolean;
    }
    copy.setCurrent(object);
    target = rest.substr(dot + 1);
  }
  if (!copy.object)
    return Answer::None;
  // For an object that does not start with an input, the query moves to the front of the context's
  // chain. This must come before the object reference below is taken, as that fixes which object
  // supplies the frames and sections.
  if (!track && !isInput(*copy.object) && copy.chain && !copy.chain->empty())
    copy.setCurrent(copy.chain->front());
  const Edit::Object& object = *copy.object;
  const double rate = copy.scene ? copy.scene->videoRate : 30.0;
  const double scale = copy.scene ? copy.scene->videoScale : 1.0;
  if (query.hasTime) {
    // Seconds become frames from the object's start, then the section shifts the origin. With
    // start 100, end 220, sections {30, 75} and 30 fps, 0.5 seconds gives 115; section 2 makes it
    // 190, while section -1 or one past the list adds the full 120 and makes it 235.
    double frame = query.seconds * rate / scale + object.startFrame;
    if (query.hasSection) {
      if (query.section < 0)
        frame += object.endFrame - object.startFrame;
      else if (query.section > 0)
        frame += query.section <= lua_Integer(object.sections.size()) ? object.sections[size_t(query.section - 1)]
                                                                      : object.endFrame - object.startFrame;
    }
    // frame drops the fraction while time keeps it: 190.5 is stored as 190 and 190.5.
    copy.frame = int(frame);
    copy.time = frame;
    copy.setCurrent(copy.object);
  }
  if (track) {
    value = float(track->getValue(copy));
    return Answer::Number;
  }
  if (target == "time") {
    value = (copy.time - object.startFrame) * scale / rate;
    return Answer::Number;
  }
  if (target == "frame_s" || target == "frame_e") {
    value = target == "frame_s" ? object.startFrame : object.endFrame;
    return Answer::Number;
  }
  Effect::OutputView view;
  // Only an input object with a second effect fills the view; otherwise the answers below come
  // from a default-constructed one.
  if (isInput(object) && object.chain.size() >= 2)
    object.chain[1]->getOutputView(view, copy);
  // Maps query names to members of the view, so a plain field needs only a new row. Values that
  // must be computed, such as zoom and aspect, are handled after the loop.
  const struct {
    const char* name;
    float Effect::OutputView::*member;
  } fields[] = {
      {"x", &Effect::OutputView::x},          {"y", &Effect::OutputView::y},
      {"z", &Effect::OutputView::z},          {"rx", &Effect::OutputView::rotationX},
      {"ry", &Effect::OutputView::rotationY}, {"rz", &Effect::OutputView::rotationZ},
      {"sx", &Effect::OutputView::scaleX},    {"sy", &Effect::OutputView::scaleY},
      {"sz", &Effect::OutputView::scaleZ},    {"cx", &Effect::OutputView::centerX},
      {"cy", &Effect::OutputView::centerY},   {"cz", &Effect::OutputView::centerZ},
      {"alpha", &Effect::OutputView::alpha},
  };
  for (const auto& field : fields)
    if (target == field.name) {
      value = view.*field.member;
      return Answer::Number;
    }
  if (target == "zoom") {
    // The largest of the three scales as a percentage: 1, 1.5 and 1 give 150.
    value = double(std::max({view.scaleX, view.scaleY, view.scaleZ})) * 100.0;
    return Answer::Number;
  }
  if (target == "aspect") {
    const double sx = view.scaleX, sy = view.scaleY;
    // Zero for equal scales, positive when y is larger and negative when x is: (1, 2) gives 0.5
    // and (2, 1) gives -0.5. The larger scale is the divisor, and the first test ensures it is
    // above zero.
    value = sx <= 0 && sy <= 0 ? 0.0 : sx < sy ? 1.0 - sx / sy : sy / sx - 1.0;
    return Answer::Number;
  }
  return Answer::InvalidTarget;
}

} // namespace

int getvalue(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  // Every argument is read before any C++ object lives.
  const int top = m.lua_gettop(L);
  Query query{};
  query.numeric = top >= 1 && m.lua_isnumber(L, 1);
  // Null for anything but a string or a number, which becomes the error below. A number is
  // converted to its text in place on the stack.
  query.target = top >= 1 ? m.lua_tolstring(L, 1, nullptr) : nullptr;
  query.hasTime = top >= 2 && m.lua_type(L, 2) != LUA_TNIL;
  query.seconds = query.hasTime ? m.luaL_checknumber(L, 2) : 0.0;
  query.hasSection = query.hasTime && top >= 3 && m.lua_type(L, 3) != LUA_TNIL;
  query.section = query.hasSection ? m.luaL_checkinteger(L, 3) : 0;
  if (!query.target)
    return m.luaL_error(L, "invalid get value target");
  double value = 0;
  Answer answer = Answer::None;
  // The result leaves through the captured answer and value; the returned 0 is unused. Pushing and
  // raising wait until evaluate's copies and shared pointers are gone.
  luaGuard(L, [&] {
    if (!LuaInstance::current)
      throw std::runtime_error("no script instance.");
    answer = evaluate(*LuaInstance::current, query, value);
    return 0;
  });
  switch (answer) {
  case Answer::None:
    return 0;
  case Answer::Number:
    m.lua_pushnumber(L, value);
    return 1;
  case Answer::Boolean:
    m.lua_pushboolean(L, value != 0);
    return 1;
  case Answer::InvalidTarget:
    break;
  }
  return m.luaL_error(L, "invalid get value target");
}

} // namespace Plugin::LuaFunctions
