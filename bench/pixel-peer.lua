-- The peer of bench_pixel_access: the body of pixel-body.lua run RUNS times by the stand-alone
-- interpreter over a plain table of WIDTH x HEIGHT pixels (colour and alpha), with getpixel and
-- putpixel written in Lua as the host gives them (sizes without arguments, clamped reads, writes
-- outside ignored). Prints milliseconds per run.
local path, runs, W, H = arg[1], tonumber(arg[2] or 20), tonumber(arg[3] or 640), tonumber(arg[4] or 360)
local file = assert(io.open(path, "rb"))
local body = assert(loadstring(file:read("*a")))
file:close()
local colour, alpha = {}, {}
for i = 0, W * H - 1 do
  colour[i], alpha[i] = 0xff0000, 1
end
obj = {}
function obj.getpixel(x, y)
  if not x then return W, H end
  y = y or 0
  if x < 0 then x = 0 elseif x >= W then x = W - 1 end
  if y < 0 then y = 0 elseif y >= H then y = H - 1 end
  local i = y * W + x
  return colour[i], alpha[i]
end
function obj.putpixel(x, y, c, a)
  if not x then return W, H end
  if x < 0 or y < 0 or x >= W or y >= H then return end
  local i = y * W + x
  colour[i], alpha[i] = c, a
end
body() -- warm-up
local start = os.clock()
for _ = 1, runs do body() end
print(string.format("%.2f", (os.clock() - start) * 1000 / runs))
