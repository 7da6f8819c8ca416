#pragma once
// What the LuaJIT pixel prelude (Plugin/Script/LuaPixelPrelude.cpp) reads and writes through the FFI:
// getpixel's read-back copy and putpixel's CPU copy of the object image, handed over by the host
// while they are valid and taken back (fields zeroed) before anything else may change them.
// The prelude declares the same struct; its size is checked when the prelude is installed.
// One per pooled LuaJIT state, in the state's own memory.
//
// The compiler keeps the loads of the sizes out of a loop only while no store in it may reach
// them, and it takes stores of another type for ones that cannot (integers of one width, signed
// or not, as one type): the sizes are 16-bit, the only 16-bit type here, so the 32-bit colour
// word stores and the 64-bit row marks leave them in registers.
#include <cstddef>
#include <cstdint>

namespace Plugin {

struct ScriptPixelView {
  // getpixel: the B8G8R8A8 (straight) copy of the object image, `readStride` words a row.
  const std::uint32_t* read;
  // putpixel: the object image's CPU copy (Media::PixelCpuImage::writable: premultiplied r, g, b,
  // a floats, width * 4 a row) and its byte per row, not 0 where the row may be written in
  // place (the native function readies the others); handed over while the blend stores.
  float* pixels;
  const std::uint8_t* rows;
  // putpixel: the copy's colour words and their row marks (Media::PixelCpuImage::colourWords),
  // where an opaque "col" write into a row not made float is kept; handed over with pixels.
  std::uint32_t* words;
  std::uint64_t* wordRows;
  // The size of the copies handed over (both are the object image's, at most kMaxSide a side) and
  // the read copy's row length.
  std::int16_t width, height, readStride;
  // The pixel type ("col" 0, "rgb" 1, "yc" 2) of both while handed over.
  std::int16_t type;
  // Not 0 while the read copy and the write copy are handed over.
  std::int16_t reading, writing;
  // i / 255 in single precision: the colour bytes of putpixel's "col" form.
  float unit[256];

  // Copies wider or higher stay with the native functions.
  static constexpr std::uint32_t kMaxSide = 32767;
};

static_assert(offsetof(ScriptPixelView, read) == 0 && offsetof(ScriptPixelView, pixels) == 8 &&
              offsetof(ScriptPixelView, rows) == 16 && offsetof(ScriptPixelView, words) == 24 &&
              offsetof(ScriptPixelView, wordRows) == 32 && offsetof(ScriptPixelView, width) == 40 &&
              offsetof(ScriptPixelView, type) == 46 && offsetof(ScriptPixelView, writing) == 50 &&
              offsetof(ScriptPixelView, unit) == 52 && sizeof(ScriptPixelView) == 1080);

} // namespace Plugin
