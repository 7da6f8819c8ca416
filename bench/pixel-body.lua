-- Every pixel of the object read and written once: the colour inverted, the alpha kept.
local w, h = obj.getpixel()
for y = 0, h - 1 do
  for x = 0, w - 1 do
    local c, a = obj.getpixel(x, y)
    obj.putpixel(x, y, 0xffffff - c, a)
  end
end
