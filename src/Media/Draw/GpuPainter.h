#pragma once
// 2D drawing into a GPU image: QPainter draws into a CPU image of the composition format
// (premultiplied RGBA16F) or of the mask format (A8), which is then uploaded in one go. One pass
// runs at a time (the painter lock stands in for the multithread lock of shared font engines).
#include <QImage>
#include <QPainter>
#include <memory>
#include <mutex>

namespace Media {

class ResourceBuffer;

class GpuPainter {
public:
  // format: 10 (composition) or 65 (mask). The image starts transparent.
  GpuPainter(std::uint32_t width, std::uint32_t height, std::uint32_t format = 10);
  ~GpuPainter();
  GpuPainter(const GpuPainter&) = delete;
  GpuPainter& operator=(const GpuPainter&) = delete;

  QPainter& painter() { return painter_; }
  const QImage& image() const { return image_; }
  // Ends the drawing and uploads the pixels into a new GPU image of the format.
  std::unique_ptr<ResourceBuffer> upload();

  static std::mutex& lock();

private:
  std::unique_lock<std::mutex> guard_;
  std::uint32_t format_;
  QImage image_;
  QPainter painter_;
};

} // namespace Media
