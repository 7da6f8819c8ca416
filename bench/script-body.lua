-- A filter script of 30 lines: random numbers, math and the object's fields.
local t = obj.time
local n = obj.index
local f = obj.frame
local r = rand(-100, 100, n, f)
local s = rand1(n, f)
local wobble = math.sin(t * 2 + n) * 50
local sway = math.cos(t * 3 + n * 0.5) * 50
local spin = (t * 30 + n * 7) % 360
local grow = 1 + 0.25 * math.sin(t + n)
local fade = 0.5 + 0.5 * s
local sum = 0
for i = 1, 8 do
  sum = sum + math.sqrt(i * (n + 1)) * 0.01
end
local dx = wobble + r * 0.1 + sum
local dy = sway - r * 0.05
if obj.layer > 1 then
  dx = dx * 0.5
end
local angle = math.rad(spin)
local px = dx * math.cos(angle) - dy * math.sin(angle)
local py = dx * math.sin(angle) + dy * math.cos(angle)
obj.ox = obj.ox + px
obj.oy = obj.oy + py
obj.rz = obj.rz + spin
obj.zoom = obj.zoom * grow
obj.alpha = obj.alpha * fade
obj.cx = obj.cx + math.floor(s * 4)
obj.cy = obj.cy + math.abs(r) % 3
