// The exchange of variables between the render context, the effect's items and `obj`. The
// table is read and written raw: a script's metatable on `obj` or on its globals can neither
// raise an error outside the protected call nor see the exchange.
#include <charconv>
#include <cmath>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemFile.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Item/EffectItemString.h"
#include "Effect/Item/EffectItemText.h"
#include "Effect/Output/OutputView.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Plugin/Script/LuaInstance.h"
#include "Plugin/Script/ScriptInformation.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Render/ObjectContext.h"
#include "System/Exception.h"
#include "System/Text.h"

namespace Plugin {
namespace {

// The fields of `obj` that are the context's own view, in exchange order.
struct ViewField {
  // Key of the field inside `obj`, used as it stands by the raw reads and writes.
  const char* name;
  // Pointer to the member, so one table serves both directions: setObjectVariables reads the view
  // through it and getObjectVariables writes the view through it.
  float Effect::OutputView::*member;
};
// Handed out before the run and read back after it, so a script that changes obj.ox moves the
// view's x.
constexpr ViewField kPlacement[] = {
    {"ox", &Effect::OutputView::x},         {"oy", &Effect::OutputView::y},
    {"oz", &Effect::OutputView::z},         {"rx", &Effect::OutputView::rotationX},
    {"ry", &Effect::OutputView::rotationY}, {"rz", &Effect::OutputView::rotationZ},
    {"cx", &Effect::OutputView::centerX},   {"cy", &Effect::OutputView::centerY},
    {"cz", &Effect::OutputView::centerZ},
};
// The order is part of the meaning: getObjectVariables applies the aspect to entry 0 as the x
// scale and to entry 1 as the y scale.
constexpr ViewField kScale[] = {
    {"sx", &Effect::OutputView::scaleX}, {"sy", &Effect::OutputView::scaleY}, {"sz", &Effect::OutputView::scaleZ}};
// The object's own position (view of the output minus the context's offsets).
constexpr ViewField kPosition[] = {
    {"x", &Effect::OutputView::x}, {"y", &Effect::OutputView::y}, {"z", &Effect::OutputView::z}};

// "%f" of the C locale, whatever LC_NUMERIC says.
std::string fixedText(double value)
{
  // The largest double has 309 digits before the point; with sign, point and six decimals that is
  // 317 characters, so 400 hold every finite value.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc())
    return "0";
  return std::string(buffer, result.ptr);
}

// A Lua string literal holding the text as it is.
std::string quoted(const std::string& text)
{
  // The opening and closing quotes are added even for an empty text, so the result is never empty
  // and setScriptVariables does not turn it into nil.
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\r':
      // A CR LF pair counts as one line break: the LF is skipped here and a single \n escape is
      // written for both. A lone CR gives the same escape.
      if (i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      out += "\\n";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\0':
      out += "\\0";
      break;
    default:
      out += c;
    }
  }
  out += '"';
  return out;
}

// A literal whose escapes the script's header wrote stay escapes, but which cannot end early:
// a bare quote, a line break or a trailing backslash is escaped.
std::string quotedKeepingEscapes(const std::string& text)
{
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      // A backslash in last place has no partner; copied as it is, it would escape the closing
      // quote and leave the literal open.
      if (i + 1 >= text.size()) {
        out += "\\\\";
        break;
      }
      // The character after the backslash is consumed together with it, so an already escaped
      // quote (\") passes through unchanged instead of being escaped a second time.
      const char next = text[++i];
      if (next == '\r' || next == '\n') {
        out += "\\n";
        if (next == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
          ++i;
      } else {
        out += '\\';
        out += next;
      }
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\r' || c == '\n') {
      out += "\\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// Packs the three channels into one number, red highest: red 1, green 2, blue 3 give 65536 + 512 +
// 3 = 66051, written as "66051.000000".
std::string colourValue(const Effect::EffectItem& item)
{
  const auto& colour = dynamic_cast<const Effect::EffectItemColor&>(item);
  return fixedText(double(colour.red) * 65536.0 + double(colour.green) * 256.0 + double(colour.blue));
}

} // namespace

// Leaves `obj` on top of the stack, where the field functions expect it. globals_ is either the
// absolute index 1 or a pseudo-index, so pushing the key first does not shift what it refers to.
LuaInstance::VariableAccessSection::VariableAccessSection(LuaInstance& instance) : instance_(instance)
{
  const LuaModule& m = instance.module_;
  m.lua_pushstring(instance.L_, "obj");
  m.lua_rawget(instance.L_, instance.globals_);
  if (m.lua_type(instance.L_, -1) != LUA_TTABLE) {
    // The destructor does not run for an object whose constructor throws, so the wrong value has
    // to be popped here to keep the stack balanced.
    m.pop(instance.L_, 1);
    throw System::makeException("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
                                "obj table not defined");
  }
}

// Pops exactly one value, so whatever is pushed while the section lives must be gone again by
// then.
LuaInstance::VariableAccessSection::~VariableAccessSection() { instance_.module_.pop(instance_.L_, 1); }

// Needs `obj` on top of the stack; once the name is pushed the table sits at -2. Only a real
// number counts: a missing field, or a string such as "5" that Lua itself would convert, reads as
// 0.
double LuaInstance::getFieldNumber(const char* name)
{
  const LuaModule& m = module_;
  m.lua_pushstring(L_, name);
  m.lua_rawget(L_, -2);
  const double value = m.lua_type(L_, -1) == LUA_TNUMBER ? m.lua_tonumber(L_, -1) : 0.0;
  m.pop(L_, 1);
  return value;
}

// Needs `obj` on top of the stack. Key and value lie above it, hence -3, and the raw set removes
// both, so the table is on top again for the next field.
void LuaInstance::setFieldNumber(const char* name, double value)
{
  const LuaModule& m = module_;
  m.lua_pushstring(L_, name);
  m.lua_pushnumber(L_, value);
  m.lua_rawset(L_, -3);
}

void LuaInstance::setFieldBoolean(const char* name, bool value)
{
  const LuaModule& m = module_;
  m.lua_pushstring(L_, name);
  m.lua_pushboolean(L_, value ? 1 : 0);
  m.lua_rawset(L_, -3);
}

// Keeps `obj` on the stack while the base class computes the values and stores them through the
// virtual field setters, which rely on that position.
void LuaInstance::setObjectVariables()
{
  VariableAccessSection section(*this);
  ScriptPluginInstance::setObjectVariables();
}

// Runs after the script, which may have replaced `obj`; if it is no longer a table the section
// throws before the view is touched.
void LuaInstance::getObjectVariables()
{
  VariableAccessSection section(*this);
  ScriptPluginInstance::getObjectVariables();
}

void ScriptPluginInstance::setObjectVariables()
{
  Render::ObjectContext& video = getRenderVideoTarget();
  setFieldNumber("w", objectImage ? double(objectImage->width()) : 0.0);
  setFieldNumber("h", objectImage ? double(objectImage->height()) : 0.0);
  setFieldNumber("index", double(video.index));
  setFieldNumber("num", double(video.count));
  const Edit::Object* object = video.object.get();
  // Objects carry no number of their own: the instance id of their first effect names them.
  const std::uint64_t id = object && !object->chain.empty() ? std::uint64_t(object->chain.front()->instanceId) : 0;
  setFieldNumber("id", double(id));
  Effect::EffectBase& base = getEffect().scriptEffect();
  setFieldNumber("effect_id", double(std::uint64_t(base.instanceId)));
  const int start = object ? object->startFrame : 0;
  const int end = object ? object->endFrame : 0;
  const double rate = video.scene ? double(video.scene->videoRate) : 30.0;
  const double scale = video.scene ? double(video.scene->videoScale) : 1.0;
  // Counted from the object's start: frame 130 with offset 10 and start 100 gives 20.
  setFieldNumber("frame", double(video.frame - video.frameOffset - start));
  // Frames become seconds through scale / rate: 60 frames at rate 30000 and scale 1001 last 2.002
  // seconds.
  setFieldNumber("time", (video.time - start - video.frameOffset) * scale / rate);
  // The end frame belongs to the object, hence the + 1: start 100, end 199 and offset 0 give 100
  // frames.
  const double totalFrames = double(end - video.frameOffset - start + 1);
  setFieldNumber("totalframe", totalFrames);
  setFieldNumber("totaltime", totalFrames * scale / rate);
  setFieldNumber("framerate", rate / scale);
  setFieldNumber("screen_w", video.scene ? double(video.scene->width) : 0.0);
  setFieldNumber("screen_h", video.scene ? double(video.scene->height) : 0.0);
  setFieldNumber("layer", double(video.layer + 1));
  // Effects of other media get only the fields above; getObjectVariables stops on the same test,
  // so the fields not handed out are not read back as zeros.
  if (base.media != Effect::MediaType::Video)
    return;
  Effect::OutputView out;
  video.getOutputView(out);
  const Effect::OutputView& view = video.view;
  // An output x of 150 with a context offset of 30 gives obj.x = 120, while obj.ox carries the 30.
  // These three are not read back after the run.
  for (const ViewField& f : kPosition)
    setFieldNumber(f.name, double(out.*f.member - view.*f.member));
  for (const ViewField& f : kPlacement)
    setFieldNumber(f.name, double(view.*f.member));
  // Legacy scripts see the scale as zoom (the largest axis) and aspect (the ratio of x and y) and
  // get no sx, sy or sz from here.
  if (information && information->legacy) {
    float zoom = view.scaleX;
    if (view.scaleY > zoom)
      zoom = view.scaleY;
    if (view.scaleZ > zoom)
      zoom = view.scaleZ;
    const double sx = view.scaleX, sy = view.scaleY;
    double aspect = 0.0;
    // The divisor is the larger of the two, so this test keeps it above zero. Scales x 2, y 1 give
    // -0.5; x 1, y 2 give 0.5; equal scales give 0.
    if (sx > 0 || sy > 0)
      aspect = sy > sx ? 1.0 - sx / sy : sy / sx - 1.0;
    setFieldNumber("zoom", double(zoom));
    setFieldNumber("aspect", aspect);
  } else {
    // Neutral values: the real scale is in sx, sy and sz, and what the script puts into zoom and
    // aspect is multiplied in afterwards.
    setFieldNumber("zoom", 1.0);
    setFieldNumber("aspect", 0.0);
    for (const ViewField& f : kScale)
      setFieldNumber(f.name, double(view.*f.member));
  }
  setFieldNumber("alpha", double(view.alpha));
}

void ScriptPluginInstance::getObjectVariables()
{
  Render::ObjectContext& video = getRenderVideoTarget();
  if (getEffect().scriptEffect().media != Effect::MediaType::Video)
    return;
  Effect::OutputView& view = video.view;
  // A field the script removed or set to something other than a number arrives as 0, not as its
  // former value.
  for (const ViewField& f : kPlacement)
    view.*f.member = float(getFieldNumber(f.name));
  if (information && information->legacy) {
    const float zoom = float(getFieldNumber("zoom"));
    float m = std::max({view.scaleX, view.scaleY, view.scaleZ});
    // Without a positive axis there are no proportions to keep and no divisor, so all three axes
    // take the zoom itself.
    if (!(m > 0)) {
      view.scaleX = view.scaleY = view.scaleZ = zoom;
    } else {
      // Scales all axes by one factor so that the largest becomes the zoom: axes 1, 0.5, 1 with
      // zoom 2 become 2, 1, 2. An untouched zoom gives a factor of 1.
      const float k = zoom / m;
      view.scaleX *= k;
      view.scaleY *= k;
      view.scaleZ *= k;
    }
    const float a = float(getFieldNumber("aspect"));
    // The inverse of the aspect computed before the run: the larger of x and y is kept and the
    // other derived from it. With both at 2, aspect 0.5 gives x 1 and y 2, aspect -0.5 gives x 2
    // and y 1.
    const float s = std::max(view.scaleX, view.scaleY);
    if (a < 0) {
      view.scaleX = s;
      view.scaleY = (1 + a) * s;
    } else {
      view.scaleX = (1 - a) * s;
      view.scaleY = s;
    }
  } else {
    const double zoom = getFieldNumber("zoom");
    const double a = getFieldNumber("aspect");
    // Folds zoom and aspect into the axes: sx 2, zoom 1.5 and aspect 0.25 give 2 * 1.5 * 0.75 =
    // 2.25. A positive aspect shrinks x, a negative one y, and z follows the zoom alone.
    double scale[3];
    for (int i = 0; i < 3; ++i)
      scale[i] = getFieldNumber(kScale[i].name) * zoom;
    if (a > 0)
      scale[0] *= 1 - a;
    else if (a < 0)
      scale[1] *= 1 + a;
    for (int i = 0; i < 3; ++i)
      view.*kScale[i].member = float(scale[i]);
  }
  view.alpha = float(getFieldNumber("alpha"));
}

void LuaInstance::appendNumberVariable(const char* name, double value)
{
  prefix_ += name;
  prefix_ += '=';
  prefix_ += fixedText(value);
  prefix_ += ';';
}

// Passes item values in two ways: numbers and checks with a plain key become fields of `obj` at
// once, the others become assignments in prefix_, which executeEffect puts before the script so
// that they run inside its protected call.
void LuaInstance::setScriptVariables()
{
  using Kind = Effect::EffectItemKind;
  // Entries of an earlier run of the same instance would otherwise be assigned again.
  prefix_.clear();
  VariableAccessSection section(*this);
  ScriptInstance& owner = getEffect();
  const Render::ObjectContext& at = *context;
  // A return inside the callback ends only the current item; the walk goes on with the next one.
  owner.forEachScriptItem([&](const std::string& key, Effect::EffectItem& item) {
    // A leading at sign asks for a variable assignment instead of a field: "@size" with 1.5
    // becomes size=1.500000;
    const bool assigned = !key.empty() && key.front() == '@';
    const int kind = int(item.kind);
    std::string value;
    bool hasForm = true; // false: the key without an at sign passes nothing
    switch (kind) {
    case int(Kind::Number): {
      // The value is taken for the render context of this run. Casting to a reference throws
      // std::bad_cast when kind and class of an item disagree.
      const double v = dynamic_cast<const Effect::EffectItemNumber&>(item).getValue(at);
      if (!assigned) {
        setFieldNumber(key.c_str(), v);
        return;
      }
      value = fixedText(v);
      break;
    }
    case int(Kind::Check):
    case int(Kind::CheckInteger): {
      const bool v = dynamic_cast<const Effect::EffectItemCheck&>(item).value != 0;
      if (!assigned) {
        setFieldBoolean(key.c_str(), v);
        return;
      }
      // In Lua the number 0 counts as true, so the two kinds differ for a script: Check assigns
      // true or false, CheckInteger assigns 1.000000 or 0.000000. With a plain key both arrive as
      // a boolean.
      value = kind == int(Kind::Check) ? (v ? "true" : "false") : fixedText(v ? 1.0 : 0.0);
      break;
    }
    case int(Kind::Text):
      value = quoted(System::wideToUtf8(dynamic_cast<const Effect::EffectItemText&>(item).text));
      break;
    case 5: // a string the script's header gave in double quotes
      value = quotedKeepingEscapes(System::wideToUtf8(dynamic_cast<const Effect::EffectItemString&>(item).text));
      break;
    case int(Kind::String):
      // Inserted unquoted, as a Lua expression: the text 1+2 under the key "@n" becomes n=1+2; and
      // the script sees 3.
      value = System::wideToUtf8(dynamic_cast<const Effect::EffectItemString&>(item).text);
      break;
    case int(Kind::String2):
      // The text is the inside of a table constructor, so an empty text gives an empty table, not
      // nil.
      value = "{" + System::wideToUtf8(dynamic_cast<const Effect::EffectItemString&>(item).text) + "}";
      break;
    case int(Kind::File):
      hasForm = false;
      value = quoted(System::wideToUtf8(dynamic_cast<const Effect::EffectItemFile&>(item).path));
      break;
    case int(Kind::Color):
      hasForm = false;
      value = colourValue(item);
      break;
    case int(Kind::OptionalColor):
      hasForm = false;
      value = dynamic_cast<const Effect::EffectItemColor&>(item).none ? "nil" : colourValue(item);
      break;
    case int(Kind::Select):
      hasForm = false;
      value = fixedText(double(dynamic_cast<const Effect::EffectItemSelect&>(item).value));
      break;
    case int(Kind::FontSelect): {
      hasForm = false;
      const auto& font = dynamic_cast<const Effect::EffectItemSelect&>(item);
      // With no option list, or a value the list does not know, the script gets an empty string.
      const std::wstring* name = font.options ? font.options->findName(font.value) : nullptr;
      value = quoted(name ? System::wideToUtf8(*name) : std::string());
      break;
    }
    case 17: { // the figure select of scripts
      hasForm = false;
      const auto& figure = dynamic_cast<const Effect::EffectItemComboFile&>(item);
      std::wstring name = figure.path;
      // A chosen option's name takes precedence; a negative choice or one without a name leaves
      // the stored path.
      if (figure.choice >= 0 && figure.options)
        if (const std::wstring* option = figure.options->findName(figure.choice))
          name = *option;
      value = quoted(System::wideToUtf8(name));
      break;
    }
    case int(Kind::Data):
    case int(Kind::GroupLabel):
      return;
    default:
      // The exception ends the run before the script starts, and the section takes `obj` off the
      // stack on the way out. A new item kind that scripts can own needs its own case above.
      throw System::makeException("Plugin::LuaInstance::setScriptVariables", "not implement.");
    }
    if (!assigned && !hasForm)
      return;
    // Only the at sign is cut off; a plain key is written whole as the target of the assignment.
    prefix_ += assigned ? key.substr(1) : key;
    prefix_ += '=';
    // Only the unquoted string kind can be empty here; without the nil the chunk would contain
    // "name=;" and fail to compile.
    prefix_ += value.empty() ? std::string("nil") : value;
    prefix_ += ';';
  });
}

} // namespace Plugin
