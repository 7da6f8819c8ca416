// Reproducible random numbers, the four-point curve, quad rotation, 32-bit bit operations and
// colour packing. Arguments are read first (a wrong type raises the engine's argument error
// while no C++ object lives); results are pushed last.
#include <cmath>
#include <cstdint>

#include "Edit/Object.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Media/Draw/Color.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Render/ObjectContext.h"
#include "System/Text.h"

namespace Plugin::LuaFunctions {
namespace {

// A pure function of seed and frame in unsigned arithmetic, which wraps by definition, so the same
// pair gives the same value on every run. Changing a shift, a constant or the order changes the
// numbers scripts get.
std::uint64_t randomValue(std::int32_t seed, std::int32_t frame)
{
  // Widened as signed first, so a negative seed fills the upper 32 bits with ones.
  const std::uint64_t a = std::uint64_t(std::int64_t(seed));
  const std::uint64_t b = std::uint64_t(std::int64_t(frame));
  std::uint64_t x = a * 135829u + b * 97553u;
  x = ((x << 17) ^ x ^ 0x137BD137BD137BD1ull) + a;
  x = ((x >> 19) ^ x ^ 0x37BD137BD137BD13ull) + b;
  x = ((x << 41) ^ x ^ 0x7BD137BD137BD137ull) + a;
  x = ((x >> 47) ^ x ^ 0xBD137BD137BD137Bull) + b;
  std::uint64_t y = x * 97555u - (x / 135829u) * 135829u;
  y = (y << 17) ^ y ^ 0x137BD137BD137BD1ull;
  y = (y >> 19) ^ y ^ 0x37BD137BD137BD13ull;
  y = (y << 41) ^ y ^ 0x7BD137BD137BD137ull;
  return (y >> 47) ^ y ^ 0xBD137BD137BD137Bull;
}

// Seed and frame of the running instance, changed by the optional arguments at seedArg and
// seedArg + 1.
void randomInputs(lua_State* L, int seedArg, std::int32_t& seed, std::int32_t& frame)
{
  const LuaModule& m = api();
  seed = 0;
  frame = 0;
  if (const LuaInstance* instance = LuaInstance::current; instance && instance->context) {
    const Render::ObjectContext& context = *instance->context;
    const std::int32_t layer = context.layer;
    // Multiplied as unsigned because a signed overflow would be undefined. Layer 2 gives 2 * 1913
    // = 3826.
    seed = std::int32_t(std::uint32_t(layer) * 1913u);
    if (instance->effect)
      seed ^= std::int32_t(std::uint32_t(context.index) * 757u);
    if (instance->movementItem)
      seed ^= instance->movementItem->getRandomSeed();
    // Used when the script passes no frame; the value then changes from frame to frame.
    frame = context.frame - context.frameOffset;
  }
  const int top = m.lua_gettop(L);
  if (top >= seedArg) {
    const std::int32_t s = std::int32_t(m.luaL_checkinteger(L, seedArg));
    // A negative seed replaces the base, so -5 gives 5 on every layer. Other seeds are added: 5 on
    // a base of 3826 gives 3831. The unsigned negation also covers the lowest 32-bit value.
    seed = s < 0 ? std::int32_t(0u - std::uint32_t(s)) : std::int32_t(std::uint32_t(seed) + std::uint32_t(s));
  }
  if (top >= seedArg + 1)
    frame = std::int32_t(m.luaL_checkinteger(L, seedArg + 1));
}

// Progress of the current object at the run's moment, for the two-colour forms.
void colourProgress(double& e, double& f)
{
  e = 0.0;
  if (const LuaInstance* instance = LuaInstance::current; instance && instance->context && instance->context->object) {
    const Edit::Object& object = *instance->context->object;
    // The end frame is included, hence the + 1, which also keeps an object of one frame from
    // dividing by zero. With frames 10 .. 19, time 10 gives 0 and time 19 gives 0.9.
    e = (instance->context->time - object.startFrame) / double(object.endFrame - object.startFrame + 1);
  }
  // With no current object e is 0 and f is 1, so the two-colour forms return the first colour.
  f = 1.0 - e;
}

// A channel cut to 0 .. 255 (a NaN is 0).
std::int64_t clampByte(double value) { return !(value > 0) ? 0 : value > 255 ? 255 : std::int64_t(value); }

// Needs channels within 0 .. 255, or they spill into their neighbours; callers pass them through
// clampByte. 255, 128, 0 gives 0xFF8000.
lua_Integer packColour(std::int64_t r, std::int64_t g, std::int64_t b) { return (r << 16) | (g << 8) | b; }

// Takes hue, saturation and value as fractions, with 1 for the full range; the callers divide by
// 360 and 100. Channels are rounded to the nearest byte, not cut.
int pushHsvColour(lua_State* L, double h, double s, double v)
{
  const Media::ColorF c = Media::hsvToRgb({float(h), float(s), float(v)});
  const auto channel = [](float x) { return clampByte(double(std::round(x * 255.0f))); };
  api().lua_pushinteger(L, packColour(channel(c.r), channel(c.g), channel(c.b)));
  return 1;
}

// The low 32 bits of a number's integer part, defined for every number (a conversion to a 64-bit
// integer is not, past its range); not finite: 0.
std::uint32_t low32(double value)
{
  if (!std::isfinite(value))
    return 0;
  // fmod keeps the sign of its first operand, so negative numbers need the added 2^32: -1 becomes
  // 4294967295, as in two's complement.
  double r = std::fmod(std::trunc(value), 4294967296.0);
  if (r < 0)
    r += 4294967296.0;
  return std::uint32_t(r);
}

std::uint32_t low32(lua_State* L, int index) { return low32(api().luaL_checknumber(L, index)); }

} // namespace

int rand(lua_State* L)
{
  const LuaModule& m = api();
  std::int64_t low = m.luaL_checkinteger(L, 1);
  std::int64_t high = m.luaL_checkinteger(L, 2);
  std::int32_t seed = 0, frame = 0;
  randomInputs(L, 3, seed, frame);
  // The limits may come in either order, and both can be drawn.
  if (high < low)
    std::swap(low, high);
  // Unsigned: the span of the widest range does not overflow.
  const std::uint64_t span = std::uint64_t(high) - std::uint64_t(low) + 1;
  // For 1 and 6 the span is 6 and the offset 0 .. 5, so the result is 1 .. 6. The span is 0 only
  // when the full 64-bit range wraps it, and then every value is valid as it is.
  const std::uint64_t offset = span ? randomValue(seed, frame) % span : randomValue(seed, frame);
  m.lua_pushinteger(L, lua_Integer(std::uint64_t(low) + offset));
  return 1;
}

int rand1(lua_State* L)
{
  std::int32_t seed = 0, frame = 0;
  randomInputs(L, 1, seed, frame);
  // The low 32 bits divided by 2^32 give a number from 0 up to, but not including, 1.
  api().lua_pushnumber(L, double(randomValue(seed, frame) & 0xFFFFFFFFull) / 4294967296.0);
  return 1;
}

int interpolation(lua_State* L)
{
  const LuaModule& m = api();
  const int count = m.lua_gettop(L);
  // One position and four points make 5, 9 or 13 arguments. Counts in between fall to the lower
  // form and the surplus is ignored: 10 arguments are read as two dimensions.
  const int dimensions = count < 9 ? 1 : count < 13 ? 2 : 3;
  const double t = m.luaL_checknumber(L, 1);
  System::Point3D points[4] = {};
  for (int p = 0; p < 4; ++p)
    for (int d = 0; d < dimensions; ++d)
      points[p][d] = m.luaL_checknumber(L, 2 + p * dimensions + d);
  const System::Point3D r = System::interpolateSpline3D(t, points[0], points[1], points[2], points[3]);
  for (int d = 0; d < dimensions; ++d)
    m.lua_pushnumber(L, r[d]);
  return dimensions;
}

int rotation(lua_State* L)
{
  const LuaModule& m = api();
  // Expects exactly four x, y pairs, the scale and the angle; any other count returns nothing and
  // raises no error.
  if (m.lua_gettop(L) != 10)
    return 0;
  float v[10];
  for (int i = 0; i < 10; ++i)
    v[i] = float(m.luaL_checknumber(L, i + 1));
  // Degrees to radians, the factor being pi / 180.
  const float theta = v[9] * 0.017453292f;
  const float c = std::cos(theta), s = std::sin(theta), scale = v[8];
  for (int p = 0; p < 4; ++p) {
    const float x = v[p * 2], y = v[p * 2 + 1];
    // Turns about the origin and then scales: the point (1, 0) at 90 degrees and scale 2 goes to
    // about (0, 2).
    m.lua_pushnumber(L, double(scale * (x * c - y * s)));
    m.lua_pushnumber(L, double(scale * (x * s + y * c)));
  }
  return 8;
}

int bitOr(lua_State* L)
{
  const std::uint32_t a = low32(L, 1), b = low32(L, 2);
  // Pushed as an unsigned value, so -1 or 0 gives 4294967295 and not -1. The and and xor forms do
  // the same.
  api().lua_pushnumber(L, double(a | b));
  return 1;
}

int bitAnd(lua_State* L)
{
  const std::uint32_t a = low32(L, 1), b = low32(L, 2);
  api().lua_pushnumber(L, double(a & b));
  return 1;
}

int bitXor(lua_State* L)
{
  const std::uint32_t a = low32(L, 1), b = low32(L, 2);
  api().lua_pushnumber(L, double(a ^ b));
  return 1;
}

int bitShift(lua_State* L)
{
  const LuaModule& m = api();
  const std::uint32_t a = low32(L, 1);
  // The sign chooses the direction: zero or more shifts left, less than zero shifts right. NaN and
  // infinity shift by 0.
  const double n = std::trunc(m.luaL_checknumber(L, 2));
  double result;
  // The distance is taken modulo 32, so 33 shifts by 1. The result is read as signed: 1 shifted by
  // 31 gives -2147483648.
  if (!(n < 0))
    result = double(std::int32_t(a << (std::isfinite(n) ? int(std::fmod(n, 32.0)) : 0)));
  else
    result = double(std::int64_t(std::int32_t(a)) >> (std::isfinite(n) ? int(std::fmod(-n, 64.0)) : 0));
  m.lua_pushnumber(L, result);
  return 1;
}

int rgb(lua_State* L)
{
  const LuaModule& m = api();
  const int count = m.lua_gettop(L);
  // The argument count picks the form: fewer than 3 unpack a colour, 3 to 5 pack one, 6 or more
  // blend two.
  if (count < 3) {
    const std::uint32_t c = std::uint32_t(m.luaL_checkinteger(L, 1));
    m.lua_pushinteger(L, (c >> 16) & 0xFF);
    m.lua_pushinteger(L, (c >> 8) & 0xFF);
    m.lua_pushinteger(L, c & 0xFF);
    return 3;
  }
  if (count < 6) {
    const double r = m.luaL_checknumber(L, 1), g = m.luaL_checknumber(L, 2), b = m.luaL_checknumber(L, 3);
    // Fractions are cut off here, while the blended form below rounds.
    m.lua_pushinteger(L, packColour(clampByte(r), clampByte(g), clampByte(b)));
    return 1;
  }
  double c[6];
  for (int i = 0; i < 6; ++i)
    c[i] = m.luaL_checknumber(L, i + 1);
  double e, f;
  colourProgress(e, f);
  // Weights the first colour by f and the second by e: from 0 to 200 at e = 0.25 gives 50.
  const auto mix = [&](int i) { return clampByte(std::round(c[i] * f + c[i + 3] * e)); };
  m.lua_pushinteger(L, packColour(mix(0), mix(1), mix(2)));
  return 1;
}

int hsv(lua_State* L)
{
  const LuaModule& m = api();
  const int count = m.lua_gettop(L);
  if (count < 3) {
    const std::uint32_t c = std::uint32_t(m.luaL_checkinteger(L, 1));
    const Media::HSV h = Media::rgbToHsv(
        {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f, 1.0f});
    // Scaled to degrees and percent, the units in which the packing forms below read their
    // arguments.
    m.lua_pushnumber(L, double(h.h) * 360.0);
    m.lua_pushnumber(L, double(h.s) * 100.0);
    m.lua_pushnumber(L, double(h.v) * 100.0);
    return 3;
  }
  if (count < 6) {
    const double h = m.luaL_checknumber(L, 1), s = m.luaL_checknumber(L, 2), v = m.luaL_checknumber(L, 3);
    return pushHsvColour(L, h / 360.0, s / 100.0, v / 100.0);
  }
  double c[6];
  for (int i = 0; i < 6; ++i)
    c[i] = m.luaL_checknumber(L, i + 1);
  double e, f;
  colourProgress(e, f);
  // Hue is blended as a plain number and not around the circle: halfway from 350 to 10 lies 180,
  // not 0.
  return pushHsvColour(L, (c[0] * f + c[3] * e) / 360.0, (c[1] * f + c[4] * e) / 100.0, (c[2] * f + c[5] * e) / 100.0);
}

} // namespace Plugin::LuaFunctions
