// Maths and geometry built-ins. The float constants are bit-exact: scripts
// compare directions and components with what earlier runs produced.
#include "library/math_builtins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/error.h"
#include "core/base/real_to_int.h"
#include "core/values/arguments.h"
#include "core/values/compiled_code_hooks.h"
#include "core/values/zq_rvalue.h"
#include "library/library_builtins.h"

namespace {

// Single-precision conversion factors used by the float trigonometry, point_direction and
// lengthdir; the double pair below serves degtorad, radtodeg and their compiled-code twin.
constexpr float kDegToRadF = 0.0174532924f; // 0x3C8EFA35
constexpr float kRadToDegF = 57.2957764f;   // 0x42652EE0
constexpr double kDegToRad = 0.017453293005625408;
constexpr double kRadToDeg = 57.29577791868205;
// log2 is computed as the natural logarithm times this factor.
constexpr double kOneOverLn2 = 1.4426950408889634;
// kSnap zeroes tiny trigonometric results; kLengthDirSnap is the wider tolerance of lengthdir's
// snap to a whole number.
constexpr float kSnap = 1e-5f;
constexpr float kLengthDirSnap = 1e-4f;

// A result whose magnitude is under 1e-5, such as the residue of sin at a float multiple of pi,
// becomes exactly 0, so dsin(180) returns 0. NaN fails the comparison and passes through
// unchanged.
float Snap(float r) {
    return std::fabs(r) < kSnap ? 0.0f : r;
}

void SetReal(RValue& result, double v) {
    ZQSetResultReal(result, v);
}

// Only values just beyond a whole number (away from zero) snap to it.
float LengthDirSnap(float c) {
    // Example: 2.00005 truncates to 2 with fraction 0.00005, under 1e-4, so 2 is returned; 1.99995
    // keeps its value, as its fraction from truncation is 0.99995. For negatives the fraction is
    // negative and fabs handles it: -3.00002 gives -3.
    float i = std::trunc(c);
    float f = c - i;
    return std::fabs(f) < kLengthDirSnap ? i : c;
}

// min and max over values: the result is a copy of the chosen argument
// itself, and pick is the chosen argument's number. min takes an argument
// whenever `pick <= v` is false (so a NaN replaces); max only when `pick < v`
// holds; ties keep the earliest.
template <bool kMax, class Get>
void PickExtreme(RValue& result, int argc, Get get) {
    // No arguments give the real 0. The NaN rule in practice: min(3, NaN, 1) takes NaN at the
    // second argument and then 1, returning 1, while max(3, NaN, 1) never takes NaN or the smaller
    // value and returns 3.
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    const RValue* chosen = get(0);
    double pick = REAL_RValue(chosen);
    for (int i = 1; i < argc; ++i) {
        const RValue* candidate = get(i);
        double v = REAL_RValue(candidate);
        bool take = kMax ? pick < v : !(pick <= v);
        if (take) {
            chosen = candidate;
            pick = v;
        }
    }
    // Copy, then free result's old contents, then move the copy in: result ends holding exactly
    // one owned value, whatever it held before.
    RValue copy;
    COPY_RValue(&copy, chosen);
    FREE_RValue(&result);
    RValue_MoveInto(&result, &copy);
}

BUILTIN(F_Abs) {
    SetReal(result, std::fabs(ZQGetReal(args, 0)));
}
// Rounds half to even. Within the 32-bit range the result is that integer;
// beyond it the rounded real itself (a script rounding 3e9 gets 3e9).
BUILTIN(F_Round) {
    double x = ZQGetReal(args, 0);
    double rounded = std::nearbyint(x);
    // The bounds test uses the rounded value, so 2147483647.4 rounds to 2147483647 and takes the
    // integer branch, while 2147483647.6 rounds past the bound and returns 2147483648 as a real.
    if (rounded >= -2147483648.0 && rounded <= 2147483647.0)
        SetReal(result, RealRoundToInt32(x));
    else
        SetReal(result, rounded);
}
BUILTIN(F_Floor) {
    SetReal(result, std::floor(ZQGetReal(args, 0)));
}
BUILTIN(F_Ceil) {
    SetReal(result, std::ceil(ZQGetReal(args, 0)));
}
BUILTIN(F_Sign) {
    SetReal(result, ZQVTL_sign(ZQGetReal(args, 0)));
}
BUILTIN(F_Frac) {
    // modf keeps the sign of its argument: frac(-2.75) is -0.75 and frac(2.75) is 0.75; the whole
    // part is discarded.
    double whole;
    SetReal(result, std::modf(ZQGetReal(args, 0), &whole));
}
BUILTIN(F_Sqrt) {
    double x = ZQGetReal(args, 0);
    // The NaN test is needed because NaN < 0 is false; negative zero passes, and sqrt(-0) returns
    // -0.
    if (x < 0.0 || std::isnan(x)) {
        Error_Show_Action("Cannot apply sqrt to negative number.", false);
        SetReal(result, 0.0);
        return;
    }
    SetReal(result, std::sqrt(x));
}
BUILTIN(F_Sqr) {
    double x = ZQGetReal(args, 0);
    SetReal(result, x * x);
}
BUILTIN(F_Exp) {
    SetReal(result, std::exp(ZQGetReal(args, 0)));
}
BUILTIN(F_Ln) {
    // Unlike sqrt, no domain check: std::log gives minus infinity for 0 and NaN for negatives, and
    // those reach the script.
    SetReal(result, std::log(ZQGetReal(args, 0)));
}
BUILTIN(F_Log2) {
    SetReal(result, std::log(ZQGetReal(args, 0)) * kOneOverLn2);
}
BUILTIN(F_Log10) {
    SetReal(result, std::log10(ZQGetReal(args, 0)));
}
BUILTIN(F_Power) {
    // x is read in its own statement so the first argument is read before the second; inside one
    // call expression the order of the two reads would be unspecified. The same holds for y in the
    // arctan2 built-ins.
    double x = ZQGetReal(args, 0);
    SetReal(result, std::pow(x, ZQGetReal(args, 1)));
}
BUILTIN(F_LogN) {
    // The base comes first: logn(2, 8) is ln 8 / ln 2, about 3. A base of 1 makes the divisor 0.
    double n = ZQGetReal(args, 0);
    SetReal(result, std::log(ZQGetReal(args, 1)) / std::log(n));
}

BUILTIN(F_Sin) {
    // The argument narrows to float before std::sin, so the float overload runs and the result is
    // single precision widened to double.
    SetReal(result, Snap(std::sin(ZQGetFloat(args, 0))));
}
BUILTIN(F_Cos) {
    SetReal(result, Snap(std::cos(ZQGetFloat(args, 0))));
}
BUILTIN(F_Tan) {
    SetReal(result, Snap(std::tan(ZQGetFloat(args, 0))));
}
BUILTIN(F_DSin) {
    // Degrees are converted in float: dsin(90) computes the sine of 90 * kDegToRadF.
    SetReal(result, Snap(std::sin(ZQGetFloat(args, 0) * kDegToRadF)));
}
BUILTIN(F_DCos) {
    SetReal(result, Snap(std::cos(ZQGetFloat(args, 0) * kDegToRadF)));
}
BUILTIN(F_DTan) {
    SetReal(result, Snap(std::tan(ZQGetFloat(args, 0) * kDegToRadF)));
}

// The arc functions' domain check: outside [-1, 1] or NaN reports and gives 0.
bool ArcArgument(const RValue* a, const char* message, float* x) {
    *x = ZQGetFloat(a, 0);
    if (*x < -1.0f || *x > 1.0f || std::isnan(*x)) {
        Error_Show_Action(message, false);
        return false;
    }
    return true;
}
BUILTIN(F_ArcSin) {
    float x;
    // Both branches of the conditional are float, so a failed check yields 0 and a valid one the
    // snapped arcsine.
    SetReal(result, ArcArgument(args, "Error in function arcsin().", &x) ? Snap(std::asin(x)) : 0.0f);
}
BUILTIN(F_ArcCos) {
    float x;
    SetReal(result, ArcArgument(args, "Error in function arccos().", &x) ? Snap(std::acos(x)) : 0.0f);
}
BUILTIN(F_DArcSin) {
    float x;
    SetReal(result,
            ArcArgument(args, "Error in function arcsin().", &x) ? Snap(std::asin(x) * kRadToDegF) : 0.0f);
}
BUILTIN(F_DArcCos) {
    float x;
    SetReal(result,
            ArcArgument(args, "Error in function arccos().", &x) ? Snap(std::acos(x) * kRadToDegF) : 0.0f);
}
BUILTIN(F_ArcTan) {
    SetReal(result, Snap(std::atan(ZQGetFloat(args, 0))));
}
BUILTIN(F_DArcTan) {
    // The conversion to degrees happens before the snap: darctan(1) is about 45.
    SetReal(result, Snap(std::atan(ZQGetFloat(args, 0)) * kRadToDegF));
}
BUILTIN(F_ArcTan2) {
    float y = ZQGetFloat(args, 0);
    // arctan2 takes y first, as std::atan2 does.
    SetReal(result, Snap(std::atan2(y, ZQGetFloat(args, 1))));
}
BUILTIN(F_DArcTan2) {
    float y = ZQGetFloat(args, 0);
    SetReal(result, Snap(std::atan2(y, ZQGetFloat(args, 1)) * kRadToDegF));
}
BUILTIN(F_DegToRad) {
    // Double precision, unlike dsin and its kin: degtorad(180) is 180 * kDegToRad.
    SetReal(result, ZQGetReal(args, 0) * kDegToRad);
}
BUILTIN(F_RadToDeg) {
    SetReal(result, ZQGetReal(args, 0) * kRadToDeg);
}

BUILTIN(F_Min) {
    // The getter yields a pointer to each argument of the contiguous args array; ZQVTL_min below
    // passes an array of pointers instead.
    PickExtreme<false>(result, argc, [args](int i) { return static_cast<const RValue*>(&args[i]); });
}
BUILTIN(F_Max) {
    PickExtreme<true>(result, argc, [args](int i) { return static_cast<const RValue*>(&args[i]); });
}
BUILTIN(F_Min3) {
    // min3 forwards all its arguments to min, so it behaves exactly like min with three.
    F_Min(result, self, other, argc, args);
}
BUILTIN(F_Max3) {
    F_Max(result, self, other, argc, args);
}
BUILTIN(F_Mean) {
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    double sum = 0.0;
    // Every argument is read as a real and summed in double: mean(1, 2, 4) is 7/3.
    for (int i = 0; i < argc; ++i) sum += ZQGetReal(args, i);
    SetReal(result, sum / argc);
}
// The upper middle of the sorted values. NaN sorts after every number so that
// the ordering stays strict and weak (a comparison that called NaN equal to
// everything would let the sort run out of bounds).
BUILTIN(F_Median) {
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    // Values are copied because nth_element reorders its range. Example: median(4, 1, 3, 2) puts
    // index 2 of the sorted order, 3, at middle; median(NaN, 1, 2) orders as 1, 2, NaN and returns
    // 2.
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = ZQGetReal(args, i);
    auto less = [](double x, double y) { return x < y || (!std::isnan(x) && std::isnan(y)); };
    auto middle = values.begin() + argc / 2;
    std::nth_element(values.begin(), middle, values.end(), less);
    SetReal(result, *middle);
}
BUILTIN(F_Clamp) {
    double x = ZQGetReal(args, 0);
    double low = ZQGetReal(args, 1);
    double high = ZQGetReal(args, 2);
    // The low bound is applied first and the high bound last, so when low exceeds high the result
    // is high: clamp(5, 10, 0) is 0. A NaN x fails low > x, then fails t < high, and so returns
    // high.
    double t = low > x ? low : x;
    SetReal(result, !(t < high) ? high : t);
}
BUILTIN(F_Lerp) {
    double from = ZQGetReal(args, 0);
    double to = ZQGetReal(args, 1);
    // lerp(10, 20, 0.25) is 12.5; an amount outside 0..1 extrapolates, lerp(10, 20, 2) giving 30.
    SetReal(result, (to - from) * ZQGetReal(args, 2) + from);
}
BUILTIN(F_MathGetEpsilon) {
    SetReal(result, g_VTLMathEpsilon);
}

BUILTIN(F_PointDistance) {
    // Coordinates are read as float and the distance computed in float: point_distance(0, 0, 3, 4)
    // is 5.
    float dx = ZQGetFloat(args, 2) - ZQGetFloat(args, 0);
    float dy = ZQGetFloat(args, 3) - ZQGetFloat(args, 1);
    SetReal(result, std::sqrt(dx * dx + dy * dy));
}
BUILTIN(F_PointDistance_3D) {
    float dx = ZQGetFloat(args, 3) - ZQGetFloat(args, 0);
    float dy = ZQGetFloat(args, 4) - ZQGetFloat(args, 1);
    float dz = ZQGetFloat(args, 5) - ZQGetFloat(args, 2);
    SetReal(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}
BUILTIN(F_PointDirection) {
    SetReal(result, Math_PointDirection(ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                                        ZQGetFloat(args, 3)));
}
BUILTIN(F_LengthDirX) {
    SetReal(result, Math_LengthDirX(ZQGetFloat(args, 0), ZQGetFloat(args, 1)));
}
BUILTIN(F_LengthDirY) {
    SetReal(result, Math_LengthDirY(ZQGetFloat(args, 0), ZQGetFloat(args, 1)));
}
// ((a - b) mod 360 + 540) mod 360 - 180, the remainders taking the sign of
// their dividends: a result in [-180, 180).
BUILTIN(F_MathAngleDifference) {
    // Example: angle_difference(10, 350): 10 - 350 = -340, fmod keeps -340, plus 540 is 200, fmod
    // leaves 200, minus 180 gives 20. Reversed, (350, 10): 340 + 540 = 880, fmod gives 160, result
    // -20.
    float from = ZQGetFloat(args, 0);
    float to = ZQGetFloat(args, 1);
    float d = std::fmod(std::fmod(from - to, 360.0f) + 540.0f, 360.0f) - 180.0f;
    SetReal(result, d);
}
BUILTIN(F_DotProduct) {
    // Plain double products: dot_product(x1, y1, x2, y2) is x1*x2 + y1*y2.
    SetReal(result, ZQGetReal(args, 0) * ZQGetReal(args, 2) + ZQGetReal(args, 1) * ZQGetReal(args, 3));
}
BUILTIN(F_DotProduct_3D) {
    SetReal(result, ZQGetReal(args, 0) * ZQGetReal(args, 3) + ZQGetReal(args, 1) * ZQGetReal(args, 4) +
                        ZQGetReal(args, 2) * ZQGetReal(args, 5));
}
BUILTIN(F_DotProduct_Normalised) {
    float x1 = ZQGetFloat(args, 0), y1 = ZQGetFloat(args, 1), x2 = ZQGetFloat(args, 2),
          y2 = ZQGetFloat(args, 3);
    // The product of the two lengths divides the dot product, so perpendicular vectors give 0 and
    // equal directions 1. A zero-length vector makes the divisor 0 and the quotient NaN.
    float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
    SetReal(result, (x1 * x2 + y1 * y2) / lengths);
}
BUILTIN(F_DotProduct_3D_Normalised) {
    float x1 = ZQGetFloat(args, 0), y1 = ZQGetFloat(args, 1), z1 = ZQGetFloat(args, 2);
    float x2 = ZQGetFloat(args, 3), y2 = ZQGetFloat(args, 4), z2 = ZQGetFloat(args, 5);
    float lengths = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    SetReal(result, (x1 * x2 + y1 * y2 + z1 * z2) / lengths);
}

// Rows in the order of their ids within this family; the runs in MathFunctions_Runs take 36, 2 and
// 14 of them, 52 in all, so inserting a row shifts every later id. The two spellings of each
// normalised dot product are separate rows sharing one routine. F_MathSetEpsilon is declared in
// math_builtins.h, so the table can name it before its definition outside the namespace.
const BuiltinRow kMath[] = {
    {"abs", 1, F_Abs},
    {"round", 1, F_Round},
    {"floor", 1, F_Floor},
    {"ceil", 1, F_Ceil},
    {"sign", 1, F_Sign},
    {"frac", 1, F_Frac},
    {"sqrt", 1, F_Sqrt},
    {"sqr", 1, F_Sqr},
    {"exp", 1, F_Exp},
    {"ln", 1, F_Ln},
    {"log2", 1, F_Log2},
    {"log10", 1, F_Log10},
    {"sin", 1, F_Sin},
    {"cos", 1, F_Cos},
    {"tan", 1, F_Tan},
    {"arcsin", 1, F_ArcSin},
    {"arccos", 1, F_ArcCos},
    {"arctan", 1, F_ArcTan},
    {"arctan2", 2, F_ArcTan2},
    {"dsin", 1, F_DSin},
    {"dcos", 1, F_DCos},
    {"dtan", 1, F_DTan},
    {"darcsin", 1, F_DArcSin},
    {"darccos", 1, F_DArcCos},
    {"darctan", 1, F_DArcTan},
    {"darctan2", 2, F_DArcTan2},
    {"degtorad", 1, F_DegToRad},
    {"radtodeg", 1, F_RadToDeg},
    {"power", 2, F_Power},
    {"logn", 2, F_LogN},
    {"min", -1, F_Min},
    {"max", -1, F_Max},
    {"min3", 3, F_Min3},
    {"max3", 3, F_Max3},
    {"mean", -1, F_Mean},
    {"median", -1, F_Median},
    {"clamp", 3, F_Clamp},
    {"lerp", 3, F_Lerp},
    {"point_distance", 4, F_PointDistance},
    {"point_direction", 4, F_PointDirection},
    {"lengthdir_x", 2, F_LengthDirX},
    {"lengthdir_y", 2, F_LengthDirY},
    {"point_distance_3d", 6, F_PointDistance_3D},
    {"dot_product", 4, F_DotProduct},
    {"dot_product_normalised", 4, F_DotProduct_Normalised},
    {"dot_product_normalized", 4, F_DotProduct_Normalised},
    {"dot_product_3d", 6, F_DotProduct_3D},
    {"dot_product_3d_normalised", 6, F_DotProduct_3D_Normalised},
    {"dot_product_3d_normalized", 6, F_DotProduct_3D_Normalised},
    {"math_set_epsilon", 1, F_MathSetEpsilon},
    {"math_get_epsilon", 0, F_MathGetEpsilon},
    {"angle_difference", 2, F_MathAngleDifference},
};

} // namespace

BUILTIN(F_MathSetEpsilon) {
    double epsilon = ZQGetReal(args, 0);
    if (!(epsilon >= 0.0 && epsilon < 1.0)) return; // NaN fails both tests
    // A request of exactly 0 stores 1e-11, so the stored tolerance is never zero; 0.5 is stored as
    // it stands, while 1 and -0.1 are ignored.
    if (epsilon == 0.0) epsilon = 1e-11;
    g_VTLMathEpsilon = epsilon;
    // The address of the global is passed after the store, so compiled code is notified only once
    // the new value is in place.
    CompiledCode_SetVar(1, &g_VTLMathEpsilon);
}

// Screen y grows downwards: straight above is 90, below 270, and straight to
// the right negative zero.
float Math_PointDirection(float x1, float y1, float x2, float y2) {
    // Example: from (0, 0) to (1, -1), up and right on screen: atan2(-1, 1) is -45 degrees, not
    // positive, so the result is -0 - (-45) = 45. To (1, 1): atan2 gives 45, positive, so 360 - 45
    // = 315. To (-1, 0): 180 gives 360 - 180 = 180.
    float dx = x2 - x1;
    float dy = y2 - y1;
    // A vertical or undefined run is decided by dy alone; identical points, or a NaN dy, give 0.
    if (dx == 0.0f || std::isnan(dx)) {
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    float angle = std::atan2(dy, dx) * kRadToDegF;
    return angle > 0.0f ? 360.0f - angle : -0.0f - angle;
}

float Math_LengthDirX(float length, float direction) {
    // Cosine of the direction in float times the length, then the whole-number snap:
    // lengthdir_x(10, 0) is 10.
    return LengthDirSnap(std::cos(direction * kDegToRadF) * length);
}

float Math_LengthDirY(float length, float direction) {
    // The direction is negated so that positive angles go up the screen: lengthdir_y(10, 90) is
    // about -10.
    return LengthDirSnap(std::sin(direction * -kDegToRadF) * length);
}

double ZQVTL_abs(double x) {
    return std::fabs(x);
}
// NaN fails both tests and yields 1; -0 compares equal to 0 and yields 0.
double ZQVTL_sign(double x) {
    if (x < 0.0) return -1.0;
    if (x == 0.0) return 0.0;
    return 1.0;
}
double ZQVTL_degtorad(double x) {
    return x * kDegToRad;
}
// Same snap as the built-ins but in double, so the sine of the double pi is zeroed just as the
// float one is.
double ZQVTL_sins(double x) {
    double s = std::sin(x);
    return std::fabs(s) < kSnap ? 0.0 : s;
}
double ZQVTL_cos(double x) {
    double c = std::cos(x);
    return std::fabs(c) < kSnap ? 0.0 : c;
}
// args is an array of pointers here, so the getter returns args[i] itself; an argc of 0 gives 0.
ZQRValue& ZQVTL_min(ZQRValue& result, int argc, ZQRValue** args) {
    PickExtreme<false>(result, argc, [args](int i) { return static_cast<const RValue*>(args[i]); });
    return result;
}
ZQRValue& ZQVTL_max(ZQRValue& result, int argc, ZQRValue** args) {
    PickExtreme<true>(result, argc, [args](int i) { return static_cast<const RValue*>(args[i]); });
    return result;
}
float ZQVTL_point_direction(float x1, float y1, float x2, float y2) {
    return Math_PointDirection(x1, y1, x2, y2);
}
float ZQVTL_lengthdir_x(float length, float direction) {
    return Math_LengthDirX(length, direction);
}
float ZQVTL_lengthdir_y(float length, float direction) {
    return Math_LengthDirY(length, direction);
}

// A span over the whole table, 52 rows in id order.
std::span<const BuiltinRow> MathBuiltins() {
    return kMath;
}
