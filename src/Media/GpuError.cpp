/*
 * Turns OpenGL errors into exceptions and passes formatted text to the log. checkGl reads the
 * error state after a GL call and throws through throwGpuError. That state outlives the call that
 * set it, so an error from an earlier unchecked call surfaces at the next checkGl unless
 * clearGlErrors runs first.
 */
#include "Media/GpuError.h"

#include <cstdarg>
#include <cstdio>
#include <epoxy/gl.h>
#include <stdexcept>

#include "System/Exception.h"
#include "System/Log.h"

namespace Media {

namespace {
const char* glErrorText(std::uint32_t hresult)
{
  switch (hresult & 0xFFFFu) {
  case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
  case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
  case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
  case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
  case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
  default: return "unknown error";
  }
}
} // namespace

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
    // GL may hold several error flags; the rest are dropped so that a later check does not blame
    // its own call for them.
    clearGlErrors();
    (void)glErrorText;
    throwGpuError(call, place, glErrorHresult(e));
  }
}

void gpuLogInfo(const char* place, const char* format, ...)
{
  char text[1024];
  va_list ap;
  va_start(ap, format);
  // Longer text is cut to 1023 characters.
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // Passed as an argument, so a percent sign in the finished text is not read as a format again.
  System::Log::info(place, "%s", text);
}

void gpuLogWarn(const char* place, const char* format, ...)
{
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  System::Log::warn(place, "%s", text);
}

} // namespace Media
