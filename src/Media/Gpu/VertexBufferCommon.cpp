/*
 * Creates and frees the GL buffers behind vertex records. An update takes the same path as a first
 * upload: it drops the record's old buffer and makes a new one of the exact size.
 */
#include "Media/Gpu/VertexBufferCommon.h"

#include <epoxy/gl.h>

#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/GpuError.h"

namespace Media {

VertexBufferCommon::~VertexBufferCommon() { release(); }

void VertexBufferCommon::release()
{
  if (buffer && GpuContext::hasCurrent())
    glDeleteBuffers(1, &buffer);
  // Zeroed even when no context was there to delete it, so a second release does nothing.
  buffer = 0;
}

void VertexBufferCommon::create(VertexBufferCommon& record, const void* data, std::uint32_t count, std::uint32_t stride)
{
  constexpr const char* place = "Media::VertexBufferCommon::create";
  GpuContext::current();
  record.count = count;
  record.stride = stride;
  record.release();
  const std::size_t bytes = std::size_t(count) * stride;
  // The old buffer is already gone here, so a refused record holds none.
  if (bytes == 0)
    throwGpuError("Direct3DService::Get()->device->CreateBuffer", place, 0x80070057u);
  // Errors left by earlier calls would otherwise be taken for a failure of this buffer.
  clearGlErrors();
  glCreateBuffers(1, &record.buffer);
  glNamedBufferStorage(record.buffer, GLsizeiptr(bytes), data, GL_DYNAMIC_STORAGE_BIT);
  const GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    record.release();
    throwGpuError("Direct3DService::Get()->device->CreateBuffer", place, glErrorHresult(e));
  }
}

void VertexBufferCommon::update(std::uint32_t vertexStride)
{
  // Always new storage: a queued draw keeps the vertices it was given, and nothing waits for it.
  const std::uint32_t n = count;
  create(*this, vertices.data(), n, vertexStride);
}

void Direct3DService::drawTriangle(const XYZ_COL vertices[3])
{
  VertexBufferCommon temp;
  VertexBufferCommon::create(temp, vertices, 3, sizeof(XYZ_COL));
  temp.topology = VertexBufferCommon::TriangleStrip;
  drawVertexBuffer(temp);
}

} // namespace Media
