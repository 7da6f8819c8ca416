// 2D drawing with QPainter into a CPU image, then one upload into a GPU image.
#include <gtest/gtest.h>

#include <QPainterPath>

#include "GpuTestSupport.h"
#include "Media/Draw/GpuPainter.h"

TEST(GpuPainter, FilledPathAndStrokedLineReachTheGpuImage)
{
  GpuTest::service();
  for (std::uint32_t format : {10u, 65u}) {
    Media::GpuPainter p(16, 16, format);
    QPainterPath triangle;
    triangle.moveTo(0, 0);
    triangle.lineTo(8, 0);
    triangle.lineTo(0, 8);
    triangle.closeSubpath();
    p.painter().setRenderHint(QPainter::Antialiasing, false);
    p.painter().fillPath(triangle, QColor(255, 0, 0, 128));
    p.painter().setPen(QPen(QColor(0, 0, 255), 2, Qt::SolidLine, Qt::FlatCap));
    p.painter().drawLine(QPointF(0, 12), QPointF(16, 12));
    auto gpu = p.upload();
    ASSERT_EQ(gpu->width(), 16u);
    EXPECT_EQ(gpu->format(), format);
    const auto px = GpuTest::readPixels(*gpu);
    auto at = [&](int x, int y) { return px[std::size_t(y) * 16 + std::size_t(x)]; };
    if (format == 10) {
      // Premultiplied: half-transparent red is (0.5, 0, 0, 0.5).
      EXPECT_NEAR(at(1, 1)[0], 128.0f / 255, 0.01f);
      EXPECT_NEAR(at(1, 1)[3], 128.0f / 255, 0.01f);
      EXPECT_NEAR(at(8, 12)[2], 1.0f, 0.01f);
      EXPECT_NEAR(at(8, 11)[3], 1.0f, 0.01f); // the 2-pixel pen covers rows 11 and 12
    } else {
      EXPECT_FLOAT_EQ(at(1, 1)[0], 0.0f); // masks sample as (0, 0, 0, A)
      EXPECT_NEAR(at(1, 1)[3], 128.0f / 255, 0.01f);
      EXPECT_NEAR(at(8, 12)[3], 1.0f, 0.01f);
    }
    EXPECT_FLOAT_EQ(at(12, 4)[3], 0.0f);
    EXPECT_FLOAT_EQ(at(8, 14)[3], 0.0f);
  }
}
