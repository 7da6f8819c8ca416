// Still images through the input service: uncompressed BMP and TGA by the system's own reader,
// everything else (and what it refuses) by the image-service reader.
#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <climits>

#include "LogCapture.h"
#include "Media/Image/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "System/File.h"
#include "System/FileName.h"
#include "TestSupport.h"

using namespace MediaTest;

namespace {
const wchar_t* kOwnReader = L"Uncompressed Image File Reader";
const wchar_t* kImageReader = L"WIC image file reader";

struct Pixel {
  std::uint32_t x, y;
  std::uint8_t bytes[4]; // in the image's byte order
};

void expectPixels(const Media::ImageBuffer& image, std::initializer_list<Pixel> pixels, int channels,
                  const std::string& what)
{
  for (const Pixel& p : pixels) {
    const std::uint8_t* at = image.row(p.y) + 4 * p.x;
    for (int c = 0; c < channels; ++c) {
      EXPECT_NEAR(at[c], p.bytes[c], 1) << what << " (" << p.x << "," << p.y << ") byte " << c;
    }
  }
}

// A 4 x 3 BMP with the 40-byte header: 32 bits with alpha = 64 * x, or 24 bits; rows from the
// bottom unless the height is stored negative.
std::string bmp(std::uint16_t bits, std::int32_t storedHeight)
{
  const std::uint32_t row = (4 * bits / 8 + 3) & ~3u;
  std::string pixels;
  for (int stored = 0; stored < 3; ++stored) {
    const int y = storedHeight < 0 ? stored : 2 - stored;
    std::string r;
    for (int x = 0; x < 4; ++x) {
      r += char(x * 60);
      r += char(y * 100);
      r += char(7);
      if (bits == 32) {
        r += char(x * 64);
      }
    }
    r.resize(row, '\0');
    pixels += r;
  }
  std::string s = "BM";
  put32(s, std::uint32_t(54 + pixels.size()));
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);
  put32(s, 4);
  put32(s, std::uint32_t(storedHeight));
  put16(s, 1);
  put16(s, bits);
  put32(s, 0);
  put32(s, std::uint32_t(pixels.size()));
  s.append(16, '\0');
  return s + pixels;
}
} // namespace

TEST(ImageReader, EachFileGoesToTheReaderThatTakesIt)
{
  struct Case {
    const char* file;
    const wchar_t* reader;
    int format;
    std::initializer_list<Pixel> pixels;
    int channels;
  };
  const Case cases[] = {
      {"old24.bmp", kOwnReader, 88, {{0, 0, {30, 20, 10, 0}}, {3, 2, {0, 128, 250, 0}}}, 3},
      {"new24.bmp", kImageReader, 28, {{0, 0, {250, 128, 0, 255}}}, 4},
      {"bgr4x3.bmp", kImageReader, 28, {{3, 2, {250, 128, 0, 255}}}, 4},
      {"bottomleft32.tga", kOwnReader, 87, {{0, 0, {30, 20, 10, 255}}, {3, 2, {0, 128, 250, 128}}}, 4},
      {"topleft32.tga", kOwnReader, 87, {{0, 0, {30, 20, 10, 255}}, {3, 2, {0, 128, 250, 128}}}, 4},
      {"bottomleft24.tga", kOwnReader, 88, {{0, 0, {30, 20, 10, 0}}, {3, 1, {0, 128, 250, 0}}}, 4},
      {"rgba4x3.png", kImageReader, 28, {{0, 0, {255, 0, 0, 128}}}, 4},
      {"green8.jpg", kImageReader, 28, {}, 4},
      {"yellow.gif", kImageReader, 28, {{2, 1, {255, 255, 0, 255}}}, 4},
  };
  Services services;
  for (const Case& c : cases) {
    auto file = services.input().getInputFile(TestSupport::fixture(std::string("images/") + c.file).wstring(), 1);
    ASSERT_TRUE(file) << c.file;
    EXPECT_EQ(file->plugin->name, c.reader) << c.file;
    EXPECT_EQ(file->pixelFormat, c.format) << c.file;
    EXPECT_EQ(file->videoFrameCount, 1);
    EXPECT_EQ(file->rate, 1u);
    EXPECT_EQ(file->scale, 1u);
    EXPECT_FALSE(file->hasAudio());
    // Any frame of a still is the still.
    auto image = file->readVideo(57);
    ASSERT_TRUE(image) << c.file;
    EXPECT_EQ(image->format(), std::uint32_t(c.format));
    EXPECT_EQ(image->width(), std::uint32_t(file->width));
    expectPixels(*image, c.pixels, c.channels, c.file);
  }
  // Stills are not kept open.
  EXPECT_EQ(services.input().getOpenFileCount(), 0u);
}

TEST(ImageReader, UncompressedReaderHeaders)
{
  Services services;
  TestSupport::TempDir dir;
  auto open = [&](const char* name, const std::string& bytes) {
    TestSupport::writeFile(dir / name, bytes);
    return services.input().getInputFile(wide(dir / name), 1);
  };
  // 32 bits keep the fourth byte as alpha; a negative height is rows from the top, shown upright.
  for (std::int32_t height : {3, -3}) {
    auto file = open("alpha.bmp", bmp(32, height));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->plugin->name, kOwnReader);
    EXPECT_EQ(file->pixelFormat, 87);
    EXPECT_EQ(file->height, 3);
    expectPixels(*file->readVideo(0), {{1, 0, {60, 0, 7, 64}}, {3, 2, {180, 200, 7, 192}}}, 4,
                 "height " + std::to_string(height));
  }
  // A height no image has, and pixel rows the file does not hold, are not taken by any reader.
  EXPECT_FALSE(open("intmin.bmp", bmp(24, INT_MIN)));
  std::string cut = bmp(24, 3);
  cut.resize(cut.size() - 10);
  EXPECT_FALSE(open("cut.bmp", cut));
  // A true-colour TGA with a colour map in front of its pixels: the map is skipped.
  std::string tga(18, '\0');
  tga[1] = 1;  // colour map present
  tga[2] = 2;  // true colour
  tga[5] = 2;  // two entries
  tga[7] = 24; // of three bytes
  tga[12] = 2;
  tga[14] = 1;
  tga[16] = 24;
  tga[17] = 0x20; // top-left origin
  tga += std::string(6, '\x55');
  tga += std::string("\x01\x02\x03\x04\x05\x06", 6);
  auto mapped = open("mapped.tga", tga);
  ASSERT_TRUE(mapped);
  expectPixels(*mapped->readVideo(0), {{0, 0, {1, 2, 3, 0}}, {1, 0, {4, 5, 6, 0}}}, 4, "colour-mapped tga");
  // RLE TGA: no reader of ".tga" takes it.
  EXPECT_FALSE(services.input().getInputFile(TestSupport::fixture("images/rle32.tga").wstring(), 1));
  EXPECT_NE(TestSupport::exceptionText([&] {
              services.input().openFile(TestSupport::fixture("images/rle32.tga").wstring(), 1);
            }).find("can not open file."),
            std::string::npos);
}

TEST(ImageReader, HeadersClaimingMorePixelsThanTheFileHoldsAreRefusedWithTheReason)
{
  // A 31-byte BMP of 16191 x 16191 at 24 bits was decoded whole (5 GB for one frame); a TGA of
  // 16000 x 16000 at 32 bits in a few bytes.
  Services services;
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "x.bmp", QByteArray::fromHex("424d5c3900000000000004000000030080fa3f3f3f3f01001800ff0000"
                                                            "dffa")
                                            .toStdString());
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = char(16000 & 0xff);
  tga[13] = char(16000 >> 8);
  tga[14] = tga[12];
  tga[15] = tga[13];
  tga[16] = 32;
  TestSupport::writeFile(dir / "x.tga", tga + std::string(64, '\0'));
  const struct {
    const char* name;
    std::wstring reason;
    const char* logged;
  } cases[] = {
      {"x.bmp", L"image file too short for its size.", "16191 x 16191 in 31 bytes"},
      {"x.tga", L"can not open file.\npixel rows beyond the end of the file.",
       "pixel rows beyond the end of the file."},
  };
  for (const auto& c : cases) {
    TestSupport::LogCapture log;
    EXPECT_FALSE(services.input().getMediaFile(wide(dir / c.name))) << c.name;
    EXPECT_EQ(Plugin::InputService::lastFailure(), c.reason) << c.name;
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
      return l.text.find(c.logged) != std::string::npos;
    })) << c.name;
  }
}

TEST(ImageReader, PathVariablesAreExpandedByTheUncompressedReader)
{
  Services services;
  const std::wstring data = System::FileName::getVariable(L"%AppData%");
  System::File::createDirectory(data);
  TestSupport::writeFile(std::filesystem::path(data) / "variable.bmp", bmp(24, 3));
  auto file = services.input().getInputFile(L"%AppData%/variable.bmp", 1);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->readVideo(0));
  std::filesystem::remove(std::filesystem::path(data) / "variable.bmp");
}
