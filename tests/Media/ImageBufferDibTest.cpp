// 24-bit DIB rows packed from four-byte pixels: bottom row first, three bytes a pixel, the row's
// padding left as it was, at widths on both sides of the sixteen-pixel groups of the vector path.
#include <gtest/gtest.h>

#include <vector>

#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"

TEST(ImageBufferDib, TwentyFourBitRowsAtEveryWidthAroundTheVectorGroups)
{
  for (const std::uint32_t width : {1u, 2u, 15u, 16u, 17u, 33u, 50u}) {
    const std::uint32_t height = 3;
    const auto image = Media::createImageBuffer(Media::FORMAT_B8G8R8X8_UNORM, width, height);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t i = 0; i < width * 4; ++i)
        image->row(y)[i] = std::uint8_t(y * 97 + i * 13 + 1);
    Media::BitmapInfoHeader header;
    header.biWidth = std::int32_t(width);
    header.biHeight = std::int32_t(height);
    header.biBitCount = 24;
    const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
    // One sentinel row more than the pixels need: nothing past the last row is written.
    std::vector<std::uint8_t> out(std::size_t(rowBytes) * (height + 1), 0xAB);
    image->convertTo(header, out.data());
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* d = out.data() + std::size_t(height - 1 - y) * rowBytes;
      for (std::uint32_t x = 0; x < width; ++x)
        for (std::uint32_t c = 0; c < 3; ++c)
          ASSERT_EQ(d[3 * x + c], image->row(y)[4 * x + c]) << width << " row " << y << " pixel " << x;
      for (std::uint32_t p = width * 3; p < rowBytes; ++p)
        EXPECT_EQ(d[p], 0xAB) << width << " row " << y << " padding";
    }
    for (std::uint32_t p = rowBytes * height; p < out.size(); ++p)
      ASSERT_EQ(out[p], 0xAB) << width;
  }
}

// A recycled image's memory comes back for the same size once nobody holds it, never while held
// and never for another size.
TEST(ImageBufferDib, RecycledImagesComeBackForTheirSizeOnceLetGo)
{
  auto first = Media::createRecycledImageBuffer(Media::FORMAT_R8G8B8A8_UNORM, 37, 5);
  ASSERT_EQ(first->width(), 37u);
  ASSERT_EQ(first->height(), 5u);
  const std::uint8_t* memory = first->data();
  auto held = Media::createRecycledImageBuffer(Media::FORMAT_R8G8B8A8_UNORM, 37, 5);
  EXPECT_NE(held->data(), memory);
  first.reset();
  EXPECT_NE(Media::createRecycledImageBuffer(Media::FORMAT_R8G8B8A8_UNORM, 37, 6)->data(), memory);
  auto again = Media::createRecycledImageBuffer(Media::FORMAT_B8G8R8A8_UNORM, 37, 5);
  EXPECT_EQ(again->data(), memory);
  EXPECT_EQ(again->format(), std::uint32_t(Media::FORMAT_B8G8R8A8_UNORM));
  EXPECT_EQ(again->pitch(), Media::ImageBuffer::getDefaultPitchSize(Media::FORMAT_B8G8R8A8_UNORM, 37));
}
