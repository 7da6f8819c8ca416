/*
 * Puts one interface over two kinds of buffer, so that callers can bind, view and copy an image
 * without knowing which kind holds it. The wrappers only refer to their buffer, which must outlive
 * them, while the copy made by snapshot belongs to the wrapper. Binding for compute is shared code
 * that reaches the buffer through the virtual format and view calls.
 */
#include "Media/Gpu/ShaderBufferInstance.h"

#include <epoxy/gl.h>

#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/PixelFormat.h"

namespace Media {

// Defined here because deleting the snapshot needs the full ResourceBuffer type, which the header
// only declares.
ShaderBufferInstance::~ShaderBufferInstance() = default;

void ShaderBufferInstance::bindUnorderedAccess(std::uint32_t slot)
{
  const GlFormat& f = glFormat(format(), "Media::ShaderBufferInstance::bindUnorderedAccess");
  glBindImageTexture(slot, getUnorderedAccessView(), 0, GL_FALSE, 0, GL_READ_WRITE, f.imageFormat);
  // Each unit is one bit of the mask, so slot must stay below 32; slot 3 sets the value 8.
  GpuContext::current().imageUnitsBound |= 1u << slot;
}

void ShaderBufferInstance::unbindUnorderedAccess(std::uint32_t slot)
{
  glBindImageTexture(slot, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
}

void ShaderResourceBuffer::bind() { Direct3DService::Get()->setResourceBufferTarget(buffer_); }
std::uint32_t ShaderResourceBuffer::getShaderResourceView() { return buffer_.getShaderResourceView(); }
std::uint32_t ShaderResourceBuffer::getUnorderedAccessView() { return buffer_.getUnorderedAccessView(); }
std::uint32_t ShaderResourceBuffer::snapshot()
{
  // The assignment destroys the previous copy, so do not keep using a view from an earlier call.
  snapshot_ = buffer_.clone();
  return snapshot_->getShaderResourceView();
}
std::uint32_t ShaderResourceBuffer::width() const { return buffer_.width(); }
std::uint32_t ShaderResourceBuffer::height() const { return buffer_.height(); }
std::uint32_t ShaderResourceBuffer::format() const { return buffer_.format(); }

void ShaderRenderBuffer::bind() { Direct3DService::Get()->setRenderBufferTarget(buffer_); }
std::uint32_t ShaderRenderBuffer::getShaderResourceView() { return buffer_.getShaderResourceView(); }
std::uint32_t ShaderRenderBuffer::getUnorderedAccessView() { return buffer_.getUnorderedAccessView(); }
std::uint32_t ShaderRenderBuffer::snapshot()
{
  snapshot_ = buffer_.createResourceBuffer(true);
  return snapshot_->getShaderResourceView();
}
std::uint32_t ShaderRenderBuffer::width() const { return buffer_.width(); }
std::uint32_t ShaderRenderBuffer::height() const { return buffer_.height(); }
std::uint32_t ShaderRenderBuffer::format() const { return buffer_.format(); }

} // namespace Media
