#pragma once
// A GPU vertex buffer record: buffer, count, stride, topology (4 triangle list, 5 triangle strip)
// and, for buffers updated in place, their CPU vertices.
#include <cstdint>
#include <vector>

namespace Media {

struct XYZ_UV {
  float x, y, z, u, v, alpha, reserved;
};
struct XYZ_COL {
  float x, y, z, r, g, b, a;
};
struct XYZ_UV_NORM {
  float x, y, z, nx, ny, nz, u, v, alpha, reserved;
};
struct XYZ_COL_NORM {
  float x, y, z, nx, ny, nz, r, g, b, a;
};
static_assert(sizeof(XYZ_UV) == 28 && sizeof(XYZ_COL) == 28);
static_assert(sizeof(XYZ_UV_NORM) == 40 && sizeof(XYZ_COL_NORM) == 40);

struct VertexBufferCommon {
  static constexpr std::uint32_t TriangleList = 4;
  static constexpr std::uint32_t TriangleStrip = 5;
  std::uint32_t buffer = 0;
  std::uint32_t count = 0;
  std::uint32_t stride = 0;
  std::uint32_t topology = TriangleStrip;
  std::vector<std::uint8_t> vertices; // CPU copy of buffers updated in place

  VertexBufferCommon() = default;
  ~VertexBufferCommon();
  VertexBufferCommon(const VertexBufferCommon&) = delete;
  VertexBufferCommon& operator=(const VertexBufferCommon&) = delete;

  // Throws the CreateBuffer error for an empty buffer, as the device refuses zero bytes.
  static void create(VertexBufferCommon& record, const void* vertices, std::uint32_t count, std::uint32_t stride);
  // Uploads the CPU vertices (created on first use with the record's count and this stride).
  void update(std::uint32_t stride);
  void release();
};

} // namespace Media
