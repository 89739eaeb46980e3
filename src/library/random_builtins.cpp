// Random-number built-ins. The generator and its seed belong to the core;
// here are the ranges and the way two 32-bit draws make one large integer.
#include "library/random_builtins.h"

#include <bit>
#include <cmath>

#include "core/base/random.h"
#include "core/os/timing.h"
#include "core/values/arguments.h"
#include "core/values/zq_rvalue.h"
#include "library/library_builtins.h"

namespace {

void SetReal(RValue& result, double v) {
    ZQSetResultReal(result, v);
}

// k = a draw modulo n, through single precision and floored, held below n.
int ChooseIndex(int n) {
    // n must be above 0; both callers check argc first. For n = 3 a draw of 10 gives 10 % 3 = 1,
    // the second argument.
    uint32_t k = ZQRandom() % static_cast<uint32_t>(n);
    int index = static_cast<int>(std::floor(static_cast<float>(k)));
    return index > n - 1 ? n - 1 : index;
}

BUILTIN(F_Random) {
    SetReal(result, ZQVTL_random(ZQGetReal(args, 0)));
}
BUILTIN(F_RandomRange) {
    double low = ZQGetReal(args, 0);
    SetReal(result, ZQVTL_random_range(low, ZQGetReal(args, 1)));
}
BUILTIN(F_IRandom) {
    // The 64-bit draw is returned as a double.
    SetReal(result, static_cast<double>(Random_IRandom(ZQGetInt64(args, 0))));
}
BUILTIN(F_IRandomRange) {
    int64_t low = ZQGetInt64(args, 0);
    SetReal(result, static_cast<double>(Random_IRandomRange(low, ZQGetInt64(args, 1))));
}
BUILTIN(F_RandomSetSeed) {
    InitRandom(ZQGetUint32(args, 0));
    SetReal(result, 0.0);
}
BUILTIN(F_RandomGetSeed) {
    SetReal(result, static_cast<double>(g_nRandSeed));
}
BUILTIN(F_Randomize) {
    SetReal(result, static_cast<double>(InitRandom(Random_ClockSeed())));
}
BUILTIN(F_RandomUseOldVersion) {
    // Any argument above 0 turns the old polynomial on; 0 or a negative value turns it off.
    ChangeToOldPoly(ZQGetInt32(args, 0) > 0);
    SetReal(result, 0.0);
}
BUILTIN(F_Choose) {
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    // Copies the chosen argument, whatever its kind, into the result.
    COPY_RValue(&result, &args[ChooseIndex(argc)]);
}

const BuiltinRow kRandom[] = {
    {"random", 1, F_Random},
    {"random_range", 2, F_RandomRange},
    {"irandom", 1, F_IRandom},
    {"irandom_range", 2, F_IRandomRange},
    {"random_use_old_version", 1, F_RandomUseOldVersion},
    {"random_set_seed", 1, F_RandomSetSeed},
    {"random_get_seed", 0, F_RandomGetSeed},
    {"randomize", 0, F_Randomize},
    {"randomise", 0, F_Randomize},
    {"choose", -1, F_Choose},
};

} // namespace

uint64_t Random_Draw63() {
    // The first draw fills bits 0 to 31 and the second, masked to 31 bits, fills bits 32 to 62, so
    // the value stays below 2^63 and is never negative as int64.
    uint64_t low = ZQRandom();
    uint64_t high = ZQRandom() & 0x7FFFFFFFu;
    return high << 32 | low;
}

int64_t Random_IRandom(int64_t n) {
    uint64_t draw = Random_Draw63();
    // n = 5 gives draw % 6, that is 0 to 5 inclusive.
    if (n >= 0) return static_cast<int64_t>(draw % (static_cast<uint64_t>(n) + 1u));
    // |n - 1| = -n + 1, at most 2^63 + 1: an unsigned count.
    uint64_t modulus = (0u - static_cast<uint64_t>(n)) + 1u;
    // n = -3 gives modulus 4 and a draw from 0 to 3, negated to 0 to -3.
    return -static_cast<int64_t>(draw % modulus);
}

int64_t Random_IRandomRange(int64_t a, int64_t b) {
    // The order of a and b does not matter: (7, 3) gives span 5 and offsets 0 to 4, so results
    // from 3 to 7.
    int64_t low = a < b ? a : b;
    int64_t high = a < b ? b : a;
    uint64_t span =
        static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1u; // 0: the whole 64-bit range
    uint64_t draw = Random_Draw63();
    uint64_t offset = span == 0 ? draw : draw % span;
    // The sum is taken unsigned so that it wraps rather than overflows; low = -2 with offset 3
    // gives 1.
    return static_cast<int64_t>(static_cast<uint64_t>(low) + offset);
}

uint32_t Random_ClockSeed() {
    uint64_t t = static_cast<uint64_t>(Timing_Time() + g_TimingStart);
    uint32_t lo = static_cast<uint32_t>(t);
    uint32_t hi = static_cast<uint32_t>(t >> 32);
    // Adds the two halves and xors in the low half rotated by 16 bits, so both halves of the clock
    // value reach the seed.
    return (hi + lo) ^ std::rotl(lo, 16);
}

double ZQVTL_random(double n) {
    return fZQRandom(1.0) * n;
}

double ZQVTL_random_range(double a, double b) {
    double low = a < b ? a : b;
    // The low end plus |b - a| times a draw, so either order of arguments gives the same range.
    return low + std::fabs(b - a) * fZQRandom(1.0);
}

int32_t ZQVTL_irandom(int32_t n) {
    return static_cast<int32_t>(Random_IRandom(n));
}

// The span is counted in 64 bits: |b - a| + 1 of the full 32-bit range does
// not fit 32 bits (and a modulus that wrapped to 0 would trap).
int32_t ZQVTL_irandom_range(int32_t a, int32_t b) {
    return static_cast<int32_t>(Random_IRandomRange(a, b));
}

ZQRValue& ZQVTL_choose(ZQRValue& result, int argc, ZQRValue** args) {
    if (argc <= 0) {
        result = 0.0;
        return result;
    }
    result = *args[ChooseIndex(argc)];
    return result;
}

int64_t iScript_Random(int64_t n) {
    // Zero returns at once, since the modulus below would be 0. Unlike Random_IRandom the bound is
    // excluded: n = 5 gives 0 to 4, n = -5 gives 0 to -4.
    if (n == 0) return 0;
    uint64_t draw = Random_Draw63();
    uint64_t modulus = n > 0 ? static_cast<uint64_t>(n) : 0u - static_cast<uint64_t>(n);
    int64_t v = static_cast<int64_t>(draw % modulus);
    return n > 0 ? v : -v;
}

std::span<const BuiltinRow> RandomBuiltins() {
    return kRandom;
}
