// The machine's typed arithmetic, each operation defined once: the general
// handlers (ops_arithmetic.cpp, both the typed forms and the script-operator
// forms), the fast handlers of real pairs (ops_fast.cpp) and the fused steps
// (fused_steps.h) all compute through these, so a fast path cannot give
// another answer than the general form it stands for.
//
// What must stay true: integers wrap (two's complement) rather than
// overflow, and the quotient and remainder of the most negative integer by
// -1 wrap too (the quotient is the dividend, the remainder 0) instead of
// trapping. Refusing a division by zero, and which form a pair of operand
// types takes, are the callers' (they differ by form); only the operation
// itself lives here.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace VMArith {

inline double Add(double a, double b) {
    return a + b;
}
inline double Sub(double a, double b) {
    return a - b;
}
inline double Mul(double a, double b) {
    return a * b;
}
inline double Div(double a, double b) {
    return a / b;
}
inline double Mod(double a, double b) {
    return std::fmod(a, b);
}

// Addition or subtraction chosen by a flag of the pre-decoded entry (the
// fused steps' VM_FUSED_SUB).
inline double AddOrSub(bool subtract, double a, double b) {
    return subtract ? Sub(a, b) : Add(a, b);
}

// Integers of 32 and 64 bits: computed unsigned, so that they wrap.
template <typename T>
using Unsigned = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;

template <typename T>
inline T Add(T a, T b) {
    return static_cast<T>(static_cast<Unsigned<T>>(a) + static_cast<Unsigned<T>>(b));
}
template <typename T>
inline T Sub(T a, T b) {
    return static_cast<T>(static_cast<Unsigned<T>>(a) - static_cast<Unsigned<T>>(b));
}
template <typename T>
inline T Mul(T a, T b) {
    return static_cast<T>(static_cast<Unsigned<T>>(a) * static_cast<Unsigned<T>>(b));
}
template <typename T>
inline T Neg(T a) {
    return Sub(T{0}, a);
}
// Quotient and remainder; `b` is not 0.
template <typename T>
inline T Quot(T a, T b) {
    return b == -1 ? static_cast<T>(Unsigned<T>{0} - static_cast<Unsigned<T>>(a)) : a / b;
}
template <typename T>
inline T Rem(T a, T b) {
    return b == -1 ? 0 : a % b;
}
template <typename T>
inline T And(T a, T b) {
    return a & b;
}
template <typename T>
inline T Or(T a, T b) {
    return a | b;
}
template <typename T>
inline T Xor(T a, T b) {
    return a ^ b;
}

} // namespace VMArith
