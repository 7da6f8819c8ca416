#include "Plugin/Script/LuaPixelPrelude.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Media/Image/PixelCpuImage.h"
#include "Plugin/Script/ScriptPixelView.h"
#include "System/Log.h"

namespace Plugin {
namespace {

std::atomic<bool> gEnabled{true};

constexpr const char* kViewKey = "tavrin2.pixelview";

// Arguments: the view (a userdata) and its size. The ffi module and the view stay upvalues of
// these functions. Each takes only what the native function would do the same with: numbers in
// the ranges where a trunc to a 64-bit integer is defined, "col" and "rgb" values that stay finite
// in single precision, the object image while its copies are handed over;
// everything else goes to the native function as a tail call, so that its errors name the
// script's line and the function as they do without the prelude.
//
// getpixel: x and y are clamped into the image (y absent or nil is 0); the word is 0xAARRGGBB.
// putpixel: the colour times alpha in single precision, as the native function makes it, stored
// into the CPU copy while it is handed over (only while the blend stores), in rows the native
// function has readied; an opaque "col" write into another row is kept as its colour word; a
// pixel outside is ignored.
constexpr const char* kPrelude = R"lua(
local view, size = ...
local ffi = require("ffi")
local bit = require("bit")
ffi.cdef[[
struct tavrin2_pixel_view {
  const int32_t* read;
  float* pixels;
  const uint8_t* rows;
  uint32_t* words;
  uint64_t* wordRows;
  int16_t width, height, readStride, type, reading, writing;
  float unit[256];
};
]]
if ffi.sizeof("struct tavrin2_pixel_view") ~= size then return false end
local v = ffi.cast("struct tavrin2_pixel_view*", view)
local band, rshift = bit.band, bit.rshift
local floor, type = math.floor, type
local cget, cput = obj.getpixel, obj.putpixel
local big = 2 ^ 62
-- a / 255 for each alpha byte: a load instead of a division per read (an array: no bounds or
-- type test per load).
local alpha = ffi.new("double[256]")
for a = 0, 255 do alpha[a] = a / 255 end

local function getpixel(...)
  local x, y, t = ...
  if v.reading ~= 0 and type(x) == "number" then
    if y == nil then y = 0 end
    if type(y) == "number" then
      local ty = v.type
      if t ~= nil then ty = t == "rgb" and 1 or t == "yc" and 2 or 0 end
      local w, h = v.width, v.height
      -- Inside the image (the common case) the range test of the clamp is left out.
      if ty < 2 and (x >= 0 and x < w or x > -big and x < big) and (y >= 0 and y < h or y > -big and y < big) then
        if x < 0 then x = 0 elseif x >= w then x = w - 1 else x = floor(x) end
        if y < 0 then y = 0 elseif y >= h then y = h - 1 else y = floor(y) end
        local e = v.read[y * v.readStride + x]
        if ty == 0 then return band(e, 0xffffff), alpha[rshift(e, 24)] end
        return band(rshift(e, 16), 255), band(rshift(e, 8), 255), band(e, 255), rshift(e, 24)
      end
    end
  end
  return cget(...)
end

local function putpixel(...)
  local x, y, p3, p4, p5, p6 = ...
  if v.writing ~= 0 and type(x) == "number" and type(y) == "number" and type(p3) == "number" and type(p4) == "number" then
    local ty = v.type
    local ok, word
    if ty == 0 then
      -- A 24-bit colour at alpha 1 (the common case): its colour word (the bytes and a mark).
      if p4 == 1 and p3 >= 0 and p3 < 16777216 then
        ok, word = true, floor(p3) + 0x1000000
      else
        ok = p3 >= 0 and p3 < 4294967296 and p4 > -3e38 and p4 < 3e38
      end
    else
      ok = ty == 1 and type(p5) == "number" and type(p6) == "number" and p3 > -1e38 and p3 < 1e38
        and p4 > -1e38 and p4 < 1e38 and p5 > -1e38 and p5 < 1e38 and p6 > -1e38 and p6 < 1e38
    end
    if ok then
      local w, h = v.width, v.height
      if x >= 0 and x < w and y >= 0 and y < h then
        y = floor(y)
        local float = v.rows[y] ~= 0
        if word and not float then
          -- An opaque "col" write into a row not made float: its colour word, made 16-bit when
          -- the row is next read.
          v.words[y * w + floor(x)] = word
          v.wordRows[y] = 1
          return
        elseif float then
          local px = v.pixels
          local i = (y * w + floor(x)) * 4
          if ty == 0 then
            px[i + 3] = p4
            local a = px[i + 3]
            local u = v.unit
            p3 = floor(p3)
            if a == 1 then
              -- Opaque: the products are the bytes' own values.
              px[i] = u[band(rshift(p3, 16), 255)]
              px[i + 1] = u[band(rshift(p3, 8), 255)]
              px[i + 2] = u[band(p3, 255)]
            else
              px[i] = u[band(rshift(p3, 16), 255)] * a
              px[i + 1] = u[band(rshift(p3, 8), 255)] * a
              px[i + 2] = u[band(p3, 255)] * a
            end
          else
            px[i + 3] = p6 / 255
            local a = px[i + 3]
            px[i] = p3 / 255
            px[i + 1] = p4 / 255
            px[i + 2] = p5 / 255
            px[i] = px[i] * a
            px[i + 1] = px[i + 1] * a
            px[i + 2] = px[i + 2] * a
          end
          return
        end
      elseif x <= -1 or x >= w or y <= -1 or y >= h then
        return
      end
    end
  end
  return cput(...)
end

obj.getpixel, obj.putpixel = getpixel, putpixel
return true
)lua";

} // namespace

void setPixelPreludeEnabled(bool enabled) { gEnabled = enabled; }
bool pixelPreludeEnabled() { return gEnabled; }

ScriptPixelView* installPixelPrelude(const LuaModule& m, lua_State* L)
{
  void* memory = m.lua_newuserdata(L, sizeof(ScriptPixelView));
  if (!memory || reinterpret_cast<std::uintptr_t>(memory) % alignof(ScriptPixelView) != 0) {
    m.pop(L, 1);
    return nullptr;
  }
  auto* view = static_cast<ScriptPixelView*>(memory);
  std::memset(view, 0, sizeof *view);
  for (int i = 0; i < 256; ++i)
    view->unit[i] = float(i) / 255.0f;
  if (m.luaL_loadstring(L, kPrelude) != 0) {
    System::Log::warn("Plugin::installPixelPrelude", "%s", m.toString(L, -1) ? m.toString(L, -1) : "");
    m.pop(L, 2);
    return nullptr;
  }
  m.lua_pushvalue(L, -2);
  m.lua_pushinteger(L, lua_Integer(sizeof(ScriptPixelView)));
  if (m.lua_pcall(L, 2, 1, 0) != 0 || !m.lua_toboolean(L, -1)) {
    System::Log::warn("Plugin::installPixelPrelude", "%s",
                      m.lua_type(L, -1) == LUA_TSTRING ? m.toString(L, -1) : "the view does not match");
    m.pop(L, 2);
    return nullptr;
  }
  m.pop(L, 1);
  // The registry keeps the view alive as long as the state.
  m.lua_setfield(L, LUA_REGISTRYINDEX, kViewKey);
  return view;
}

ScriptPixelView* findPixelView(const LuaModule& m, lua_State* L)
{
  m.lua_getfield(L, LUA_REGISTRYINDEX, kViewKey);
  void* view = m.lua_type(L, -1) == LUA_TUSERDATA ? m.lua_touserdata(L, -1) : nullptr;
  m.pop(L, 1);
  return static_cast<ScriptPixelView*>(view);
}

} // namespace Plugin
