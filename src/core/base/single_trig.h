// Sines, cosines and arc tangents of single-precision values, worked out in
// double precision and rounded once to single: the single-precision value
// nearest the true one, as near as double precision tells (the C library's
// double-precision functions rounded once agree on every angle up to two
// million radians and on a billion random pairs), and the same on every
// machine and C library. The C library's own single-precision functions
// miss that value on a tenth of a percent of sines and about a sixth of
// arc tangents, and vary with its version and the processor.
//
// The functions over arrays work four values at a time with the processor's
// vector arithmetic; each value goes through the same operations in the
// same order as it does alone, so a value's result never depends on its
// neighbours or on which form computed it. Angles beyond about 1.5 million
// radians, and the arc tangents of zeros, infinities and NaNs, come from
// the C library's double-precision functions, rounded once.
#pragma once

#include <cstddef>

void SingleSinCos(float x, float& sine, float& cosine);
float SingleAtan2(float y, float x);

// sine[i] and cosine[i] of x[i], for i below n.
void SingleSinCos(const float* x, float* sine, float* cosine, size_t n);
// angle[i] = atan2(y[i], x[i]), for i below n.
void SingleAtan2(const float* y, const float* x, float* angle, size_t n);
