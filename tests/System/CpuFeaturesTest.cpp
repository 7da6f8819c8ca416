// The processor features read from cpuid: the same answers as the compiler's own builtin where it
// knows the name, and the dependent features only with what they need.
#include <gtest/gtest.h>

#include "Platform/CpuFeatures.h"

TEST(CpuFeatures, AgreeWithTheCompilersBuiltin)
{
  const Platform::CpuFeatures& f = Platform::cpuFeatures();
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
  __builtin_cpu_init();
  EXPECT_EQ(f.ssse3, bool(__builtin_cpu_supports("ssse3")));
  EXPECT_EQ(f.avx, bool(__builtin_cpu_supports("avx")));
  EXPECT_EQ(f.f16c, bool(__builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c")));
  EXPECT_EQ(f.avx2, bool(__builtin_cpu_supports("avx2")));
  EXPECT_EQ(f.avx512f, bool(__builtin_cpu_supports("avx512f")));
  EXPECT_EQ(f.avx512vl, bool(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")));
#endif
  EXPECT_TRUE(!f.f16c || f.avx);
  EXPECT_TRUE(!f.avx2 || f.avx);
  EXPECT_TRUE(!f.avx512vl || f.avx512f);
}
