/*
 * Maps DXGI format ids to their GL storage, transfer layout and swizzle through one constant
 * table, and creates textures from its entries. glFormat looks ids up through findGlFormat and
 * adds the error report; the entry found is what createGlTexture takes. Entries may share a
 * storage format: the BGRA and RGBA 8-bit ids both use GL_RGBA8 and differ in the transfer order.
 */
#include "Media/Image/PixelFormat.h"

#include <cstdio>
#include <epoxy/gl.h>

#include "Media/Gpu/GpuError.h"

namespace Media {

namespace {
// A8 keeps what a shader writes to alpha: it is stored in RGBA8 and sampled as (0, 0, 0, A).
// BGRX is BGRA storage whose alpha reads as 1. YUY2 moves as RG8 at full width (Y, Cb / Y, Cr),
// unpacked in the shader.
const GlFormat formats[] = {
    {FORMAT_R16G16B16A16_FLOAT,
     GL_RGBA16F,
     GL_RGBA,
     GL_HALF_FLOAT,
     GL_RGBA16F,
     8,
     {0, 0, 0, 0},
     true,
     "DXGI_FORMAT_R16G16B16A16_FLOAT"},
    {FORMAT_R16G16B16A16_UNORM,
     GL_RGBA16,
     GL_RGBA,
     GL_UNSIGNED_SHORT,
     GL_RGBA16,
     8,
     {0, 0, 0, 0},
     true,
     "DXGI_FORMAT_R16G16B16A16_UNORM"},
    {FORMAT_R16G16B16A16_SNORM,
     GL_RGBA16_SNORM,
     GL_RGBA,
     GL_SHORT,
     GL_RGBA16_SNORM,
     8,
     {0, 0, 0, 0},
     true,
     "DXGI_FORMAT_R16G16B16A16_SNORM"},
    {FORMAT_R32G32B32A32_FLOAT,
     GL_RGBA32F,
     GL_RGBA,
     GL_FLOAT,
     GL_RGBA32F,
     16,
     {0, 0, 0, 0},
     true,
     "DXGI_FORMAT_R32G32B32A32_FLOAT"},
    {FORMAT_R32G32_FLOAT, GL_RG32F, GL_RG, GL_FLOAT, GL_RG32F, 8, {0, 0, 0, 0}, true, "DXGI_FORMAT_R32G32_FLOAT"},
    {FORMAT_R8G8B8A8_UNORM,
     GL_RGBA8,
     GL_RGBA,
     GL_UNSIGNED_BYTE,
     GL_RGBA8,
     4,
     {0, 0, 0, 0},
     true,
     "DXGI_FORMAT_R8G8B8A8_UNORM"},
    {FORMAT_R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT, GL_R32F, 4, {0, 0, 0, 0}, true, "DXGI_FORMAT_R32_FLOAT"},
    {FORMAT_A8_UNORM,
     GL_RGBA8,
     GL_RGBA,
     GL_UNSIGNED_BYTE,
     GL_RGBA8,
     1,
     {GL_ZERO, GL_ZERO, GL_ZERO, GL_ALPHA},
     true,
     "DXGI_FORMAT_A8_UNORM"},
    {FORMAT_G8R8_G8B8_UNORM,
     GL_RG8,
     GL_RG,
     GL_UNSIGNED_BYTE,
     GL_RG8,
     2,
     {0, 0, 0, 0},
     false,
     "DXGI_FORMAT_G8R8_G8B8_UNORM"},
    {FORMAT_YUY2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, GL_RG8, 2, {0, 0, 0, 0}, false, "DXGI_FORMAT_YUY2"},
    {FORMAT_B8G8R8A8_UNORM,
     GL_RGBA8,
     GL_BGRA,
     GL_UNSIGNED_BYTE,
     GL_RGBA8,
     4,
     {0, 0, 0, 0},
     true,
     "DXGI_FORMAT_B8G8R8A8_UNORM"},
    {FORMAT_B8G8R8X8_UNORM,
     GL_RGBA8,
     GL_BGRA,
     GL_UNSIGNED_BYTE,
     GL_RGBA8,
     4,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
     true,
     "DXGI_FORMAT_B8G8R8X8_UNORM"},
};
} // namespace

// Scans the table linearly; its ids are distinct, so entry order does not matter. FORMAT_UNKNOWN
// has no entry and gives null. The pointer is into static data, so it stays valid and must not be
// freed.
const GlFormat* findGlFormat(std::uint32_t id)
{
  for (const GlFormat& f : formats)
    if (f.id == id)
      return &f;
  return nullptr;
}

const GlFormat& glFormat(std::uint32_t id, const char* place)
{
  const GlFormat* f = findGlFormat(id);
  if (!f) {
    // Room enough: 14 characters of text, at most 10 digits and the terminator make 25.
    char note[64];
    std::snprintf(note, sizeof note, "DXGI format = %u", id);
    throwGpuMessage(place, "invalid pixel format.", note);
  }
  return *f;
}

// The caller owns the returned name and has to delete it.
std::uint32_t createGlTexture(const GlFormat& f, std::uint32_t width, std::uint32_t height)
{
  GLuint t = 0;
  // The direct-state calls here leave the caller's texture bindings untouched.
  glCreateTextures(GL_TEXTURE_2D, 1, &t);
  // Size and format are fixed from here on, and the texels are undefined until written.
  glTextureStorage2D(t, 1, f.internal, GLsizei(width), GLsizei(height));
  glTextureParameteri(t, GL_TEXTURE_MAX_LEVEL, 0);
  // Blending neighbours would mix Cb with Cr in a YUY2 texture, where they alternate in the second
  // channel.
  glTextureParameteri(t, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(t, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // GL_ZERO is itself 0, so sending an all-zero swizzle would make every sample read 0.
  if (f.swizzle[3]) // alpha source set: the format has a swizzle
    glTextureParameteriv(t, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
  return t;
}

} // namespace Media
