// Comparisons: relational, abstract and strict equality as tables (also
// under a comma-decimal locale), texts by prefix and code point, ill-formed
// texts that decode alike, the code point reader, and the conversion
// failures' TypeErrors.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "comma_locale.h"
#include "core/registries/function_table.h"
#include "object_fixture.h"
#include "vm/objects/comparisons.h"

namespace {

using ComparisonsTest = ObjectModelTest;

// Quiet NaN makes every relational case containing it read "undefined" and every equality case
// false. Infinity is used both signs round against the largest finite values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// "true", "false" or "undefined" (or "status N").
std::string Less(const RValue& x, const RValue& y) {
    // Less maps the three relational outcomes to text. A nonzero status comes back as "status N",
    // so the TypeError test can check the failure code through the same helper.
    RValue result = UnsetValue();
    int status = JS_Global_abstractRelationalComparison(&result, &x, &y, true);
    if (status != 0) return "status " + std::to_string(status);
    // Undefined is the third outcome. It comes from NaN, including a text such as "x" or undefined
    // converted to NaN. Any other result must be a real whose value 1.0 means true.
    if (result.Kind() == VALUE_UNDEFINED) return "undefined";
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    return result.val == 1.0 ? "true" : "false";
}

std::string Equal(const RValue& x, const RValue& y) {
    // The result starts at -1, so a call that succeeds without writing it reads as "false" rather
    // than "true".
    RValue result = RValue_Real(-1);
    int status = JS_Global_abstractEqualityComparison(&result, &x, &y);
    if (status != 0) return "status " + std::to_string(status);
    return result.val == 1.0 ? "true" : "false";
}

// ReturnsThree serves as valueOf, so converting the object gives 3. That drives three < 4, three
// == 3 and "3" == three.
BUILTIN(ReturnsThree) {
    result = RValue_Real(3);
}
// ReturnsSelf hands back the object itself, so neither valueOf nor toString yields a primitive and
// conversion has to fail.
BUILTIN(ReturnsSelf) {
    result = ObjectValue(reinterpret_cast<ZQObjectBase*>(self));
}

// Check holds every table, so the plain test and the comma-decimal test run identical cases. Under
// either locale "1,5" == 1.5 stays false and "1.5" < 2 stays true.
class ComparisonTables : public ComparisonsTest {
protected:
    void Check() {
        // `other` has no methods. It only shows that two distinct objects are unequal.
        ZQObjectBase* three = NewObject();
        Define(three, "valueOf", ObjectValue(NewFunction(ReturnsThree)));
        ZQObjectBase* other = NewObject();
        const RValue undef = OfKind(VALUE_UNDEFINED);
        const RValue null = OfKind(VALUE_NULL);

        struct LessCase {
            RValue x, y;
            const char* less;
        } lessCases[] = {
            {Hold(Str("ab")), Hold(Str("abc")), "true"},
            {Hold(Str("abc")), Hold(Str("ab")), "false"},
            {Hold(Str("ab")), Hold(Str("ab")), "false"},
            {Hold(Str("b")), Hold(Str("abc")), "false"},
            {Hold(Str("\xC3\xA9")), Hold(Str("\xE2\x82\xAC")), "true"},          // U+00E9 < U+20AC
            {Hold(Str("\xF0\x9F\x98\x80")), Hold(Str("\xEF\xBF\xBF")), "false"}, // U+1F600 > U+FFFF
            {Hold(Str("\xD0\x90")), Hold(Str("\xC3\xA9")), "false"},             // U+0410 > U+00E9
            {Real(1), Real(2), "true"},
            {Real(2), Real(1), "false"},
            {Real(1), Real(kNaN), "undefined"},
            {Hold(Str("x")), Real(1), "undefined"},
            {Real(0.0), Real(-0.0), "false"},
            {Real(-kInf), Real(-1e308), "true"},
            {Real(kInf), Real(kInf), "false"},
            {Int32(5), Real(5.5), "true"},
            {Int64(6), Int32(5), "false"},
            {Hold(Str("1.5")), Real(2), "true"},
            {Hold(Str("10")), Hold(Str("9")), "true"}, // texts compare as texts
            {ObjectValue(three), Real(4), "true"},
            {null, Real(1), "true"},
            {undef, Real(1), "undefined"},
            {Bool(true), Real(2), "true"},
        };
        // Describe of both operands is streamed on failure, so a broken row names its inputs.
        for (const LessCase& c : lessCases)
            EXPECT_EQ(Less(c.x, c.y), c.less) << Describe(c.x) << " < " << Describe(c.y);

        struct EqualCase {
            RValue x, y;
            bool equal;
        } equalCases[] = {
            {null, undef, true},
            {undef, null, true},
            {null, Real(0), false},
            {undef, Real(kNaN), false},
            {Hold(Str("1")), Real(1), true},
            {Real(1), Hold(Str("1.0")), true},
            {Hold(Str("1,5")), Real(1.5), false},
            {Bool(true), Real(1), true},
            {Real(2), Bool(true), false},
            {Bool(false), Hold(Str("0")), true},
            {ObjectValue(three), Real(3), true},
            {Hold(Str("3")), ObjectValue(three), true},
            {ObjectValue(three), ObjectValue(three), true},
            {ObjectValue(three), ObjectValue(other), false},
            {Int32(5), Real(5), true},
            {Int64(5), Int32(5), true},
            {Real(kNaN), Real(kNaN), false},
            {Real(0.0), Real(-0.0), true},
            {Hold(Str("ab")), Hold(Str("ab")), true},
            {Bool(true), Bool(true), true},
            {ObjectValue(three), null, false},
            {OfKind(VALUE_PTR), OfKind(VALUE_PTR), false},
        };
        // Equal returns text, so the expected bool is mapped to the same "true"/"false" spelling.
        for (const EqualCase& c : equalCases)
            EXPECT_EQ(Equal(c.x, c.y), c.equal ? "true" : "false")
                << Describe(c.x) << " == " << Describe(c.y);

        // Strict equality returns a bool directly. Int32(5) === Real(5) is true, so the numeric
        // kinds count as one type, while "1" === 1 and null === undef stay false.
        struct StrictCase {
            RValue x, y;
            bool equal;
        } strictCases[] = {
            {Int32(5), Real(5), true},
            {Int64(-1), Real(-1), true},
            {Hold(Str("1")), Real(1), false},
            {null, undef, false},
            {null, null, true},
            {Bool(true), Bool(true), true},
            {Bool(true), Real(1), false},
            {Real(kNaN), Real(kNaN), false},
            {ObjectValue(three), ObjectValue(three), true},
            {Hold(Str("a")), Hold(Str("a")), true},
        };
        for (const StrictCase& c : strictCases)
            EXPECT_EQ(JS_Global_abstractStrictEqualityComparison(&c.x, &c.y), c.equal)
                << Describe(c.x) << " === " << Describe(c.y);
    }
};

TEST_F(ComparisonTables, EdgeLists) {
    Check();
}

// When the comma-decimal locale cannot be installed, the test is skipped with the reason the
// locale object gives.
TEST_F(ComparisonTables, EdgeListsUnderACommaDecimalLocale) {
    CommaDecimalLocale locale;
    if (!locale.Active()) GTEST_SKIP() << locale.Why();
    Check();
}

// Different byte sequences that the reader decodes alike (an over-long form
// and a shortened sequence) order by their bytes, both ways round, instead
// of ending the run.
TEST_F(ComparisonsTest, TextsThatDecodeAlikeCompareByBytes) {
    // "\xC1\x81" is an over-long "A"; "\x81" after "\xC1" means the same bits.
    const RValue overlong = Hold(Str("x\xC1\x81"));
    // Decoded, both texts are "x" then U+0041, so only the bytes break the tie. 0xC1 exceeds 'A'
    // (0x41), which makes the over-long text the greater one.
    const RValue plain = Hold(Str("xA"));
    EXPECT_EQ(Less(overlong, plain), "false");
    EXPECT_EQ(Less(plain, overlong), "true");
    // Continuation bits are taken as they are: 0xC1 0x01 and 0xC1 0x41 decode alike.
    const RValue low = Hold(Str("y\xC1\x01z"));
    // 0xC1 contributes (0xC1 & 0x1F) << 6 = 0x40. Both 0x01 and 0x41 then add 0x01 once masked
    // with 0x3F, giving 0x41 each time. The raw bytes 0x01 < 0x41 decide the order.
    const RValue high = Hold(Str("y\xC1\x41z"));
    EXPECT_EQ(Less(low, high), "true");
    EXPECT_EQ(Less(high, low), "false");
}

TEST_F(ComparisonsTest, CodePointReader) {
    // The bytes decode as a (1 byte), U+00E9 (2), U+20AC (3) and U+1F600 (4), so each GetNext
    // consumes one whole sequence. Past the end, GetNext returns 0.
    CCodepointIterator_UTF8 reader("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(reader.GetNext(), 0x61u);
    EXPECT_EQ(reader.GetNext(), 0xE9u);
    EXPECT_EQ(reader.GetNext(), 0x20ACu);
    EXPECT_EQ(reader.GetNext(), 0x1F600u);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.GetNext(), 0u);
    // A sequence cut short by the end reads only what is there.
    CCodepointIterator_UTF8 cut("\xF0\x9F");
    // The lead 0xF0 contributes no bits and the single continuation 0x9F adds 0x1F. The missing
    // bytes are not padded.
    EXPECT_EQ(cut.GetNext(), (0x0u << 6) | 0x1Fu);
    EXPECT_TRUE(cut.AtEnd());
}

// Relational and equality failures use differently worded messages. The equality messages also
// name the side that failed. The pending exception is cleared between calls, so each check reads
// only its own text.
TEST_F(ComparisonsTest, ConversionFailuresThrowTypeErrors) {
    ZQObjectBase* opaque = NewObject();
    Define(opaque, "valueOf", ObjectValue(NewFunction(ReturnsSelf)));
    Define(opaque, "toString", ObjectValue(NewFunction(ReturnsSelf)));
    EXPECT_EQ(Less(ObjectValue(opaque), Real(1)), "status 1");
    EXPECT_STREQ(JS_PendingExceptionText(),
                 "TypeError: Comparison failed to convert left argument to primitive value.");
    JS_ClearPendingException();
    // With the object on the right, the right-hand-side message is expected even though the left
    // operand is a plain number.
    EXPECT_EQ(Equal(Real(1), ObjectValue(opaque)), "status 1");
    EXPECT_STREQ(JS_PendingExceptionText(),
                 "TypeError: Failed to convert right-hand-side of == to a primitive.");
    JS_ClearPendingException();
    EXPECT_EQ(Equal(ObjectValue(opaque), Hold(Str("a"))), "status 1");
    EXPECT_STREQ(JS_PendingExceptionText(),
                 "TypeError: Failed to convert left-hand-side of == to a primitive.");
}

} // namespace
