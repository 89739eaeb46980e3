// The single-precision sine, cosine and arc tangent: held to the C library's
// double-precision functions rounded once to single (the nearest single to
// the true value, as near as double precision tells), on a sweep of
// angles and on random pairs with every ratio; then zeros, infinities,
// NaNs and angles too large to reduce; then each value of an array alike
// to the value alone, whatever the array's length and neighbours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/base/single_trig.h"

namespace {

uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float SinOnce(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float CosOnce(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
float Atan2Once(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// Equal to the bit, NaNs of any payload alike.
::testing::AssertionResult Same(float got, float want) {
    if (Bits(got) == Bits(want) || (std::isnan(got) && std::isnan(want)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << got << " where " << want << " was due";
}

TEST(SingleTrig, SinesAndCosinesAreTheTrueValueRoundedOnce) {
    // Every float's sign and a spread of magnitudes: tiny angles, the first
    // turns (where the quadrants change) and far ones, up to where the
    // reduction hands over to the C library.
    const struct {
        float from, to;
        uint32_t stride;
    } ranges[] = {{1e-30f, 1e-3f, 9973}, {1e-3f, 7.0f, 97}, {7.0f, 1e3f, 4099}, {1e3f, 2e6f, 8191}};
    std::vector<float> xs;
    for (const auto& r : ranges) {
        for (uint32_t b = Bits(r.from); b < Bits(r.to); b += r.stride) {
            float x;
            std::memcpy(&x, &b, sizeof x);
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    std::vector<float> s(xs.size()), c(xs.size());
    SingleSinCos(xs.data(), s.data(), c.data(), xs.size());
    int wrong = 0; // the first few are enough to show
    for (size_t i = 0; i < xs.size() && wrong < 10; ++i) {
        const auto sine = Same(s[i], SinOnce(xs[i])), cosine = Same(c[i], CosOnce(xs[i]));
        wrong += !sine || !cosine;
        EXPECT_TRUE(sine) << "sin " << std::hexfloat << xs[i];
        EXPECT_TRUE(cosine) << "cos " << std::hexfloat << xs[i];
    }
}

TEST(SingleTrig, ArcTangentsAreTheTrueValueRoundedOnce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> scale(-40, 40);
    std::vector<float> ys, xs;
    for (int i = 0; i < 200000; ++i) {
        ys.push_back(std::ldexp(unit(random), scale(random)));
        xs.push_back(std::ldexp(unit(random), scale(random)));
    }
    // The turning points: a ratio of one (octant edges) and of tan(pi/8).
    for (float v : {1.0f, 3.0f, 1e-20f, 1e20f}) {
        for (float k : {1.0f, 0.41421354f, 0.41421357f, 2.4142134f}) {
            for (float sy : {1.0f, -1.0f}) {
                for (float sx : {1.0f, -1.0f}) {
                    ys.push_back(sy * v * k);
                    xs.push_back(sx * v);
                }
            }
        }
    }
    std::vector<float> a(xs.size());
    SingleAtan2(ys.data(), xs.data(), a.data(), xs.size());
    int wrong = 0;
    for (size_t i = 0; i < xs.size() && wrong < 10; ++i) {
        const auto angle = Same(a[i], Atan2Once(ys[i], xs[i]));
        wrong += !angle;
        EXPECT_TRUE(angle) << "atan2(" << std::hexfloat << ys[i] << ", " << xs[i] << ")";
    }
}

TEST(SingleTrig, EdgesKeepTheirSignsAndOddValuesGoThroughTheLibrary) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float x : {0.0f, -0.0f, inf, -inf, nan, 1.5e6f, 1.6e6f, -3e7f, 1e30f, -3.4e38f}) {
        float s, c;
        SingleSinCos(x, s, c);
        EXPECT_TRUE(Same(s, SinOnce(x))) << "sin " << x;
        EXPECT_TRUE(Same(c, CosOnce(x))) << "cos " << x;
    }
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, inf, -inf, nan};
    for (float y : values) {
        for (float x : values) EXPECT_TRUE(Same(SingleAtan2(y, x), Atan2Once(y, x))) << y << ", " << x;
    }
}

TEST(SingleTrig, AValueInAnArrayIsTheValueAlone) {
    // Odd lengths leave a lone last value; an odd value beside an ordinary
    // one sends the pass through the library without touching its neighbour.
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> xs = {0.3f, 2e7f, -1.25f, -0.0f, inf, 1000.5f, 0.0f, 3.14159274f, 1.0f};
    const std::vector<float> ys = {-2.0f, 0.0f, 0.5f, 1.0f, 7.0f, -inf, -3.0f, 1e-30f, 0.25f};
    for (size_t n = 0; n <= xs.size(); ++n) {
        for (size_t from = 0; from + n <= xs.size(); ++from) {
            std::vector<float> s(n), c(n), a(n);
            SingleSinCos(xs.data() + from, s.data(), c.data(), n);
            SingleAtan2(ys.data() + from, xs.data() + from, a.data(), n);
            for (size_t i = 0; i < n; ++i) {
                float s1, c1;
                SingleSinCos(xs[from + i], s1, c1);
                EXPECT_TRUE(Same(s[i], s1));
                EXPECT_TRUE(Same(c[i], c1));
                EXPECT_TRUE(Same(a[i], SingleAtan2(ys[from + i], xs[from + i])));
            }
        }
    }
}

} // namespace
