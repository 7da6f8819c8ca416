-- The floor of pixel-body.lua through the host: the same loop with two calls of a native function
-- that does nearly nothing (what any native getpixel/putpixel pair costs before its own work).
local w, h = obj.getpixel()
local f = obj.getinfo
for y = 0, h - 1 do
  for x = 0, w - 1 do
    local c = f("version")
    local d = f("version")
  end
end
