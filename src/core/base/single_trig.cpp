// Single-precision sine, cosine and arc tangent through double precision
// (see single_trig.h), in lanes: four at a time where the processor has
// AVX2, two (plain SSE2) elsewhere and for single values. Every step is one
// IEEE double operation, so a lane's result does not depend on the width
// or on its neighbours; nothing here may be fused into a multiply-add,
// which rounds once where the separate steps round twice (AVX2 alone does
// not bring FMA with it).
#include "core/base/single_trig.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef __clang__
#pragma STDC FP_CONTRACT OFF // GCC keeps them apart in standard C++ mode
#endif

namespace {

// A width of lanes: doubles, their masks (all ones or all zeros, as
// comparisons give) and the same bits unsigned. Plain SSE2 has no 64-bit
// integer comparison or arithmetic shift: masks come from comparisons of
// doubles or from a lane's low bit negated, and signs are flipped with a
// shifted bit, so that no step falls back to one lane at a time.
// (typedef, not using: GCC drops the attribute from an alias whose size
// depends on N.)
template <int N>
struct Lanes {
    typedef double D __attribute__((vector_size(8 * N)));
    typedef int64_t I __attribute__((vector_size(8 * N)));
    typedef uint64_t U __attribute__((vector_size(8 * N)));
    typedef float F __attribute__((vector_size(4 * N)));
};

#define ZQ_INLINE [[gnu::always_inline]] inline

template <class D, class I>
ZQ_INLINE D Select(I mask, D a, D b) {
    return reinterpret_cast<D>((reinterpret_cast<I>(a) & mask) | (reinterpret_cast<I>(b) & ~mask));
}

template <class D, class I>
ZQ_INLINE D Abs(D v) {
    return reinterpret_cast<D>(reinterpret_cast<I>(v) & INT64_MAX);
}

// v with its sign flipped in the lanes whose `bit` is set.
template <class D, class U>
ZQ_INLINE D FlipWhere(U bits, int bit, D v) {
    return reinterpret_cast<D>(reinterpret_cast<U>(v) ^ ((bits >> bit) << 63));
}

template <int N, class I>
ZQ_INLINE bool Any(I mask) {
    int64_t any = 0;
    for (int i = 0; i < N; ++i) any |= mask[i];
    return any != 0;
}

// c[0] + c[1] z + ... + c[7] z^7 in Estrin's order: the powers and the
// pairs go side by side, so the chain of dependent steps is four long
// rather than eight, which is what bounds a loop of these.
template <class D>
ZQ_INLINE D Poly8(const double* c, D z, D z2, D z4) {
    const D q0 = (c[0] + c[1] * z) + (c[2] + c[3] * z) * z2;
    const D q1 = (c[4] + c[5] * z) + (c[6] + c[7] * z) * z2;
    return q0 + q1 * z4;
}

template <int N>
ZQ_INLINE typename Lanes<N>::D Load(const float* in) {
    typename Lanes<N>::F f;
    std::memcpy(&f, in, sizeof f);
    return __builtin_convertvector(f, typename Lanes<N>::D);
}

template <int N>
ZQ_INLINE void Store(float* out, typename Lanes<N>::D v) {
    const auto f = __builtin_convertvector(v, typename Lanes<N>::F);
    std::memcpy(out, &f, sizeof f);
}

// ---- sine and cosine

// The angle's nearest multiple of pi/2, k, goes out in three parts of 33
// bits each, so that k times each part is exact for k below 2^20 and the
// first subtraction is exact too: what remains carries the angle's own
// error only. kReduceLimit keeps k below 2^20.
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
constexpr double kHalfPi3 = 0x1.3198a2e000000p-69;
constexpr double kReduceLimit = 1.5e6;
// Adding and taking away 1.5 * 2^52 rounds to the nearest integer and leaves
// it in the low bits of the sum.
constexpr double kRoundingShift = 0x1.8p52;

// Taylor series to the 17th and 16th power: on |r| <= pi/4 the first term
// left out is below 1e-17 of the result.
constexpr double kSin[] = {-0x1.5555555555555p-3,  0x1.1111111111111p-7,   -0x1.a01a01a01a01ap-13,
                           0x1.71de3a556c734p-19,  -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
                           -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49};
constexpr double kCos[] = {-0x1.0000000000000p-1,  0x1.5555555555555p-5,   -0x1.6c16c16c16c17p-10,
                           0x1.a01a01a01a01ap-16,  -0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29,
                           -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45};

// Lanes whose angle is beyond kReduceLimit (or not a number) are marked
// in `far` and left for the caller.
template <int N>
ZQ_INLINE void SinCosLanes(typename Lanes<N>::D x, typename Lanes<N>::I& far, typename Lanes<N>::D& sine,
                           typename Lanes<N>::D& cosine) {
    using D = typename Lanes<N>::D;
    using I = typename Lanes<N>::I;
    using U = typename Lanes<N>::U;
    far = ~(Abs<D, I>(x) <= kReduceLimit);
    x = Select(far, D{}, x);
    const D shifted = x * kTwoOverPi + kRoundingShift;
    const D k = shifted - kRoundingShift;
    const U quadrant = reinterpret_cast<U>(shifted) & 3;
    const D r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    const D z = r * r, z2 = z * z, z4 = z2 * z2;
    // A zero keeps its sign: -0 plus a zero of either sign would be +0.
    const D s = Select(r == 0.0, r, r + r * z * Poly8(kSin, z, z2, z4));
    const D c = 1.0 + z * Poly8(kCos, z, z2, z4);
    // Quadrant 1 swaps them and negates the cosine, 2 negates both, 3 swaps
    // them and negates the sine.
    const I swap = -reinterpret_cast<I>(quadrant & 1);
    sine = FlipWhere(quadrant & 2, 1, Select(swap, c, s));
    cosine = FlipWhere((quadrant + 1) & 2, 1, Select(swap, s, c));
}

// ---- arc tangent

// With t = min(|x|, |y|) / max(|x|, |y|) in [0, 1], atan t is atan u for
// u = t when t <= tan(pi/8), else pi/4 + atan u for u = (t - 1) / (t + 1);
// either way |u| <= tan(pi/8), and u is one division of sums of two
// single-precision values, which double precision holds exactly.
constexpr double kTanEighthPi = 0x1.a827999fcef32p-2;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kPi = 0x1.921fb54442d18p+1;
// atan u = u + u^3 P(u^2) on |u| <= tan(pi/8), P interpolated at Chebyshev
// nodes: within 1e-17 of atan u, relatively.
constexpr double kAtan[] = {-0x1.5555555555555p-2, 0x1.999999999934cp-3,  -0x1.2492492436201p-3,
                            0x1.c71c71853d7fap-4,  -0x1.745d0b28a7e37p-4, 0x1.3b1263064f6b9p-4,
                            -0x1.10fa77b1a6d57p-4, 0x1.dfe6497e96323p-5,  -0x1.a0999c632b6edp-5,
                            0x1.4162c02b1dda3p-5,  -0x1.3a31b1c0fd3b7p-6};

// Lanes of zeros, infinities and NaNs are marked in `special` and left
// for the caller.
template <int N>
ZQ_INLINE typename Lanes<N>::D Atan2Lanes(typename Lanes<N>::D y, typename Lanes<N>::D x,
                                          typename Lanes<N>::I& special) {
    using D = typename Lanes<N>::D;
    using I = typename Lanes<N>::I;
    const D ax = Abs<D, I>(x), ay = Abs<D, I>(y);
    const I steep = ay > ax;
    const D num = Select(steep, ax, ay), den = Select(steep, ay, ax);
    special = ~(num > 0.0) | ~(den <= DBL_MAX);
    const D one = Select(num > den * kTanEighthPi, D{} + 1.0, D{});
    const D u = (num - one * den) / Select(special, D{} + 1.0, den + one * num);
    const D z = u * u, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    const D p = Poly8(kAtan, z, z2, z4) + ((kAtan[8] + kAtan[9] * z) + kAtan[10] * z2) * z8;
    D a = u + u * (z * p);
    a = a + one * kQuarterPi;
    a = Select(steep, kHalfPi - a, a);
    // No zero gets here: a comparison gives the sign.
    a = Select(x < 0.0, kPi - a, a);
    return Select(y < 0.0, -a, a);
}

// ---- arrays

// The lanes a kernel left go through the C library in a second pass, which
// an array seldom needs: angles that large, and zeros and infinities where
// an arc tangent is asked, are rare in a step. A last part shorter than the
// width goes through the lanes padded.
template <int N>
ZQ_INLINE void SinCosArray(const float* x, float* sine, float* cosine, size_t n) {
    using D = typename Lanes<N>::D;
    using I = typename Lanes<N>::I;
    I far = {}, f;
    D s, c;
    size_t i = 0;
    for (; i + N <= n; i += N) {
        SinCosLanes<N>(Load<N>(x + i), f, s, c);
        far |= f;
        Store<N>(sine + i, s);
        Store<N>(cosine + i, c);
    }
    if (i < n) {
        float in[N] = {}, ss[N], cs[N];
        std::memcpy(in, x + i, (n - i) * sizeof(float));
        SinCosLanes<N>(Load<N>(in), f, s, c);
        far |= f;
        Store<N>(ss, s);
        Store<N>(cs, c);
        std::memcpy(sine + i, ss, (n - i) * sizeof(float));
        std::memcpy(cosine + i, cs, (n - i) * sizeof(float));
    }
    if (!Any<N>(far)) return;
    for (i = 0; i < n; ++i) {
        const double v = x[i];
        if (std::fabs(v) <= kReduceLimit) continue;
        sine[i] = static_cast<float>(std::sin(v));
        cosine[i] = static_cast<float>(std::cos(v));
    }
}

template <int N>
ZQ_INLINE void Atan2Array(const float* y, const float* x, float* angle, size_t n) {
    using I = typename Lanes<N>::I;
    I special = {}, f;
    size_t i = 0;
    for (; i + N <= n; i += N) {
        Store<N>(angle + i, Atan2Lanes<N>(Load<N>(y + i), Load<N>(x + i), f));
        special |= f;
    }
    if (i < n) {
        // Padding of ones, not zeros: a zero would take the library's pass.
        float ys[N], xs[N], a[N];
        for (int j = 0; j < N; ++j) ys[j] = xs[j] = 1.0f;
        std::memcpy(ys, y + i, (n - i) * sizeof(float));
        std::memcpy(xs, x + i, (n - i) * sizeof(float));
        Store<N>(a, Atan2Lanes<N>(Load<N>(ys), Load<N>(xs), f));
        special |= f;
        std::memcpy(angle + i, a, (n - i) * sizeof(float));
    }
    if (!Any<N>(special)) return;
    for (i = 0; i < n; ++i) {
        if (x[i] != 0.0f && y[i] != 0.0f && std::isfinite(x[i]) && std::isfinite(y[i])) continue;
        angle[i] = static_cast<float>(std::atan2(static_cast<double>(y[i]), static_cast<double>(x[i])));
    }
}

[[gnu::target("avx2")]] void SinCosArrayWide(const float* x, float* sine, float* cosine, size_t n) {
    SinCosArray<4>(x, sine, cosine, n);
}

[[gnu::target("avx2")]] void Atan2ArrayWide(const float* y, const float* x, float* angle, size_t n) {
    Atan2Array<4>(y, x, angle, n);
}

// Read once, as the program starts (before then, or without AVX2, the
// arrays take the two-lane path, which gives the same values).
const bool g_wideLanes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

} // namespace

void SingleSinCos(const float* x, float* sine, float* cosine, size_t n) {
    if (g_wideLanes && n > 2)
        SinCosArrayWide(x, sine, cosine, n);
    else
        SinCosArray<2>(x, sine, cosine, n);
}

void SingleAtan2(const float* y, const float* x, float* angle, size_t n) {
    if (g_wideLanes && n > 2)
        Atan2ArrayWide(y, x, angle, n);
    else
        Atan2Array<2>(y, x, angle, n);
}

void SingleSinCos(float x, float& sine, float& cosine) {
    SinCosArray<2>(&x, &sine, &cosine, 1);
}

float SingleAtan2(float y, float x) {
    float angle;
    Atan2Array<2>(&y, &x, &angle, 1);
    return angle;
}
