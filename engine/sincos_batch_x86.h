// The batches that need AVX2 and FMA, or AVX-512F: each in a file built for
// its instruction set, called only after the processor has been checked.
#pragma once

void sincos_avx2_batch(const double* x, double* s, double* c, int n);
void sincos_avx512_batch(const double* x, double* s, double* c, int n);
