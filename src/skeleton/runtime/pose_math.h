// The skeletal runtime's single-precision constants and the angle wrap that
// every pose computation shares.
#pragma once

#include <cmath>

constexpr float SP_PI = 3.1415927f;
constexpr float SP_PI2 = 6.2831855f;
constexpr float SP_DEG_RAD = 0.017453292f;
constexpr float SP_RAD_DEG = 57.295776f;

// Once: above 180 loses 360, below -180 gains 360 (degrees); the same with
// pi in radians.
inline float spWrapDegrees(float degrees) {
    if (degrees > 180) return degrees - 360;
    if (degrees < -180) return degrees + 360;
    return degrees;
}
inline float spWrapRadians(float radians) {
    if (radians > SP_PI) return radians - SP_PI2;
    if (radians < -SP_PI) return radians + SP_PI2;
    return radians;
}

// 1 / det, or 0 for a determinant of exactly zero: a collapsed space maps
// every point to its origin instead of spreading infinities through a pose.
inline float spInverseDeterminant(float det) {
    return det != 0 ? 1 / det : 0;
}
