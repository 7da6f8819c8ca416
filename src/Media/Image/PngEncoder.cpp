#include "Media/Image/PngEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "Media/Image/ImageService.h"
#include "Platform/CpuFeatures.h"
#include "System/Exception.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIN2_PNG_SSE2 1
#endif

namespace Media {

namespace {

constexpr const char* kPlace = "Media::PngEncoder::encode";

// An IDAT chunk holds at most this much of the compressed stream (the format allows 2^31 - 1).
constexpr std::size_t kMaxChunk = std::size_t(1) << 30;

using Convert = void (*)(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width);

// straight = round(colour x 255 / alpha), clamped for colours above their alpha; 0 where alpha is 0.
const std::array<std::uint8_t, 65536>& unpremultiplyTable()
{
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

#ifdef TAVRIN2_PNG_SSE2
#define TAVRIN2_PNG_SSSE3 __attribute__((target("ssse3")))

bool hasSsse3() { return Platform::cpuFeatures().ssse3; }

// Sixteen pixels at a time: each group of four shuffled to twelve RGB bytes, the four groups
// joined into three stores. Returns the pixels done.
TAVRIN2_PNG_SSSE3 std::uint32_t toRgbSimd(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width, bool bgr)
{
  const __m128i order = bgr ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                            : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  std::uint32_t x = 0;
  for (; x + 16 <= width; x += 16, in += 64, out += 48) {
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), order);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), order);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32)), order);
    const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48)), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
  }
  return x;
}

// Four pixels at a time where all four are opaque (swapped to RGBA) or all transparent (zeros);
// a group of other alphas is divided pixel by pixel. Returns the pixels done.
TAVRIN2_PNG_SSSE3 std::uint32_t premultipliedToRgbaSimd(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width)
{
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  std::uint32_t x = 0;
  for (; x + 4 <= width; x += 4, in += 16, out += 16) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i a = _mm_and_si128(p, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(p, order));
    else if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), zero);
    else
      premultipliedBgraToRgba(out, in, 4);
  }
  return x;
}
#endif

// The rows' conversions with their vector part where the processor has it.
void convertRgb(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width, bool bgr)
{
  std::uint32_t x = 0;
#ifdef TAVRIN2_PNG_SSE2
  if (hasSsse3())
    x = toRgbSimd(out, in, width, bgr);
#endif
  (bgr ? bgrxToRgb : rgbxToRgb)(out + 3 * x, in + 4 * x, width - x);
}
void bgrxToRgbFast(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width) { convertRgb(out, in, width, true); }
void rgbxToRgbFast(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width)
{
  convertRgb(out, in, width, false);
}
void premultipliedBgraToRgbaFast(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width)
{
  std::uint32_t x = 0;
#ifdef TAVRIN2_PNG_SSE2
  if (hasSsse3())
    x = premultipliedToRgbaSimd(out, in, width);
#endif
  premultipliedBgraToRgba(out + 4 * x, in + 4 * x, width - x);
}

// Up: each byte less the one above it (nothing above the first row). Returns how many of the
// filtered bytes are 0.
std::size_t filterUp(std::uint8_t* out, const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes)
{
  out[0] = 2;
  ++out;
  std::size_t zeros = 0, i = 0;
#ifdef TAVRIN2_PNG_SSE2
  // Zeros counted per byte lane (at most 255 steps between sums).
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= bytes) {
    __m128i counts = zero;
    for (unsigned n = 0; n < 255 && i + 16 <= bytes; ++n, i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      if (above)
        v = _mm_sub_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, zero));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    zeros += std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < bytes; ++i) {
    const std::uint8_t v = std::uint8_t(row[i] - (above ? above[i] : 0));
    out[i] = v;
    zeros += v == 0;
  }
  return zeros;
}

void putBig32(std::string& out, std::uint32_t v)
{
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

void putChunk(std::string& out, const char* type, const std::uint8_t* data, std::size_t length)
{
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

// A zlib stream of one fixed-code deflate block whose matches only repeat the byte before or the
// pixel before (distance 1 or the pixel's size), found greedily. On a picture that filters to
// long runs it runs at memory speed, where a general match finder walks every position; on
// anything else it is little better than storing the bytes, so it is only taken for runs.
class RunDeflate {
public:
  // Bytes of output that suffice for `size` bytes of input (9 bits a literal at worst).
  static std::size_t bound(std::size_t size) { return size + size / 8 + 64; }

  static std::size_t compress(const std::uint8_t* in, std::size_t size, unsigned step, std::uint8_t* out)
  {
    static const Codes codes;
    out[0] = 0x78; // deflate, 32 K window
    out[1] = 0x01; // fastest; (0x78 << 8 | 0x01) % 31 == 0
    Bits bits{out + 2};
    bits.put(3, 3); // the last block, fixed codes
    const std::uint32_t stepCode = codes.distance[step - 1];
    std::size_t i = 0;
    while (i < size) {
      std::size_t run = i >= 1 ? runLength(in, i, size, 1) : 0;
      std::uint32_t distance = codes.distance[0];
      if (run < 3 && i >= step) {
        run = runLength(in, i, size, step);
        distance = stepCode;
      }
      if (run < 3) {
        bits.put(codes.literal[in[i]], codes.literalBits[in[i]]);
        ++i;
        continue;
      }
      i += run;
      while (run > 0) {
        // A remainder of 1 or 2 cannot be a match: the one before it leaves 3.
        std::size_t length = std::min<std::size_t>(run, 258);
        if (run - length > 0 && run - length < 3)
          length = run - 3;
        bits.put(codes.length[length] | distance << codes.lengthBits[length], codes.lengthBits[length] + 5u);
        run -= length;
      }
    }
    bits.put(codes.literal[256], codes.literalBits[256]);
    std::uint8_t* end = bits.finish();
    const std::uint32_t adler = libdeflate_adler32(1, in, size);
    for (int k = 3; k >= 0; --k)
      *end++ = std::uint8_t(adler >> (8 * k));
    return std::size_t(end - out);
  }

private:
  struct Bits {
    std::uint8_t* at;
    std::uint64_t value = 0;
    unsigned count = 0;
    // At most 32 bits at a time: fewer than 32 are held between calls.
    void put(std::uint32_t v, unsigned n)
    {
      value |= std::uint64_t(v) << count;
      count += n;
      if (count >= 32) {
        for (int k = 0; k < 4; ++k)
          at[k] = std::uint8_t(value >> (8 * k));
        at += 4;
        value >>= 32;
        count -= 32;
      }
    }
    std::uint8_t* finish()
    {
      for (; count > 0; count = count > 8 ? count - 8 : 0, value >>= 8)
        *at++ = std::uint8_t(value);
      return at;
    }
  };

  // The fixed codes, bit-reversed to be written from the low bit: literals and the end (0..256),
  // each match length 3..258 with its extra bits, distances 1..4.
  struct Codes {
    std::uint32_t literal[257];
    std::uint8_t literalBits[257];
    std::uint32_t length[259];
    std::uint8_t lengthBits[259];
    std::uint32_t distance[4];

    static std::uint32_t reversed(std::uint32_t code, unsigned bits)
    {
      std::uint32_t r = 0;
      for (unsigned k = 0; k < bits; ++k)
        r |= ((code >> k) & 1u) << (bits - 1 - k);
      return r;
    }
    // The fixed code of a literal/length symbol 0..287 and its bit count.
    static std::pair<std::uint32_t, unsigned> symbol(unsigned s)
    {
      if (s < 144)
        return {reversed(0x30 + s, 8), 8};
      if (s < 256)
        return {reversed(0x190 + s - 144, 9), 9};
      if (s < 280)
        return {reversed(s - 256, 7), 7};
      return {reversed(0xC0 + s - 280, 8), 8};
    }
    Codes()
    {
      for (unsigned s = 0; s <= 256; ++s) {
        const auto [code, bits] = symbol(s);
        literal[s] = code;
        literalBits[s] = std::uint8_t(bits);
      }
      static const std::uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
      static const std::uint8_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
      for (unsigned n = 3; n <= 258; ++n) {
        unsigned k = 28;
        while (base[k] > n)
          --k;
        const auto [code, bits] = symbol(257 + k);
        length[n] = code | std::uint32_t(n - base[k]) << bits;
        lengthBits[n] = std::uint8_t(bits + extra[k]);
      }
      for (unsigned d = 0; d < 4; ++d)
        distance[d] = reversed(d, 5); // distances 1..4 are codes 0..3 without extra bits
    }
  };

  // How many bytes from i on equal the byte `distance` before each.
  static std::size_t runLength(const std::uint8_t* in, std::size_t i, std::size_t size, std::size_t distance)
  {
    std::size_t j = i;
#ifdef TAVRIN2_PNG_SSE2
    if (j < size && in[j] != in[j - distance])
      return 0;
    for (; j + 16 <= size; j += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j - distance));
      const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
      if (same != 0xFFFFu)
        return j + unsigned(__builtin_ctz(~same)) - i;
    }
#endif
    while (j < size && in[j] == in[j - distance])
      ++j;
    return j - i;
  }
};

[[noreturn]] void outOfMemory() { throw System::makeException(kPlace, "PNG encoding failed.", "out of memory"); }

} // namespace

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
    unsigned all = 255;
    for (std::uint32_t x = 0; x < width; ++x)
      all &= p[4 * x];
    if (all != 255)
      return false;
  }
  return true;
}

void PngEncoder::encode(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                        std::uint32_t format, std::string& out, Workspace* workspace, bool keepAlpha)
{
  if (format != 28 && format != 87 && format != 88 && format != ImageService::kPremultipliedBgra)
    throw System::makeException(kPlace, "unsupported pixel format.");
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    throw System::makeException(kPlace, "PNG encoding failed.", "invalid image size");
  const bool opaque = format == 88 || (!keepAlpha && isOpaque(pixels, width, height, pitch, format));
  // No conversion: the rows are read as they are (straight RGBA).
  Convert convert = nullptr;
  switch (format) {
  case 28:
    convert = opaque ? rgbxToRgbFast : nullptr;
    break;
  case 87:
    convert = opaque ? bgrxToRgbFast : bgraToRgba;
    break;
  case 88:
    convert = bgrxToRgbFast;
    break;
  default:
    convert = opaque ? bgrxToRgbFast : premultipliedBgraToRgbaFast;
    break;
  }
  Workspace local;
  Workspace::State& ws = *(workspace ? workspace : &local)->state_;

  const std::size_t rowBytes = std::size_t(width) * (opaque ? 3 : 4);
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
      std::uint8_t* converted = ws.rows[y & 1].data();
      convert(converted, in, width);
      row = converted;
    }
    zeros += filterUp(filtered + std::size_t(y) * (rowBytes + 1), row, above, rowBytes);
    above = row;
  }

  // Speed first. libdeflate's level 1 compresses a picture several times faster than zlib's
  // default level at a size close to it, but crawls through long runs of one byte, which its
  // level 2 crosses faster: a picture that filters to mostly zeros (flat colour, a transparent
  // background) takes level 2, and one that is nearly all zeros (an empty frame but for a few
  // shapes) the run encoder, at memory speed.
  std::uint8_t* compressed = nullptr;
  std::size_t length = 0;
  if (zeros >= filteredBytes - filteredBytes / 8) {
    compressed = Workspace::State::reserve(ws.compressed, ws.compressedSize, RunDeflate::bound(filteredBytes));
    length = RunDeflate::compress(filtered, filteredBytes, opaque ? 3 : 4, compressed);
  } else {
    const bool flat = zeros > filteredBytes / 2;
    libdeflate_compressor*& compressor = ws.compressors[flat ? 1 : 0];
    if (!compressor)
      compressor = libdeflate_alloc_compressor(flat ? 2 : 1);
    if (!compressor)
      outOfMemory();
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, filteredBytes);
    compressed = Workspace::State::reserve(ws.compressed, ws.compressedSize, bound);
    length = libdeflate_zlib_compress(compressor, filtered, filteredBytes, compressed, bound);
    if (length == 0)
      throw System::makeException(kPlace, "libdeflate_zlib_compress() failed.", "compression failed");
  }

  try {
    out.reserve(out.size() + length + 64 + 12 * (length / kMaxChunk));
    static const char signature[8] = {char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n'};
    out.append(signature, 8);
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
