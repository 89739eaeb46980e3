// Type conversions and the global functions: the edge lists as tables, run
// once in the process's locale and once under a comma-decimal LC_NUMERIC;
// DefaultValue's order and failures; the bound on re-entrant conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "comma_locale.h"
#include "core/registries/function_table.h"
#include "core/values/js_convert.h"
#include "object_fixture.h"
#include "vm/exceptions.h"
#include "vm/objects/conversions.h"

namespace {

using ConversionsTest = ObjectModelTest;

// NaN and infinity feed the number, integer and parse tables below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every conversion here is expected to succeed with status 0. Only the number is returned.
double ToNumber(const RValue& v) {
    RValue out = UnsetValue();
    EXPECT_EQ(F_JS_ToNumber(out, v), 0);
    return out.val;
}

// Same returns "ok" or the value that was received. Any NaN matches NaN. The signbit check tells 0
// from -0, which "-1e-999" and ToInteger(-0.0) depend on.
std::string Same(double got, double expected) {
    if (std::isnan(expected)) return std::isnan(got) ? "ok" : std::to_string(got);
    return got == expected && std::signbit(got) == std::signbit(expected) ? "ok" : std::to_string(got);
}

// A failed conversion becomes "<status N>" instead of text. The output is freed either way, since
// TextOf has already copied it.
std::string ToText(const RValue& v) {
    RValue out = UnsetValue();
    int status = F_JS_ToString(out, v);
    std::string text = status == 0 ? TextOf(out) : "<status " + std::to_string(status) + ">";
    FREE_RValue(&out);
    return text;
}

// Up to four arguments are copied into a local array and freed after the call, with null self and
// other. A bool result reads through val, so isNaN and isFinite give 1 or 0.
double CallGlobal(TRoutine routine, std::initializer_list<RValue> arguments) {
    RValue args[4];
    int argc = 0;
    for (const RValue& a : arguments) args[argc++] = a;
    RValue result = RValue_Undefined();
    routine(result, nullptr, nullptr, argc, args);
    for (int i = 0; i < argc; ++i) FREE_RValue(&args[i]);
    EXPECT_TRUE(result.Kind() == VALUE_REAL || result.Kind() == VALUE_BOOL);
    return result.val;
}

// Every table below, run in the current locale.
void CheckEdgeLists() {
    // Each text must convert to exactly this number, sign of zero included.
    struct NumberCase {
        const char* text;
        double number;
    };
    // Hex text wraps to 32 bits, so "0xFFFFFFFF" reads -1, not 4294967295. Only the exact spelling
    // "Infinity" is recognised. NBSP and U+2028 are trimmed like spaces. "1,5" stays NaN under a
    // comma locale.
    const NumberCase numbers[] = {
        {"", 0},
        {"  ", 0},
        {" 12 ", 12},
        {"0x1A", 26},
        {"0X1A", 26},
        {"1X5", kNaN},
        {"0x", kNaN},
        {"0x1G", kNaN},
        {" +Infinity ", kInf},
        {" -Infinity", -kInf},
        {"Infinity ", kInf},
        {"infinity", kNaN},
        {"1e3", 1000},
        {".5", 0.5},
        {"5.", 5},
        {"12abc", kNaN},
        {"\xC2\xA0"
         "12\xE2\x80\xA8",
         12},
        {"0xFFFFFFFF", -1},
        {"1.5", 1.5},
        {"-2.25e-3", -0.00225},
        {"1e999", kInf},
        {"-1e999", -kInf},
        {"1e-999", 0},
        {"-1e-999", -0.0},
        {"1,5", kNaN},
        {"--5", kNaN},
        {".", kNaN},
        {"-", kNaN},
        {"4.9e-324", 4.9e-324},
    };
    // Each text is built with Str and freed after its case, rather than being held for the
    // fixture.
    for (const NumberCase& c : numbers) {
        RValue text = Str(c.text);
        EXPECT_EQ(Same(ToNumber(text), c.number), "ok") << '"' << c.text << '"';
        FREE_RValue(&text);
    }
    // Undefined gives NaN, null gives 0 and true gives 1.
    EXPECT_TRUE(std::isnan(ToNumber(OfKind(VALUE_UNDEFINED))));
    EXPECT_EQ(ToNumber(OfKind(VALUE_NULL)), 0);
    EXPECT_EQ(ToNumber(Bool(true)), 1);

    struct IntCase {
        double in;
        double int32;
        double uint32;
    };
    // Values are reduced modulo 2^32 after truncation. 1e20 = 23283064365 × 2^32 + 1661992960.
    // 4294967296.5 truncates to 2^32, giving 0. -1.5 truncates to -1, whose unsigned form is
    // 4294967295. NaN and infinity give 0.
    const IntCase ints[] = {
        {2147483648.0, -2147483648.0, 2147483648.0},
        {-2147483648.0, -2147483648.0, 2147483648.0},
        {4294967296.5, 0, 0},
        {-1.5, -1, 4294967295.0},
        {-1, -1, 4294967295.0},
        {kNaN, 0, 0},
        {kInf, 0, 0},
        {1e20, 1661992960.0, 1661992960.0},
    };
    // `out` is reused, so ToUint32 overwrites the ToInt32 result only after that result has been
    // checked.
    for (const IntCase& c : ints) {
        RValue out = UnsetValue();
        EXPECT_EQ(F_JS_ToInt32(out, Real(c.in)), 0);
        EXPECT_EQ(Same(out.val, c.int32), "ok") << c.in;
        EXPECT_EQ(F_JS_ToUint32(out, Real(c.in)), 0);
        EXPECT_EQ(Same(out.val, c.uint32), "ok") << c.in;
    }
    // ToInteger truncates toward zero (-3.7 becomes -3), maps NaN to 0 and keeps -Infinity and -0.
    EXPECT_EQ(Same(F_JS_ToInteger(Real(-3.7)), -3), "ok");
    EXPECT_EQ(Same(F_JS_ToInteger(Real(kNaN)), 0), "ok");
    EXPECT_EQ(Same(F_JS_ToInteger(Real(-kInf)), -kInf), "ok");
    EXPECT_EQ(Same(F_JS_ToInteger(Real(-0.0)), -0.0), "ok");

    // -0 prints as "0", Int64 prints all its digits, small magnitudes use exponent form and an
    // array prints "[[unknown]]".
    EXPECT_EQ(ToText(Real(-0.0)), "0");
    EXPECT_EQ(ToText(Int32(5)), "5");
    EXPECT_EQ(ToText(Int64(-12345678901234)), "-12345678901234");
    EXPECT_EQ(ToText(Real(1.5)), "1.5");
    EXPECT_EQ(ToText(Real(-2.5e-7)), "-2.5e-7");
    EXPECT_EQ(ToText(Real(kNaN)), "NaN");
    EXPECT_EQ(ToText(Real(-kInf)), "-Infinity");
    EXPECT_EQ(ToText(Bool(true)), "true");
    EXPECT_EQ(ToText(Bool(false)), "false");
    EXPECT_EQ(ToText(OfKind(VALUE_UNDEFINED)), "undefined");
    EXPECT_EQ(ToText(OfKind(VALUE_NULL)), "null");
    EXPECT_EQ(ToText(OfKind(VALUE_ARRAY)), "[[unknown]]");

    struct ParseCase {
        const char* text;
        // With radix 0, parseInt is called with the text alone. Otherwise the radix is passed as a
        // real.
        int radix; // 0: no radix argument
        double parsedInt;
        double parsedFloat;
    };
    // "-0x1F" gives -31 to parseInt, but parseFloat stops at 'x' and yields -0. "08" is decimal.
    // Radix 1 or 37 gives NaN. "4294967296" wraps to 0. A vertical tab is not leading whitespace.
    // "0xff" with radix 16 skips the prefix.
    const ParseCase parses[] = {
        {"  -0x1F", 0, -31, -0.0},   {"08", 0, 8, 8},
        {"z", 36, 35, kNaN},         {"5", 1, kNaN, 5},
        {"5", 37, kNaN, 5},          {"4294967296", 0, 0, 4294967296.0},
        {"", 0, kNaN, kNaN},         {"\v5", 0, kNaN, kNaN},
        {"3.14abc", 0, 3, 3.14},     {"abc", 0, kNaN, kNaN},
        {"1e999", 0, 1, kNaN},       {"1e-999", 0, 1, 0},
        {"ff", 16, 255, kNaN},       {"0xff", 16, 255, 0},
        {"+12", 0, 12, 12},          {" \t\n\r\f7.25", 0, 7, 7.25},
        {"Infinity", 0, kNaN, kInf},
    };
    for (const ParseCase& c : parses) {
        double parsedInt = c.radix == 0 ? CallGlobal(JS_Global_parseInt, {Str(c.text)})
                                        : CallGlobal(JS_Global_parseInt, {Str(c.text), Real(c.radix)});
        EXPECT_EQ(Same(parsedInt, c.parsedInt), "ok") << "parseInt " << c.text;
        EXPECT_EQ(Same(CallGlobal(JS_Global_parseFloat, {Str(c.text)}), c.parsedFloat), "ok")
            << "parseFloat " << c.text;
    }
    // With no arguments both parsers give NaN and isNaN gives true. A real argument is converted
    // to text first, so 12.9 parses as 12.
    EXPECT_TRUE(std::isnan(CallGlobal(JS_Global_parseInt, {})));
    EXPECT_TRUE(std::isnan(CallGlobal(JS_Global_parseFloat, {})));
    EXPECT_EQ(CallGlobal(JS_Global_parseInt, {Real(12.9)}), 12);
    EXPECT_EQ(CallGlobal(JS_Global_isNaN, {Str("x")}), 1);
    EXPECT_EQ(CallGlobal(JS_Global_isNaN, {Str("1.5")}), 0);
    EXPECT_EQ(CallGlobal(JS_Global_isNaN, {}), 1);
    EXPECT_EQ(CallGlobal(JS_Global_isFinite, {Str("1e308")}), 1);
    EXPECT_EQ(CallGlobal(JS_Global_isFinite, {Real(kInf)}), 0);
}

TEST_F(ConversionsTest, EdgeLists) {
    CheckEdgeLists();
}

TEST_F(ConversionsTest, EdgeListsUnderACommaDecimalLocale) {
    CommaDecimalLocale locale;
    if (!locale.Active()) GTEST_SKIP() << locale.Why();
    CheckEdgeLists();
}

// Any non-empty text is truthy, "0" included. Zero of either numeric kind is falsy. An object
// value is truthy even with a null pointer.
TEST_F(ConversionsTest, ToBoolean) {
    ZQObjectBase* object = NewObject();
    EXPECT_TRUE(JS_ToBoolean(Hold(Str("0"))));
    EXPECT_FALSE(JS_ToBoolean(Hold(Str(""))));
    EXPECT_FALSE(JS_ToBoolean(Real(0)));
    EXPECT_FALSE(JS_ToBoolean(Real(kNaN)));
    EXPECT_FALSE(JS_ToBoolean(Int64(0)));
    EXPECT_TRUE(JS_ToBoolean(Int32(-1)));
    EXPECT_TRUE(JS_ToBoolean(ObjectValue(object)));
    EXPECT_TRUE(JS_ToBoolean(ObjectValue(nullptr)));
    EXPECT_FALSE(JS_ToBoolean(OfKind(VALUE_NULL)));
    EXPECT_FALSE(JS_ToBoolean(OfKind(VALUE_UNDEFINED)));
}

// Returning the object itself means the method yields no primitive, so conversion moves on to the
// other method or fails.
BUILTIN(ReturnsObject) {
    result = ObjectValue(reinterpret_cast<ZQObjectBase*>(self));
}
BUILTIN(ReturnsSeven) {
    result = RValue_Real(7);
}
BUILTIN(ReturnsText) {
    ZQCreateString(&result, "text");
}
// valueOf that converts its own object again.
BUILTIN(ConvertsItself) {
    // Each valueOf call converts the same object again, so the recursion only stops at the
    // re-entry bound. Whatever the inner conversion left is passed up.
    RValue number = UnsetValue();
    RValue self_ = ObjectValue(reinterpret_cast<ZQObjectBase*>(self));
    F_JS_ToNumber(number, self_);
    result = number;
}

TEST_F(ConversionsTest, DefaultValueOrderAndFailure) {
    ZQObjectBase* object = NewObject();
    Define(object, "toString", ObjectValue(NewFunction(ReturnsObject)));
    Define(object, "valueOf", ObjectValue(NewFunction(ReturnsSeven)));
    RValue out = UnsetValue();
    // With a string hint, toString is tried first. It gives an object, so valueOf's 7 is used.
    // ToText takes the same path and prints "7".
    EXPECT_EQ(F_JS_ToPrimitive(out, ObjectValue(object), JS_HINT_STRING), 0);
    EXPECT_EQ(Describe(out), "number:7");
    EXPECT_EQ(ToText(ObjectValue(object)), "7");

    ZQObjectBase* neither = NewObject();
    Define(neither, "toString", ObjectValue(NewFunction(ReturnsObject)));
    Define(neither, "valueOf", ObjectValue(NewFunction(ReturnsObject)));
    // Both methods give objects, so either hint fails with status 1, and ToNumber reports the same
    // status.
    EXPECT_EQ(F_JS_ToPrimitive(out, ObjectValue(neither), JS_HINT_STRING), 1);
    EXPECT_EQ(F_JS_ToPrimitive(out, ObjectValue(neither), JS_HINT_NUMBER), 1);
    RValue number = UnsetValue();
    EXPECT_EQ(F_JS_ToNumber(number, ObjectValue(neither)), 1);

    // No hint: string first for a Date, number first otherwise.
    ZQObjectBase* date = NewObject();
    Define(date, "toString", ObjectValue(NewFunction(ReturnsText)));
    Define(date, "valueOf", ObjectValue(NewFunction(ReturnsSeven)));
    // Without a hint an ordinary object is number-first, giving valueOf's 7. Setting the class
    // name to "Date" switches to string-first, giving "text". The unnamed hint value 7 behaves
    // like number-first.
    EXPECT_EQ(F_JS_ToPrimitive(out, ObjectValue(date), JS_HINT_NONE), 0);
    EXPECT_EQ(Describe(out), "number:7");
    date->m_className = "Date";
    EXPECT_EQ(F_JS_ToPrimitive(out, ObjectValue(date), JS_HINT_NONE), 0);
    EXPECT_EQ(TextOf(out), "text");
    EXPECT_EQ(F_JS_ToPrimitive(out, ObjectValue(date), 7), 0);
    EXPECT_EQ(Describe(out), "number:7");
    FREE_RValue(&out);

    // An inherited method counts; a non-callable one is passed over.
    ZQObjectBase* child = NewObject(object);
    // A real in valueOf is not callable and is skipped. The inherited toString returns an object,
    // so conversion fails with 1, yet no exception unwind is flagged.
    Define(child, "valueOf", Real(3));
    EXPECT_EQ(F_JS_ToPrimitive(out, ObjectValue(child), JS_HINT_NUMBER), 1); // toString gives an object
    EXPECT_FALSE(g_fDoExceptionUnwind);
}

TEST_F(ConversionsTest, ReentrantConversionIsBounded) {
    ZQObjectBase* object = NewObject();
    Define(object, "valueOf", ObjectValue(NewFunction(ConvertsItself)));
    RValue number = UnsetValue();
    // Hitting the re-entry bound returns status 2 with a RangeError, not the status 1 that a plain
    // conversion failure returns.
    EXPECT_EQ(F_JS_ToNumber(number, ObjectValue(object)), 2);
    EXPECT_STREQ(JS_PendingExceptionText(), "RangeError: Maximum call stack size exceeded");
    FREE_RValue(&number);
}

TEST_F(ConversionsTest, ToObject) {
    RValue out = UnsetValue();
    ASSERT_EQ(F_JS_ToObject(out, Real(2.5)), 0);
    ASSERT_EQ(out.Kind(), VALUE_OBJECT);
    ZQObjectBase* number = out.pObj;
    EXPECT_STREQ(number->m_className, "Number");
    // The wrapper keeps the number in [[PrimitiveValue]].
    EXPECT_EQ(Own(number, "[[PrimitiveValue]]"), "number:2.50/0");

    ASSERT_EQ(F_JS_ToObject(out, Hold(Str("a\xC3\xA9\xF0\x9F\x98\x80"))), 0); // a, U+00E9, U+1F600
    ZQObjectBase* text = out.pObj;
    EXPECT_STREQ(text->m_className, "String");
    // Length counts UTF-16 units. a and U+00E9 give one each and U+1F600 gives two, so the length
    // is 4 while the code-point count is 3.
    EXPECT_EQ(Own(text, "length"), "number:4/0");

    ASSERT_EQ(F_JS_ToObject(out, Bool(true)), 0);
    ZQObjectBase* boolean = out.pObj;
    EXPECT_STREQ(boolean->m_className, "Boolean");

    // An object converts to itself. Null and undefined fail with status 1 and leave `out` as it
    // was.
    ASSERT_EQ(F_JS_ToObject(out, ObjectValue(boolean)), 0);
    EXPECT_EQ(out.pObj, boolean);
    EXPECT_EQ(F_JS_ToObject(out, OfKind(VALUE_NULL)), 1);
    EXPECT_EQ(F_JS_ToObject(out, OfKind(VALUE_UNDEFINED)), 1);
    EXPECT_EQ(out.pObj, boolean); // untouched
}

TEST_F(ConversionsTest, RadixDigitsAndWhitespace) {
    // Letters are read case-insensitively. 'Z' and 'z' both mean 35, so 'z' is out of range in
    // radix 35 and gives -1. '2' is no digit in radix 2. zqisinf counts NaN and either infinity,
    // but not 1e308.
    EXPECT_EQ(getRadixChar('Z', 36), 35);
    EXPECT_EQ(getRadixChar('z', 35), -1);
    EXPECT_EQ(getRadixChar('9', 10), 9);
    EXPECT_FALSE(isValidRadixChar('2', 2));
    EXPECT_TRUE(JS_isWhitespace(0x2029));
    EXPECT_FALSE(JS_isWhitespace(0x0B));
    EXPECT_TRUE(zqisinf(kNaN));
    EXPECT_TRUE(zqisinf(-kInf));
    EXPECT_FALSE(zqisinf(1e308));
}

} // namespace
