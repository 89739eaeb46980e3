// Date and game-speed built-ins. Dates are read through their calendar
// fields in local time or UTC (g_bLocalTime); the increments always work in
// UTC; spans, comparisons and the date/time parts work on the reals.
#include <clocale>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/base/error.h"
#include "core/base/real_to_int.h"
#include "core/os/date_time.h"
#include "core/os/timing_source.h"
#include "core/values/arguments.h"
#include "core/values/zq_rvalue.h"
#include "library/library_builtins.h"

namespace {

// Every result in this file except the formatted strings goes through here as a real.
void SetReal(RValue& result, double v) {
    ZQSetResultReal(result, v);
}

// Reads argument `index` as a real. A date is a real, and it is never an integer here.
double DateArg(const RValue* a, int index) {
    return ZQGetReal(a, index);
}

// ---- current time and creation

BUILTIN(F_DateCurrentDateTime) {
    // The seconds from time() go to Date_FromSeconds. The platform clock decides the value, and
    // the time-zone setting plays no part before the conversion.
    SetReal(result, Date_FromSeconds(static_cast<int64_t>(time(nullptr))));
}

// Years below 1900 count as 1900. A time the platform cannot convert raises
// the fatal error; when that returns, the result is the date of count -1.
void CreateDate(RValue& r, int year, int month, int day, int hour, int minute, int second) {
    // The empty braces zero the whole struct. Every field not set below, tm_isdst among them,
    // starts at 0.
    struct tm fields {};
    fields.tm_sec = second;
    fields.tm_min = minute;
    fields.tm_hour = hour;
    fields.tm_mday = day;
    fields.tm_mon = month;
    // The callers have already turned years below 1900 into 0. This guard only matters for a
    // direct call with a negative tm year.
    fields.tm_year = year < 0 ? 0 : year;
    double date;
    // g_bLocalTime decides whether the fields are read as local time or as UTC. The increments
    // below always pass false instead.
    if (!Date_FromTM(fields, g_bLocalTime, &date)) {
        ZQError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        date = Date_FromSeconds(-1);
    }
    SetReal(r, date);
}
BUILTIN(F_DateCreateDateTime) {
    int year = ZQGetInt32(args, 0), month = ZQGetInt32(args, 1), day = ZQGetInt32(args, 2);
    int hour = ZQGetInt32(args, 3), minute = ZQGetInt32(args, 4), second = ZQGetInt32(args, 5);
    // Script months start at 1 and tm months at 0. For example, date_create_date(2024, 3, 5)
    // builds tm_year 124, tm_mon 2 and tm_mday 5, while a year of 1850 becomes tm_year 0.
    CreateDate(result, year < 1900 ? 0 : year - 1900, month - 1, day, hour, minute, second);
}
BUILTIN(F_DateCreateDate) {
    int year = ZQGetInt32(args, 0), month = ZQGetInt32(args, 1), day = ZQGetInt32(args, 2);
    CreateDate(result, year < 1900 ? 0 : year - 1900, month - 1, day, 0, 0, 0);
}
// Day 0 of January 1900: 31 December 1899 at the given time.
BUILTIN(F_DateCreateTime) {
    int hour = ZQGetInt32(args, 0), minute = ZQGetInt32(args, 1), second = ZQGetInt32(args, 2);
    CreateDate(result, 0, 0, 0, hour, minute, second);
}

// ---- validation (negative values are invalid)

bool ValidTime(int32_t hour, int32_t minute, int32_t second) {
    // The cast to unsigned makes a negative value huge, so one comparison per field also rejects
    // negatives: -1 becomes 4294967295, which is above 23.
    return static_cast<uint32_t>(hour) <= 23 && static_cast<uint32_t>(minute) <= 59 &&
           static_cast<uint32_t>(second) <= 59;
}
bool ValidDate(int32_t year, int32_t month, int32_t day) {
    // The same unsigned trick applies to the month: month 0 gives month - 1 = -1, which is far
    // above 11. Years before 1970 are always invalid.
    if (year < 1970 || static_cast<uint32_t>(month - 1) > 11u) return false;
    // Date_DaysInMonth takes the 0-based month, so February 2024 asks for month 1 and allows up to
    // 29 days.
    return day >= 1 && day <= Date_DaysInMonth(year, month - 1);
}
BUILTIN(F_DateValidDateTime) {
    int32_t year = ZQGetInt32(args, 0), month = ZQGetInt32(args, 1), day = ZQGetInt32(args, 2);
    int32_t hour = ZQGetInt32(args, 3), minute = ZQGetInt32(args, 4), second = ZQGetInt32(args, 5);
    SetReal(result, ValidDate(year, month, day) && ValidTime(hour, minute, second) ? 1.0 : 0.0);
}
BUILTIN(F_DateValidDate) {
    int32_t year = ZQGetInt32(args, 0), month = ZQGetInt32(args, 1), day = ZQGetInt32(args, 2);
    SetReal(result, ValidDate(year, month, day) ? 1.0 : 0.0);
}
BUILTIN(F_DateValidTime) {
    int32_t hour = ZQGetInt32(args, 0), minute = ZQGetInt32(args, 1), second = ZQGetInt32(args, 2);
    SetReal(result, ValidTime(hour, minute, second) ? 1.0 : 0.0);
}

// ---- increments: one UTC field moved, timegm normalising the rest

template <int tm::*kField, int kScale>
BUILTIN(F_DateInc) {
    double date = DateArg(args, 0);
    // The scale turns weeks into days. The product is formed in 64 bits, so a count near INT32_MAX
    // times 7 cannot overflow before the range check.
    int64_t amount = static_cast<int64_t>(ZQGetInt32(args, 1)) * kScale;
    struct tm fields;
    double shifted;
    // A date that cannot be split into UTC fields answers -1, the same answer as an overflowing
    // field.
    if (!Date_ToTM(date, false, &fields)) {
        SetReal(result, -1.0);
        return;
    }
    // The new field value is checked in 64 bits because tm fields are int. A result outside int
    // range answers -1 instead of wrapping.
    int64_t moved = static_cast<int64_t>(fields.*kField) + amount;
    if (moved < INT32_MIN || moved > INT32_MAX) {
        SetReal(result, -1.0);
        return;
    }
    fields.*kField = static_cast<int>(moved);
    // The moved field may be out of its usual range. For example, 25 January plus two weeks gives
    // tm_mday 39, and the conversion carries that into 8 February.
    SetReal(result, Date_FromTM(fields, false, &shifted) ? shifted : -1.0);
}

// ---- splitting (by the time-zone setting; -1 when the date has no fields)

int DayOfYear(const struct tm& t) {
    // Days of the earlier months plus the day of the month, so 1 January is day 1. On 1 March 2024
    // the sum is 31 + 29 + 1 = 61.
    int64_t year = static_cast<int64_t>(t.tm_year) + 1900;
    int days = 0;
    for (int m = 0; m < t.tm_mon; ++m) days += Date_DaysInMonth(year, m);
    return days + t.tm_mday;
}
int64_t SecondOfYear(const struct tm& t) {
    // Counting starts from the first second of 1 January. For example, 2 January at 01:00:00 gives
    // 86400 + 3600 = 90000 seconds, so the hour of the year is 25.
    return static_cast<int64_t>(DayOfYear(t) - 1) * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

template <class Field>
void Split(RValue& r, RValue* a, double preset, Field field) {
    struct tm t;
    SetReal(r, Date_ToTM(DateArg(a, 0), g_bLocalTime, &t) ? field(t) : preset);
}
BUILTIN(F_DateGetYear) {
    Split(result, args, -1, [](const tm& t) { return t.tm_year + 1900.0; });
}
BUILTIN(F_DateGetMonth) {
    Split(result, args, -1, [](const tm& t) { return t.tm_mon + 1.0; });
}
BUILTIN(F_DateGetWeek) {
    // Integer division of the day of the year: days 1 to 6 are week 0 and day 7 starts week 1.
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(DayOfYear(t) / 7); });
}
BUILTIN(F_DateGetDay) {
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(t.tm_mday); });
}
BUILTIN(F_DateGetHour) {
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(t.tm_hour); });
}
BUILTIN(F_DateGetMinute) {
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(t.tm_min); });
}
BUILTIN(F_DateGetSecond) {
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(t.tm_sec); });
}
BUILTIN(F_DateGetWeekday) {
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(t.tm_wday); });
}
BUILTIN(F_DateGetDayOfYear) {
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(DayOfYear(t)); });
}
BUILTIN(F_DateGetHourOfYear) {
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(SecondOfYear(t) / 3600); });
}
BUILTIN(F_DateGetMinuteOfYear) {
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(SecondOfYear(t) / 60); });
}
BUILTIN(F_DateGetSecondOfYear) {
    Split(result, args, -1, [](const tm& t) { return static_cast<double>(SecondOfYear(t)); });
}

// ---- spans, comparisons and parts (on the reals)

template <int kFactorIndex>
BUILTIN(F_DateSpan) {
    // The reals count days: the day factor is 1 and the hour factor 24. Two dates 1.5 apart
    // therefore give a day span of 1.5 and an hour span of 36, whichever comes first.
    static constexpr double kFactors[] = {
        0.0027378507871321013, 0.03285420944558522, 0.14285714285714285, 1.0, 24.0, 1440.0, 86400.0};
    double d1 = DateArg(args, 0);
    double d2 = DateArg(args, 1);
    // The absolute difference makes every span zero or positive, whatever the order of the
    // arguments.
    SetReal(result, std::fabs(d1 - d2) * kFactors[kFactorIndex]);
}

double Compare(double x, double y) {
    // Answers 0, 1 or -1. When either value is NaN, both tests fail and the answer is -1.
    if (x == y) return 0.0;
    return x > y ? 1.0 : -1.0;
}
double FractionOf(double d) {
    double whole;
    // modf keeps the sign of its argument, so -1.25 has the fraction -0.25.
    return std::modf(d, &whole);
}
BUILTIN(F_DateCompareDateTime) {
    double d1 = DateArg(args, 0);
    SetReal(result, Compare(d1, DateArg(args, 1)));
}
BUILTIN(F_DateCompareDate) {
    double d1 = DateArg(args, 0);
    // Only the whole-day parts are compared, as RealToInt32 gives them, so two times on the same
    // day compare equal.
    SetReal(result, Compare(RealToInt32(d1), RealToInt32(DateArg(args, 1))));
}
BUILTIN(F_DateCompareTime) {
    double d1 = DateArg(args, 0);
    // Only the fractions are compared, so the same time on different days compares equal.
    SetReal(result, Compare(FractionOf(d1), FractionOf(DateArg(args, 1))));
}
BUILTIN(F_DateDateOf) {
    SetReal(result, RealToInt32(DateArg(args, 0)));
}
BUILTIN(F_DateTimeOf) {
    SetReal(result, FractionOf(DateArg(args, 0)));
}

// strftime in the user's environment locale, switched for this thread only.
// `format` is one of the fixed locale formats of the callers ("%c", "%x",
// "%X"), whose year width the locale decides.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void FormatDate(RValue& r, RValue* a, const char* format) {
    struct tm t;
    if (!Date_ToTM(DateArg(a, 0), g_bLocalTime, &t)) {
        ZQCreateString(&r, "invalid time");
        return;
    }
    char text[1024] = {};
    // "" asks for the locale named by the environment. uselocale changes only this thread, and the
    // previous locale is restored right after formatting.
    locale_t userLocale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    // If newlocale fails, strftime runs in the thread's current locale and nothing is restored or
    // freed.
    locale_t previous = userLocale != static_cast<locale_t>(nullptr) ? uselocale(userLocale) : nullptr;
    size_t length = strftime(text, sizeof text, format, &t);
    if (userLocale != static_cast<locale_t>(nullptr)) {
        uselocale(previous);
        freelocale(userLocale);
    }
    // strftime answers 0 when the text does not fit, so an overlong result becomes the empty
    // string instead of partial text.
    text[length < sizeof text ? length : sizeof text - 1] = 0;
    ZQCreateString(&r, text);
}
#pragma GCC diagnostic pop

BUILTIN(F_DateDateTimeString) {
    FormatDate(result, args, "%c");
}
BUILTIN(F_DateDateString) {
    FormatDate(result, args, "%x");
}
BUILTIN(F_DateTimeString) {
    FormatDate(result, args, "%X");
}

BUILTIN(F_DateDaysInMonth) {
    // A date that cannot be split reports 0 days in its month.
    Split(result, args, 0,
          [](const tm& t) { return static_cast<double>(Date_DaysInMonth(t.tm_year + 1900LL, t.tm_mon)); });
}
BUILTIN(F_DateDaysInYear) {
    // A date that cannot be split reports 365 days in its year.
    Split(result, args, 365, [](const tm& t) { return Date_IsLeapYear(t.tm_year + 1900LL) ? 366.0 : 365.0; });
}
BUILTIN(F_DateLeapYear) {
    Split(result, args, 0, [](const tm& t) { return Date_IsLeapYear(t.tm_year + 1900LL) ? 1.0 : 0.0; });
}
BUILTIN(F_DateIsToday) {
    struct tm t;
    if (!Date_ToTM(DateArg(args, 0), g_bLocalTime, &t)) {
        SetReal(result, 0.0);
        return;
    }
    struct tm now = CurrentTimeToTM();
    // The day counts as today when the year, month and day of the year match the current time's
    // fields.
    SetReal(result,
            t.tm_year == now.tm_year && t.tm_mon == now.tm_mon && t.tm_yday == now.tm_yday ? 1.0 : 0.0);
}
BUILTIN(F_DateSetTimezone) {
    // 0 selects local time and any other value selects UTC. date_get_timezone answers the reverse
    // mapping, 0 or 1.
    g_bLocalTime = ZQGetInt32(args, 0) == 0;
    SetReal(result, 0.0);
}
BUILTIN(F_DateGetTimezone) {
    SetReal(result, g_bLocalTime ? 0.0 : 1.0);
}

// ---- game speed (the frame clock)

BUILTIN(F_GameSetSpeed) {
    double speed = ZQGetReal(args, 0);
    int type = ZQGetInt32(args, 1);
    // The NaN test is needed because NaN < 0 is false. A rejected speed leaves the frame rate as
    // it was.
    if (speed < 0.0 || std::isnan(speed)) {
        Error_Show("game_set_speed() - game time can't run backwards", false);
        return;
    }
    // Speed 0 sets a frame rate of 0 whatever the type. Type 1 takes microseconds per frame, so
    // 16666.67 sets about 60. Any type other than 0 or 1 changes nothing.
    if (speed == 0.0)
        g_GameTimer.SetFrameRate(0.0);
    else if (type == 0)
        g_GameTimer.SetFrameRate(speed);
    else if (type == 1)
        g_GameTimer.SetFrameRate(1000000.0 / speed);
}
BUILTIN(F_GameGetSpeed) {
    int type = ZQGetInt32(args, 0);
    // A frame rate that is not positive answers 0. Any type other than 0 gets the microsecond
    // form, 1000000 divided by GetFPS.
    if (!(g_GameTimer.GetFrameRate() > 0.0)) {
        SetReal(result, 0.0);
        return;
    }
    double fps = g_GameTimer.GetFPS();
    SetReal(result, type == 0 ? fps : 1000000.0 / fps);
}

// Each row gives the script name, the argument count and the handler. The increment rows choose a
// tm field and a scale, with weeks being 7 on tm_mday. The span rows choose a factor by its index.
const BuiltinRow kDates[] = {
    {"date_current_datetime", 0, F_DateCurrentDateTime},
    {"date_current_date", 0, F_DateCurrentDateTime},
    {"date_current_time", 0, F_DateCurrentDateTime},
    {"date_create_datetime", 6, F_DateCreateDateTime},
    {"date_create_date", 3, F_DateCreateDate},
    {"date_create_time", 3, F_DateCreateTime},
    {"date_valid_datetime", 6, F_DateValidDateTime},
    {"date_valid_date", 3, F_DateValidDate},
    {"date_valid_time", 3, F_DateValidTime},
    {"date_inc_year", 2, F_DateInc<&tm::tm_year, 1>},
    {"date_inc_month", 2, F_DateInc<&tm::tm_mon, 1>},
    {"date_inc_week", 2, F_DateInc<&tm::tm_mday, 7>},
    {"date_inc_day", 2, F_DateInc<&tm::tm_mday, 1>},
    {"date_inc_hour", 2, F_DateInc<&tm::tm_hour, 1>},
    {"date_inc_minute", 2, F_DateInc<&tm::tm_min, 1>},
    {"date_inc_second", 2, F_DateInc<&tm::tm_sec, 1>},
    {"date_get_year", 1, F_DateGetYear},
    {"date_get_month", 1, F_DateGetMonth},
    {"date_get_week", 1, F_DateGetWeek},
    {"date_get_day", 1, F_DateGetDay},
    {"date_get_hour", 1, F_DateGetHour},
    {"date_get_minute", 1, F_DateGetMinute},
    {"date_get_second", 1, F_DateGetSecond},
    {"date_get_weekday", 1, F_DateGetWeekday},
    {"date_get_day_of_year", 1, F_DateGetDayOfYear},
    {"date_get_hour_of_year", 1, F_DateGetHourOfYear},
    {"date_get_minute_of_year", 1, F_DateGetMinuteOfYear},
    {"date_get_second_of_year", 1, F_DateGetSecondOfYear},
    {"date_year_span", 2, F_DateSpan<0>},
    {"date_month_span", 2, F_DateSpan<1>},
    {"date_week_span", 2, F_DateSpan<2>},
    {"date_day_span", 2, F_DateSpan<3>},
    {"date_hour_span", 2, F_DateSpan<4>},
    {"date_minute_span", 2, F_DateSpan<5>},
    {"date_second_span", 2, F_DateSpan<6>},
    {"date_compare_datetime", 2, F_DateCompareDateTime},
    {"date_compare_date", 2, F_DateCompareDate},
    {"date_compare_time", 2, F_DateCompareTime},
    {"date_date_of", 1, F_DateDateOf},
    {"date_time_of", 1, F_DateTimeOf},
    {"date_datetime_string", 1, F_DateDateTimeString},
    {"date_date_string", 1, F_DateDateString},
    {"date_time_string", 1, F_DateTimeString},
    {"date_days_in_month", 1, F_DateDaysInMonth},
    {"date_days_in_year", 1, F_DateDaysInYear},
    {"date_leap_year", 1, F_DateLeapYear},
    {"date_is_today", 1, F_DateIsToday},
    {"date_set_timezone", 1, F_DateSetTimezone},
    {"date_get_timezone", 0, F_DateGetTimezone},
    {"game_set_speed", 2, F_GameSetSpeed},
    {"game_get_speed", 1, F_GameGetSpeed},
};

} // namespace

// The table is a static array, so the returned span stays valid for the whole program.
std::span<const BuiltinRow> DateBuiltins() {
    return kDates;
}
