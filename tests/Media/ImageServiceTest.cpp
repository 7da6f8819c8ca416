// Still images through the Qt readers and writers, with fixtures made by ImageMagick.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "FifoFile.h"
#include "LogCapture.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/ImageService.h"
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

TEST(ImageService, APictureUnderAnotherFormatsNameReadsByItsContents)
{
  // A PNG is opened by its signature, anything else by the toolkit's search, which checks the
  // name's format against the contents.
  TestSupport::TempDir dir;
  const std::pair<const char*, const char*> renamed[] = {{"rgba4x3.png", "png.jpg"}, {"green8.jpg", "jpeg.png"}};
  for (const auto& [file, name] : renamed) {
    std::filesystem::copy_file(TestSupport::fixture(std::string("images/") + file), dir / name);
    const auto original = ImageService::loadFromFile(fixturePath(file));
    const auto image = ImageService::loadFromFile((dir / name).wstring());
    ASSERT_EQ(image->width(), original->width()) << name;
    ASSERT_EQ(image->height(), original->height()) << name;
    for (std::uint32_t y = 0; y < image->height(); ++y)
      EXPECT_EQ(std::memcmp(image->row(y), original->row(y), 4 * image->width()), 0) << name << " row " << y;
  }
}

TEST(ImageService, BadFilesGiveClearErrors)
{
  // The texts name the calls really made, with the reader's own code.
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "empty.png", "");
  struct Case {
    std::wstring file;
    const char* text;
  };
  const Case cases[] = {
      {fixturePath("truncated.png"), "image file can not be decoded."},
      {fixturePath("huge.png"), "image size too large."},
      {fixturePath("missing.png"), "QFile::exists() failed.\n\n[Note]\nHRESULT: 0x80070002"},
      {(dir / "empty.png").wstring(), "QImageReader::canRead() failed.\n\n[Note]\nHRESULT: 0x8E20"},
  };
  for (const Case& c : cases) {
    const std::string name = std::filesystem::path(c.file).filename().string();
    try {
      ImageService::loadFromFile(c.file);
      ADD_FAILURE() << name << " loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << name << ": " << e.what();
    }
  }
  std::uint32_t f, w, h;
  EXPECT_THROW(ImageService::canLoadFile(fixturePath("huge.png"), f, w, h), std::runtime_error);
}

TEST(ImageService, OnlyRegularFilesAreRead)
{
  // A FIFO named like a picture blocked the reader's open for ever; a device never ends.
  TestSupport::TempDir dir;
  TestSupport::FifoFile fifo(dir / "x.png");
  std::filesystem::create_directory(dir / "folder.png");
  for (const std::filesystem::path& path : {fifo.path(), std::filesystem::path("/dev/zero"), dir / "folder.png"}) {
    std::uint32_t f = 0, w = 0, h = 0;
    const std::string text = TestSupport::exceptionText([&] { ImageService::canLoadFile(path.wstring(), f, w, h); });
    EXPECT_EQ(text.rfind("not a regular file.", 0), 0u) << path << ": " << text;
    EXPECT_EQ(TestSupport::exceptionText([&] { ImageService::loadFromFile(path.wstring()); }), text) << path;
  }
  EXPECT_FALSE(fifo.readerBlocked());
  // nor a kernel file named like a picture, whose read may wait for ever
  std::filesystem::create_symlink("/proc/self/status", dir / "status.png");
  std::uint32_t f = 0, w = 0, h = 0;
  const std::string text =
      TestSupport::exceptionText([&] { ImageService::canLoadFile((dir / "status.png").wstring(), f, w, h); });
  EXPECT_EQ(text.rfind("a kernel file (procfs or sysfs).", 0), 0u) << text;
  EXPECT_EQ(TestSupport::exceptionText([&] { ImageService::loadFromFile((dir / "status.png").wstring()); }), text);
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

TEST(ImageService, PixelsTheFileCannotHoldAreNotDecoded)
{
  // The reader allocated (and filled) the whole picture before it found the data missing: 1 GB
  // for a 31-byte BMP of 16191 x 16191 at 24 bits, 900 MB for GIFs of a few dozen bytes whose
  // screen fits the limits.
  auto gif = [](int w, int h, bool data) {
    std::string b = "GIF89a";
    for (int v : {w, h})
      b += {char(v & 0xff), char(v >> 8)};
    b += {char(0x80), 0, 0, 0, 0, 0, char(0xff), char(0xff), char(0xff), char(0x2c), 0, 0, 0, 0};
    for (int v : {data ? 1 : w, data ? 1 : h})
      b += {char(v & 0xff), char(v >> 8)};
    b += data ? std::string{0, 2, 2, 0x44, 1, 0, 0x3b} : std::string(1, '\0');
    return b;
  };
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "x.bmp", QByteArray::fromHex("424d5c3900000000000004000000030080fa3f3f3f3f01001800ff0000"
                                                            "dffa")
                                            .toStdString());
  TestSupport::writeFile(dir / "cut.gif", gif(16384, 14000, false));
  TestSupport::writeFile(dir / "screen.gif", gif(16384, 14000, true));
  const std::pair<const char*, const char*> cases[] = {{"x.bmp", "16191 x 16191 in 31 bytes"},
                                                       {"cut.gif", "16384 x 14000 in 29 bytes"},
                                                       {"screen.gif", "16384 x 14000 in 35 bytes"}};
  for (const auto& [name, note] : cases) {
    TestSupport::LogCapture log;
    std::uint32_t f = 0, w = 0, h = 0;
    const std::string text =
        TestSupport::exceptionText([&] { ImageService::canLoadFile((dir / name).wstring(), f, w, h); });
    EXPECT_EQ(text.rfind("image file too short for its size.", 0), 0u) << name << ": " << text;
    EXPECT_NE(text.find(note), std::string::npos) << text;
    EXPECT_EQ(TestSupport::exceptionText([&] {
                ImageService::loadFromFile((dir / name).wstring());
              }).rfind("image file too short for its size.", 0),
              0u)
        << name;
    const auto errors = log.at("ERROR");
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const auto& l) {
      return l.text.find(note) != std::string::npos;
    })) << name;
  }
  // A compressed BMP may rightly be much smaller than its pixels: 64 x 64 at 8 bits in RLE runs.
  std::string rle;
  for (int y = 0; y < 64; ++y)
    rle += std::string{64, 1, 0, 0};
  rle += std::string{0, 1};
  std::string bmp = "BM";
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bmp += char(v >> (8 * i));
  };
  put32(std::uint32_t(14 + 40 + 8 + rle.size()));
  put32(0);
  put32(14 + 40 + 8);
  for (std::uint32_t v : {40u, 64u, 64u, 0x00080001u, 1u, std::uint32_t(rle.size()), 0u, 0u, 2u, 0u})
    put32(v);
  put32(0x00000000); // colour 0: black
  put32(0x0000ff00); // colour 1: green
  bmp += rle;
  ASSERT_LT(bmp.size(), 64u * 64u);
  TestSupport::writeFile(dir / "rle.bmp", bmp);
  const auto image = ImageService::loadFromFile((dir / "rle.bmp").wstring());
  ASSERT_EQ(image->width(), 64u);
  EXPECT_EQ(image->row(10)[1], 255); // green
}

namespace {
// A BMP of run-length codes (bits 8 or 4) over a colour table of {10, 20, 30}, red and green.
std::string runLengthBmp(std::int32_t width, std::int32_t height, int bits, const std::string& codes,
                         std::uint32_t infoSize = 40)
{
  std::string b = "BM";
  const auto put = [&](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      b += char(v >> (8 * i));
  };
  const std::uint32_t offset = 14 + infoSize + 3 * 4;
  put(offset + std::uint32_t(codes.size()), 4);
  put(0, 4);
  put(offset, 4);
  put(infoSize, 4);
  put(std::uint32_t(width), 4);
  put(std::uint32_t(height), 4);
  put(1, 2);
  put(std::uint32_t(bits), 2);
  put(bits == 8 ? 1 : 2, 4);
  put(std::uint32_t(codes.size()), 4);
  put(0, 8);
  put(3, 4); // colours used
  put(0, 4);
  b += std::string(infoSize - 40, '\0');
  for (std::uint32_t rgb : {0x0a141eu, 0xff0000u, 0x00ff00u}) // stored as B, G, R, 0
    put(rgb, 4);
  return b + codes;
}

std::string bytes(std::initializer_list<int> values)
{
  std::string s;
  for (int v : values)
    s += char(v);
  return s;
}

std::uint64_t residentBytes()
{
  std::ifstream in("/proc/self/status");
  const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + 6)) << 10;
}
} // namespace

// Run-length BMPs are decoded by the service itself: every code kind, pixels the codes leave unset
// transparent, and an ImageMagick file whose pixels are those of its source.
TEST(ImageService, RunLengthBmpsDecodeTheirCodes)
{
  {
    const auto bmp = ImageService::loadFromFile(fixturePath("rle8.bmp"));
    const auto png = ImageService::loadFromFile(fixturePath("rle8-source.png"));
    ASSERT_EQ(bmp->width(), 37u);
    ASSERT_EQ(bmp->height(), 23u);
    ASSERT_EQ(png->width(), 37u);
    int wrongRows = 0;
    for (std::uint32_t y = 0; y < 23; ++y)
      wrongRows += std::memcmp(bmp->row(y), png->row(y), 37 * 4) != 0;
    EXPECT_EQ(wrongRows, 0);
  }
  // Rows top first: a = {10, 20, 30}, r red, g green, k opaque black, . transparent.
  const struct {
    const char* what;
    std::string codes;
    std::vector<std::string> rows;
    int bits = 8;
    std::uint32_t infoSize = 40;
  } cases[] = {
      {"runs, end of line, jump, end of bitmap",
       bytes({2, 1, 0, 0, 0, 2, 1, 0, 1, 2, 0, 0, 0, 1}),
       {"....", ".g..", "rr.."}},
      {"the same after a 124-byte header",
       bytes({2, 1, 0, 0, 0, 2, 1, 0, 1, 2, 0, 0, 0, 1}),
       {"....", ".g..", "rr.."},
       8,
       124},
      {"literal pixels padded, an index past the table",
       bytes({0, 3, 1, 2, 7, 0, 0, 0, 5, 0, 0, 1}),
       {"aaaaa", "rgk.."}},
      {"4 bits: a run by halves, literal halves",
       bytes({5, 0x12, 0, 0, 0, 3, 0x21, 0x20, 0, 1}),
       {"grg..", "rgrgr"},
       4},
      {"4 bits: an odd literal count", bytes({0, 5, 0x12, 0x12, 0x10, 0, 1, 0, 0, 1}), {"rgrg"}, 4},
      {"a run past the line's end, codes cut short", bytes({5, 1, 0, 0, 0, 2, 1, 1, 1, 2}), {".g.", "...", "rrr"}},
      {"cut inside literal pixels", bytes({0, 4, 1, 2}), {"rg.."}},
  };
  const std::map<char, std::uint32_t> colour{
      {'a', 0xff1e140au}, {'r', 0xff0000ffu}, {'g', 0xff00ff00u}, {'k', 0xff000000u}, {'.', 0u}};
  TestSupport::TempDir dir;
  for (const auto& c : cases) {
    const auto width = std::int32_t(c.rows[0].size()), height = std::int32_t(c.rows.size());
    TestSupport::writeFile(dir / "x.bmp", runLengthBmp(width, height, c.bits, c.codes, c.infoSize));
    std::shared_ptr<Media::ImageBuffer> image;
    ASSERT_NO_THROW(image = ImageService::loadFromFile((dir / "x.bmp").wstring())) << c.what;
    ASSERT_EQ(image->width(), std::uint32_t(width)) << c.what;
    ASSERT_EQ(image->height(), c.rows.size()) << c.what;
    for (std::uint32_t y = 0; y < image->height(); ++y) {
      std::string got;
      for (std::uint32_t x = 0; x < image->width(); ++x) {
        std::uint32_t v;
        std::memcpy(&v, image->row(y) + 4 * x, 4);
        const auto it = std::find_if(colour.begin(), colour.end(), [&](const auto& e) { return e.second == v; });
        got += it == colour.end() ? '?' : it->first;
      }
      EXPECT_EQ(got, c.rows[y]) << c.what << ", row " << y;
    }
  }
}

// A file of about a kilobyte may rightly claim 16384 x 16384: it costs what its codes write, not
// the whole picture filled and converted (2 GB at its peak).
TEST(ImageService, ASmallRunLengthBmpOfAHugeSizeCostsWhatItsCodesWrite)
{
  std::string codes;
  for (int i = 0; i < 64; ++i)
    codes += bytes({255, 1});
  codes += bytes({64, 1, 0, 0}); // the bottom line red, then the next line
  for (int i = 0; i < 64; ++i)
    codes += bytes({0, 2, 0, 255});
  codes += bytes({0, 2, 5, 62, 3, 2, 0, 1}); // three green pixels on the top line
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "huge.bmp", runLengthBmp(16384, 16384, 8, codes));
  ASSERT_LT(TestSupport::readFile(dir / "huge.bmp").size(), 2048u);
  const std::uint64_t before = residentBytes();
  const auto image = ImageService::loadFromFile((dir / "huge.bmp").wstring());
  const std::uint64_t grown = residentBytes() - std::min(before, residentBytes());
  ASSERT_EQ(image->width(), 16384u);
  ASSERT_EQ(image->height(), 16384u);
#ifndef __SANITIZE_THREAD__
  // ThreadSanitizer's calloc clears every block it gives, so there the pages are all touched.
  EXPECT_LT(grown, std::uint64_t(64) << 20);
#else
  static_cast<void>(grown);
#endif
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    std::uint32_t v;
    std::memcpy(&v, image->row(y) + 4 * x, 4);
    return v;
  };
  EXPECT_EQ(pixel(0, 16383), 0xff0000ffu);
  EXPECT_EQ(pixel(16383, 16383), 0xff0000ffu);
  EXPECT_EQ(pixel(4, 0), 0u);
  EXPECT_EQ(pixel(5, 0), 0xff00ff00u);
  EXPECT_EQ(pixel(7, 0), 0xff00ff00u);
  EXPECT_EQ(pixel(8, 0), 0u);
  EXPECT_EQ(pixel(8000, 8000), 0u);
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
    EXPECT_NE(std::string(e.what()).find("QSaveFile::open() failed."), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(blocked)));
}

// PNG files read back with Qt's reader as the pixels they were made from: RGB when every pixel is
// opaque, straight RGBA otherwise (premultiplied frames divided by their alpha, which Qt's
// premultiplication takes back exactly). An odd width and a pitch wider than the row; the wide
// size has runs longer than one deflate match (258 bytes) in and across rows.
TEST(ImageService, PngReadsBackAsTheSamePixelsAndIsRgbWhenOpaque)
{
  TestSupport::TempDir dir;
  const std::uint8_t alphas[] = {0, 1, 2, 77, 128, 254, 255};
  // How much of the picture is one colour: the filtered bytes take another compressor when they
  // are mostly zeros (Mostly) and the run encoder when nearly all are (Nearly).
  enum Plain { Varied, Mostly, Nearly };
  struct Case {
    const char* name;
    std::uint32_t format;
    bool opaque;
    int colourType; // byte 25 of the file: 2 RGB, 6 RGBA
    Plain plain = Varied;
  };
  const Case cases[] = {
      {"premultiplied, opaque", ImageService::kPremultipliedBgra, true, 2},
      {"premultiplied, translucent", ImageService::kPremultipliedBgra, false, 6},
      {"bgrx", 88, false, 2}, // the X byte is not alpha
      {"straight bgra, translucent", 87, false, 6},
      {"straight rgba, opaque", 28, true, 2},
      {"premultiplied, mostly flat", ImageService::kPremultipliedBgra, false, 6, Mostly},
      {"premultiplied, flat", ImageService::kPremultipliedBgra, false, 6, Nearly},
      {"premultiplied, opaque flat", ImageService::kPremultipliedBgra, true, 2, Nearly},
      {"bgrx, mostly flat", 88, false, 2, Mostly},
      {"bgrx, flat", 88, false, 2, Nearly},
  };
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{37, 23}, {601, 17}};
  for (const auto& [w, h] : sizes)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w));
      const bool premultiplied = c.format == ImageService::kPremultipliedBgra;
      auto image = Media::createImageBuffer(premultiplied ? 87 : c.format, w, h);
      ASSERT_GT(image->pitch(), w * 4);
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          std::uint8_t* p = image->row(y) + 4 * x;
          // One colour but for two diagonals (and the left quarter, Mostly).
          const bool plain = c.plain != Varied && x != y && x != y + 300 && (c.plain == Nearly || x >= w / 4);
          const std::uint8_t a = c.opaque ? 255 : plain ? 128 : alphas[(x + y) % 7];
          for (int k = 0; k < 3; ++k)
            p[k] = plain ? std::uint8_t(60 + 40 * k) : std::uint8_t((x * 7 + y * 11 + std::uint32_t(k) * 50) & 0xFF);
          p[3] = a;
          if (premultiplied)
            for (int k = 0; k < 3; ++k)
              p[k] = std::uint8_t((p[k] * a + 127) / 255);
        }
      const auto file = dir / "out.png";
      ImageService::saveToFile(file.wstring(), image->data(), w, h, image->pitch(), c.format, "PNG");
      const std::string bytes = TestSupport::readFile(file);
      ASSERT_GT(bytes.size(), 26u);
      EXPECT_EQ(int(bytes[25]), c.colourType);

      QImage back(QString::fromStdString(file.string()));
      ASSERT_EQ(back.size(), QSize(int(w), int(h)));
      back = back.convertToFormat(premultiplied    ? QImage::Format_ARGB32_Premultiplied
                                  : c.format == 28 ? QImage::Format_RGBA8888
                                                   : QImage::Format_ARGB32);
      int wrong = 0;
      for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* got = back.constScanLine(int(y));
        const std::uint8_t* want = image->row(y);
        for (std::uint32_t x = 0; x < w * 4; ++x) {
          // Format 88 has no alpha: it reads back opaque. ARGB32 is B, G, R, A in memory here.
          const std::uint8_t expected = c.format == 88 && x % 4 == 3 ? 255 : want[x];
          wrong += got[x] != expected;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
}

// Pictures the decoder writes straight into the image's rows (32-bit colour) and those it does not
// (palette, grey, 16-bit, GIF) hold what Qt's own conversion of the picture to RGBA gives, byte for
// byte, at a width whose rows are padded.
TEST(ImageService, DecodedPicturesHoldQtsRgbaConversion)
{
  TestSupport::TempDir dir;
  const auto picture = [](int w, int h) {
    QImage argb(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        argb.setPixel(x, y, qRgba((x * 7) & 0xFF, (y * 29) & 0xFF, (x * y * 3) & 0xFF, (x * 13 + y * 5) & 0xFF));
    return argb;
  };
  const QImage argb = picture(37, 9);
  // Rows of 16 KB are converted in bands of 256: a band's end and a shorter last band.
  const QImage wide = picture(4096, 300);
  const struct {
    const char* file;
    QImage picture;
  } cases[] = {
      {"argb.png", argb},
      {"rgb.png", argb.convertToFormat(QImage::Format_RGB32)},
      {"rgb.jpg", argb.convertToFormat(QImage::Format_RGB32)},
      {"palette.png", argb.convertToFormat(QImage::Format_Indexed8)},
      {"grey.png", argb.convertToFormat(QImage::Format_Grayscale8)},
      {"deep.png", argb.convertToFormat(QImage::Format_RGBA64)},
      {"rgb.bmp", argb.convertToFormat(QImage::Format_RGB32)},
      {"wide-palette.png", wide.convertToFormat(QImage::Format_Indexed8)},
      {"wide-deep.png", wide.convertToFormat(QImage::Format_RGBA64)},
  };
  for (const auto& c : cases) {
    const QString path = QString::fromStdString((dir / c.file).string());
    ASSERT_TRUE(c.picture.save(path)) << c.file;
    const QImage want = QImage(path).convertToFormat(QImage::Format_RGBA8888);
    auto image = ImageService::loadFromFile(path.toStdWString());
    const int w = c.picture.width(), h = c.picture.height();
    ASSERT_EQ(image->width(), std::uint32_t(w)) << c.file;
    ASSERT_EQ(image->height(), std::uint32_t(h)) << c.file;
    ASSERT_EQ(image->pitch(), Media::ImageBuffer::getDefaultPitchSize(28, std::uint32_t(w))) << c.file;
    int wrongRows = 0;
    for (int y = 0; y < h; ++y)
      wrongRows += std::memcmp(image->row(std::uint32_t(y)), want.constScanLine(y), std::size_t(w) * 4) != 0;
    EXPECT_EQ(wrongRows, 0) << c.file;
  }
}
