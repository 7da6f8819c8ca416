// Still images through the Qt readers and writers, with fixtures made by ImageMagick.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Media/ImageBuffer.h"
#include "Media/ImageService.h"
#include "TestSupport.h"

using Media::ImageService;

namespace {
std::wstring fixturePath(const char* name) { return TestSupport::fixture(std::string("images/") + name).wstring(); }
} // namespace

TEST(ImageService, ReadsEveryContainerAsStraightRgba)
{
  struct Case {
    const char* file;
    std::uint32_t w, h;
    std::uint32_t x, y;
    std::uint8_t rgba[4];
    int tolerance;
  };
  const Case cases[] = {
      {"rgba4x3.png", 4, 3, 0, 0, {255, 0, 0, 128}, 1}, {"rgba4x3.png", 4, 3, 1, 0, {0, 0, 255, 255}, 0},
      {"green8.jpg", 8, 8, 3, 3, {0, 200, 0, 255}, 4},  {"bgr4x3.bmp", 4, 3, 3, 2, {250, 128, 0, 255}, 0},
      {"bgr4x3.bmp", 4, 3, 0, 0, {10, 20, 30, 255}, 0}, {"yellow.gif", 4, 3, 2, 1, {255, 255, 0, 255}, 0},
  };
  for (const Case& c : cases) {
    auto image = ImageService::loadFromFile(fixturePath(c.file));
    ASSERT_EQ(image->format(), 28u) << c.file;
    EXPECT_EQ(image->width(), c.w) << c.file;
    EXPECT_EQ(image->height(), c.h) << c.file;
    EXPECT_EQ(image->pitch() % 32, 0u);
    const std::uint8_t* p = image->row(c.y) + 4 * c.x;
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(p[i], c.rgba[i], c.tolerance) << c.file << " channel " << i;
    std::uint32_t format = 0, w = 0, h = 0;
    EXPECT_TRUE(ImageService::canLoadFile(fixturePath(c.file), format, w, h));
    EXPECT_EQ(format, 28u);
    EXPECT_EQ(w, c.w);
  }
}

TEST(ImageService, BadFilesGiveClearErrors)
{
  struct Case {
    const char* file;
    const char* text;
  };
  const Case cases[] = {
      {"truncated.png", "image file can not be decoded."},
      {"huge.png", "image size too large."},
      {"missing.png", "factory->CreateDecoderFromFilename() failed."},
  };
  for (const Case& c : cases) {
    try {
      ImageService::loadFromFile(fixturePath(c.file));
      ADD_FAILURE() << c.file << " loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.file << ": " << e.what();
    }
  }
  std::uint32_t f, w, h;
  EXPECT_THROW(ImageService::canLoadFile(fixturePath("huge.png"), f, w, h), std::runtime_error);
}

TEST(ImageService, GifSizeIsItsCanvasBeforeAnythingIsDecoded)
{
  // A one-pixel frame on a logical screen of 20000 x 5000 (400 MB once decoded), and one of 3 x 2
  // on a screen of 8 x 6: the decoder paints the frame into the screen.
  auto gif = [](int screenW, int screenH, int left, int top, int w, int h) {
    std::string b = "GIF89a";
    for (int v : {screenW, screenH})
      b += {char(v & 0xff), char(v >> 8)};
    b += {char(0x80), 0, 0, 0, 0, 0, char(0xff), char(0xff), char(0xff)}; // two colours
    b += std::string{0x21, char(0xf9), 4, 0, 0, 0, 0, 0};                 // a control extension
    b += char(0x2c);
    for (int v : {left, top, w, h})
      b += {char(v & 0xff), char(v >> 8)};
    b += std::string{0, 2, 2, 0x44, 1, 0, 0x3b};
    return b;
  };
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "screen.gif", gif(20000, 5000, 0, 0, 1, 1));
  TestSupport::writeFile(dir / "offset.gif", gif(8, 6, 5, 4, 3, 2));
  EXPECT_EQ(TestSupport::readFile(dir / "screen.gif").size(), 43u);
  const std::wstring screen = (dir / "screen.gif").wstring();
  std::uint32_t f = 0, w = 0, h = 0;
  try {
    ImageService::canLoadFile(screen, f, w, h);
    ADD_FAILURE() << "passed the guard as " << w << " x " << h;
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("image size too large."), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("20000 x 5000"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ImageService::loadFromFile(screen), std::runtime_error);
  ASSERT_TRUE(ImageService::canLoadFile((dir / "offset.gif").wstring(), f, w, h));
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(h, 6u);
  auto image = ImageService::loadFromFile((dir / "offset.gif").wstring());
  EXPECT_EQ(image->width(), 8u);
  EXPECT_EQ(image->height(), 6u);
}

TEST(ImageService, SavedFilesReadBackAndFailedSavesLeaveNothing)
{
  TestSupport::TempDir dir;
  auto image = Media::createImageBuffer(28, 3, 2);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) {
      std::uint8_t* p = image->row(y) + 4 * x;
      p[0] = std::uint8_t(80 * x);
      p[1] = std::uint8_t(100 * y);
      p[2] = 200;
      p[3] = x == 0 ? 128 : 255;
    }
  for (const char* container : {"PNG", "BMP"}) {
    const std::wstring path = (dir / (std::string("out.") + container)).wstring();
    ImageService::saveToFile(path, image->data(), 3, 2, image->pitch(), 28, container);
    auto back = ImageService::loadFromFile(path);
    EXPECT_EQ(back->row(1)[4 * 2 + 0], 160) << container;
    EXPECT_EQ(back->row(1)[1], 100) << container;
    EXPECT_EQ(back->row(0)[3], std::string(container) == "PNG" ? 128 : 255) << container;
  }
  // JPEG through the quality option (80 -> 0.8).
  auto bgrx = Media::createImageBuffer(88, 16, 16);
  std::memset(bgrx->data(), 90, bgrx->size());
  const std::wstring jpeg = (dir / "out.jpg").wstring();
  Media::ImageBuffer& b = *bgrx;
  ImageService::saveToJpegFile(b, jpeg, 80);
  EXPECT_NEAR(ImageService::loadFromFile(jpeg)->row(8)[0], 90, 3);

  const std::wstring blocked = (dir / "no-such-folder" / "x.png").wstring();
  try {
    ImageService::saveToFile(blocked, image->data(), 3, 2, image->pitch(), 28, "PNG");
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("stream->InitializeFromFilename() failed."), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(blocked)));
}
