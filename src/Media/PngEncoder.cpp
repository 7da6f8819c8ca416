#include "Media/PngEncoder.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Media/ImageService.h"
#include "System/Exception.h"

namespace Media {

namespace {

constexpr const char* kPlace = "Media::PngEncoder::encode";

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

void rgbaToRgba(std::uint8_t* out, const std::uint8_t* in, std::uint32_t width)
{
  std::memcpy(out, in, std::size_t(width) * 4);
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
    } else {
      const std::uint8_t* t = table + (a << 8);
      out[0] = t[in[2]];
      out[1] = t[in[1]];
      out[2] = t[in[0]];
    }
    out[3] = std::uint8_t(a);
  }
}

struct Job {
  const std::uint8_t* pixels;
  std::uint32_t width, height, pitch;
  int colourType;
  Convert convert;
};

struct Sink {
  std::string* out;
  char message[256];
};

void onError(png_structp png, png_const_charp message)
{
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof(sink->message), "%s", message ? message : "");
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length)
{
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    sink->out->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    grown = false;
  }
  if (!grown)
    png_error(png, "out of memory");
}

void onFlush(png_structp) {}

// libpng leaves this frame by longjmp on failure: nothing here has a destructor.
bool writeRows(png_structp png, png_infop info, const Job& job, std::uint8_t* row)
{
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_IHDR(png, info, job.width, job.height, 8, job.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Speed first: Sub is the cheapest filter that still pays on photographs and gradients, and
  // zlib's level 1 compresses several times faster than its default.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 1);
  png_set_compression_buffer_size(png, 1 << 18);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < job.height; ++y) {
    job.convert(row, job.pixels + std::size_t(y) * job.pitch, job.width);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

} // namespace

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
                        std::uint32_t format, std::string& out)
{
  const bool opaque = isOpaque(pixels, width, height, pitch, format);
  Job job{static_cast<const std::uint8_t*>(pixels), width, height, pitch, PNG_COLOR_TYPE_RGBA, nullptr};
  switch (format) {
  case 28:
    job.convert = opaque ? rgbxToRgb : rgbaToRgba;
    break;
  case 87:
    job.convert = opaque ? bgrxToRgb : bgraToRgba;
    break;
  case 88:
    job.convert = bgrxToRgb;
    break;
  case ImageService::kPremultipliedBgra:
    job.convert = opaque ? bgrxToRgb : premultipliedBgraToRgba;
    break;
  default:
    throw System::makeException(kPlace, "IWICFormatConverter can not convert.");
  }
  if (opaque)
    job.colourType = PNG_COLOR_TYPE_RGB;
  Sink sink{&out, ""};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw System::makeException(kPlace, "png_create_write_struct failed.");
  }
  png_set_write_fn(png, &sink, onWrite, onFlush);
  std::vector<std::uint8_t> row(std::size_t(width) * 4);
  const bool written = writeRows(png, info, job, row.data());
  png_destroy_write_struct(&png, &info);
  if (!written)
    throw System::makeException(kPlace, "png_write failed.", sink.message);
}

} // namespace Media
