/*
 * Translates between errno values, Windows error numbers and HRESULT values, and finds a text for
 * each kind. There are two separate routes: windowsErrorFromErrno() yields a number for
 * windowsErrorText(), while hresultFromCode() packs a plain errno for hresultText(). Mixing them
 * gives a wrong text: ENOMEM maps to 14, which windowsErrorText() describes as a lack of memory,
 * but 0x8007000E makes hresultText() look up errno 14.
 */
#include "Platform/ErrorCode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Platform {

std::int32_t hresultFromCode(std::int32_t code)
{
  // Zero and negative values pass through, so an HRESULT that already marks a failure is not
  // wrapped twice. A code of 2 becomes 0x80070002, and bits above the low 16 are dropped.
  if (code <= 0) {
    return code;
  }
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(code) & 0xFFFFu) | 0x80070000u);
}

std::string windowsErrorText(std::uint32_t code)
{
  switch (code) {
  case 0:
    return "The operation completed successfully.";
  case 2:
    return "The system cannot find the file specified.";
  case 3:
    return "The system cannot find the path specified.";
  case 5:
    return "Access is denied.";
  case 8:
    return "Not enough memory resources are available to process this command.";
  case 14:
    return "Not enough memory resources are available to complete this operation.";
  case 29:
    return "The system cannot write to the specified device.";
  case 30:
    return "The system cannot read from the specified device.";
  case 32:
    return "The process cannot access the file because it is being used by another process.";
  case 80:
    return "The file exists.";
  case 112:
    return "There is not enough space on the disk.";
  case 183:
    return "Cannot create a file when that file already exists.";
  default:
    return "unknown error";
  }
}

std::string hresultText(std::int32_t hr)
{
  const std::uint32_t u = static_cast<std::uint32_t>(hr);
  if (u == 0) {
    return windowsErrorText(0);
  }
  const std::uint32_t facility = u & 0xFFFF0000u;
  const std::uint32_t low = u & 0xFFFFu;
  if (facility == 0x80070000u) {
    char buf[256];
    // This is the GNU strerror_r, whose result may point to a static string instead of buf, so the
    // returned pointer is the one to use.
    const char* text = strerror_r(static_cast<int>(low), buf, sizeof(buf));
    if (text && *text && std::strncmp(text, "Unknown error", 13) != 0) {
      return text;
    }
    return "unknown error";
  }
  if (facility == 0x8EE00000u) {
    return "EGL error 0x" + [&] {
      char b[16];
      std::snprintf(b, sizeof(b), "%04X", low);
      return std::string(b);
    }();
  }
  if (facility == 0x8E100000u) {
    switch (low) {
    case 0x0500:
      return "OpenGL: invalid enum";
    case 0x0501:
      return "OpenGL: invalid value";
    case 0x0502:
      return "OpenGL: invalid operation";
    case 0x0505:
      return "OpenGL: out of memory";
    case 0x0506:
      return "OpenGL: invalid framebuffer operation";
    default:
      return "OpenGL error";
    }
  }
  if (facility == 0x8FF00000u) {
    return "FFmpeg error";
  }
  if (facility == kImageReaderFacility) {
    static const char* const texts[] = {"unknown error", "file not found", "device error", "unsupported image format",
                                        "invalid image data"};
    // The low word indexes the table, so the bound has to follow the number of texts; a larger
    // code gets the general text.
    return std::string("image reader: ") + (low < 5 ? texts[low] : "unknown error");
  }
  if (facility == kImageWriterFacility) {
    static const char* const texts[] = {"unknown error", "device error", "unsupported image format", "invalid image"};
    return std::string("image writer: ") + (low < 4 ? texts[low] : "unknown error");
  }
  return "unknown error";
}

std::uint32_t windowsErrorFromErrno(int e)
{
  // Several errno values can share a number: EACCES, EPERM and EROFS all give 5.
  switch (e) {
  case 0:
    return 0;
  case ENOENT:
    return 2;
  case ENOTDIR:
    return 3;
  case EACCES:
  case EPERM:
  case EROFS:
    return 5;
  case ENOMEM:
    return 14;
  case EBUSY:
  case ETXTBSY:
    return 32;
  case EEXIST:
    return 183;
  case ENOSPC:
    return 112;
  default:
    return static_cast<std::uint32_t>(e);
  }
}

} // namespace Platform
