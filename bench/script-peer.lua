-- The peer of bench_script_engine: the same body run OBJECTS x FRAMES times by the stand-alone
-- interpreter, compiled at every run, with an obj table filled before and read after each run
-- and rand/rand1 written in Lua ("once" as fourth argument compiles it once). Prints
-- microseconds per run.
local path, objects, frames, once = arg[1], tonumber(arg[2] or 200), tonumber(arg[3] or 60), arg[4] == "once"
local file = assert(io.open(path, "rb"))
local body = file:read("*a")
file:close()
local floor = math.floor
function rand(lo, hi, seed, frame)
  if hi < lo then lo, hi = hi, lo end
  local x = (seed or 0) * 135829 + (frame or 0) * 97553
  return lo + floor(x % (hi - lo + 1))
end
function rand1(seed, frame)
  return (((seed or 0) * 135829 + (frame or 0) * 97553) % 65536) / 65536
end
local fields = { "w", "h", "index", "num", "id", "effect_id", "frame", "time", "totalframe", "totaltime",
  "framerate", "screen_w", "screen_h", "layer", "x", "y", "z", "ox", "oy", "oz", "rx", "ry", "rz",
  "cx", "cy", "cz", "zoom", "aspect", "sx", "sy", "sz", "alpha" }
obj = {}
local read = 0
local compiled = once and assert(loadstring(body))
local start = os.clock()
for frame = 0, frames - 1 do
  for index = 0, objects - 1 do
    for _, name in ipairs(fields) do obj[name] = 0 end
    obj.index, obj.frame, obj.time, obj.layer = index, frame, frame / 30, 1
    obj.zoom, obj.sx, obj.sy, obj.sz, obj.alpha = 1, 1, 1, 1, 1
    local chunk = compiled or assert(loadstring(body))
    chunk()
    for i = 18, 32 do read = read + (obj[fields[i]] or 0) end
  end
end
local seconds = os.clock() - start
print(string.format("%.2f", seconds * 1e6 / (objects * frames)))
