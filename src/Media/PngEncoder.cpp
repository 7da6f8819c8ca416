/*
 * Turns a block of 32-bit pixels into a complete PNG file appended to a string. The encoder picks
 * RGB or RGBA from the alpha bytes, converts and filters row by row into one buffer, compresses
 * that buffer in a single libdeflate call and only then writes chunks. The big buffers and the
 * compressors live in a workspace that a caller can pass again to save allocations. One workspace
 * serves one encode at a time, so threads must not share it.
 */
#include "Media/PngEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "Media/ImageService.h"
#include "System/Exception.h"

namespace Media {

namespace {

constexpr const char* kPlace = "Media::PngEncoder::encode";

// An IDAT chunk holds at most this much of the compressed stream (the format allows 2^31 - 1).
constexpr std::size_t kMaxChunk = std::size_t(1) << 30;

using Convert = void (*)(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width);

// straight = round(colour x 255 / alpha), clamped for colours above their alpha; 0 where alpha is 0.
const std::array<std::uint8_t, 65536>& unpremultiplyTable()
{
  // Indexed by alpha in the high byte and colour in the low one, and built once, on the first
  // call. Colour 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128; colour 200 at alpha 100 gives
  // 510, stored as 255.
  static const std::array<std::uint8_t, 65536> table = [] {
    std::array<std::uint8_t, 65536> t{};
    for (unsigned a = 1; a < 256; ++a)
      for (unsigned c = 0; c < 256; ++c) {
        const unsigned v = (c * 255 + a / 2) / a;
        t[a << 8 | c] = std::uint8_t(v > 255 ? 255 : v);
      }
    return t;
  }();
  return table;
}

// Drops the fourth byte. It also serves premultiplied pixels when all are opaque, since at alpha
// 255 the premultiplied and straight colours are equal.
void bgrxToRgb(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width)
{
  for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

void rgbxToRgb(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width)
{
  for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  }
}

void bgraToRgba(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width)
{
  for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
}

void premultipliedBgraToRgba(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width)
{
  const std::uint8_t* table = unpremultiplyTable().data();
  for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
    const unsigned a = in[3];
    // The table would give the same bytes for alpha 255 and 0; these two branches just spare the
    // lookups for the commonest pixels of many pictures.
    if (a == 255) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    } else if (a == 0) {
      out[0] = out[1] = out[2] = 0;
    } else {
      const std::uint8_t* t = table + (a << 8);
      out[0] = t[in[2]];
      out[1] = t[in[1]];
      out[2] = t[in[0]];
    }
    out[3] = std::uint8_t(a);
  }
}

// Up: each byte less the one above it (nothing above the first row). Returns how many of the
// filtered bytes are 0.
std::size_t filterUp(std::uint8_t* out, const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes)
{
  // Each PNG row starts with its filter type, and 2 means Up. This byte is not counted in the
  // zeros.
  out[0] = 2;
  ++out;
  std::size_t zeros = 0;
  if (!above) {
    for (std::size_t i = 0; i < bytes; ++i) {
      out[i] = row[i];
      zeros += row[i] == 0;
    }
    return zeros;
  }
  for (std::size_t i = 0; i < bytes; ++i) {
    // The difference wraps modulo 256, as the decoder's addition does: 3 under 5 is stored as 254,
    // and 254 + 5 = 259 reads back as 3.
    const std::uint8_t v = std::uint8_t(row[i] - above[i]);
    out[i] = v;
    zeros += v == 0;
  }
  return zeros;
}

void putBig32(std::string& out, std::uint32_t v)
{
  // Shifting puts the high byte first on any CPU, as PNG requires: 13 becomes 0, 0, 0, 13.
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

void putChunk(std::string& out, const char* type, const std::uint8_t* data, std::size_t length)
{
  // The length counts the data alone, while the CRC covers the type and the data. The cast loses
  // nothing because IDAT data is cut to kMaxChunk.
  putBig32(out, std::uint32_t(length));
  out.append(type, 4);
  if (length)
    out.append(reinterpret_cast<const char*>(data), length);
  // (libdeflate_crc32 of no buffer gives the start value, not the sum so far.)
  std::uint32_t crc = libdeflate_crc32(0, type, 4);
  if (length)
    crc = libdeflate_crc32(crc, data, length);
  putBig32(out, crc);
}

[[noreturn]] void outOfMemory() { throw System::makeException(kPlace, "png_write failed.", "out of memory"); }

} // namespace

// What survives between encodes. The buffers grow but never shrink, so a workspace keeps the
// memory its largest picture needed, and each compressor is made when its level is first wanted.
struct PngEncoder::Workspace::State {
  std::string fileBytes;
  std::unique_ptr<std::uint8_t[]> filtered, compressed;
  std::size_t filteredSize = 0, compressedSize = 0;
  std::vector<std::uint8_t> rows[2];
  libdeflate_compressor* compressors[2] = {}; // levels 1 and 2

  ~State()
  {
    for (libdeflate_compressor* c : compressors)
      if (c)
        libdeflate_free_compressor(c);
  }

  static std::uint8_t* reserve(std::unique_ptr<std::uint8_t[]>& buffer, std::size_t& size, std::size_t need)
  {
    if (size < need) {
      // The old buffer goes first so that both are never held together, and its contents are lost.
      // Size is zeroed so that a failed allocation cannot leave a size that claims memory the null
      // pointer lacks.
      buffer.reset();
      size = 0;
      // Left uninitialised: every byte is written before it is read.
      buffer.reset(new (std::nothrow) std::uint8_t[need]);
      if (!buffer)
        outOfMemory();
      size = need;
    }
    return buffer.get();
  }
};

PngEncoder::Workspace::Workspace() : state_(std::make_unique<State>()) {}
PngEncoder::Workspace::~Workspace() = default;
std::string& PngEncoder::Workspace::fileBytes() { return state_->fileBytes; }

bool PngEncoder::isOpaque(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                          std::uint32_t format)
{
  if (format == 88)
    return true;
  const auto* base = static_cast<const std::uint8_t*>(pixels);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* p = base + std::size_t(y) * pitch + 3;
    // The AND of a row's alpha bytes stays 255 only if each one is 255 (255 & 254 = 254), so the
    // test runs once a row instead of once a pixel.
    unsigned all = 255;
    for (std::uint32_t x = 0; x < width; ++x)
      all &= p[4 * x];
    if (all != 255)
      return false;
  }
  return true;
}

// Everything that can fail comes before the first append, so when this throws, `out` still holds
// just what it held before.
void PngEncoder::encode(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                        std::uint32_t format, std::string& out, Workspace* workspace)
{
  if (format != 28 && format != 87 && format != 88 && format != ImageService::kPremultipliedBgra)
    throw System::makeException(kPlace, "IWICFormatConverter can not convert.");
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    throw System::makeException(kPlace, "png_write failed.", "invalid image size");
  const bool opaque = isOpaque(pixels, width, height, pitch, format);
  // No conversion: the rows are read as they are (straight RGBA).
  Convert convert = nullptr;
  switch (format) {
  case 28:
    // Format 28 is already in RGBA order, so a picture with transparency needs no copy.
    convert = opaque ? rgbxToRgb : nullptr;
    break;
  case 87:
    convert = opaque ? bgrxToRgb : bgraToRgba;
    break;
  case 88:
    convert = bgrxToRgb;
    break;
  // Only kPremultipliedBgra gets here, as other formats were turned away above.
  default:
    convert = opaque ? bgrxToRgb : premultipliedBgraToRgba;
    break;
  }
  Workspace local;
  Workspace::State& ws = *(workspace ? workspace : &local)->state_;

  const std::size_t rowBytes = std::size_t(width) * (opaque ? 3 : 4);
  // One extra byte a row holds the filter type: 100 x 50 pixels of RGBA take 401 * 50 = 20050
  // bytes.
  const std::size_t filteredBytes = (rowBytes + 1) * height;
  std::uint8_t* filtered = Workspace::State::reserve(ws.filtered, ws.filteredSize, filteredBytes);
  const auto* source = static_cast<const std::uint8_t*>(pixels);
  try {
    if (convert)
      for (std::vector<std::uint8_t>& row : ws.rows)
        row.resize(rowBytes);
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
  const std::uint8_t* above = nullptr;
  std::size_t zeros = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = source + std::size_t(y) * pitch;
    const std::uint8_t* row = in;
    if (convert) {
      // Two rows take turns, so the previous converted row is still intact when filterUp subtracts
      // it. With a single row, each would be compared with itself.
      std::uint8_t* converted = ws.rows[y & 1].data();
      convert(converted, in, width);
      row = converted;
    }
    zeros += filterUp(filtered + std::size_t(y) * (rowBytes + 1), row, above, rowBytes);
    above = row;
  }

  // Speed first. libdeflate's level 1 compresses a picture several times faster than zlib's
  // default level at a size close to it, but crawls through long runs of one byte, which its
  // level 2 crosses at memory speed: a picture that filters to mostly zeros (flat colour, a
  // transparent background) takes level 2.
  const bool flat = zeros > filteredBytes / 2;
  // A reference to the slot, so that a compressor made here stays in the workspace for the next
  // picture.
  libdeflate_compressor*& compressor = ws.compressors[flat ? 1 : 0];
  if (!compressor)
    compressor = libdeflate_alloc_compressor(flat ? 2 : 1);
  if (!compressor)
    outOfMemory();
  // The bound is the worst case for this input, so a result of 0 below means failure and not a
  // buffer that is merely a little short.
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor, filteredBytes);
  std::uint8_t* compressed = Workspace::State::reserve(ws.compressed, ws.compressedSize, bound);
  const std::size_t length = libdeflate_zlib_compress(compressor, filtered, filteredBytes, compressed, bound);
  if (length == 0)
    throw System::makeException(kPlace, "png_write failed.", "compression failed");

  try {
    // The signature, IHDR, IEND and the framing of one IDAT take 8 + 25 + 12 + 12 = 57 of the 64
    // bytes, and each further IDAT adds 12. With the room reserved, the appends below do not
    // reallocate.
    out.reserve(out.size() + length + 64 + 12 * (length / kMaxChunk));
    static const char signature[8] = {char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n'};
    out.append(signature, 8);
    // Width and height, then 8 bits a channel, colour type 2 (RGB) or 6 (RGBA), and zeros for the
    // standard compression, the standard filter set and no interlacing.
    std::uint8_t header[13] = {std::uint8_t(width >> 24),
                               std::uint8_t(width >> 16),
                               std::uint8_t(width >> 8),
                               std::uint8_t(width),
                               std::uint8_t(height >> 24),
                               std::uint8_t(height >> 16),
                               std::uint8_t(height >> 8),
                               std::uint8_t(height),
                               8,
                               std::uint8_t(opaque ? 2 : 6),
                               0,
                               0,
                               0};
    putChunk(out, "IHDR", header, sizeof header);
    for (std::size_t at = 0; at < length; at += kMaxChunk)
      putChunk(out, "IDAT", compressed + at, std::min(kMaxChunk, length - at));
    putChunk(out, "IEND", nullptr, 0);
  } catch (const std::bad_alloc&) {
    outOfMemory();
  } catch (const std::length_error&) {
    outOfMemory();
  }
}

} // namespace Media
