#include "Media/Gpu/ResourceBuffer.h"

#include <algorithm>
#include <cstring>
#include <epoxy/gl.h>
#include <vector>

#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuError.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceConvert.h"
#include "Media/Gpu/TexelBands.h"
#include "Media/Gpu/TexturePool.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelCpuImage.h"
#include "Media/Image/PixelFormat.h"

namespace Media {

namespace {
// Creates an immutable single-level texture of the format; 0 on GL failure (error code out).
std::uint32_t makeTexture(const GlFormat& f, std::uint32_t width, std::uint32_t height, GLenum& error)
{
  clearGlErrors();
  GLuint t = createGlTexture(f, width, height);
  error = glGetError();
  if (error != GL_NO_ERROR) {
    glDeleteTextures(1, &t);
    return 0;
  }
  return t;
}

// Clears the pixels [x0, x1) x [y0, y1) of the texture (all: the whole texture) through a
// framebuffer: the rasterizer clears render targets lazily and in parallel, where a texture clear
// writes every texel at once on the calling thread. The read framebuffer takes the texture, so the
// draw framebuffer keeps its target. Formats no framebuffer takes are cleared as textures.
void clearPixels(std::uint32_t texture, std::uint32_t format, const float colour[4], const std::int32_t* box)
{
  const std::array<float, 4> written = PixelCpuImage::clearColour(format, colour);
  const float* rgba = written.data();
  const GlFormat* f = findGlFormat(format);
  if (!f || !f->renderable) {
    if (!box)
      glClearTexImage(texture, 0, GL_RGBA, GL_FLOAT, rgba);
    else
      glClearTexSubImage(texture, 0, box[0], box[1], 0, box[2] - box[0], box[3] - box[1], 1, GL_RGBA, GL_FLOAT, rgba);
    return;
  }
  GpuContext& c = GpuContext::current();
  glNamedFramebufferTexture(c.readFramebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  glNamedFramebufferDrawBuffer(c.readFramebuffer, GL_COLOR_ATTACHMENT0);
  if (box) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2] - box[0], box[3] - box[1]);
  }
  glClearNamedFramebufferfv(c.readFramebuffer, GL_COLOR, 0, rgba);
  if (box)
    glDisable(GL_SCISSOR_TEST);
  glNamedFramebufferTexture(c.readFramebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
}

void uploadPixels(std::uint32_t texture, const GlFormat& f, std::uint32_t width, std::uint32_t height,
                  const void* pixels, std::uint32_t pitch)
{
  if (f.id == FORMAT_A8_UNORM) {
    // One byte of alpha per pixel becomes (0, 0, 0, A) in the RGBA storage.
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4, 0);
    const auto* src = static_cast<const std::uint8_t*>(pixels);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x)
        rgba[(std::size_t(y) * width + x) * 4 + 3] = src[std::size_t(y) * pitch + x];
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTextureSubImage2D(texture, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return;
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch ? GLint(pitch / f.bytesPerPixel) : 0);
  glTextureSubImage2D(texture, 0, 0, 0, GLsizei(width), GLsizei(height), f.transfer, f.type, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}
} // namespace

ResourceBuffer::ResourceBuffer() : format_(Direct3D.pixelFormat) {}

ResourceBuffer::ResourceBuffer(std::uint32_t width, std::uint32_t height) : format_(Direct3D.pixelFormat)
{
  width_ = std::min(width, maxSide);
  height_ = std::min(height, maxSide);
  if (width_ != 0 || height_ != 0)
    createTexture2D();
}

ResourceBuffer::ResourceBuffer(const ImageBuffer& image, YuvOptions options) : format_(Direct3D.pixelFormat)
{
  initializeFromImage(image, options);
}

ResourceBuffer::~ResourceBuffer() { release(); }

std::unique_ptr<ResourceBuffer> ResourceBuffer::create(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                                       Contents contents)
{
  auto b = std::make_unique<ResourceBuffer>();
  b->format_ = format;
  b->width_ = std::min(width, maxSide);
  b->height_ = std::min(height, maxSide);
  if (b->width_ != 0 || b->height_ != 0)
    b->allocate(nullptr, 0, contents);
  return b;
}

std::array<std::int32_t, 4> ResourceBuffer::landingRect(std::int64_t x, std::int64_t y, std::uint32_t width,
                                                        std::uint32_t height) const
{
  std::array<std::int64_t, 4> lands{0, 0, width_, height_};
  if (clearOutside_)
    lands = {(*clearOutside_)[0], (*clearOutside_)[1], (*clearOutside_)[2], (*clearOutside_)[3]};
  const auto side = [](std::int64_t v, std::uint32_t limit) {
    return std::int32_t(std::clamp<std::int64_t>(v, 0, limit));
  };
  return {side(lands[0] - x, width), side(lands[1] - y, height), side(lands[2] - x, width), side(lands[3] - y, height)};
}

void ResourceBuffer::setSize(std::uint32_t width, std::uint32_t height)
{
  forgetContents();
  width_ = std::min(width, maxSide);
  height_ = std::min(height, maxSide);
}

void ResourceBuffer::initializeFromImage(const ImageBuffer& image, YuvOptions options)
{
  forgetContents();
  // 8-bit CPU images hold straight alpha: in the 8-bit composition format they are premultiplied
  // on the way up like any other 8-bit image, never uploaded as they are.
  if (image.format() == Direct3D.pixelFormat && image.format() != FORMAT_R8G8B8A8_UNORM) {
    uploadImage(image);
    return;
  }
  // Every conversion is one opaque pass over the whole image: a reused texture is not cleared
  // first.
  const std::uint32_t w = std::min(image.width(), maxSide), h = std::min(image.height(), maxSide);
  if (width_ != w || height_ != h || !texture_) {
    setSize(w, h);
    allocate(nullptr, 0, Contents::Overwritten);
  }
  ResourceConvert::convert(image, *this, options);
}

void ResourceBuffer::uploadImage(const ImageBuffer& image)
{
  forgetContents();
  release();
  width_ = image.width();
  height_ = image.height();
  format_ = image.format() == FORMAT_YUY2 ? std::uint32_t(FORMAT_G8R8_G8B8_UNORM) : image.format();
  createTexture2D(image.data(), image.pitch());
}

void ResourceBuffer::uploadRows(const ImageBuffer& image, std::uint32_t from, std::uint32_t count)
{
  forgetContents();
  waitHandOver();
  const GlFormat& f = glFormat(format_, "Media::ResourceBuffer::uploadRows");
  count = std::min({count, height_, from < image.height() ? image.height() - from : 0});
  if (!texture_ || count == 0)
    return;
  uploadPixels(texture_, f, std::min(width_, image.width()), count, image.row(from), image.pitch());
}

void ResourceBuffer::copyFromRGBA(std::uint32_t format, const void* pixels, std::uint32_t width, std::uint32_t height)
{
  forgetContents();
  constexpr const char* place = "Media::ResourceBuffer::copyFromRGBA";
  if (width_ != 0 || height_ != 0 || texture_)
    throwGpuMessage(place, "already allocated resource buffer.");
  if (format != FORMAT_R8G8B8A8_UNORM && format != FORMAT_B8G8R8A8_UNORM)
    throwGpuMessage(place, "invalid pixel format.");
  format_ = format;
  width_ = width;
  height_ = height;
  createTexture2D(pixels, 4 * width);
}

void ResourceBuffer::createTexture2D(const void* initial, std::uint32_t pitch)
{
  allocate(initial, pitch, Contents::Cleared);
}

void ResourceBuffer::allocate(const void* initial, std::uint32_t pitch, Contents contents)
{
  forgetContents();
  constexpr const char* place = "Media::ResourceBuffer::createTexture2D";
  GpuContext& context = GpuContext::current();
  release();
  const GlFormat& f = glFormat(format_, place);
  if (width_ == 0 || height_ == 0)
    throwGpuError("Direct3D.device->CreateTexture2D", place, glErrorHresult(GL_INVALID_VALUE));
  owner_ = context.id;
  texture_ = TexturePool::instance().take({owner_, width_, height_, format_});
  if (texture_) {
    // A fresh texture starts transparent black; a reused one is made so unless it is overwritten.
    if (!initial && contents == Contents::Cleared) {
      const float transparent[4] = {0, 0, 0, 0};
      clearPixels(texture_, format_, transparent, nullptr);
    }
  } else {
    GLenum error = GL_NO_ERROR;
    texture_ = makeTexture(f, width_, height_, error);
    if (!texture_)
      throwGpuError("Direct3D.device->CreateTexture2D", place, glErrorHresult(error));
  }
  if (initial)
    uploadPixels(texture_, f, width_, height_, initial, pitch);
}

void ResourceBuffer::release()
{
  forgetContents();
  if (texture_ && GpuContext::hasCurrent()) {
    // Only the creating context has touched the texture: its own later commands are ordered after
    // every use, so it can be written again without a fence.
    const GlFormat* f = findGlFormat(format_);
    const std::size_t texel = !f ? 0 : f->id == FORMAT_A8_UNORM ? 4 : f->bytesPerPixel;
    const bool pooled = f && !shared_ && owner_ == GpuContext::current().id &&
                        TexturePool::instance().put({owner_, width_, height_, format_}, texture_,
                                                    std::size_t(width_) * height_ * texel);
    if (!pooled)
      glDeleteTextures(1, &texture_);
  }
  texture_ = 0;
  owner_ = 0;
  shared_ = false;
  fence_.reset();
}

void ResourceBuffer::noteUse() const
{
  if (texture_ && !shared_ && GpuContext::hasCurrent() && GpuContext::current().id != owner_)
    shared_ = true;
}

bool ResourceBuffer::onlyUsedHere() const
{
  return texture_ && !shared_ && GpuContext::hasCurrent() && GpuContext::current().id == owner_;
}

std::uint32_t ResourceBuffer::texture() const
{
  forgetContents();
  noteUse();
  return texture_;
}

void ResourceBuffer::handOver()
{
  shared_ = texture_ != 0;
  fence_ = std::make_shared<GpuFence>();
}

bool ResourceBuffer::madeElsewhere() const
{
  return fence_ && GpuContext::hasCurrent() && fence_->producer() != GpuContext::current().id;
}

void ResourceBuffer::waitHandOver()
{
  noteUse();
  if (fence_) {
    fence_->waitOnGpu();
    if (fence_->producer() != GpuContext::current().id)
      fence_.reset();
  }
}

std::shared_ptr<const std::vector<std::uint16_t>> ResourceBuffer::halfTexels()
{
  // A copy of a very large image would cost more memory than its draw saves.
  constexpr std::uint64_t kMostBytes = 64ull << 20;
  if (format_ != FORMAT_R16G16B16A16_FLOAT || !texture_ || width_ == 0 || height_ == 0 ||
      std::uint64_t(width_) * height_ * 8 > kMostBytes)
    return nullptr;
  if (auto held = std::atomic_load(&halfTexels_))
    return held;
  waitHandOver();
  auto texels = std::make_shared<std::vector<std::uint16_t>>(std::size_t(width_) * height_ * 4);
  GpuContext& c = GpuContext::current();
  c.attachForRead(texture_);
  glReadnPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_HALF_FLOAT,
                GLsizei(texels->size() * sizeof(std::uint16_t)), texels->data());
  c.detachFromRead();
  std::shared_ptr<const std::vector<std::uint16_t>> held = std::move(texels);
  std::atomic_store(&halfTexels_, held);
  return held;
}

std::uint32_t ResourceBuffer::getShaderResourceView()
{
  waitHandOver();
  return texture_;
}

std::uint32_t ResourceBuffer::getRenderTargetView()
{
  forgetContents();
  waitHandOver();
  return texture_;
}

std::uint32_t ResourceBuffer::getUnorderedAccessView()
{
  forgetContents();
  waitHandOver();
  return texture_;
}

void ResourceBuffer::clear(const float rgba[4])
{
  forgetContents();
  waitHandOver();
  if (texture_)
    clearPixels(texture_, format_, rgba, nullptr);
}

void ResourceBuffer::clear(const float rgba[4], std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
  forgetContents();
  waitHandOver();
  const std::int32_t box[4] = {
      std::clamp<std::int32_t>(x0, 0, std::int32_t(width_)), std::clamp<std::int32_t>(y0, 0, std::int32_t(height_)),
      std::clamp<std::int32_t>(x1, 0, std::int32_t(width_)), std::clamp<std::int32_t>(y1, 0, std::int32_t(height_))};
  if (texture_ && box[2] > box[0] && box[3] > box[1])
    clearPixels(texture_, format_, rgba, box);
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::clone()
{
  // A copy of the same format writes every pixel of the new image.
  auto b = create(width_, height_, Direct3D.pixelFormat,
                  format_ == Direct3D.pixelFormat ? Contents::Overwritten : Contents::Cleared);
  waitHandOver();
  if (texture_ && b->texture_)
    copyTexels(texture_, 0, 0, b->texture_, 0, 0, width_, height_);
  return b;
}

void ResourceBuffer::copyRegion(ResourceBuffer& source, std::int32_t x, std::int32_t y, std::uint32_t width,
                                std::uint32_t height)
{
  forgetContents();
  // The box [x, x + width) x [y, y + height) of the source goes to this buffer's origin. A box
  // smaller than this buffer copies what it holds and leaves the rest; parts of the box outside the
  // source or beyond this buffer are skipped instead of making the whole copy fail.
  source.waitHandOver();
  const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min({std::int64_t(x) + width, std::int64_t(source.width_), std::int64_t(x) + width_});
  const std::int64_t y1 = std::min({std::int64_t(y) + height, std::int64_t(source.height_), std::int64_t(y) + height_});
  if (x1 <= x0 || y1 <= y0 || !texture_ || !source.texture_)
    return;
  copyTexels(source.texture_, x0, y0, texture_, x0 - x, y0 - y, x1 - x0, y1 - y0);
}

void ResourceBuffer::copyRows(ResourceBuffer& source, std::uint32_t from, std::uint32_t to, std::uint32_t count)
{
  forgetContents();
  source.waitHandOver();
  waitHandOver();
  const std::uint64_t n = std::min<std::uint64_t>(
      {count, from < source.height_ ? source.height_ - from : 0, to < height_ ? height_ - to : 0});
  if (n == 0 || !texture_ || !source.texture_ || source.width_ != width_ || source.format_ != format_)
    return;
  copyTexels(source.texture_, 0, from, texture_, 0, to, width_, std::int64_t(n));
}

void ResourceBuffer::copyFrom(RenderBuffer& frame)
{
  forgetContents();
  const std::uint32_t w = std::min(frame.width(), maxSide), h = std::min(frame.height(), maxSide);
  const std::uint32_t source = frame.getShaderResourceView();
  if (!texture_ || width_ != w || height_ != h || format_ != frame.format()) {
    format_ = frame.format();
    width_ = w;
    height_ = h;
    allocate(nullptr, 0, Contents::Overwritten); // the copy below writes every pixel
  }
  copyTexels(source, 0, 0, texture_, 0, 0, w, h);
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::createCropped(std::uint32_t width, std::uint32_t height, std::int32_t x,
                                                              std::int32_t y)
{
  auto b = create(width, height, Direct3D.pixelFormat, Contents::Overwritten); // cleared here
  const float transparent[4] = {0, 0, 0, 0};
  b->clear(transparent);
  waitHandOver();
  // The part of this buffer that lands inside the new one: source [sx0, sx1) at x + sx.
  const std::int64_t sx0 = std::max<std::int64_t>(0, -std::int64_t(x));
  const std::int64_t sy0 = std::max<std::int64_t>(0, -std::int64_t(y));
  const std::int64_t sx1 = std::min<std::int64_t>(width_, std::int64_t(b->width_) - x);
  const std::int64_t sy1 = std::min<std::int64_t>(height_, std::int64_t(b->height_) - y);
  if (sx1 > sx0 && sy1 > sy0 && texture_ && b->texture_ && format_ == b->format_)
    copyTexels(texture_, sx0, sy0, b->texture_, sx0 + x, sy0 + y, sx1 - sx0, sy1 - sy0);
  return b;
}

} // namespace Media
