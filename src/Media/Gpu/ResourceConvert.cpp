/*
 * Moves pictures between CPU memory and the GPU, changing the pixel format by a shader pass on the
 * way. Going up, the pixels enter a temporary texture and a pass chosen by the image's format
 * draws them into the destination, whole or in bands of rows. Going down, a pass writes YCbCr into
 * a temporary render buffer, which is then read back as an image. Both directions take their YCbCr
 * constants from the YUVformat tables and throw for a format pair they have no pass for.
 */
#include "Media/Gpu/ResourceConvert.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <epoxy/gl.h>

#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuError.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Media/Image/YUVformat.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace Media {

namespace {
[[noreturn]] void unsupported(std::uint32_t from, std::uint32_t to)
{
  char note[64];
  std::snprintf(note, sizeof note, "DXGI format %d -> %d", int(from), int(to));
  throwGpuMessage("Media::ResourceConvert::convert", "unsupported convert format.", note);
}

// Atomic because the limit may be changed while another thread converts; a conversion picks up the
// new value the next time it loads it.
std::atomic<std::size_t> uploadBandBytes{std::size_t(64) << 20};
} // namespace

// Zero is usable: any picture with rows and a band pass then exceeds the limit, and the clamp in
// convert makes the bands one row high.
void ResourceConvert::setUploadBandBytes(std::size_t bytes) { uploadBandBytes = bytes; }

void ResourceConvert::convert(const ImageBuffer& image, ResourceBuffer& destination, YuvOptions options)
{
  Direct3DService& d3d = Direct3DService::require();
  // The destination's sides are capped, so an image 20000 pixels wide gives a destination 16384
  // wide.
  const std::uint32_t w = std::min(image.width(), ResourceBuffer::maxSide);
  const std::uint32_t h = std::min(image.height(), ResourceBuffer::maxSide);
  // The size must be set before createTexture2D, which takes no size of its own. A destination
  // that already fits keeps its texture and is drawn over.
  if (destination.width() != w || destination.height() != h || !destination.texture()) {
    destination.setSize(w, h);
    destination.createTexture2D();
  }
  // Either composition format: 16-bit float, or 8-bit RGBA (premultiplied like the float one).
  if (destination.format() != FORMAT_R16G16B16A16_FLOAT && destination.format() != FORMAT_R8G8B8A8_UNORM)
    unsupported(image.format() == FORMAT_YUY2 ? std::uint32_t(FORMAT_G8R8_G8B8_UNORM) : image.format(),
                destination.format());
  Shader::PixelShaderList& list = Resource::SharedResourceSet::Get()->shaders();
  const auto yuvBlock = [&](bool wide) {
    // The automatic choice goes by the image's full height, not the capped h.
    const YUVformat::Entry& e = YUVformat::choose(YUVformat::yuvToRgb(), options.choice, std::int32_t(image.height()));
    return wide ? e.wide16 : (options.range == 0 ? e.limited : e.full);
  };
  ResourceBuffer temp;
  if (image.format() == FORMAT_YUY2) {
    // The rows go up as RGBA8 texels of pixel pairs, so the unpacking fetches once a pixel (an odd
    // width's last pair takes the two bytes of row padding after it).
    const std::uint32_t pairs = (w + 1) / 2;
    const ImageBuffer* rows = &image;
    ImageBuffer padded(FORMAT_YUY2);
    // The upload counts a row in 4-byte texels, so the pitch must be a multiple of 4 and hold
    // every pair. A width of 5 needs 3 pairs, 12 bytes; a pitch of 10 fails both tests.
    if (image.pitch() % 4 != 0 || image.pitch() < pairs * 4) {
      // Rows of another pitch are copied into rows of the default one first.
      padded.allocate(w, h);
      for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(padded.row(y), image.row(y), std::min<std::size_t>(image.pitch(), std::size_t(w) * 2));
      rows = &padded;
    }
    temp.setFormat(FORMAT_R8G8B8A8_UNORM);
    temp.setSize(pairs, h);
    temp.createTexture2D(rows->data(), rows->pitch());
    // The pass needs the width in pixels, which the texture cannot tell it: 3 texels may stand for
    // 5 or 6 pixels.
    struct {
      YUVformat::Block block;
      std::int32_t columns[4];
    } b{yuvBlock(false), {std::int32_t(w), 0, 0, 0}};
    ConstantBufferCommon cb;
    ConstantBufferCommon::create(cb, &b, sizeof b);
    list.yuy2ToRgb.drawSourceConstant(destination, temp, &cb, nullptr);
    return;
  }
  // A picture larger than a band goes up a band of rows at a time, each drawn into its rows by
  // the same pass reading the band at an offset: a texture of the whole picture would be another
  // copy of it beside the image and the destination (1 GB for 16384 x 16384 at 8 bits).
  PixelShader* bandPass = nullptr;
  // Formats left without a band pass, such as 16-bit YCbCr, go up whole whatever their size.
  switch (image.format()) {
  case FORMAT_R16G16B16A16_FLOAT:
  case FORMAT_R16G16B16A16_UNORM:
    bandPass = &list.copyOffset;
    break;
  case FORMAT_R8G8B8A8_UNORM:
  case FORMAT_B8G8R8A8_UNORM:
    bandPass = &list.premultiplyOffset;
    break;
  case FORMAT_B8G8R8X8_UNORM:
    bandPass = &list.opaqueCopyOffset;
    break;
  default:
    break;
  }
  // At least 1, since it divides the limit below; 64 bits keep the product with h from
  // overflowing.
  const std::uint64_t rowBytes = std::max<std::uint32_t>(image.pitch(), 1);
  if (bandPass && rowBytes * h > uploadBandBytes.load()) {
    // With a pitch of 131072 bytes, 64 MB gives bands of 512 rows. A row larger than the limit
    // still makes a band of one row.
    const auto bandRows = std::uint32_t(std::clamp<std::uint64_t>(uploadBandBytes.load() / rowBytes, 1, h));
    auto band = ResourceBuffer::create(w, bandRows, image.format(), ResourceBuffer::Contents::Overwritten);
    std::int32_t offset[4] = {0, 0, 0, 0};
    ConstantBufferCommon cb;
    ConstantBufferCommon::create(cb, offset, sizeof offset);
    for (std::uint32_t y = 0; y < h; y += bandRows) {
      const std::uint32_t rows = std::min(bandRows, h - y);
      band->uploadRows(image, y, rows);
      // The pass adds the offset to the destination row: in the band starting at 1024, row 1030
      // reads band row 6.
      offset[1] = -std::int32_t(y);
      cb.update(offset);
      // The rectangle ends at the rows just uploaded, because a shorter last band leaves the
      // previous band's rows further down in the texture.
      bandPass->drawSourceConstant(destination, *band, &cb, nullptr,
                                   {0, std::int32_t(y), std::int32_t(w), std::int32_t(y + rows)});
    }
    return;
  }
  temp.uploadImage(image);
  switch (temp.format()) {
  case FORMAT_R16G16B16A16_FLOAT:
  case FORMAT_R16G16B16A16_UNORM:
    list.copy.drawSource(destination, temp, nullptr);
    break;
  // Signed 16-bit images are taken as YCbCr and use the wide constants, so options.range has no
  // effect on them.
  case FORMAT_R16G16B16A16_SNORM: {
    const YUVformat::Block b = yuvBlock(true);
    ConstantBufferCommon cb;
    ConstantBufferCommon::create(cb, &b, sizeof b);
    list.yuvToRgb.drawSourceConstant(destination, temp, &cb, nullptr);
    break;
  }
  case FORMAT_R8G8B8A8_UNORM:
  case FORMAT_B8G8R8A8_UNORM:
    list.premultiply.drawSource(destination, temp, nullptr);
    break;
  case FORMAT_B8G8R8X8_UNORM:
    list.opaqueCopy.drawSource(destination, temp, nullptr);
    break;
  default:
    unsupported(temp.format(), destination.format());
  }
  (void)d3d;
}

// Checks the format pair before making any GPU object, then draws with the constants of the
// configured output colour space.
std::shared_ptr<ImageBuffer> ResourceConvert::convert(RenderBuffer& source, std::uint32_t format)
{
  Direct3DService& d3d = Direct3DService::require();
  if (source.format() != FORMAT_R16G16B16A16_FLOAT || (format != FORMAT_R16G16B16A16_SNORM && format != FORMAT_YUY2))
    unsupported(source.format(), format);
  const auto& table = YUVformat::rgbToYuv();
  const std::size_t named = YUVformat::nameIndex(table, d3d.outputYUVColorSpace, true);
  const YUVformat::Entry& e = YUVformat::choose(table, std::uint32_t(named), std::int32_t(source.height()));
  Shader::PixelShaderList& list = Resource::SharedResourceSet::Get()->shaders();
  ConstantBufferCommon cb;
  if (format == FORMAT_R16G16B16A16_SNORM) {
    ConstantBufferCommon::create(cb, &e.wide16, sizeof e.wide16);
    RenderBuffer temp(FORMAT_R16G16B16A16_SNORM);
    temp.createTexture2D(source.width(), source.height());
    // Bound by hand before the draw, as drawViewToRenderBuffer is given no constant buffer.
    cb.bind(0);
    list.rgbToYuv.drawViewToRenderBuffer(temp, source.getShaderResourceView(), nullptr);
    return temp.copyToImage();
  }
  // The output range matters only here, for YUY2. The pass writes one 8-bit texel per pixel, and
  // copyToYuy2Image makes the packed image from those.
  const YUVformat::Block& b = d3d.outputYUVColorRange == 0 ? e.limited : e.full;
  ConstantBufferCommon::create(cb, &b, sizeof b);
  RenderBuffer temp(FORMAT_R8G8B8A8_UNORM);
  temp.createTexture2D(source.width(), source.height());
  cb.bind(0);
  list.rgbToYuv.drawViewToRenderBuffer(temp, source.getShaderResourceView(), nullptr);
  return temp.copyToYuy2Image();
}

} // namespace Media
