#include "Media/Draw/GpuPainter.h"

#include "Media/Gpu/GpuError.h"
#include "Media/Gpu/ResourceBuffer.h"

namespace Media {

std::mutex& GpuPainter::lock()
{
  static std::mutex m;
  return m;
}

GpuPainter::GpuPainter(std::uint32_t width, std::uint32_t height, std::uint32_t format)
    : guard_(lock()), format_(format),
      image_(int(width), int(height), format == 65 ? QImage::Format_Alpha8 : QImage::Format_RGBA16FPx4_Premultiplied)
{
  if (format != 10 && format != 65)
    throwGpuMessage("Media::GpuPainter::GpuPainter", "invalid pixel format.");
  if (image_.isNull())
    throwGpuMessage("Media::GpuPainter::GpuPainter", "image size too large.");
  image_.fill(Qt::transparent);
  painter_.begin(&image_);
  painter_.setRenderHint(QPainter::Antialiasing, true);
}

GpuPainter::~GpuPainter()
{
  if (painter_.isActive())
    painter_.end();
}

std::unique_ptr<ResourceBuffer> GpuPainter::upload()
{
  if (painter_.isActive())
    painter_.end();
  // The drawing is over: the GPU upload runs without the painter lock (the driver takes locks of
  // its own there).
  if (guard_.owns_lock())
    guard_.unlock();
  auto buffer = ResourceBuffer::create(0, 0, format_);
  buffer->setSize(std::uint32_t(image_.width()), std::uint32_t(image_.height()));
  // RGBA16FPx4 rows are R, G, B, A half floats, as the texture takes them; Alpha8 rows one byte.
  buffer->createTexture2D(image_.constBits(), std::uint32_t(image_.bytesPerLine()));
  return buffer;
}

} // namespace Media
