#pragma once
// One interface over a ResourceBuffer or a RenderBuffer for script shaders: bind as target, views,
// and a snapshot so that a shader can read the image it is writing.
#include <cstdint>
#include <memory>

namespace Media {

class ResourceBuffer;
class RenderBuffer;

class ShaderBufferInstance {
public:
  virtual ~ShaderBufferInstance();
  virtual void bind() = 0;
  virtual std::uint32_t getShaderResourceView() = 0;
  virtual std::uint32_t getUnorderedAccessView() = 0;
  // Replaces the snapshot with a copy taken now and returns its view.
  virtual std::uint32_t snapshot() = 0;
  virtual std::uint32_t width() const = 0;
  virtual std::uint32_t height() const = 0;
  virtual std::uint32_t format() const = 0;
  // The buffer itself (the object a resource or frame buffer is), to tell two instances of one
  // buffer apart from two buffers.
  virtual const void* identity() const = 0;
  // Binds the buffer as compute unordered-access view (image unit) `slot`, read and write.
  void bindUnorderedAccess(std::uint32_t slot);
  static void unbindUnorderedAccess(std::uint32_t slot);

protected:
  std::unique_ptr<ResourceBuffer> snapshot_;
};

class ShaderResourceBuffer : public ShaderBufferInstance {
public:
  explicit ShaderResourceBuffer(ResourceBuffer& buffer) : buffer_(buffer) {}
  void bind() override;
  std::uint32_t getShaderResourceView() override;
  std::uint32_t getUnorderedAccessView() override;
  std::uint32_t snapshot() override;
  std::uint32_t width() const override;
  std::uint32_t height() const override;
  std::uint32_t format() const override;
  const void* identity() const override { return &buffer_; }
  ResourceBuffer& buffer() { return buffer_; }

private:
  ResourceBuffer& buffer_;
};

class ShaderRenderBuffer : public ShaderBufferInstance {
public:
  explicit ShaderRenderBuffer(RenderBuffer& buffer) : buffer_(buffer) {}
  void bind() override;
  std::uint32_t getShaderResourceView() override;
  std::uint32_t getUnorderedAccessView() override;
  std::uint32_t snapshot() override;
  std::uint32_t width() const override;
  std::uint32_t height() const override;
  std::uint32_t format() const override;
  const void* identity() const override { return &buffer_; }
  RenderBuffer& buffer() { return buffer_; }

private:
  RenderBuffer& buffer_;
};

} // namespace Media
