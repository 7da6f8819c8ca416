#pragma once
// Stands in for the system's application recovery: a handler for the fatal signals (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) that runs on an alternate stack, calls the recovery callback
// once (the edit service saves the recovery project there) and then lets the process die with
// the same signal.
//
// Installed at the very beginning of the run, before any plug-in is loaded, so that the plug-in
// call guard installed later hands it the faults that happen outside guarded calls.
namespace Platform {

using RecoveryCallback = void (*)();

// Installs the handler (once per process) and an alternate stack for the calling thread.
void installRecoveryHandler();
// The callback run at a fatal signal; null for none.
void setRecoveryCallback(RecoveryCallback callback);
RecoveryCallback getRecoveryCallback();

} // namespace Platform
