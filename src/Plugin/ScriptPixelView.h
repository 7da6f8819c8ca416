#pragma once
// What the LuaJIT pixel prelude (Plugin/LuaPixelPrelude.cpp) reads and writes through the FFI:
// getpixel's read-back copy and putpixel's CPU copy of the object image, handed over by the host
// while they are valid and taken back (fields zeroed) before anything else may change them.
// The prelude declares the same struct; its size is checked when the prelude is installed.
// One per pooled LuaJIT state, in the state's own memory.
#include <cstddef>
#include <cstdint>

namespace Plugin {

struct ScriptPixelView {
  // getpixel: the B8G8R8A8 (straight) copy of the object image, `readStride` words a row; none
  // when readWidth is 0.
  const std::uint32_t* read;
  std::int32_t readWidth, readHeight, readStride;
  // The pixel type ("col" 0, "rgb" 1, "yc" 2) of both while handed over.
  std::int32_t type;
  // putpixel: the object image's CPU copy (Media::PixelCpuImage::writable: premultiplied r, g, b,
  // a floats, writeWidth * 4 a row) and its byte per row, not 0 where the row may be written in
  // place (the native function readies the others); handed over while the blend stores; none when
  // writeWidth is 0.
  float* pixels;
  const std::uint8_t* rows;
  std::int32_t writeWidth, writeHeight;
  // i / 255 in single precision: the colour bytes of putpixel's "col" form.
  float unit[256];
  // putpixel: the copy's colour words and their row marks (Media::PixelCpuImage::colourWords),
  // where an opaque "col" write into a row not made float is kept; handed over with pixels.
  std::uint64_t* words;
  std::uint16_t* wordRows;
};

static_assert(offsetof(ScriptPixelView, read) == 0 && offsetof(ScriptPixelView, type) == 20 &&
              offsetof(ScriptPixelView, pixels) == 24 && offsetof(ScriptPixelView, rows) == 32 &&
              offsetof(ScriptPixelView, writeWidth) == 40 && offsetof(ScriptPixelView, unit) == 48 &&
              offsetof(ScriptPixelView, words) == 48 + 1024 && offsetof(ScriptPixelView, wordRows) == 1080 &&
              sizeof(ScriptPixelView) == 1088);

} // namespace Plugin
