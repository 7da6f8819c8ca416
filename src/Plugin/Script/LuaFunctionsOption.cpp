// obj.setoption and obj.getoption: how the script's object is drawn (blend, sampler, culling,
// billboard, draw target, draw state, the camera it is seen through) and what the script may ask
// about it (its tracks' movements, sections, camera, whether handles are collected, the scripts
// around it).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Control/ControlEffects.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/MovementBase.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Render/ControlMatrices.h"
#include "Render/ObjectContext.h"
#include "Render/ResourceCache.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin::LuaFunctions {
namespace {

// One row of a name-to-number table. The rows are plain literals, so the tables below are
// compile-time constants that findNamed walks.
struct NamedValue {
  const char* name;
  int value;
};

// Names and numbers must stay paired, since a script may give either form. setoption clamps a
// numeric blend to 0..23, the highest value listed here, so a mode added above 23 needs that bound
// raised as well.
constexpr NamedValue kBlendNames[] = {
    {"none", 0},  {"add", 1},        {"sub", 2},         {"mul", 3},        {"screen", 4},     {"overlay", 5},
    {"light", 6}, {"dark", 7},       {"brightness", 8},  {"chroma", 9},     {"shadow", 10},    {"light_dark", 11},
    {"diff", 12}, {"alpha_add", 20}, {"alpha_add2", 21}, {"alpha_max", 22}, {"alpha_sub", 23},
};

// Entries of the shared sampler list a script may name.
constexpr NamedValue kSamplerNames[] = {{"clip", 0}, {"clamp", 1}, {"loop", 2}, {"mirror", 3}, {"dot", 5}};

// Exact, case-sensitive linear search that takes the table length from the array type. The -1 for
// an unknown name cannot clash with an entry, because the tables hold no negative values.
template <std::size_t N>
int findNamed(const NamedValue (&table)[N], const char* name)
{
  for (const NamedValue& entry : table)
    if (std::strcmp(entry.name, name) == 0)
      return entry.value;
  return -1;
}

// Both pointers must be non-null, as strcmp reads them without a check.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The camera control that governs the script's object, or none.
Effect::CameraControl* governingCamera(const Render::ObjectContext& context)
{
  const Edit::Object* camera = context.view.camera.get();
  // The chain has to be tested for emptiness before front() is used below.
  if (!camera || camera->chain.empty())
    return nullptr;
  // Only the first effect of the camera object is considered. If it is of another type the cast
  // gives null, which callers treat as having no camera control.
  return dynamic_cast<Effect::CameraControl*>(camera->chain.front().get());
}

// The camera fields a script reads and writes, in the order of the table it gets.
struct CameraParam {
  // setoption and getoption walk these eleven doubles by index starting at x, so their order and
  // number must match kCameraFields and the loops that count to 11.
  double x, y, z, tx, ty, tz, rz, ux, uy, uz, d;
};
// Entry i names the i-th double of CameraParam. Reordering one without the other would silently
// swap values, for example index 6 is rz in both.
constexpr const char* kCameraFields[] = {"x", "y", "z", "tx", "ty", "tz", "rz", "ux", "uy", "uz", "d"};

float sceneHeight(const Render::ObjectContext& context)
{
  // The height is kept at 1 or more so that a zero or negative scene size never reaches the camera
  // calculation. Without a scene, 1080 stands in.
  return context.scene ? float(std::max(context.scene->height, 1)) : 1080.0f;
}

float sceneWidth(const Render::ObjectContext& context)
{
  // Same rule as sceneHeight, with 1920 when there is no scene.
  return context.scene ? float(std::max(context.scene->width, 1)) : 1920.0f;
}

// The record of the camera that applies: the one a camera script's camera opens with, else the
// governing camera's as its matrices were made (after its scripts and earlier writes), else its
// items at this frame.
Effect::CameraRecord cameraRecord(const Render::ObjectContext& context, const Effect::CameraControl& camera)
{
  if (context.openingCamera)
    return *context.openingCamera;
  if (context.view.cameraMatrices)
    return context.view.cameraMatrices->record;
  // The calculation needs the camera as the current object. Switching a copy leaves the context of
  // the running script pointing at its own object.
  Render::ObjectContext copy = context;
  copy.setCurrent(context.view.camera);
  return camera.calcRecord(copy, sceneHeight(context));
}

// Reverse of writtenCamera: an up vector stored as (0, -1, 0) is given to the script with uy = 1,
// and writing that back stores -1 again. The fourth components are not handed out.
CameraParam readCamera(const Effect::CameraRecord& r)
{
  // The up vector is handed out with its sign inverted (scripts count y downwards the other way).
  return {r.eye.x, r.eye.y, r.eye.z, r.target.x, r.target.y, r.target.z, r.tilt, -r.up.x, -r.up.y, -r.up.z, r.focal};
}

// A field that is missing, not a number or not finite counts as 0 (no NaN may reach a matrix).
float field(double value) { return std::isfinite(value) && std::fabs(value) < 1e30 ? float(value) : 0.0f; }

// Builds a complete record from the script's table, so nothing of the previous camera survives. A
// table holding only z = -1024 puts the eye at (0, 0, -1024) and sets the target, up vector, tilt
// and focal value to 0.
Effect::CameraRecord writtenCamera(const CameraParam& p)
{
  Effect::CameraRecord r;
  r.eye = {field(p.x), field(p.y), field(p.z), 1};
  r.target = {field(p.tx), field(p.ty), field(p.tz), 1};
  // The sign flip mirrors readCamera, so both must change together. The last component is 0
  // because this is a direction, while the two points above use 1.
  r.up = {-field(p.ux), -field(p.uy), -field(p.uz), 0};
  r.tilt = field(p.rz);
  r.focal = field(p.d);
  return r;
}

// Writes the record into the camera that applies: the record a camera script's camera opens
// with (its matrices are made from it afterwards), or the governing camera's matrices this object
// is drawn with (the scene's editing view, when it stands in, keeps its own).
void writeCamera(Render::ObjectContext& context, const Effect::CameraRecord& record)
{
  if (context.openingCamera) {
    *context.openingCamera = record;
    return;
  }
  Render::CameraMatrices made;
  // In the free view the existing matrices are copied as they are and only the record changes. The
  // picture stays put, yet the script reads back what it wrote.
  if (context.view.cameraMatrices && context.view.cameraMatrices->freeView) {
    made = *context.view.cameraMatrices;
  } else {
    made = Effect::CameraControl::calcMatrices(record, sceneWidth(context), sceneHeight(context));
    if (context.view.cameraMatrices) {
      // calcMatrices is given just the record and the scene size, so the lights and blooms of the
      // old matrices have to be carried over by hand or they would be dropped.
      made.lights = context.view.cameraMatrices->lights;
      made.blooms = context.view.cameraMatrices->blooms;
    }
  }
  // Stored in both branches, because cameraRecord answers later reads from here.
  made.record = record;
  // A new shared object replaces the old one instead of being edited in place, so other holders of
  // the previous matrices keep seeing them unchanged.
  context.view.cameraMatrices = std::make_shared<const Render::CameraMatrices>(std::move(made));
}

// The script effect `offset` places from this one in the chain of the object that carries it.
std::wstring scriptNameAt(const Render::ObjectContext& context, const Effect::EffectBase& self, long long offset,
                          bool enabledOnly)
{
  const Edit::Object* owner = nullptr;
  // Effects are matched by address, so two effects with equal settings are still told apart.
  auto holds = [&](const Edit::Object* o) {
    if (o)
      for (const auto& e : o->chain)
        if (e.get() == &self)
          return true;
    return false;
  };
  if (holds(context.object.get()))
    owner = context.object.get();
  else if (context.chain)
    for (const auto& o : *context.chain)
      if (holds(o.get())) {
        owner = o.get();
        break;
      }
  // Past this point the owner's chain is known to contain self, which is what lets the unbounded
  // search below end.
  if (!owner)
    return {};
  const auto& chain = owner->chain;
  long long at = 0;
  while (chain[std::size_t(at)].get() != &self)
    ++at;
  const long long step = offset < 0 ? -1 : 1;
  // Counts down only on places that qualify. With enabledOnly, offset 2 and a chain of self, a
  // disabled effect, B and C, the disabled one leaves the count at 2, B lowers it to 1 and C to 0,
  // so C is found. Offset 0 skips the loop and stays on self, even if it is disabled.
  for (long long left = offset < 0 ? -offset : offset; left > 0;) {
    at += step;
    // Running off either end of the chain gives an empty name, not the nearest effect.
    if (at < 0 || at >= (long long)chain.size())
      return {};
    if (!enabledOnly || !chain[std::size_t(at)]->disabled)
      --left;
  }
  // Effects that are not scripts count as places on the way. Landing on one gives an empty name
  // and the search does not go on to the next script.
  const Effect::EffectBase& found = *chain[std::size_t(at)];
  if (found.type != Effect::EffectType::Filter || !dynamic_cast<const Plugin::ScriptInstance*>(&found))
    return {};
  return found.displayName;
}

} // namespace

int setoption(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  const int top = m.lua_gettop(L);
  const char* name = m.luaL_checklstring(L, 1, nullptr);
  // Arguments by option, read before any C++ object lives.
  const char* text = nullptr;
  lua_Integer width = 0, height = 0, integer = 0;
  double number = 0;
  bool flag = false, numeric = false;
  CameraParam camera{};
  if (is(name, "focus_mode") || is(name, "sampler")) {
    // The second argument may be missing or nil for these two options, whereas the draw target's
    // type below is required.
    text = top >= 2 && m.lua_type(L, 2) != LUA_TNIL ? m.luaL_checklstring(L, 2, nullptr) : "";
  } else if (is(name, "drawtarget") || is(name, "dst")) {
    text = m.luaL_checklstring(L, 2, nullptr);
    // The size is all or nothing: once a third argument is present, the fourth must be an integer
    // too or Lua raises an error.
    if (top >= 3) {
      width = m.luaL_checkinteger(L, 3);
      height = m.luaL_checkinteger(L, 4);
    }
  } else if (is(name, "blend")) {
    // lua_isnumber also accepts strings that convert to numbers, so "3" is taken as mode 3 and not
    // looked up as a name.
    numeric = m.lua_isnumber(L, 2) != 0;
    if (numeric)
      number = m.lua_tonumber(L, 2);
    else
      text = m.luaL_checklstring(L, 2, nullptr);
  } else if (is(name, "culling") || is(name, "billboard")) {
    integer = m.luaL_checkinteger(L, 2);
  } else if (is(name, "draw_state")) {
    flag = m.lua_toboolean(L, 2) != 0;
  } else if (is(name, "camera_param")) {
    if (m.lua_type(L, 2) != LUA_TTABLE)
      return m.luaL_error(L, "argument not table");
    double* fields = &camera.x;
    // lua_tonumber gives 0 for a missing or non-numeric field. Each value is popped again, so the
    // stack has the same height after every turn.
    for (int i = 0; i < 11; ++i) {
      m.lua_getfield(L, 2, kCameraFields[i]);
      fields[i] = m.lua_tonumber(L, -1);
      m.pop(L, 1);
    }
  }
  // Checked ahead of the guard, so the later casts of width and height to 32 bits unsigned only
  // see values from 1 to maxSide.
  if (text && (is(name, "drawtarget") || is(name, "dst")) && top >= 3 &&
      (width < 1 || height < 1 || width > Media::ResourceBuffer::maxSide || height > Media::ResourceBuffer::maxSide))
    return m.luaL_error(L, "invalid tempbuffer size (%d/%d)", int(std::max<lua_Integer>(width, -1)),
                        int(std::max<lua_Integer>(height, -1)));
  return luaGuard(L, [&] {
    LuaInstance& instance = currentInstance();
    // Accepted without any effect, so scripts that set them neither fail nor fill the log.
    if (is(name, "antialias") || is(name, "shadow"))
      return 0;
    if (is(name, "draw_state")) {
      instance.getRenderVideoTarget();
      instance.drawState = flag;
      return 0;
    }
    if (is(name, "focus_mode")) {
      // The preview handles keep no fixed-size focus frame: the option is taken and changes nothing.
      instance.getRenderVideoTarget();
      return 0;
    }
    if (is(name, "drawtarget") || is(name, "dst")) {
      Render::ObjectContext& context = instance.getRenderVideoTarget();
      if (is(text, "framebuffer") || is(text, "frm")) {
        instance.drawTarget.reset();
        return 0;
      }
      if (!is(text, "tempbuffer") && !is(text, "tmp"))
        throw std::runtime_error("invalid drawtarget type");
      // Without a resource cache there is nowhere to keep a temporary buffer, so the target is
      // reset just as for "framebuffer".
      if (!context.resources) {
        instance.drawTarget.reset();
        return 0;
      }
      // Giving a size asks for a buffer of that size and wipes it to transparent. Leaving it out
      // selects the buffer already stored under that name with its contents kept, so a script can
      // go on drawing over earlier results.
      if (top >= 3) {
        instance.drawTarget =
            context.resources->getOrCreateBuffer("tempbuffer", std::uint32_t(width), std::uint32_t(height));
        const float transparent[4] = {0, 0, 0, 0};
        instance.drawTarget->clear(transparent);
      } else {
        instance.drawTarget = context.resources->find("tempbuffer");
      }
      return 0;
    }
    if (is(name, "sampler")) {
      Render::ObjectContext& context = instance.getRenderVideoTarget();
      // Empty text takes the script's choice of sampler away again instead of being reported as an
      // invalid name.
      if (!*text) {
        context.view.sampler = nullptr;
        return 0;
      }
      // The number found is an index into the shared sampler list, so "dot" fetches entry 5.
      // Reordering that list would require changing the table.
      const int entry = findNamed(kSamplerNames, text);
      if (entry < 0)
        throw std::runtime_error("invalid shader sampler type");
      context.view.sampler = Resource::SharedResourceSet::require().samplers().get(std::size_t(entry));
      return 0;
    }
    if (is(name, "blend")) {
      Render::ObjectContext& context = instance.getRenderVideoTarget();
      if (numeric) {
        // NaN is sorted out first because clamp would let it through and converting it to int is
        // undefined. Otherwise 30 becomes 23, -4 becomes 0 and 2.9 is cut to 2.
        context.view.blend = std::isnan(number) ? 0 : int(std::clamp(number, 0.0, 23.0));
        return 0;
      }
      const int mode = findNamed(kBlendNames, text);
      if (mode < 0)
        throw std::runtime_error("invalid blend type");
      context.view.blend = mode;
      return 0;
    }
    if (is(name, "culling")) {
      instance.getRenderVideoTarget().view.cullBackFace = integer != 0;
      return 0;
    }
    if (is(name, "billboard")) {
      // Values outside 32 bits stop at the nearest limit instead of wrapping round to an unrelated
      // orientation.
      instance.getRenderVideoTarget().view.orientation =
          std::int32_t(std::clamp<lua_Integer>(integer, INT32_MIN, INT32_MAX));
      return 0;
    }
    if (is(name, "camera_param")) {
      Render::ObjectContext& context = instance.getRenderVideoTarget();
      // Writing needs either an opening camera or a governing control. Without this check
      // writeCamera would give the object camera matrices where no camera applies.
      if (!context.openingCamera && !governingCamera(context))
        throw std::runtime_error("no camera control");
      writeCamera(context, writtenCamera(camera));
      return 0;
    }
    // An unknown option is only logged and the script runs on, unlike getoption, which raises an
    // error.
    System::Log::script(instance.scriptName().c_str(), "invalid set option name=%s", name);
    return 0;
  });
}

int getoption(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  const int top = m.lua_gettop(L);
  const char* name = m.luaL_checklstring(L, 1, nullptr);
  const char* track = nullptr;
  lua_Integer offset = 0;
  bool enabledOnly = false;
  if (is(name, "track_mode")) {
    track = m.lua_tolstring(L, 2, nullptr);
    // The second call is there for its error: it raises Lua's usual bad argument message when the
    // value is neither a string nor a number.
    if (!track)
      track = m.luaL_checklstring(L, 2, nullptr);
  } else if (is(name, "script_name")) {
    offset = top >= 2 && m.lua_type(L, 2) != LUA_TNIL ? m.luaL_checkinteger(L, 2) : 0;
    enabledOnly = top >= 3 && m.lua_toboolean(L, 3) != 0;
  }
  // The guarded part only records what was found, and the pushes and errors come after it. Lua may
  // leave a function by a jump, and by then the strings made inside have been destroyed.
  enum class Kind { Number, Boolean, Text, Camera, InvalidTrack, InvalidName } kind = Kind::Number;
  double number = 0;
  // A plain array needs no destructor, so it can outlive the guarded part. Longer names are cut to
  // 511 bytes plus the terminator.
  char text[512] = "";
  CameraParam camera{};
  luaGuard(L, [&] {
    LuaInstance& instance = currentInstance();
    if (is(name, "track_mode")) {
      instance.getEffect();
      const Effect::EffectItemNumber* item = instance.findNumberItem(track);
      if (!item) {
        kind = Kind::InvalidTrack;
        return 0;
      }
      const Effect::MovementBase* movement = item->movement;
      const std::wstring moved = movement && movement->name ? movement->name : L"";
      // A track without movement answers with the number 0 instead of a name, so scripts get two
      // different result types from this option.
      if (moved.empty() || moved == L"移動無し") {
        number = 0;
        return 0;
      }
      std::snprintf(text, sizeof text, "%s", System::wideToUtf8(moved).c_str());
      kind = Kind::Text;
      return 0;
    }
    if (is(name, "script_name")) {
      Plugin::ScriptInstance& self = instance.getEffect();
      // Falls back to the instance's general context when no render target context is set, so the
      // name can be asked for in either situation. section_num does the same.
      const Render::ObjectContext* context = instance.renderVideoTarget ? instance.renderVideoTarget : instance.context;
      const std::wstring found = context ? scriptNameAt(*context, self.scriptEffect(), offset, enabledOnly) : L"";
      std::snprintf(text, sizeof text, "%s", System::wideToUtf8(found).c_str());
      kind = Kind::Text;
      return 0;
    }
    if (is(name, "section_num")) {
      const Render::ObjectContext* context = instance.renderVideoTarget ? instance.renderVideoTarget : instance.context;
      // The list holds one entry fewer than the number reported: two entries give 3 sections, an
      // empty list gives 1, and so does having no object.
      number = context && context->object ? double(context->object->sections.size() + 1) : 1.0;
      return 0;
    }
    // Unknown names are turned away before the render target is requested, so they end in the
    // invalid name error below.
    if (!is(name, "multi_object") && !is(name, "camera_mode") && !is(name, "camera_param") && !is(name, "gui")) {
      kind = Kind::InvalidName;
      return 0;
    }
    Render::ObjectContext& context = instance.getRenderVideoTarget();
    kind = Kind::Boolean;
    if (is(name, "multi_object"))
      number = context.count != 1;
    else if (is(name, "camera_mode"))
      number = context.view.camera != nullptr || context.openingCamera != nullptr;
    else if (is(name, "gui"))
      number = context.anchors != nullptr;
    else {
      // The control may be null while an opening camera exists. The opening record is therefore
      // chosen first, and the control is dereferenced only when there is none.
      const Effect::CameraControl* control = governingCamera(context);
      if (!control && !context.openingCamera)
        throw std::runtime_error("no camera control");
      camera = readCamera(context.openingCamera ? *context.openingCamera : cameraRecord(context, *control));
      kind = Kind::Camera;
    }
    return 0;
  });
  switch (kind) {
  case Kind::Number:
    m.lua_pushnumber(L, number);
    return 1;
  case Kind::Boolean:
    m.lua_pushboolean(L, number != 0);
    return 1;
  case Kind::Text:
    m.lua_pushstring(L, text);
    return 1;
  case Kind::Camera: {
    m.lua_createtable(L, 0, 11);
    const double* fields = &camera.x;
    // With the number on top the table sits at -2. lua_setfield pops the number, which leaves the
    // table on top as the single result.
    for (int i = 0; i < 11; ++i) {
      m.lua_pushnumber(L, fields[i]);
      m.lua_setfield(L, -2, kCameraFields[i]);
    }
    return 1;
  }
  case Kind::InvalidTrack:
    return m.luaL_error(L, "invalid track name");
  case Kind::InvalidName:
    break;
  }
  return m.luaL_error(L, "invalid get option name");
}

} // namespace Plugin::LuaFunctions
