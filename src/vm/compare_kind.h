// The typed comparison kinds 1 to 6 on a difference d = left - right with
// the tolerance: a NaN difference makes less, less-or-equal and not-equal
// true and the others false; kind 0 and the script kinds are false here.
#pragma once

#include <cmath>
#include <cstdint>

inline bool VM_TypedKind(uint32_t kind, double d, double epsilon) {
    if (std::isnan(d)) return kind == 1 || kind == 2 || kind == 4;
    switch (kind) {
        case 1: return d < -epsilon;
        case 2: return d <= epsilon;
        case 3: return d >= -epsilon && d <= epsilon;
        case 4: return d < -epsilon || d > epsilon;
        case 5: return d >= -epsilon;
        case 6: return d > epsilon;
        default: return false;
    }
}
