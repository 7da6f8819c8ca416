#pragma once
// Exception texts. Failures throw a standard exception whose message is already the finished text
// of the error box; every builder also writes one "ERROR" line with the place "Exception" at once,
// so a failure leaves a log line even when the exception is caught and dropped later.
//
// A place is the qualified name of the failing function without parentheses (the builders add
// "()"); a call is the name of the failing library call. Texts longer than 1023 bytes are cut.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace System {

// The HRESULT slot: Win32-style codes as 0x80070000 | code; errno e as 0x80070000 | e; other
// libraries' codes as listed in Platform/ErrorCode.h.
using HRESULT = std::int32_t;

// What the fault guard records about a hardware fault inside a guarded call.
struct StructuredExceptionInfo {
  void* address = nullptr; // the faulting instruction
  std::uint32_t code = 0;  // 0xC0000005 access violation, 0xC000001D illegal instruction, ...
  char module[256] = "unknown";
};

// Fills info from a fault: address, code and the file name of the module holding the address
// (dladdr), "unknown" when no module of the process holds it.
void filterStructuredException(void* address, std::uint32_t code, StructuredExceptionInfo& info);

std::runtime_error makeHresultException(const char* call, const char* place, HRESULT hr);
// From the thread's errno (read first thing, before anything else can change it).
std::runtime_error makeLastErrorException(const char* call, const char* place);
// From an errno value the caller saved.
std::runtime_error makeErrnoException(const char* call, const char* place, int errnoValue);
// A Windows error number the system names (2, 14, 29, 30, ...).
std::runtime_error makeErrorCodeException(const char* place, std::uint32_t code);
std::runtime_error makeException(const char* place, const char* message, const char* note = nullptr);
std::runtime_error makeException(const char* place, const char* message, const std::string& note);
std::runtime_error makeException(const char* place, const char* message, const std::wstring& note);
// The note formatted from a wide printf format (1023 characters at most).
std::runtime_error makeFormattedException(const char* place, const char* message, const wchar_t* format, ...);
std::runtime_error makeStructuredException(const char* call, const char* place, const StructuredExceptionInfo& info);
std::runtime_error makePluginStructuredException(const char* call, const char* place,
                                                 const StructuredExceptionInfo& info, const wchar_t* pluginName);
std::runtime_error makePluginStructuredException(const char* call, const char* place,
                                                 const StructuredExceptionInfo& info, const std::wstring& pluginName);

} // namespace System
