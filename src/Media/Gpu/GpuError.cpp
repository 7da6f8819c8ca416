/*
 * Turns GL error flags and failure codes into System exceptions, and formats the GPU layer's log
 * lines before handing them to the log.
 */
#include "Media/Gpu/GpuError.h"

#include <cstdarg>
#include <cstdio>
#include <epoxy/gl.h>
#include <stdexcept>

#include "System/Exception.h"
#include "System/Log.h"

namespace Media {

void throwGpuError(const char* call, const char* place, std::uint32_t hresult)
{
  throw System::makeHresultException(call, place, static_cast<std::int32_t>(hresult));
}

void throwGpuMessage(const char* place, const char* message, const char* note)
{
  throw System::makeException(place, message, note);
}

void clearGlErrors()
{
  while (glGetError() != GL_NO_ERROR) {
  }
}

void checkGl(const char* call, const char* place)
{
  const GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    // glGetError hands back one flag per call; any left over would be blamed on the next checked
    // call.
    clearGlErrors();
    // GL_INVALID_OPERATION, 0x0502, is thrown as 0x8E100502.
    throwGpuError(call, place, glErrorHresult(e));
  }
}

void gpuLogInfo(const char* place, const char* format, ...)
{
  char text[1024];
  va_list ap;
  va_start(ap, format);
  // Cuts longer text to 1023 characters plus the terminator.
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  System::Log::info(place, "%s", text);
}

void gpuLogWarn(const char* place, const char* format, ...)
{
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // Passed through "%s" so that a percent sign in the finished text is not read as a format.
  System::Log::warn(place, "%s", text);
}

} // namespace Media
