// Math's functions and the Boolean built-ins: the edge lists as tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "standard_object_fixture.h"
#include "vm/objects/js_math.h"
#include "vm/objects/standard_objects.h"

namespace {

using MathTest = StandardObjectTest;

// NaN compares unequal to itself, so every row that expects NaN depends on SameNumber below rather
// than on ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each row is one call: the listed doubles go in as reals, the result must be a real matching
// expected, and the text in what labels any failure.
TEST_F(MathTest, FunctionsFollowTheirEdgeRules) {
    struct Case {
        const char* what;
        TRoutine routine;
        // At most three entries: the loop copies them into a three-slot array, and the dispatch
        // below covers only counts zero to three.
        std::vector<double> args;
        double expected;
    };
    // The round rows pin ties to the even neighbour: 0.5 gives 0, 2.5 gives 2, 3.5 gives 4 and
    // -2.5 gives -2. Inputs outside the 32-bit integer range, NaN and Infinity all come back as
    // -2147483648. A missing argument acts as NaN, so abs() and pow(2) give NaN, while max() and
    // min() with none give -Infinity and Infinity. A NaN in either position makes min and max NaN,
    // yet pow(NaN, 0) still gives 1.
    const Case cases[] = {
        {"abs()", JS_Math_abs, {}, kNaN},
        {"abs(-3)", JS_Math_abs, {-3}, 3},
        {"floor(-0.5)", JS_Math_floor, {-0.5}, -1},
        {"sqrt(16)", JS_Math_sqrt, {16}, 4},
        {"max()", JS_Math_max, {}, -kInf},
        {"min()", JS_Math_min, {}, kInf},
        {"min(NaN, 1)", JS_Math_min, {kNaN, 1}, kNaN},
        {"min(1, NaN)", JS_Math_min, {1, kNaN}, kNaN},
        {"max(NaN, 5)", JS_Math_max, {kNaN, 5}, kNaN},
        {"max(0, -0)", JS_Math_max, {0, -0.0}, 0},
        {"max(-0, 0)", JS_Math_max, {-0.0, 0}, -0.0},
        {"min(3, 1, 2)", JS_Math_min, {3, 1, 2}, 1},
        {"round(0.5)", JS_Math_round, {0.5}, 0},
        {"round(1.5)", JS_Math_round, {1.5}, 2},
        {"round(2.5)", JS_Math_round, {2.5}, 2},
        {"round(-2.5)", JS_Math_round, {-2.5}, -2},
        {"round(3.5)", JS_Math_round, {3.5}, 4},
        {"round(-0.5)", JS_Math_round, {-0.5}, 0},
        {"round(0.49999999999999994)", JS_Math_round, {0.49999999999999994}, 0},
        {"round(3e9)", JS_Math_round, {3e9}, -2147483648.0},
        {"round(NaN)", JS_Math_round, {kNaN}, -2147483648.0},
        {"round(Infinity)", JS_Math_round, {kInf}, -2147483648.0},
        {"pow(2, 10)", JS_Math_pow, {2, 10}, 1024},
        {"pow(2)", JS_Math_pow, {2}, kNaN},
        {"pow(NaN, 0)", JS_Math_pow, {kNaN, 0}, 1},
        {"pow(NaN, 1)", JS_Math_pow, {kNaN, 1}, kNaN},
        {"pow(-8, 1/3)", JS_Math_pow, {-8, 1.0 / 3}, kNaN},
        {"pow(0, -1)", JS_Math_pow, {0, -1}, kInf},
        {"pow(-0, 3)", JS_Math_pow, {-0.0, 3}, -0.0},
        {"pow(-0, 2)", JS_Math_pow, {-0.0, 2}, 0},
        {"pow(-0, -3)", JS_Math_pow, {-0.0, -3}, -kInf},
        {"pow(-0, -2)", JS_Math_pow, {-0.0, -2}, kInf},
        {"pow(-Infinity, 3)", JS_Math_pow, {-kInf, 3}, -kInf},
        {"pow(-Infinity, -3)", JS_Math_pow, {-kInf, -3}, -0.0},
        {"pow(Infinity, -1)", JS_Math_pow, {kInf, -1}, 0},
        {"pow(-2, 2147483648)", JS_Math_pow, {-2, 2147483648.0}, kInf},
        {"pow(1, Infinity)", JS_Math_pow, {1, kInf}, kNaN},
        {"pow(-1, -Infinity)", JS_Math_pow, {-1, -kInf}, kNaN},
        {"pow(0.5, Infinity)", JS_Math_pow, {0.5, kInf}, 0},
        {"pow(2, -Infinity)", JS_Math_pow, {2, -kInf}, 0},
        {"pow(0.5, -Infinity)", JS_Math_pow, {0.5, -kInf}, kInf},
        {"atan2(1)", JS_Math_atan2, {1}, kNaN},
        {"atan2(0, -1)", JS_Math_atan2, {0, -1}, 3.141592653589793},
    };
    for (const Case& c : cases) {
        RValue args[3];
        // Only the first args.size() slots are filled; the rest stay default and are never passed.
        for (size_t i = 0; i < c.args.size(); ++i) args[i] = Real(c.args[i]);
        // Run takes its arguments as a braced list, so each count needs its own call; the ternary
        // chain keeps r a reference to the single result.
        RValue& r = c.args.size() == 0   ? Run(c.routine)
                    : c.args.size() == 1 ? Run(c.routine, {args[0]})
                    : c.args.size() == 2 ? Run(c.routine, {args[0], args[1]})
                                         : Run(c.routine, {args[0], args[1], args[2]});
        // ASSERT ends the whole test at the first non-real result, so later rows are not reached
        // in that run.
        ASSERT_EQ(r.Kind(), VALUE_REAL) << c.what;
        EXPECT_TRUE(SameNumber(r.val, c.expected)) << c.what << " gave " << r.val;
    }
}

TEST_F(MathTest, ArgumentsConvertByToNumberAndObjectsWithoutPrimitivesThrow) {
    // Strings go through ToNumber: "3" beats 2 in max, "-7" becomes 7 in abs, and undefined
    // becomes NaN.
    EXPECT_EQ(Run(JS_Math_max, {Str("3"), Real(2)}).val, 3);
    EXPECT_EQ(Run(JS_Math_abs, {Str("-7")}).val, 7);
    EXPECT_TRUE(std::isnan(Run(JS_Math_abs, {RValue_Undefined()}).val));
    // A plain object without valueOf or toString has no primitive value.
    RValue& r = Run(JS_Math_floor, {ObjectValue(NewObject())});
    // The failed conversion shows up as a TypeError with no message, and the value returned is
    // then not a real.
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    EXPECT_NE(r.Kind(), VALUE_REAL);
    // The exponent of pow is converted first.
    Run(JS_Math_pow, {ObjectValue(NewObject()), ObjectValue(NewObject())});
    // Both operands fail conversion, so one TypeError with no message is the only outcome checked.
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

// Math.random is expected to be rand() divided by 2147483647, which the test takes as the
// generator's largest value.
TEST_F(MathTest, RandomIsTheLibraryGeneratorOverItsLargestValue) {
    std::srand(2101988);
    const int first = std::rand();
    const int second = std::rand();
    // Reseeding with the same value replays the sequence, so the routine's next two draws must be
    // the first and second recorded above.
    std::srand(2101988);
    EXPECT_DOUBLE_EQ(Run(JS_Math_random).val, first / 2147483647.0);
    EXPECT_DOUBLE_EQ(Run(JS_Math_random).val, second / 2147483647.0);
    // A thousand further draws must stay within 0 to 1 inclusive; a draw equal to the divisor
    // gives exactly 1.
    for (int i = 0; i < 1000; ++i) {
        double d = Run(JS_Math_random).val;
        ASSERT_TRUE(d >= 0 && d <= 1) << d;
    }
}

// The table must hold exactly eight rows in this order, each equal to its <cmath> constant under
// exact comparison and each with attributes 0, no property flag set.
TEST_F(MathTest, ConstantsAreTheNearestDoublesAndReadOnly) {
    const std::span<const JS_ValueRow> constants = JS_MathConstants();
    ASSERT_EQ(constants.size(), 8u);
    const double expected[] = {M_E, M_LN10, M_LN2, M_LOG2E, M_LOG10E, M_PI, M_SQRT1_2, M_SQRT2};
    const char* const names[] = {"E", "LN10", "LN2", "LOG2E", "LOG10E", "PI", "SQRT1_2", "SQRT2"};
    for (size_t i = 0; i < constants.size(); ++i) {
        EXPECT_STREQ(constants[i].name, names[i]);
        EXPECT_EQ(constants[i].value, expected[i]) << names[i];
        EXPECT_EQ(constants[i].attributes, 0u) << names[i];
    }
    // The method table is counted too, so adding or dropping a Math method means changing 18 here.
    EXPECT_EQ(JS_MathMethods().size(), 18u);
}

// Boolean called as a function: the empty string, 0, NaN, undefined and null are false; a
// non-empty string such as "0" and a nonzero number such as -1 are true.
TEST_F(MathTest, BooleanCallsAndMethods) {
    struct Case {
        RValue arg;
        bool expected;
    };
    const Case cases[] = {{Str(""), false},           {Str("0"), true}, {Real(0), false},
                          {Real(kNaN), false},        {Real(-1), true}, {RValue_Undefined(), false},
                          {OfKind(VALUE_NULL), false}};
    for (const Case& c : cases) {
        RValue& r = Run(F_JSBooleanCall, {c.arg});
        EXPECT_EQ(r.Kind(), VALUE_BOOL);
        EXPECT_EQ(r.val != 0, c.expected) << Describe(c.arg);
    }
    // With no argument at all the result is false, 0.
    EXPECT_EQ(Run(F_JSBooleanCall).val, 0);
    // An object is true, even a Boolean wrapper of false.
    ZQObjectBase* wrappedFalse = Wrapper("Boolean", Bool(false));
    EXPECT_EQ(Run(F_JSBooleanCall, {ObjectValue(wrappedFalse)}).val, 1);

    EXPECT_EQ(Out(Run(JS_Boolean_prototype_toString, wrappedFalse, {})), "false");
    EXPECT_EQ(Out(Run(JS_Boolean_prototype_toString, Wrapper("Boolean", Bool(true)), {})), "true");
    ZQObjectBase* empty = NewObject();
    // Setting m_className to "Boolean" gets a plain object past the class check although it wraps
    // no value: toString then yields "unknown-bool" and valueOf undefined.
    empty->m_className = "Boolean";
    EXPECT_EQ(Out(Run(JS_Boolean_prototype_toString, empty, {})), "unknown-bool");
    EXPECT_EQ(Run(JS_Boolean_prototype_valueOf, empty, {}).Kind(), VALUE_UNDEFINED);
    // valueOf unwraps the wrapper into a bool-kind value, 0 for false.
    RValue& v = Run(JS_Boolean_prototype_valueOf, wrappedFalse, {});
    EXPECT_EQ(v.Kind(), VALUE_BOOL);
    EXPECT_EQ(v.val, 0);

    // A receiver of another class, here a Number object, is refused with a message naming the
    // method.
    Run(JS_Boolean_prototype_toString, NumberObject(1), {});
    EXPECT_EQ(Thrown(), "TypeError: Boolean.toString : object is not a Boolean");
    Run(JS_Boolean_prototype_valueOf, NewObject(), {});
    EXPECT_EQ(Thrown(), "TypeError: Boolean.valueOf : object is not a Boolean");
}

} // namespace
