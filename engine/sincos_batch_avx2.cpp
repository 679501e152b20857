// Four angles per call with AVX2 and FMA. This file is built for those
// instructions, so it holds this one function and includes nothing that
// defines inline functions or statics: nothing compiled here can run before
// the processor has been checked, or take the place of another file's copy.
#include <sleef.h>

#include "engine/sincos_batch_x86.h"

void sincos_avx2_batch(const double* x, double* s, double* c, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Sleef___m256d_2 r = Sleef_sincosd4_u10avx2(_mm256_loadu_pd(x + i));
    _mm256_storeu_pd(s + i, r.x);
    _mm256_storeu_pd(c + i, r.y);
  }
  if (i < n) {
    // The last one to three angles, in a vector filled up with zeros.
    double in[4] = {0, 0, 0, 0}, sines[4], cosines[4];
    for (int j = 0; i + j < n; ++j) in[j] = x[i + j];
    const Sleef___m256d_2 r = Sleef_sincosd4_u10avx2(_mm256_loadu_pd(in));
    _mm256_storeu_pd(sines, r.x);
    _mm256_storeu_pd(cosines, r.y);
    for (int j = 0; i + j < n; ++j) {
      s[i + j] = sines[j];
      c[i + j] = cosines[j];
    }
  }
}
