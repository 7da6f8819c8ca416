#pragma once
// What the LuaJIT pixel prelude (Plugin/LuaPixelPrelude.cpp) reads and writes through the FFI:
// getpixel's read-back copy and the pending putpixel writes of the run, handed over by the host
// while they are valid and taken back (fields zeroed) before anything else may change them.
// The prelude declares the same struct; its size is checked when the prelude is installed.
// One per pooled LuaJIT state, in the state's own memory.
#include <bit>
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
  // putpixel: the operations and the bit per pixel of the pending batch into the object image
  // (Media::PixelWriteBatch's layout); the prelude appends while count < capacity. None when
  // writeWidth is 0.
  float* operations;
  std::uint32_t* queued;
  std::int32_t writeWidth, writeHeight, count, capacity;
  float blend;
  std::int32_t reserved;
  // i / 255 in single precision: the colour bytes of putpixel's "col" form.
  float unit[256];
};

static_assert(std::endian::native == std::endian::little, "the prelude reads the 64-bit pixel map as 32-bit words");
static_assert(offsetof(ScriptPixelView, read) == 0 && offsetof(ScriptPixelView, type) == 20 &&
              offsetof(ScriptPixelView, operations) == 24 && offsetof(ScriptPixelView, queued) == 32 &&
              offsetof(ScriptPixelView, writeWidth) == 40 && offsetof(ScriptPixelView, blend) == 56 &&
              offsetof(ScriptPixelView, unit) == 64 && sizeof(ScriptPixelView) == 64 + 1024);

} // namespace Plugin
