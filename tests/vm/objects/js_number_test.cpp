// Number called as a function and Number.prototype's methods: the edge
// lists as tables, once in the process's locale and once under a
// comma-decimal LC_NUMERIC; the bounded radix texts.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "comma_locale.h"
#include "standard_object_fixture.h"
#include "vm/objects/js_number.h"

namespace {

using NumberTest = StandardObjectTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row: x is wrapped by NumberObject as the receiver, method is called with args, and either
// its text or its thrown message must equal expected.
struct TextCase {
    double x;
    TRoutine method;
    std::vector<RValue> args; // reals only: nothing to release
    const char* expected;     // a text, or the thrown "RangeError: ..."
};

// The three range messages are compared word for word, so any change to a routine's wording has to
// be repeated here.
const char* const kToFixedRange =
    "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20";
const char* const kToPrecisionRange =
    "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20";
const char* const kRadixRange =
    "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive.";

// Built fresh for each pass. Worked rows: 255 in radix 36 is 7*36+3, so "73"; a radix of 10.9 acts
// as 10; 0.5 in radix 2 is "0.1" and -0 prints "0". toFixed on 1.005 gives "1.00" because the
// stored double lies just below 1.005, and 20 digits of 123.456 expose its exact expansion.
// toFixed with no digits uses 0, so 1.5 gives "2", and 2.5 also gives "2", the tie going to the
// even digit. Values from 1e21 up leave fixed notation.
std::vector<TextCase> EdgeList() {
    using R = std::vector<RValue>;
    const auto ts = JS_Number_Prototype_toString;
    const auto fixed = JS_Number_Prototype_toFixed;
    const auto expo = JS_Number_Prototype_toExponential;
    const auto prec = JS_Number_Prototype_toPrecision;
    return {
        {255, ts, R{Real(16)}, "ff"},
        {255, ts, R{Real(2)}, "11111111"},
        {-255, ts, R{Real(36)}, "-73"},
        {0.5, ts, R{Real(2)}, "0.1"},
        {-0.5, ts, R{Real(2)}, "-0.1"},
        {-1.5, ts, R{Real(2)}, "-1.1"},
        {0, ts, R{Real(2)}, "0"},
        {-0.0, ts, R{Real(2)}, "0"},
        {10, ts, R{Real(10.9)}, "10"},
        {0.37, ts, R{}, "0.37"},
        {10, ts, R{Real(16), Real(2)}, "10"},
        {10, ts, R{Real(1)}, kRadixRange},
        {10, ts, R{Real(37)}, kRadixRange},
        {kNaN, ts, R{Real(16)}, "NaN"},
        {-kInf, ts, R{Real(16)}, "-Infinity"},
        {1.005, fixed, R{Real(2)}, "1.00"},
        {0.5, fixed, R{Real(0)}, "0"},
        {2.5, fixed, R{Real(0)}, "2"},
        {1.5, fixed, R{}, "2"},
        {1e21, fixed, R{Real(2)}, "1e+21"},
        {-1e21, fixed, R{Real(2)}, "-1e+21"},
        {kNaN, fixed, R{Real(2)}, "NaN"},
        {123.456, fixed, R{Real(20)}, "123.45600000000000306954"},
        {1, fixed, R{Real(21)}, kToFixedRange},
        {1, fixed, R{Real(-1)}, kToFixedRange},
        {123.456, expo, R{Real(2)}, "1.23e+02"},
        {123.456, expo, R{}, "1.23456e+02"},
        {0, expo, R{Real(0)}, "0e+00"},
        {kInf, expo, R{Real(2)}, "inf"},
        {-kInf, expo, R{Real(2)}, "-inf"},
        {kNaN, expo, R{Real(2)}, "NaN"},
        {1, expo, R{Real(21)},
         "RangeError: Number.prototype.toExponential fraction digits should be >= 1 and <= 20"},
        {1, prec, R{Real(3)}, "1.00"},
        {100, prec, R{Real(5)}, "100.00"},
        {-1, prec, R{Real(3)}, "-1.0"},
        {0.5, prec, R{Real(3)}, "0.5"},
        {123456, prec, R{Real(2)}, "1.2e+05"},
        {1e-7, prec, R{Real(10)}, "0.00000"},
        {0.37, prec, R{}, "0.37"},
        {kNaN, prec, R{Real(3)}, "NaN"},
        {1, prec, R{Real(0)}, kToPrecisionRange},
        {1, prec, R{Real(21)}, kToPrecisionRange},
    };
}

// Both passes expect '.' as the decimal mark, so output must not follow the locale's comma; the
// second pass is skipped, not failed, when the comma locale cannot be set up, after the first has
// already run.
TEST_F(NumberTest, EdgeListsInTheProcessLocaleAndUnderADecimalComma) {
    auto check = [this] {
        for (const TextCase& c : EdgeList()) {
            ZQObjectBase* self = NumberObject(c.x);
            // Rows hold at most two arguments, and each count needs its own braced list for Run.
            RValue& r = c.args.empty()       ? Run(c.method, self, {})
                        : c.args.size() == 1 ? Run(c.method, self, {c.args[0]})
                                             : Run(c.method, self, {c.args[0], c.args[1]});
            // A thrown error takes the place of the text, which is how the RangeError rows compare
            // their messages.
            std::string got = Thrown().empty() ? Out(r) : Thrown();
            EXPECT_EQ(got, c.expected) << c.x;
        }
    };
    check();
    // comma stays in scope through the second check() call.
    CommaDecimalLocale comma;
    if (!comma.Active()) GTEST_SKIP() << comma.Why();
    check();
}

TEST_F(NumberTest, OddRadixFractionsEndAndEveryRadixTextFitsItsBuffer) {
    // An odd radix never runs out of fraction digits; the text stops once
    // they carry more than the double holds.
    ZQObjectBase* tenth = NumberObject(0.1);
    std::string third = Out(Run(JS_Number_Prototype_toString, tenth, {Real(3)}));
    // rfind at position 0 is a prefix test: the text must start with these sixteen fraction digits
    // and end before 45 characters.
    EXPECT_EQ(third.rfind("0.0022002200220022", 0), 0u) << third;
    EXPECT_LT(third.size(), 45u) << third;
    // The longest texts: every binary digit of the largest double and of
    // the smallest subnormal.
    char text[JS_RADIX_TEXT_SIZE];
    // The largest double is just under 2^1024, so its binary integer part has 1024 digits and no
    // fraction.
    EXPECT_EQ(JS_NumberToRadixText(std::numeric_limits<double>::max(), 2, text), 1024u);
    // The negated smallest subnormal is -2^-1074: "-0." plus 1074 fraction digits makes 1077
    // characters, the last a '1' at index 1076.
    EXPECT_EQ(JS_NumberToRadixText(-std::numeric_limits<double>::denorm_min(), 2, text), 3u + 1074u);
    EXPECT_EQ(text[1076], '1');
    // For every radix from 2 to 36 and each sample value, the length must stay under the buffer
    // size and agree with strlen, so the text ends right there, and each character other than '-'
    // and '.' must sit in the digit alphabet at an index below the radix.
    for (int radix = 2; radix <= 36; ++radix) {
        for (double x : {0.1, -1.0 / 3, 123456.789, 1e300, 5e-324, 0.9999999999999999}) {
            size_t length = JS_NumberToRadixText(x, radix, text);
            ASSERT_LT(length, JS_RADIX_TEXT_SIZE) << x << " radix " << radix;
            ASSERT_EQ(std::strlen(text), length);
            for (size_t i = 0; i < length; ++i) {
                if (text[i] == '-' || text[i] == '.') continue;
                ASSERT_LT(std::string("0123456789abcdefghijklmnopqrstuvwxyz").find(text[i]),
                          static_cast<size_t>(radix))
                    << x << " radix " << radix;
            }
        }
    }
}

// Number called as a function: no argument and the empty string give 0, surrounding spaces are
// skipped so " 12 " gives 12, and an object without a primitive throws with a message.
TEST_F(NumberTest, CallValueOfAndTheClassChecks) {
    EXPECT_EQ(Run(JS_Number_Call).val, 0);
    EXPECT_EQ(Run(JS_Number_Call, {Str("")}).val, 0);
    EXPECT_EQ(Run(JS_Number_Call, {Str(" 12 ")}).val, 12);
    Run(JS_Number_Call, {ObjectValue(NewObject())});
    EXPECT_EQ(Thrown(), "TypeError: Could not convert to a number");

    EXPECT_EQ(Run(JS_Number_Prototype_valueOf, NumberObject(2.5), {}).val, 2.5);
    EXPECT_EQ(Out(Run(JS_Number_Prototype_toLocaleString, NumberObject(2.5), {})), "2.5");
    // The prototype methods check the receiver's class: a Boolean wrapper gets a TypeError naming
    // toString, while valueOf and toFixed on a plain object throw one with no message.
    Run(JS_Number_Prototype_toString, Wrapper("Boolean", Bool(true)), {Real(2)});
    EXPECT_EQ(Thrown(),
              "TypeError: Cannot use Number.prototype.toString on an object which is not of type Number.");
    Run(JS_Number_Prototype_valueOf, NewObject(), {});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    Run(JS_Number_Prototype_toFixed, NewObject(), {Real(2)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

} // namespace
