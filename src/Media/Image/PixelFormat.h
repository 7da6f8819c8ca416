#pragma once
// The system's pixel-format ids (DXGI numbers) and what stands for each on the GPU.
#include <cstdint>

namespace Media {

enum PixelFormatId : std::uint32_t {
  FORMAT_UNKNOWN = 0,
  FORMAT_R32G32B32A32_FLOAT = 2,
  FORMAT_R16G16B16A16_FLOAT = 10,
  FORMAT_R16G16B16A16_UNORM = 11,
  FORMAT_R16G16B16A16_SNORM = 13,
  FORMAT_R32G32_FLOAT = 16,
  FORMAT_R8G8B8A8_UNORM = 28,
  FORMAT_R32_FLOAT = 41,
  FORMAT_A8_UNORM = 65,
  FORMAT_G8R8_G8B8_UNORM = 69,
  FORMAT_B8G8R8A8_UNORM = 87,
  FORMAT_B8G8R8X8_UNORM = 88,
  FORMAT_YUY2 = 107,
};

// GL side of one format: the texture's storage, how pixels move between CPU and GPU, and the
// swizzle that makes sampling see what the format means.
struct GlFormat {
  std::uint32_t id = 0;                   // the system's id
  std::uint32_t internal = 0;             // GL internal format of the texture
  std::uint32_t transfer = 0;             // GL pixel format of uploads and read-backs
  std::uint32_t type = 0;                 // GL component type of uploads and read-backs
  std::uint32_t imageFormat = 0;          // format of image-unit bindings (0: not bindable)
  std::uint32_t bytesPerPixel = 0;        // CPU bytes per texel as moved (A8: 1, expanded on upload)
  std::int32_t swizzle[4] = {0, 0, 0, 0}; // all 0: none (the alpha entry is never GL_ZERO)
  bool renderable = true;
  const char* name = "";
};

// The entry of a format id usable as a GPU texture, or null.
const GlFormat* findGlFormat(std::uint32_t id);
// As findGlFormat, throwing "invalid pixel format." with the place when unknown.
const GlFormat& glFormat(std::uint32_t id, const char* place);
// Creates an immutable single-level 2D texture of the format, nearest filtered and with the
// format's swizzle; GL errors are left for the caller to read.
std::uint32_t createGlTexture(const GlFormat& f, std::uint32_t width, std::uint32_t height);

} // namespace Media
