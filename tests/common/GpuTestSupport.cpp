/*
 * Gives GPU tests one shared device and moves pixels to and from its textures as RGBA floats.
 * makeBuffer calls service() first, so the device exists before the texture is created; readPixels
 * makes no such call and relies on its buffer having been made after it. Buffers of other formats
 * are drawn into a format 10 buffer before they are read.
 */
#include "GpuTestSupport.h"

#include <cstring>
#include <epoxy/gl.h>

#include "Resource/SharedResourceSet.h"

namespace GpuTest {

Media::Direct3DService::Settings settings()
{
  Media::Direct3DService::Settings s;
  s.shadowBufferSize = 64;
  s.yuv2rgb = {{"BT.601,0,1,0,1.402,1,-0.344136,-0.714136,1,1.772,0", L"test"},
               {"BT.709,720,1,0,1.5748,1,-0.187324,-0.468124,1,1.8556,0", L"test"}};
  s.rgb2yuv = {{"BT.601,0,0.299,0.587,0.114,-0.168736,-0.331264,0.5,0.5,-0.418688,-0.081312", L"test"},
               {"BT.709,720,0.2126,0.7152,0.0722,-0.114572,-0.385428,0.5,0.5,-0.454153,-0.045847", L"test"}};
  return s;
}

Media::Direct3DService& service()
{
  // Made once and kept to the end of the program (GPU objects outlive every test).
  static Media::Direct3DService* d3d = [] {
    // Set before the constructor runs, so the silent handler is already in place during
    // construction.
    Media::Direct3DService::setWarningHandler([](const std::wstring&, const std::wstring&) {});
    auto* s = new Media::Direct3DService(settings());
    // The pointer is not kept; readPixels reaches the set through Get().
    new Resource::SharedResourceSet();
    return s;
  }();
  return *d3d;
}

std::unique_ptr<Media::ResourceBuffer> makeBuffer(std::uint32_t width, std::uint32_t height,
                                                  const std::vector<Pixel>& pixels)
{
  service();
  auto b = Media::ResourceBuffer::create(width, height, 10);
  std::vector<float> data;
  for (const Pixel& p : pixels)
    data.insert(data.end(), p.begin(), p.end());
  // The upload reads width x height pixels, so the vector must hold that many: 2 x 2 needs 16
  // floats.
  glTextureSubImage2D(b->texture(), 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_FLOAT, data.data());
  return b;
}

std::vector<Pixel> readPixels(Media::ResourceBuffer& buffer)
{
  if (buffer.format() != 10) {
    // Read as shaders see it (swizzles of A8 and BGRX included).
    auto copy = Media::ResourceBuffer::create(buffer.width(), buffer.height(), 10);
    Resource::SharedResourceSet::Get()->shaders().copy.drawSource(*copy, buffer, nullptr);
    // The copy has format 10, so the recursion ends after one level.
    return readPixels(*copy);
  }
  std::vector<float> data(std::size_t(buffer.width()) * buffer.height() * 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTextureImage(buffer.getShaderResourceView(), 0, GL_RGBA, GL_FLOAT, GLsizei(data.size() * 4), data.data());
  std::vector<Pixel> out(std::size_t(buffer.width()) * buffer.height());
  std::memcpy(out.data(), data.data(), data.size() * 4);
  return out;
}

} // namespace GpuTest
