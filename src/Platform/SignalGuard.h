#pragma once
// Stands in for structured exception handling around calls into foreign code (plug-ins, script
// engines): a thread-local guard with sigsetjmp/siglongjmp on SIGSEGV, SIGBUS, SIGFPE and SIGILL.
// A fault inside the guarded call ends the call; the caller then throws the structured exception.
// Destructors of frames inside the guarded call do not run after a fault, so guarded calls keep
// no C++ objects of their own alive across the foreign call.
#include <functional>

#include "System/Exception.h"

namespace Platform {

// Runs fn. Returns true when it returned normally; false after a fault, with info filled
// (faulting instruction, code, module). C++ exceptions thrown by fn pass through unchanged.
// Faults outside any guard go to the handler that was installed before (or the default).
bool runGuarded(const std::function<void()>& fn, System::StructuredExceptionInfo& info);

} // namespace Platform
