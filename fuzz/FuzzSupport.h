#pragma once
// What every parser harness shares: a headless process with a private per-user folder, boxes
// answered without a screen, and the input bytes as a file (the readers take paths).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace Fuzz {

// Once per process: the private folder ($XDG_CONFIG_HOME in a fresh temporary folder), the path
// variables, the folders the readers look in, an offscreen application and the answer seam.
void initialise();

// Writes the bytes into the file of that name in the folder of the path variable (for example
// L"%Preset%") or, with an empty variable, in the process's scratch folder; returns its path.
std::wstring writeInput(const std::wstring& variable, const std::wstring& name, const uint8_t* data, size_t size);

// The scratch folder's path of a file name (for files the harness writes itself).
std::wstring scratchPath(const std::wstring& name);

// The boxes answered so far are forgotten (the record would grow with every run).
void forgetBoxes();

// A broken invariant of a parser: the message, then abort, so that both drivers report the input.
[[noreturn]] void fail(const char* what);
inline void check(bool condition, const char* what)
{
  if (!condition)
    fail(what);
}

} // namespace Fuzz

// The entry of every harness, in the form libFuzzer calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
