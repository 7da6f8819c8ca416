/*
 * Reads uncompressed BMP and TGA pictures as videos of one frame. ImageFileReader::open picks a
 * class by extension; that class's open checks the header against the file size and notes where
 * the pixels lie, and its readVideo opens the file again and builds the image from those notes.
 * Both readVideo methods load through one shared input buffer and hold its mutex until the pixels
 * are in the image.
 */
#include "Plugin/File/ImageFileReader.h"

#include <climits>
#include <cstring>
#include <mutex>

#include "Media/Image/ImageBuffer.h"
#include "Media/Image/ImageService.h"
#include "Media/Image/SharedDibBuffer.h"
#include "System/File.h"
#include "System/FileName.h"

namespace Plugin {

namespace {
// Both helpers put the number together from single bytes, lowest first, so alignment and the
// machine's byte order do not matter: the bytes 34 12 give 0x1234.
std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p)
{
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

constexpr const char* kBmpPlace = "Plugin::ImageFileReader::InputBmpImageFile::open";
constexpr const char* kTgaPlace = "Plugin::ImageFileReader::InputTgaImageFile::open";
// A header whose pixels the file cannot hold is refused before anything is allocated for them.
constexpr const char* kRowsBeyondEnd = "pixel rows beyond the end of the file.";

// Describes a still as one frame at a rate of 1 / 1. The sizes are cut to 32 bits here, so the
// callers check them first.
void setStill(InputFile& file, std::int32_t format, std::int64_t width, std::int64_t height)
{
  file.flags = InputFile::kVideo;
  file.videoFrameCount = 1;
  file.rate = 1;
  file.scale = 1;
  file.pixelFormat = format;
  file.width = std::int32_t(width);
  file.height = std::int32_t(height);
}
} // namespace

ImageFileReader::ImageFileReader()
    : InputPlugin(L"Uncompressed Image File Reader",
                  makeInputFilter({L"BmpFile (*.bmp)", L"*.bmp", L"TgaFile (*.tga)", L"*.tga"}), L"", kVideo | kImage)
{}

std::shared_ptr<InputFile> ImageFileReader::open(const std::wstring& fileName, std::int32_t)
{
  // Compared exactly, in lower case and without a dot; any other extension gives null.
  const std::wstring ext = System::FileName::getExtension(fileName);
  if (ext == L"bmp") {
    auto file = std::make_shared<InputBmpImageFile>();
    return file->open(fileName) ? file : nullptr;
  }
  if (ext == L"tga") {
    auto file = std::make_shared<InputTgaImageFile>();
    return file->open(fileName) ? file : nullptr;
  }
  return nullptr;
}

// A header of another kind gives a plain false, while rows beyond the end go through refuseOpen
// and exceptions through noteOpenFailure.
bool ImageFileReader::InputBmpImageFile::open(const std::wstring& fileName)
{
  try {
    System::File file(System::FileName::toExpandedPath(fileName), System::File::Read);
    const std::uint64_t fileSize = file.getSize();
    // The file header (14 bytes) and the info header (40) are read as one block.
    if (fileSize < 54) {
      return false;
    }
    std::uint8_t h[54];
    file.readBlock(h, 54);
    const std::uint32_t offBits = u32(h + 10);
    const std::uint32_t infoSize = u32(h + 14);
    const auto storedWidth = std::int32_t(u32(h + 18));
    const auto storedHeight = std::int32_t(u32(h + 22));
    const std::uint16_t bits = u16(h + 28);
    const std::uint32_t compression = u32(h + 30);
    // INT_MIN is refused because its positive counterpart does not fit the 32-bit size fields.
    if (h[0] != 'B' || h[1] != 'M' || infoSize != 40 || compression != 0 || (bits != 24 && bits != 32) ||
        storedWidth == INT_MIN || storedHeight == INT_MIN) {
      return false;
    }
    const std::int64_t width = storedWidth < 0 ? -std::int64_t(storedWidth) : storedWidth;
    const std::int64_t height = storedHeight < 0 ? -std::int64_t(storedHeight) : storedHeight;
    if (!Media::ImageService::isAcceptedSize(width, height)) {
      return false;
    }
    // The pixel rows must lie inside the file.
    const std::uint64_t rowBytes = (std::uint64_t(width) * (bits / 8) + 3) & ~std::uint64_t(3);
    // Rows are padded to 4 bytes, so 3 pixels of 24 bits take 12 bytes, not 9. The sum is made in
    // 64 bits, since an offset near 4 GiB would wrap in 32.
    if (offBits < 54 || std::uint64_t(offBits) + rowBytes * std::uint64_t(height) > fileSize) {
      refuseOpen(kBmpPlace, kRowsBeyondEnd);
      return false;
    }
    fileName_ = fileName;
    pixelOffset_ = offBits;
    topDown_ = storedHeight < 0;
    setStill(*this, bits == 32 ? 87 : 88, width, height);
    return true;
  } catch (const std::exception& e) {
    noteOpenFailure(e);
    return false;
  }
}

std::shared_ptr<Media::ImageBuffer> ImageFileReader::InputBmpImageFile::readVideo(std::int32_t)
{
  auto image = Media::createImageBuffer(std::uint32_t(pixelFormat), std::uint32_t(width), std::uint32_t(height));
  Media::SharedDibBuffer& shared = Media::SharedDibBuffer::input();
  std::lock_guard<std::mutex> lock(shared.mutex);
  System::File file(System::FileName::toExpandedPath(fileName_), System::File::Read);
  file.seek(pixelOffset_);
  // The image's own header describes the rows to be read, so only the offset and the row order
  // come from the file's header.
  shared.header = image->getBitmapInfoHeader();
  if (topDown_) {
    // A negative height tells convertFrom that the rows start at the top.
    shared.header.biHeight = -shared.header.biHeight;
  }
  shared.buffer.allocMemory(shared.header.biSizeImage);
  file.readBlock(shared.buffer.data, shared.header.biSizeImage);
  image->convertFrom(shared.header, shared.buffer.data);
  return image;
}

bool ImageFileReader::InputTgaImageFile::open(const std::wstring& fileName)
{
  try {
    System::File file(System::FileName::toExpandedPath(fileName), System::File::Read);
    const std::uint64_t fileSize = file.getSize();
    if (fileSize < 18) {
      return false;
    }
    std::uint8_t h[18];
    file.readBlock(h, 18);
    const std::uint8_t idLength = h[0];
    const std::uint8_t colorMapType = h[1];
    const std::uint8_t imageType = h[2];
    const std::uint16_t mapLength = u16(h + 5);
    const std::uint8_t mapEntryBits = h[7];
    const std::uint16_t width = u16(h + 12);
    const std::uint16_t height = u16(h + 14);
    const std::uint8_t depth = h[16];
    const std::uint8_t descriptor = h[17];
    // Type 2 is uncompressed true colour. Descriptor bit 0x10 means rows stored from right to
    // left, which readVideo does not undo, so such files are refused.
    if (imageType != 2 || (depth != 24 && depth != 32) || (descriptor & 0x10) != 0 ||
        !Media::ImageService::isAcceptedSize(width, height)) {
      return false;
    }
    // A colour map in front of true-colour pixels is skipped, not read as pixels.
    const std::uint32_t mapBytes = colorMapType == 1 ? std::uint32_t(mapLength) * ((mapEntryBits + 7u) / 8u) : 0u;
    // TGA rows have no padding: 3 pixels of 24 bits take 9 bytes.
    rowBytes_ = std::uint32_t(width) * (depth / 8u);
    imageBytes_ = rowBytes_ * height;
    // The pixels follow the header, the ID field and the colour map. A map of 256 entries of 15
    // bits takes 256 * ((15 + 7) / 8) = 512 bytes.
    pixelOffset_ = 18u + idLength + mapBytes;
    if (std::uint64_t(pixelOffset_) + imageBytes_ > fileSize) {
      refuseOpen(kTgaPlace, kRowsBeyondEnd);
      return false;
    }
    fileName_ = fileName;
    // Bit 0x20 marks files whose first row is the top one; the others run from the bottom up.
    direction_ = (descriptor & 0x20) ? 1 : -1;
    setStill(*this, depth == 32 ? 87 : 88, width, height);
    return true;
  } catch (const std::exception& e) {
    noteOpenFailure(e);
    return false;
  }
}

// Places the rows itself, where the BMP class leaves that to convertFrom, because the stored rows
// are unpadded and may run either way.
std::shared_ptr<Media::ImageBuffer> ImageFileReader::InputTgaImageFile::readVideo(std::int32_t)
{
  auto image = Media::createImageBuffer(std::uint32_t(pixelFormat), std::uint32_t(width), std::uint32_t(height));
  Media::SharedDibBuffer& shared = Media::SharedDibBuffer::input();
  std::lock_guard<std::mutex> lock(shared.mutex);
  System::File file(System::FileName::toExpandedPath(fileName_), System::File::Read);
  file.seek(pixelOffset_);
  shared.buffer.allocMemory(imageBytes_);
  file.readBlock(shared.buffer.data, imageBytes_);
  const std::uint32_t h = std::uint32_t(height);
  for (std::uint32_t y = 0; y < h; ++y) {
    // With 4 rows stored from the bottom up, image row 0 is stored row 3.
    const std::uint32_t stored = direction_ > 0 ? y : h - 1 - y;
    const std::uint8_t* s = shared.buffer.data + std::size_t(stored) * rowBytes_;
    std::uint8_t* d = image->row(y);
    // Stored 32-bit pixels are copied with their fourth byte. The 24-bit ones have none, so each 3
    // bytes widen to 4 with a 0 at the end.
    if (pixelFormat == 87) {
      std::memcpy(d, s, rowBytes_);
    } else {
      for (std::int32_t x = 0; x < width; ++x) {
        d[4 * x] = s[3 * x];
        d[4 * x + 1] = s[3 * x + 1];
        d[4 * x + 2] = s[3 * x + 2];
        d[4 * x + 3] = 0;
      }
    }
  }
  return image;
}

} // namespace Plugin
