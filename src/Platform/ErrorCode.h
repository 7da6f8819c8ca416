#pragma once
// Stands in for the Windows error numbers and the system message table.
//
// The exception texts keep their HRESULT slot. A failed library call puts its own code there:
// errno e as 0x80070000 | e (like a Win32 error). Where the system names a Windows error number
// (2 missing file, 14 out of memory, 29 write fault, 30 read fault, ...) the Linux condition is
// mapped to that number and gets that number's text, never the text of the errno that happens to
// share it (errno 14 is EFAULT, not out of memory).
//
// Codes of other libraries in the HRESULT slot:
//   0x8007xxxx  errno xxxx (strerror text)
//   0x8EE0xxxx  EGL error xxxx (0x3000 + n)
//   0x8E10xxxx  OpenGL error xxxx (0x0500 + n)
//   0x8FF0xxxx  FFmpeg error: the low 16 bits of -AVERROR
//   0x8E20xxxx  Qt image reader error xxxx (QImageReader::ImageReaderError)
//   0x8E21xxxx  Qt image writer error xxxx (QImageWriter::ImageWriterError)
#include <cstdint>
#include <string>

namespace Platform {

constexpr std::uint32_t kImageReaderFacility = 0x8E200000u;
constexpr std::uint32_t kImageWriterFacility = 0x8E210000u;

// HRESULT of a Win32-style code: 0 and negative codes unchanged, else 0x80070000 | low 16 bits.
std::int32_t hresultFromCode(std::int32_t code);

// Text of a Windows error number the system names (see above); "unknown error" for others.
std::string windowsErrorText(std::uint32_t code);

// Text for an HRESULT slot value: errno texts for facility 7, the library tables above,
// "unknown error" for anything else. 0 is success.
std::string hresultText(std::int32_t hr);

// The Windows error number for an errno, for the conditions the system names by number;
// errors without a Windows counterpart keep their errno.
std::uint32_t windowsErrorFromErrno(int e);

} // namespace Platform
