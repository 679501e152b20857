// Eight angles per call with AVX-512F. This file is built for those
// instructions, so it holds this one function and includes nothing that
// defines inline functions or statics: nothing compiled here can run before
// the processor has been checked, or take the place of another file's copy.
#include <sleef.h>

#include "engine/sincos_batch_x86.h"

void sincos_avx512_batch(const double* x, double* s, double* c, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const Sleef___m512d_2 r = Sleef_sincosd8_u10avx512f(_mm512_loadu_pd(x + i));
    _mm512_storeu_pd(s + i, r.x);
    _mm512_storeu_pd(c + i, r.y);
  }
  if (i < n) {
    // The last one to seven angles, in a vector filled up with zeros.
    double in[8] = {0, 0, 0, 0, 0, 0, 0, 0}, sines[8], cosines[8];
    for (int j = 0; i + j < n; ++j) in[j] = x[i + j];
    const Sleef___m512d_2 r = Sleef_sincosd8_u10avx512f(_mm512_loadu_pd(in));
    _mm512_storeu_pd(sines, r.x);
    _mm512_storeu_pd(cosines, r.y);
    for (int j = 0; i + j < n; ++j) {
      s[i + j] = sines[j];
      c[i + j] = cosines[j];
    }
  }
}
