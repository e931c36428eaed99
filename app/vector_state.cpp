#include "app/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

[[gnu::target("avx")]] void ZeroUpperHalves() { _mm256_zeroupper(); }

// VZEROUPPER is an AVX instruction: a CPU without AVX must not see it. This
// runs among the static initialisers, perhaps before libgcc's own, so it
// asks for the CPU data first.
const bool g_cpu_has_avx = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") != 0;
}();

}  // namespace

void ClearUpperVectorState() {
  if (g_cpu_has_avx) ZeroUpperHalves();
}

#else

void ClearUpperVectorState() {}

#endif
