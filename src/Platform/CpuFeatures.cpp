#include "Platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Platform {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// The register states the system saves on a switch (XCR0); only with OSXSAVE may it be read.
unsigned long long savedStates()
{
  unsigned int eax = 0, edx = 0;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<unsigned long long>(edx) << 32) | eax;
}

CpuFeatures readFeatures()
{
  CpuFeatures f;
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return f;
  f.ssse3 = (ecx & bit_SSSE3) != 0;
  const bool osxsave = (ecx & bit_OSXSAVE) != 0;
  const unsigned long long states = osxsave ? savedStates() : 0;
  const bool ymm = (states & 0x6) == 0x6;   // SSE and AVX state
  const bool zmm = (states & 0xE6) == 0xE6; // and the mask and upper 512-bit state
  f.avx = ymm && (ecx & bit_AVX) != 0;
  f.f16c = f.avx && (ecx & bit_F16C) != 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
    f.avx2 = f.avx && (ebx & bit_AVX2) != 0;
    f.avx512f = zmm && (ebx & bit_AVX512F) != 0;
    f.avx512vl = f.avx512f && (ebx & bit_AVX512VL) != 0;
  }
  return f;
}
#else
CpuFeatures readFeatures() { return {}; }
#endif

} // namespace

const CpuFeatures& cpuFeatures()
{
  static const CpuFeatures features = readFeatures();
  return features;
}

} // namespace Platform
