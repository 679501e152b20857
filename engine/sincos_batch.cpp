// Run-time choice of the sine-and-cosine batch. The AVX2 and AVX-512 loops
// live in files of their own, built for those instruction sets; they run only
// once the processor has been asked here whether it has them, so one binary
// runs on any x86-64.
#include "engine/sincos_batch.h"

#include <sleef.h>

#include <cmath>
#include <initializer_list>

#include "engine/sincos_batch_x86.h"

namespace {

void libm_batch(const double* x, double* s, double* c, int n) {
  for (int i = 0; i < n; ++i) {
    s[i] = std::sin(x[i]);
    c[i] = std::cos(x[i]);
  }
}

void portable_batch(const double* x, double* s, double* c, int n) {
  for (int i = 0; i < n; ++i) {
    const Sleef_double_2 r = Sleef_sincosd1_u10purec(x[i]);
    s[i] = r.x;
    c[i] = r.y;
  }
}

#if defined(KORVEL_SINCOS_X86)
void sse2_batch(const double* x, double* s, double* c, int n) {
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const Sleef___m128d_2 r = Sleef_sincosd2_u10(_mm_loadu_pd(x + i));
    _mm_storeu_pd(s + i, r.x);
    _mm_storeu_pd(c + i, r.y);
  }
  if (i < n) {
    const Sleef___m128d_2 r = Sleef_sincosd2_u10(_mm_set_sd(x[i]));
    s[i] = _mm_cvtsd_f64(r.x);
    c[i] = _mm_cvtsd_f64(r.y);
  }
}
#endif

}  // namespace

bool sincos_available(SinCosPath p) {
  switch (p) {
    case SinCosPath::Libm:
    case SinCosPath::Portable: return true;
#if defined(KORVEL_SINCOS_X86)
    case SinCosPath::Sse2: return true;  // part of every x86-64
    // These checks include the operating system's saving of the wide registers.
    case SinCosPath::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SinCosPath::Avx512: return __builtin_cpu_supports("avx512f");
#else
    case SinCosPath::Sse2:
    case SinCosPath::Avx2:
    case SinCosPath::Avx512: return false;
#endif
  }
  return false;
}

SinCosPath sincos_best_path() {
  for (SinCosPath p : {SinCosPath::Avx512, SinCosPath::Avx2, SinCosPath::Sse2})
    if (sincos_available(p)) return p;
  return SinCosPath::Portable;
}

SinCosBatch sincos_batch(SinCosPath p) {
  switch (p) {
    case SinCosPath::Libm: return libm_batch;
    case SinCosPath::Portable: return portable_batch;
#if defined(KORVEL_SINCOS_X86)
    case SinCosPath::Sse2: return sse2_batch;
    case SinCosPath::Avx2: return sincos_avx2_batch;
    case SinCosPath::Avx512: return sincos_avx512_batch;
#else
    case SinCosPath::Sse2:
    case SinCosPath::Avx2:
    case SinCosPath::Avx512: break;
#endif
  }
  return portable_batch;
}

SinCosBatch sincos_best_batch() {
  static const SinCosBatch chosen = sincos_batch(sincos_best_path());
  return chosen;
}

const char* sincos_path_name(SinCosPath p) {
  switch (p) {
    case SinCosPath::Libm: return "Libm";
    case SinCosPath::Portable: return "Portable";
    case SinCosPath::Sse2: return "Sse2";
    case SinCosPath::Avx2: return "Avx2";
    case SinCosPath::Avx512: return "Avx512";
  }
  return "?";
}
