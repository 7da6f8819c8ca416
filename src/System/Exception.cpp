/*
 * Builds exceptions for failures, each from two texts: one line for the log and a multi-line one
 * for the error box. The make functions format both and pass them on to build(), which logs the
 * first and returns an exception holding the second; the caller decides whether to throw it. Errno
 * failures are turned into an HRESULT on the way, and the structured variants print the details
 * that filterStructuredException() fills in.
 */
#include "System/Exception.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include "Platform/ErrorCode.h"
#include "System/Log.h"
#include "System/Text.h"

namespace System {
namespace {

constexpr const char* kLogPlace = "Exception";

const char* safe(const char* s) { return s ? s : ""; }

// "0x%p" of the box and log texts, printed the same on every platform: 16 upper-case digits.
std::string addressText(const void* p)
{
  // Zero-padded to 16 digits, so 0x7F12 prints as 0x0000000000007F12 and null as 16 zeros, where
  // glibc's %p would give (nil).
  char buf[32];
  std::snprintf(buf, sizeof(buf), "0x%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
  return buf;
}

std::runtime_error build(const std::string& logText, const std::string& boxText)
{
  // The log line goes through the "%s" of a format, so a "%" in a path is printed as it stands.
  Log::error(kLogPlace, "%s", logText.c_str());
  return std::runtime_error(boxText);
}

} // namespace

void filterStructuredException(void* address, std::uint32_t code, StructuredExceptionInfo& info)
{
  info.address = address;
  info.code = code;
  // Written first, so that a null address or a failed lookup leaves a valid name.
  std::snprintf(info.module, sizeof(info.module), "%s", "unknown");
  Dl_info dl{};
  if (address && dladdr(address, &dl) != 0 && dl.dli_fname && *dl.dli_fname) {
    // Keeps the part after the last slash: /usr/lib/libx.so gives libx.so.
    const char* name = std::strrchr(dl.dli_fname, '/');
    std::snprintf(info.module, sizeof(info.module), "%s", name ? name + 1 : dl.dli_fname);
  }
}

std::runtime_error makeHresultException(const char* call, const char* place, HRESULT hr)
{
  const std::string text = Platform::hresultText(hr);
  // Unsigned for %08X: the negative HRESULT of errno 2 prints as 80070002.
  const auto u = static_cast<unsigned>(hr);
  return build(formatNarrow("%s() failed in %s() [%s] (HRESULT: 0x%08X)", safe(call), safe(place), text.c_str(), u),
               formatNarrow("%s() failed.\n\n[Note]\nHRESULT: 0x%08X\n%s\n\n[Place]\n%s()", safe(call), u, text.c_str(),
                            safe(place)));
}

std::runtime_error makeErrnoException(const char* call, const char* place, int errnoValue)
{
  return makeHresultException(call, place, Platform::hresultFromCode(errnoValue));
}

std::runtime_error makeLastErrorException(const char* call, const char* place)
{
  const int e = errno;
  return makeErrnoException(call, place, e);
}

std::runtime_error makeErrorCodeException(const char* place, std::uint32_t code)
{
  // No call is named here; the text for the code takes the place of the message.
  const std::string text = Platform::windowsErrorText(code);
  return build(formatNarrow("%s in %s()", text.c_str(), safe(place)),
               formatNarrow("%s\n\n[Place]\n%s()", text.c_str(), safe(place)));
}

// The box text starts with the message and ends with the place. exceptionReason() cuts it at the
// "[Place]" heading, so that heading and the blank line before it must keep their form.
std::runtime_error makeException(const char* place, const char* message, const char* note)
{
  // Null drops the "[Note]" part; an empty string does not, and the string overloads below never
  // pass null.
  if (note) {
    return build(formatNarrow("%s in %s() [%s]", safe(message), safe(place), note),
                 formatNarrow("%s\n\n[Note]\n%s\n\n[Place]\n%s()", safe(message), note, safe(place)));
  }
  return build(formatNarrow("%s in %s()", safe(message), safe(place)),
               formatNarrow("%s\n\n[Place]\n%s()", safe(message), safe(place)));
}

std::runtime_error makeException(const char* place, const char* message, const std::string& note)
{
  return makeException(place, message, note.c_str());
}

std::runtime_error makeException(const char* place, const char* message, const std::wstring& note)
{
  return makeException(place, message, wideToUtf8(note).c_str());
}

std::runtime_error makeFormattedException(const char* place, const char* message, const wchar_t* format, ...)
{
  va_list args;
  va_start(args, format);
  // The wide note is turned into UTF-8 because the exception's message is narrow text.
  const std::string note = wideToUtf8(formatTextV(format, args));
  va_end(args);
  return makeException(place, message, note.c_str());
}

// A fault has no message of its own, so its code, address and module stand as the note.
std::runtime_error makeStructuredException(const char* call, const char* place, const StructuredExceptionInfo& info)
{
  const std::string addr = addressText(info.address);
  return build(
      formatNarrow("%s() structured exception in %s() [Code: 0x%08X Address: %s Module: %s]", safe(call), safe(place),
                   info.code, addr.c_str(), info.module),
      formatNarrow("%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress %s\nModule: %s\n\n[Place]\n%s()",
                   safe(call), info.code, addr.c_str(), info.module, safe(place)));
}

// As makeStructuredException() with the plug-in's name added; in the box it follows the place, so
// exceptionReason() cuts it off as well.
std::runtime_error makePluginStructuredException(const char* call, const char* place,
                                                 const StructuredExceptionInfo& info, const wchar_t* pluginName)
{
  const std::string addr = addressText(info.address);
  const std::string plugin = wideToUtf8(pluginName);
  return build(
      formatNarrow("%s() structured exception in %s() [Code: 0x%08X Address: %s Module: %s Plugin: %s]", safe(call),
                   safe(place), info.code, addr.c_str(), info.module, plugin.c_str()),
      formatNarrow(
          "%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress %s\nModule: %s\n\n[Place]\n%s()\n\n[Plugin]\n%s",
          safe(call), info.code, addr.c_str(), info.module, safe(place), plugin.c_str()));
}

std::runtime_error makePluginStructuredException(const char* call, const char* place,
                                                 const StructuredExceptionInfo& info, const std::wstring& pluginName)
{
  return makePluginStructuredException(call, place, info, pluginName.c_str());
}

} // namespace System
