#pragma once
// Thread priorities from "system.conf" [Config].
namespace System::Process {

// Reads the key (default 0); when not 0 it becomes the calling thread's priority. Positive values
// raise it, as the configured numbers always meant (nice = -value). Any failure, a refused
// priority included, is logged and ignored.
void SetThreadPriority(const char* key);

} // namespace System::Process
