#include "Media/Gpu/ConstantBufferCommon.h"

#include <epoxy/gl.h>

#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/GpuError.h"

namespace Media {

ConstantBufferCommon::~ConstantBufferCommon() { release(); }

void ConstantBufferCommon::release()
{
  if (buffer && GpuContext::hasCurrent())
    glDeleteBuffers(1, &buffer);
  buffer = 0;
}

void ConstantBufferCommon::create(ConstantBufferCommon& holder, const void* data, std::size_t bytes)
{
  GpuContext::current();
  holder.release();
  holder.size = bytes;
  clearGlErrors();
  glCreateBuffers(1, &holder.buffer);
  // Rounded up to 16 bytes as constant buffers are.
  glNamedBufferStorage(holder.buffer, GLsizeiptr((bytes + 15) & ~std::size_t(15)), nullptr, GL_DYNAMIC_STORAGE_BIT);
  if (data)
    glNamedBufferSubData(holder.buffer, 0, GLsizeiptr(bytes), data);
  const GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    holder.release();
    throwGpuError("Direct3DService::Get()->device->CreateBuffer", "Media::ConstantBufferCommon::create",
                  glErrorHresult(e));
  }
}

void ConstantBufferCommon::update(const void* data)
{
  if (!buffer || !data)
    return;
  // New storage for new contents: a draw still queued with the old contents keeps them, and the
  // driver need not wait for it (rewriting storage in use stalls software rasterisers).
  GLuint fresh = 0;
  glCreateBuffers(1, &fresh);
  glNamedBufferStorage(fresh, GLsizeiptr((size + 15) & ~std::size_t(15)), nullptr, GL_DYNAMIC_STORAGE_BIT);
  glNamedBufferSubData(fresh, 0, GLsizeiptr(size), data);
  glDeleteBuffers(1, &buffer);
  buffer = fresh;
}

void ConstantBufferCommon::bind(std::uint32_t slot) const { glBindBufferBase(GL_UNIFORM_BUFFER, slot, buffer); }

} // namespace Media
