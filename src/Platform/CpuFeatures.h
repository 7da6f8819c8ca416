#pragma once
// The vector instructions this processor and the system offer, read once from cpuid and xgetbv.
// Both compilers accept it (the compilers' own feature builtins differ in the names they know).
namespace Platform {

struct CpuFeatures {
  bool ssse3 = false;
  bool avx = false;  // with the system saving the 256-bit registers
  bool f16c = false; // half-float conversions (only with avx usable)
  bool avx2 = false;
  bool avx512f = false; // with the system saving the 512-bit registers
  bool avx512vl = false;
};

// The features of the processor that runs the program (all false on other architectures).
const CpuFeatures& cpuFeatures();

} // namespace Platform
