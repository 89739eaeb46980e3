// The text of a number: the shortest decimal digits that read back as the
// same double (or a given number of correctly rounded digits), laid out in
// the object runtime's number format.
#pragma once

#include <cstddef>

// Writes the text of *value into buffer, zero-terminated, and returns the
// address of the terminating zero. `digits` <= 0 asks for the shortest digits
// that read back as the same double; `digits` > 0 for at most that many
// significant digits, correctly rounded (ties to even), trailing zeros
// dropped. No double's exact value has more than 767 significant digits, so
// a larger count gives that exact value. NaN is "NaN", the
// infinities "Infinity" and "-Infinity", a negative zero "-0".
//
// Null, with nothing written, when the buffer is smaller than digits + 10
// bytes or cannot hold the text and its zero.
char* g_dfmt(char* buffer, double* value, int digits, unsigned long bufferSize);

// The layout step: `count` significant digits at `digitsText` (no leading or
// trailing zeros) with value 0.d1d2...dk x 10^n, preceded by "-" when
// `negative`. Exponent form when n < -5 or n > k + 20; otherwise plain
// decimal ("0.000001", "1500000000000000000000"). Returns the end of the text
// or null, with nothing written, when it does not fit.
char* g__fmt_D2A(char* buffer, const char* digitsText, const char* digitsEnd, int n, unsigned negative,
                 size_t bufferSize);
