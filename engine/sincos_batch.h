// Sines and cosines of a batch of angles at once, with the widest vector unit
// the processor has: the evaluation needs both of every contributing
// constituent's phase at each instant.
#pragma once

// The ways of computing a batch. Libm is the C library's sine and cosine one
// angle at a time (the reference); the others are the vector math library's
// 1-ulp sincos: Portable one angle at a time in plain C, Sse2 two angles per
// call (the library picks SSE2, SSE4.1 or 128-bit AVX2 itself), Avx2 four
// angles per call, Avx512 eight.
enum class SinCosPath { Libm, Portable, Sse2, Avx2, Avx512 };

// s[i] = sin(x[i]) and c[i] = cos(x[i]) for 0 <= i < n.
using SinCosBatch = void (*)(const double* x, double* s, double* c, int n);

// Whether this processor (and this build) can run path p.
bool sincos_available(SinCosPath p);
// The fastest available path, chosen from the processor's features.
SinCosPath sincos_best_path();
// The function of path p; p must be available.
SinCosBatch sincos_batch(SinCosPath p);
// The function of the fastest path, chosen once.
SinCosBatch sincos_best_batch();

const char* sincos_path_name(SinCosPath p);
