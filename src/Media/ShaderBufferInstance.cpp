/*
 * Gives resource buffers and render buffers one interface for shaders: binding as the target,
 * views, size and snapshots. Each call is forwarded to the wrapped buffer, and binding goes
 * through the Direct3D service.
 */
#include "Media/ShaderBufferInstance.h"

#include "Media/Direct3DService.h"
#include "Media/RenderBuffer.h"
#include "Media/ResourceBuffer.h"

namespace Media {

ShaderBufferInstance::~ShaderBufferInstance() = default;

void ShaderResourceBuffer::bind() { Direct3DService::Get()->setResourceBufferTarget(buffer_); }
std::uint32_t ShaderResourceBuffer::getShaderResourceView() { return buffer_.getShaderResourceView(); }
std::uint32_t ShaderResourceBuffer::getUnorderedAccessView() { return buffer_.getUnorderedAccessView(); }
std::uint32_t ShaderResourceBuffer::snapshot()
{
  // The copy is kept in snapshot_ because the returned view is the copy's, not the live buffer's;
  // the next snapshot replaces it.
  snapshot_ = buffer_.clone();
  return snapshot_->getShaderResourceView();
}
std::uint32_t ShaderResourceBuffer::width() const { return buffer_.width(); }
std::uint32_t ShaderResourceBuffer::height() const { return buffer_.height(); }

void ShaderRenderBuffer::bind() { Direct3DService::Get()->setRenderBufferTarget(buffer_); }
std::uint32_t ShaderRenderBuffer::getShaderResourceView() { return buffer_.getShaderResourceView(); }
std::uint32_t ShaderRenderBuffer::getUnorderedAccessView() { return buffer_.getUnorderedAccessView(); }
std::uint32_t ShaderRenderBuffer::snapshot()
{
  // As above, but the copy of a render buffer is a resource buffer, and the view comes from that.
  snapshot_ = buffer_.createResourceBuffer(true);
  return snapshot_->getShaderResourceView();
}
std::uint32_t ShaderRenderBuffer::width() const { return buffer_.width(); }
std::uint32_t ShaderRenderBuffer::height() const { return buffer_.height(); }

} // namespace Media
