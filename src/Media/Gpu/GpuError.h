#pragma once
// Error and log reporting of the GPU layer. GL and EGL have no HRESULTs: a failed GL call reports
// 0x8E100000 | GL error, a failed EGL call 0x8EE00000 | EGL error, in the HRESULT slot of the error
// text (the table of Platform/ErrorCode.h).
#include <cstdint>
#include <functional>
#include <string>

namespace Media {

constexpr std::uint32_t glErrorHresult(std::uint32_t glError) { return 0x8E100000u | (glError & 0xFFFFu); }
constexpr std::uint32_t eglErrorHresult(std::int32_t eglError)
{
  return 0x8EE00000u | (std::uint32_t(eglError) & 0xFFFFu);
}

// Throws the failed-call exception (call as written in the source, place, code).
[[noreturn]] void throwGpuError(const char* call, const char* place, std::uint32_t hresult);
// Throws a plain message exception with an optional note.
[[noreturn]] void throwGpuMessage(const char* place, const char* message, const char* note = nullptr);
// Throws when the GL error flag is set (and clears it).
void checkGl(const char* call, const char* place);
// Clears pending GL errors before a checked call.
void clearGlErrors();

void gpuLogInfo(const char* place, const char* format, ...) __attribute__((format(printf, 2, 3)));
void gpuLogWarn(const char* place, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace Media
