#include "Media/Image/BmpRunLength.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "Media/Image/ImageBuffer.h"
#include "System/File.h"

namespace Media {

namespace {
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

// The file's bytes from a position on, a block at a time.
class Bytes {
public:
  Bytes(const System::File& file, std::uint64_t from, std::uint64_t end) : file_(file), next_(from), end_(end) {}
  // False at the end of the file.
  bool get(std::uint8_t& b)
  {
    if (at_ == block_.size() && !fill())
      return false;
    b = block_[at_++];
    return true;
  }

private:
  bool fill()
  {
    if (next_ >= end_)
      return false;
    block_.resize(std::size_t(std::min<std::uint64_t>(end_ - next_, 1 << 16)));
    file_.readBlockAt(next_, block_.data(), std::uint32_t(block_.size()));
    next_ += block_.size();
    at_ = 0;
    return true;
  }
  const System::File& file_;
  std::uint64_t next_, end_;
  std::vector<std::uint8_t> block_;
  std::size_t at_ = 0;
};
} // namespace

std::shared_ptr<ImageBuffer> decodeRunLengthBmp(const System::File& file, std::uint64_t fileSize, std::uint32_t width,
                                                std::uint32_t height)
{
  // The headers the toolkit's reader knows with a compression field: 40, 64 (its own variant),
  // 108 and 124 bytes.
  std::uint8_t h[14 + 40];
  if (fileSize < sizeof h)
    return nullptr;
  file.readBlockAt(0, h, sizeof h);
  const std::uint32_t infoSize = le32(h + 14);
  const std::uint32_t bits = le16(h + 28), compression = le32(h + 30);
  if (h[0] != 'B' || h[1] != 'M' || (infoSize != 40 && infoSize != 64 && infoSize != 108 && infoSize != 124) ||
      !((bits == 8 && compression == 1) || (bits == 4 && compression == 2)))
    return nullptr;
  // Rows bottom up, as run-length codes always are.
  if (le32(h + 18) != width || le32(h + 22) != height)
    return nullptr;

  // The colour table after the headers: what the file holds of it, the rest opaque black.
  std::array<std::uint32_t, 256> colours;
  colours.fill(0xff000000u);
  const std::uint32_t most = 1u << bits, used = le32(h + 46);
  const std::uint32_t count = used != 0 && used < most ? used : most;
  const std::uint64_t tableAt = 14ull + infoSize;
  if (tableAt < fileSize) {
    std::uint8_t table[256 * 4];
    const auto bytes = std::uint32_t(std::min<std::uint64_t>(fileSize - tableAt, count * 4ull)) / 4 * 4;
    if (bytes > 0)
      file.readBlockAt(tableAt, table, bytes);
    for (std::uint32_t i = 0; i < bytes / 4; ++i) // B, G, R, reserved to R, G, B, A in memory
      colours[i] = std::uint32_t(table[4 * i + 2]) | (std::uint32_t(table[4 * i + 1]) << 8) |
                   (std::uint32_t(table[4 * i]) << 16) | 0xff000000u;
  }

  auto image = std::make_shared<ImageBuffer>(28);
  image->allocateZeroed(width, height);
  const std::uint64_t offset = le32(h + 10);
  Bytes in(file, offset, fileSize);
  std::uint64_t x = 0;    // past the width while a line runs on
  std::uint32_t line = 0; // counted in the file's order
  std::uint32_t* row = nullptr;
  const auto rowOf = [&] { row = reinterpret_cast<std::uint32_t*>(image->row(height - 1 - line)); };
  rowOf();
  // Sets the pixel at x and moves on; past the line's end nothing is written.
  const auto put = [&](std::uint32_t index) {
    if (x < width)
      row[x] = colours[index];
    ++x;
  };
  std::uint8_t a = 0, b = 0;
  while (line < height && in.get(a) && in.get(b)) {
    if (a != 0) { // a run: a pixels of b (4 bits: its two halves by turns)
      if (bits == 8) {
        if (x < width)
          std::fill_n(row + x, std::min<std::uint64_t>(a, width - x), colours[b]);
        x += a;
      } else {
        for (std::uint32_t i = 0; i < a; ++i)
          put(i % 2 == 0 ? b >> 4 : b & 15);
      }
      continue;
    }
    if (b == 0) { // end of the line
      x = 0;
      if (++line < height)
        rowOf();
    } else if (b == 1) { // end of the bitmap
      break;
    } else if (b == 2) { // a jump right and on by lines
      std::uint8_t dx = 0, dy = 0;
      if (!in.get(dx) || !in.get(dy))
        break;
      x += dx;
      line += dy;
      if (line < height)
        rowOf();
    } else { // b pixels as they stand, padded to two bytes
      const std::uint32_t bytes = bits == 8 ? b : (b + 1u) / 2;
      std::uint8_t v = 0;
      std::uint32_t i = 0;
      for (; i < bytes && in.get(v); ++i) {
        if (bits == 8) {
          put(v);
        } else {
          put(v >> 4);
          if (2 * i + 1 < b)
            put(v & 15);
        }
      }
      if (i < bytes || (bytes % 2 == 1 && !in.get(v)))
        break;
    }
  }
  return image;
}

} // namespace Media
