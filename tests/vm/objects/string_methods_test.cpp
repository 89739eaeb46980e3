// String objects and String.prototype: UTF-16 positions over UTF-8 texts
// with surrogate pairs and lone surrogates, fromCharCode, the index
// own-property lookup, split with its limits and the empty separator,
// replace with "$" patterns and with a function, and ill-formed texts read
// only within their bytes.
#include <gtest/gtest.h>

#include <string>

#include "array_string_fixture.h"
#include "vm/exceptions.h"

namespace {

using StringMethodsTest = ArrayStringTest;

// "a", U+1F600, "b".
const char kSmile[] = "a\xF0\x9F\x98\x80"
                      "b";

// State shared with Bracket. The function-replace test resets g_calls before use, and each call
// overwrites g_seen.
int g_calls = 0;
std::string g_seen;

// The replacement function: records its arguments, answers "<" T ">".
BUILTIN(Bracket) {
    // args[0] is the matched text, args[1] its position and args[2] the whole text. The answer
    // wraps the match in angle brackets.
    ++g_calls;
    g_seen = TextOf(args[0]) + "@" + std::to_string(static_cast<int>(args[1].val)) + " in " + TextOf(args[2]);
    ZQCreateString(&result, ("<" + TextOf(args[0]) + ">").c_str());
}

// One table row: the method runs on a String object of text with args. The expected result is
// either the shown value or the pending exception's text.
struct TextCase {
    const char* what;
    TRoutine method;
    const char* text;
    std::vector<RValue> args;
    const char* result;
};

class StringTable : public StringMethodsTest {
protected:
    // Each row works on a copy of its arguments, which is released after the call together with
    // the result. The pending exception is cleared every time, so one row's exception cannot leak
    // into the next.
    void Run(const std::vector<TextCase>& cases) {
        for (const TextCase& c : cases) {
            std::vector<RValue> args = c.args;
            RValue result = RValue_Undefined();
            // The String object stands in as both self and other.
            auto* self = reinterpret_cast<CInstance*>(StringObject(c.text));
            c.method(result, self, self, static_cast<int>(args.size()), args.data());
            std::string got = g_fDoExceptionUnwind ? JS_PendingExceptionText() : Show(result);
            JS_ClearPendingException();
            EXPECT_EQ(got, c.result) << c.what;
            FREE_RValue(&result);
            for (RValue& v : args) FREE_RValue(&v);
        }
    }
};

TEST_F(StringTable, UnitPositions) {
    // Positions count UTF-16 units, so kSmile has 4: a, the high surrogate 0xD83D (55357), the low
    // 0xDE00 (56832), then b. So indexOf of b is 3, and slice(1,3) rejoins the pair into its
    // 4-byte form. Past either end, charAt gives '' and charCodeAt gives 0. Here a NaN start for
    // lastIndexOf acts as 0, so "bc" in "abcabc" is -1. trim keeps \v but strips NBSP and U+2028,
    // and İ lowers to a single i.
    Run({
        {"length counts units",
         JS_String_prototype_slice,
         kSmile,
         {Real(0)},
         "'a\xF0\x9F\x98\x80"
         "b'"},
        {"charCodeAt of a high surrogate", JS_String_prototype_charCodeAt, kSmile, {Real(1)}, "55357"},
        {"charCodeAt of a low surrogate", JS_String_prototype_charCodeAt, kSmile, {Real(2)}, "56832"},
        {"charAt of half a pair is a lone surrogate",
         JS_String_prototype_charAt,
         kSmile,
         {Real(1)},
         "'\xED\xA0\xBD'"},
        {"slice across the pair joins it",
         JS_String_prototype_slice,
         kSmile,
         {Real(1), Real(3)},
         "'\xF0\x9F\x98\x80'"},
        {"charAt past the end", JS_String_prototype_charAt, "abc", {Real(5)}, "''"},
        {"charCodeAt past the end", JS_String_prototype_charCodeAt, "abc", {Real(5)}, "0"},
        {"charAt before the start", JS_String_prototype_charAt, "abc", {Real(-1)}, "''"},
        {"charAt without a position", JS_String_prototype_charAt, "abc", {}, "'a'"},
        {"indexOf from", JS_String_prototype_indexOf, "abcabc", {Str("c"), Real(3)}, "5"},
        {"indexOf of nothing past the end", JS_String_prototype_indexOf, "abc", {Str(""), Real(10)}, "3"},
        {"indexOf must fit", JS_String_prototype_indexOf, "abc", {Str("bcd")}, "-1"},
        {"indexOf counts units", JS_String_prototype_indexOf, kSmile, {Str("b")}, "3"},
        {"lastIndexOf", JS_String_prototype_lastIndexOf, "abcabc", {Str("bc")}, "4"},
        {"lastIndexOf from NaN is from 0",
         JS_String_prototype_lastIndexOf,
         "abcabc",
         {Str("bc"), Real(std::nan(""))},
         "-1"},
        {"lastIndexOf from", JS_String_prototype_lastIndexOf, "abcabc", {Str("bc"), Real(3)}, "1"},
        {"lastIndexOf of nothing before the start",
         JS_String_prototype_lastIndexOf,
         "abc",
         {Str(""), Real(-1)},
         "-1"},
        {"slice from the end", JS_String_prototype_slice, "abc", {Real(-2)}, "'bc'"},
        {"slice backwards", JS_String_prototype_slice, "abc", {Real(2), Real(1)}, "''"},
        {"slice far past the end", JS_String_prototype_slice, "abc", {Real(1e10)}, "''"},
        {"slice to infinity", JS_String_prototype_slice, "abc", {Real(1), Real(INFINITY)}, "'bc'"},
        {"substring swaps", JS_String_prototype_substring, "abc", {Real(2), Real(0)}, "'ab'"},
        {"substring with undefined end",
         JS_String_prototype_substring,
         "abc",
         {Real(1), OfKind(VALUE_UNDEFINED)},
         "'bc'"},
        {"concat", JS_String_prototype_concat, "a", {Real(1), OfKind(VALUE_NULL), Str("z")}, "'a1nullz'"},
        {"localeCompare before", JS_String_prototype_localeCompare, "a", {Str("b")}, "-1"},
        {"localeCompare equal", JS_String_prototype_localeCompare, "b", {Str("b")}, "0"},
        {"trim", JS_String_prototype_trim, "  x \n", {}, "'x'"},
        {"trim keeps a vertical tab", JS_String_prototype_trim, "\vx", {}, "'\vx'"},
        {"trim of blanks only", JS_String_prototype_trim, "\xC2\xA0 \xE2\x80\xA8", {}, "''"},
        {"trim inside kept", JS_String_prototype_trim, "\t a b\xE2\x80\xA9", {}, "'a b'"},
        {"toLowerCase is one for one", JS_String_prototype_toLowerCase, "\xC4\xB0X", {}, "'ix'"},
        {"toUpperCase", JS_String_prototype_toUpperCase, "e \xC3\xA9", {}, "'E \xC3\x89'"},
        {"toString", JS_String_prototype_toString, "abc", {}, "'abc'"},
    });
}

// toString on a plain object and charAt with no self both raise a TypeError. The unimplemented
// global raises a ReferenceError even when called on a string.
TEST_F(StringMethodsTest, ToStringNeedsAStringObject) {
    ZQObjectBase* plain = NewObject();
    Call(JS_String_prototype_toString, plain);
    EXPECT_STREQ(JS_PendingExceptionText(), "TypeError: NoMessage");
    JS_ClearPendingException();
    Call(JS_String_prototype_charAt, nullptr, {Real(0)});
    EXPECT_STREQ(JS_PendingExceptionText(), "TypeError: NoMessage");
    JS_ClearPendingException();
    Call(JS_Global_unimplemented, StringObject("a"));
    EXPECT_STREQ(JS_PendingExceptionText(), "ReferenceError: unimplemented function");
}

// Each code is cut to 16 bits: 65+65536*3 gives 65, -65536+66 gives 66, 67.9 gives 67. A high
// surrogate followed by a low one forms a pair. In these rows, a high surrogate before A vanishes,
// a zero code ends the text, and a NaN first code gives ''. A lone high at the end or a lone low
// is kept in its 3-byte form.
TEST_F(StringMethodsTest, FromCharCodeAndStringCalled) {
    const struct {
        std::vector<RValue> codes;
        const char* text;
    } cases[] = {
        {{Real(0xD83D), Real(0xDE00)}, "'\xF0\x9F\x98\x80'"},
        {{Real(0xD83D), Real(0x41)}, "'A'"},
        {{Real(65), Real(0), Real(66)}, "'A'"},
        {{Real(0xE000)}, "'\xEE\x80\x80'"},
        {{Real(0xDE00), Real(0x41)},
         "'\xED\xB8\x80"
         "A'"},
        {{Real(0xD83D)}, "'\xED\xA0\xBD'"},
        {{Real(65 + 65536 * 3), Real(-65536 + 66), Real(67.9)}, "'ABC'"},
        {{Real(std::nan("")), Real(65)}, "''"},
        {{}, "''"},
    };
    for (const auto& c : cases) {
        std::vector<RValue> codes = c.codes;
        RValue result = RValue_Undefined();
        JS_String_fromCharCode(result, nullptr, nullptr, static_cast<int>(codes.size()), codes.data());
        EXPECT_EQ(Show(result), c.text);
        FREE_RValue(&result);
    }
    // String called as a function: no argument or an unset one gives '', undefined gives
    // 'undefined', and 1.5 gives '1.5'.
    EXPECT_EQ(Show(Call(F_JSStringCall, nullptr, {})), "''");
    EXPECT_EQ(Show(Call(F_JSStringCall, nullptr, {UnsetValue()})), "''");
    EXPECT_EQ(Show(Call(F_JSStringCall, nullptr, {Real(1.5)})), "'1.5'");
    EXPECT_EQ(Show(Call(F_JSStringCall, nullptr, {OfKind(VALUE_UNDEFINED)})), "'undefined'");
}

// Only canonical decimal indexes are own properties, with flags 1. "4", equal to the length, reads
// as undefined with flags 0. "01", "-1", "1.0", "" and a huge index are absent.
TEST_F(StringMethodsTest, IndexPropertiesOfStringObjects) {
    ZQObjectBase* s = StringObject(kSmile);
    const struct {
        const char* name;
        const char* own;
    } cases[] = {
        {"0", "string:a/1"},       {"1", "string:\xED\xA0\xBD/1"},
        {"3", "string:b/1"},       {"4", "undefined:undefined/0"},
        {"01", "<none>"},          {"-1", "<none>"},
        {"1.0", "<none>"},         {"", "<none>"},
        {"99999999999", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Own(s, c.name), c.own) << c.name;
    EXPECT_EQ(Own(s, "length"), "number:4/0");
    // The read through the chain hands out a counted copy.
    RValue v = UnsetValue();
    // A get that finds the index returns 0 and gives b.
    EXPECT_EQ(F_JS_Object_Get(s, &v, "3"), 0);
    EXPECT_EQ(Show(v), "'b'");
    FREE_RValue(&v);
    // Unit 2 is the low surrogate. Unit 4, which equals the length, and unit -1 both answer 0.
    EXPECT_EQ(UTF8_get_U16_at_pos(Hold(Str(kSmile)), 2), 0xDE00);
    EXPECT_EQ(UTF8_get_U16_at_pos(Hold(Str(kSmile)), 4), 0);
    EXPECT_EQ(UTF8_get_U16_at_pos(Hold(Str(kSmile)), -1), 0);
}

TEST_F(StringMethodsTest, IllFormedTextsAreReadWithinTheirBytes) {
    // Stray continuation bytes, a lead byte above 0xF7, sequences cut short
    // by the end or broken off by an ASCII byte: each byte that cannot go on
    // stands for itself, and nothing is read past the zero.
    const char* texts[] = {"\x80",
                           "\xF8z",
                           "\xC3",
                           "a\xE2\x82",
                           "\xF0\x9F\x98",
                           "\xC3"
                           "A",
                           "\xE2\x28\xA1"};
    // For each text, the view must count at least one unit, and UTF8_U16Length must agree with
    // that count. Every listed method then runs with (1, "") and only has to finish.
    for (const char* text : texts) {
        C_UTF16String view(text);
        RValue out = RValue_Undefined();
        view.ToUTF8(out, 0, view.count);
        EXPECT_GE(view.count, 1) << text;
        FREE_RValue(&out);
        EXPECT_EQ(UTF8_U16Length(text), view.count) << text;
        for (TRoutine method :
             {JS_String_prototype_charAt, JS_String_prototype_charCodeAt, JS_String_prototype_slice,
              JS_String_prototype_toUpperCase, JS_String_prototype_trim, JS_String_prototype_indexOf,
              JS_String_prototype_lastIndexOf, JS_String_prototype_split})
            OnText(method, text, {Real(1), Str("")});
    }
    // The lead byte 0xC3, broken off by A, counts as one unit, plus one for A.
    EXPECT_EQ(C_UTF16String("\xC3"
                            "A")
                  .count,
              2);
}

// A limit of 4294967297 wraps in 32 bits to 1, giving ['a']. An undefined limit is 0, giving [].
// The empty separator splits bytes, so é becomes two one-byte pieces. Matching runs left to right,
// so "a--b---c" split by "--" leaves '-c'.
TEST_F(StringTable, Split) {
    Run({
        {"pieces", JS_String_prototype_split, "a,b,,c", {Str(",")}, "['a','b','','c']"},
        {"a trailing separator", JS_String_prototype_split, "a,b,", {Str(",")}, "['a','b','']"},
        {"the empty separator gives bytes", JS_String_prototype_split, "abc", {Str("")}, "['a','b','c']"},
        {"an undefined limit is 0",
         JS_String_prototype_split,
         "abc",
         {Str(","), OfKind(VALUE_UNDEFINED)},
         "[]"},
        {"empty by empty", JS_String_prototype_split, "", {Str("")}, "[]"},
        {"empty by a separator", JS_String_prototype_split, "", {Str(",")}, "['']"},
        {"a limit", JS_String_prototype_split, "a,b,c", {Str(","), Real(2)}, "['a','b']"},
        {"a limit past the pieces", JS_String_prototype_split, "a,b,c", {Str(","), Real(9)}, "['a','b','c']"},
        {"a limit wraps in 32 bits",
         JS_String_prototype_split,
         "a,b,c",
         {Str(","), Real(4294967297.0)},
         "['a']"},
        {"no separator", JS_String_prototype_split, "abc", {}, "['abc']"},
        {"a longer separator", JS_String_prototype_split, "a--b---c", {Str("--")}, "['a','b','-c']"},
        {"the separator is converted", JS_String_prototype_split, "1a2a3", {Str("a"), Real(2)}, "['1','2']"},
        {"no occurrence", JS_String_prototype_split, "abc", {Str("x")}, "['abc']"},
        {"a text of the separator only", JS_String_prototype_split, ",", {Str(",")}, "['','']"},
        {"bytes of a two-byte character",
         JS_String_prototype_split,
         "h\xC3\xA9",
         {Str("")},
         "['h','\xC3','\xA9']"},
    });
}

// $& inserts the match, $` the text before it and $' the text after it. Only the first occurrence
// is replaced, an empty search matches at 0, and a missing replacement becomes 'undefined'.
TEST_F(StringTable, Replace) {
    Run({
        {"all patterns",
         JS_String_prototype_replace,
         "aXbXc",
         {Str("X"), Str("[$&|$`|$']")},
         "'a[X|a|bXc]bXc'"},
        {"dollar dollar", JS_String_prototype_replace, "abc", {Str("b"), Str("$$")}, "'a$c'"},
        {"an unknown pattern stays", JS_String_prototype_replace, "abc", {Str("b"), Str("$x")}, "'a$xc'"},
        {"a dollar at the end stays", JS_String_prototype_replace, "abc", {Str("b"), Str("-$")}, "'a-$c'"},
        {"the empty search is at 0", JS_String_prototype_replace, "abc", {Str(""), Str("-")}, "'-abc'"},
        {"first occurrence only", JS_String_prototype_replace, "aaa", {Str("a"), Str("b")}, "'baa'"},
        {"no occurrence", JS_String_prototype_replace, "abc", {Str("z"), Str("q")}, "'abc'"},
        {"a number replacement", JS_String_prototype_replace, "abc", {Str("b"), Real(7)}, "'a7c'"},
        {"no replacement", JS_String_prototype_replace, "abc", {Str("b")}, "'aundefinedc'"},
    });
}

// The function is never called when nothing matches. On a match it is called once, with the match,
// its position and the whole text.
TEST_F(StringMethodsTest, ReplaceWithAFunction) {
    RValue function = ObjectValue(NewFunction(Bracket));
    g_calls = 0;
    EXPECT_EQ(OnText(JS_String_prototype_replace, "abc", {Str("z"), function}), "'abc'");
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(OnText(JS_String_prototype_replace, "h\xC3\xA9llo", {Str("\xC3\xA9"), function}),
              "'h<\xC3\xA9>llo'");
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_seen, "\xC3\xA9@1 in h\xC3\xA9llo"); // the byte offset
}

// The 10000-m match is replaced by 20000 x plus two copies of the match: 1 + 20000 + 10000 + 10000
// + 1 = 40002 bytes, larger than both the text and the pattern.
TEST_F(StringMethodsTest, LongReplacementsGrow) {
    std::string pattern(20000, 'x');
    pattern += "$&$&";
    const std::string text = "[" + std::string(10000, 'm') + "]";
    const std::string search(10000, 'm');
    RValue& r = Call(JS_String_prototype_replace, StringObject(text.c_str()),
                     {Str(search.c_str()), Str(pattern.c_str())});
    const std::string got = TextOf(r);
    EXPECT_EQ(got.size(), 40002u);
    EXPECT_EQ(got, "[" + std::string(20000, 'x') + search + search + "]");
}

} // namespace
