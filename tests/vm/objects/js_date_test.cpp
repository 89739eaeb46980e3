// Date objects: the arithmetic, Date.UTC's and the constructor's year rules,
// the one ISO form Date.parse reads (as far as it matches; NaN without a
// year), and the round trip of every year from 0 to 9999.
#include <gtest/gtest.h>

#include <cmath>

#include "standard_object_fixture.h"
#include "vm/objects/js_date.h"

namespace {

using DateTest = StandardObjectTest;

constexpr double kDay = 86400000.0;

double TimeOf(const RValue& date) {
    EXPECT_EQ(date.Kind(), VALUE_OBJECT);
    if (date.Kind() != VALUE_OBJECT) return 0;
    RValue v;
    JS_GetOwnProperty(date.pObj, &v, "[[PrimitiveValue]]");
    EXPECT_EQ(v.Kind(), VALUE_REAL);
    return v.val;
}

std::string Iso(double t) {
    char text[64];
    return JS_DateISOText(t, text, sizeof text) ? text : "<none>";
}

TEST_F(DateTest, UtcFollowsTheYearAndMonthRules) {
    struct Case {
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {{2020, 1, 29}, 1582934400000.0},
        {{2020, 2, 1}, 1582934400000.0 + kDay},
        {{99, 0}, 915148800000.0},        // 1999-01-01
        {{100, 0}, -59011459200000.0},    // the year 100
        {{2020, 12, 1}, 1609459200000.0}, // 2021-01-01
        {{2020, -1, 1}, 1575158400000.0}, // 2019-12-01
        {{1970, 0, 1, 1, 2, 3, 4}, 3723004.0},
        {{1970, 0, 1, 0, 0, 0, -1.5}, -2.0}, // components by floor
        {{275760, 8, 13}, 8.64e15},
        {{275760, 8, 14}, NAN},
        {{2020, NAN}, NAN},
        {{std::numeric_limits<double>::infinity(), 0}, NAN},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        RValue result = RValue_Undefined();
        ZQNativeCall call(nullptr, args.data(), static_cast<int>(args.size()));
        JS_Date_UTC(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        EXPECT_TRUE(SameNumber(result.val, c.expected)) << c.args[0] << " gave " << result.val;
    }
    EXPECT_EQ(Iso(1582934400000.0), "2020-02-29T00:00:00.000Z");
    EXPECT_EQ(Iso(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(Iso(3600000), "1970-01-01T01:00:00.000Z");
    EXPECT_EQ(Iso(8.64e15), "275760-09-13T00:00:00.000Z");
    EXPECT_EQ(Iso(NAN), "<none>");
    EXPECT_EQ(WeekDay(0), 4); // a Thursday
    EXPECT_EQ(WeekDay(-kDay), 3);
}

TEST_F(DateTest, ParseReadsTheIsoFormAsFarAsItMatches) {
    const double base = 1588748889010.0; // 2020-05-06T07:08:09.010Z
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"2020-05-06T07:08:09.010", base},
        {"2020-05-06T07:08:09.010Z", base},
        {"2020-05-06T07:08:09.010+02:00", base - 2 * 3600000.0},
        {"2020-05-06T07:08:09.010-01:30", base + 5400000.0},
        {"2020-05-06T07:08:09.010+02", base - 2 * 3600000.0},
        {"2020-05-06T07:08:09+02:00", base - 10}, // the offset is read only after milliseconds
        {"2020", 1577836800000.0},
        {"2020-13", 1609459200000.0}, // month 13 is January of the next year
        {"0000-01-01T00:00:00.000Z", -62167219200000.0},
        // A field that does not match ends the reading; the date read so
        // far stands.
        {"2020-1-1", 1577836800000.0},
        {"2020-01-01T00:00:00.5Z", 1577836800000.0},
        {"2020-05-06T07:08:09.01", base - 10},
        {"2020-05-06T7:08", base - 25689010},
        {"2020-05-06T07:08:09.010+2", base},
        {"2020-05-06T07:08:09.010+02:3", base - 2 * 3600000.0},
        {"2020-05-06 07:08", base - 25689010},
        // No four-digit year: no date at all.
        {"May 1", NAN},
        {"", NAN},
        {"202", NAN},
        {"\xEF\xBC\x92"
         "020",
         NAN}, // a full-width digit is no digit
    };
    for (const Case& c : cases) {
        double got = JS_DateParseText(c.text);
        EXPECT_TRUE(SameNumber(got, c.expected)) << c.text << " gave " << got;
    }
    EXPECT_EQ(Run(JS_Date_parse, {Str("2020")}).val, 1577836800000.0);
}

TEST_F(DateTest, EveryYearFromZeroTo9999RoundTrips) {
    // The first and last millisecond of each year, and a day inside it.
    for (int year = 0; year <= 9999; ++year) {
        const double start = TimeFromYear(year);
        for (double t : {start, start + 59 * kDay + 45296789.0, TimeFromYear(year + 1) - 1}) {
            char text[64];
            ASSERT_TRUE(JS_DateISOText(t, text, sizeof text)) << t;
            ASSERT_EQ(JS_DateParseText(text), t) << text;
        }
        ASSERT_EQ(YearFromTime(start), year);
        ASSERT_EQ(YearFromTime(start - 1), year - 1);
    }
}

TEST_F(DateTest, ConstructorCallAndNow) {
    EXPECT_EQ(TimeOf(Run(JS_Date_constructor, {Real(-1)})), -1);
    EXPECT_EQ(TimeOf(Run(JS_Date_constructor, {Real(8.64e15 + 1)})), 8.64e15 + 1); // one number: no clipping
    EXPECT_EQ(TimeOf(Run(JS_Date_constructor, {Str("2020")})), 1577836800000.0);
    EXPECT_TRUE(std::isnan(TimeOf(Run(JS_Date_constructor, {Str("May 1")}))));
    EXPECT_EQ(TimeOf(Run(JS_Date_constructor, {Real(99), Real(11), Real(31)})), 946598400000.0);
    EXPECT_TRUE(std::isnan(TimeOf(Run(JS_Date_constructor, {Real(275760), Real(8), Real(14)}))));

    RValue& date = Run(JS_Date_constructor, {Real(3600000)});
    EXPECT_STREQ(date.pObj->m_className, "Date");
    EXPECT_EQ(Out(Run(JS_Date_toISOString, date.pObj, {})), "1970-01-01T01:00:00.000Z");
    Run(JS_Date_toISOString, NewObject(), {});
    EXPECT_EQ(Thrown(), "RangeError: NoMessage");
    Run(JS_Date_toISOString, Run(JS_Date_constructor, {Str("x")}).pObj, {});
    EXPECT_EQ(Thrown(), "RangeError: NoMessage");

    double now = Run(JS_Date_now).val;
    EXPECT_EQ(std::fmod(now, 1000), 0);
    EXPECT_GT(now, 1.6e12);
    EXPECT_EQ(std::fmod(TimeOf(Run(JS_Date_constructor)), 1000), 0);
}

} // namespace
