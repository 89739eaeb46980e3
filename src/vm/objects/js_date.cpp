// Date objects: ECMAScript's time arithmetic with local time equal to UTC.
//
// Time values are reals, but every valid one is a whole number of
// milliseconds within +-8.64e15 < 2^53, so the arithmetic below (floor,
// modulo, products of whole numbers) is exact in double precision: it is
// 64-bit integer arithmetic carried in doubles. YearFromTime starts from an
// estimate and corrects it by whole years; for a time value outside the valid
// range the estimate is refused rather than corrected without end.
//
// Date.parse reads one form, "YYYY-MM-DDTHH:mm:ss.sss" with an offset "+HH:mm"
// only after the milliseconds. The fields are read in that order until one
// does not match ("-" with one digit after it, say); that one and every one
// after it keep their defaults, so the date read so far stands. A text that
// does not begin with a four-digit year holds no date at all: NaN, rather
// than a time value (0) that a real date could have.
#include "vm/objects/js_date.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/base/utf8.h"
#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "vm/exceptions.h"
#include "vm/objects/builtin_values.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

double g_Nan = std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF});

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kMsPerSecond = 1000.0;
constexpr double kMaxTime = 8.64e15;

// a modulo b with the sign of b.
double Modulo(double a, double b) {
    double m = std::fmod(a, b);
    return m < 0 ? m + b : m;
}

// The days before each month in a common year.
constexpr double kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// A new Date object holding the time value.
ZQObjectBase* NewDate(double t) {
    ZQObjectBase* object = JS_NewPlainObject();
    if (object == nullptr) return nullptr;
    object->m_className = "Date";
    object->m_pPrototype = JS_Standard_Builtin_Date_Prototype;
    if (JS_Standard_Builtin_Date_Prototype != nullptr)
        DeterminePotentialRoot(object, JS_Standard_Builtin_Date_Prototype);
    object->Add("[[PrimitiveValue]]", t, 0);
    return object;
}

// The time value of year, month, date, hours, minutes, seconds, ms (the
// components given; the rest take the defaults), with years 0 to 99 read as
// 1900 + year.
double TimeOfComponents(int argc, RValue* args, double defaultYear) {
    double c[7] = {defaultYear, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < argc && i < 7; ++i) c[i] = ZQGetReal(args, i);
    if (!std::isnan(c[0])) {
        double whole = std::trunc(c[0]);
        if (whole >= 0 && whole <= 99) c[0] = 1900 + whole;
    }
    return TimeClip(MakeDate(MakeDay(c[0], c[1], c[2]), MakeTime(c[3], c[4], c[5], c[6])));
}

// Reads `count` digits; false (cursor unchanged) when they are not all there.
bool ReadDigits(const char** cursor, int count, int* value) {
    const char* p = *cursor;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        uint16_t c = utf8_extract_char(&p);
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *cursor = p;
    *value = v;
    return true;
}

// The next character without moving.
uint16_t Peek(const char* cursor) {
    return utf8_extract_char(&cursor);
}

// A separator and its digits; false (cursor unchanged) when they do not
// match.
bool ReadField(const char** cursor, char separator, int digits, int* value) {
    if (Peek(*cursor) != static_cast<uint16_t>(separator)) return false;
    const char* p = *cursor;
    utf8_extract_char(&p);
    if (!ReadDigits(&p, digits, value)) return false;
    *cursor = p;
    return true;
}

} // namespace

// ---- arithmetic

double Day(double t) {
    return std::floor(t / kMsPerDay);
}

double TimeWithinDay(double t) {
    return Modulo(t, kMsPerDay);
}

double DaysInYear(double y) {
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    if (std::fmod(y, 400) == 0) return 366;
    return 365;
}

double DayFromYear(double y) {
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}

double TimeFromYear(double y) {
    return kMsPerDay * DayFromYear(y);
}

double YearFromTime(double t) {
    if (!std::isfinite(t) || std::fabs(t) > 2 * kMaxTime) return g_Nan;
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    // The estimate is within a year or two; each correction moves one year.
    while (TimeFromYear(y) > t) y -= 1;
    while (TimeFromYear(y + 1) <= t) y += 1;
    return y;
}

double InLeapYear(double t) {
    return DaysInYear(YearFromTime(t)) == 366 ? 1 : 0;
}

double DayWithinYear(double t) {
    return Day(t) - DayFromYear(YearFromTime(t));
}

double MonthFromTime(double t) {
    double d = DayWithinYear(t);
    double leap = InLeapYear(t);
    if (d < 31) return 0;
    for (int month = 2; month < 12; ++month)
        if (d < kDaysBeforeMonth[month] + leap) return month - 1;
    return 11;
}

double DateFromTime(double t) {
    double d = DayWithinYear(t);
    int month = static_cast<int>(MonthFromTime(t));
    if (month == 0) return d + 1;
    if (month == 1) return d - 30;
    return d - kDaysBeforeMonth[month] + 1 - InLeapYear(t);
}

double WeekDay(double t) {
    return Modulo(Day(t) + 4, 7);
}

double LocalTime(double t) {
    return t;
}

double UTC(double t) {
    return t;
}

double HourFromTime(double t) {
    return Modulo(std::floor(t / kMsPerHour), 24);
}

double MinFromTime(double t) {
    return Modulo(std::floor(t / kMsPerMinute), 60);
}

double SecFromTime(double t) {
    return Modulo(std::floor(t / kMsPerSecond), 60);
}

double msFromTime(double t) {
    return Modulo(t, kMsPerSecond);
}

double MakeTime(double hour, double min, double sec, double ms) {
    if (!std::isfinite(hour) || !std::isfinite(min) || !std::isfinite(sec) || !std::isfinite(ms))
        return g_Nan;
    return std::floor(sec) * kMsPerSecond + (std::floor(min) * kMsPerMinute + std::floor(hour) * kMsPerHour) +
           std::floor(ms);
}

double MakeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return g_Nan;
    double y = std::floor(year);
    double m = std::floor(month);
    double d = std::floor(date);
    double ym = y + std::floor(m / 12);
    int mn = static_cast<int>(Modulo(m, 12));
    double leap = DaysInYear(ym) == 366 && mn >= 2 ? 1 : 0;
    return DayFromYear(ym) + kDaysBeforeMonth[mn] + leap + d - 1;
}

double MakeDate(double day, double time) {
    if (!std::isfinite(day) || !std::isfinite(time)) return g_Nan;
    return day * kMsPerDay + time;
}

double TimeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return g_Nan;
    return std::floor(t);
}

double DateGetNow() {
    return static_cast<double>(std::time(nullptr)) * kMsPerSecond;
}

// ---- texts

double JS_DateParseText(const char* text) {
    if (text == nullptr) return g_Nan;
    const char* p = text;
    int year = 0;
    if (!ReadDigits(&p, 4, &year)) return g_Nan;
    int fields[6] = {1, 1, 0, 0, 0, 0}; // month, day, hours, minutes, seconds, ms
    const char separators[6] = {'-', '-', 'T', ':', ':', '.'};
    const int widths[6] = {2, 2, 2, 2, 2, 3};
    bool all = true;
    for (int i = 0; i < 6 && all; ++i) all = ReadField(&p, separators[i], widths[i], &fields[i]);
    double offset = 0;
    if (all) {
        uint16_t sign = Peek(p);
        int hours = 0;
        if ((sign == '+' || sign == '-') && ReadField(&p, static_cast<char>(sign), 2, &hours)) {
            int minutes = 0;
            ReadField(&p, ':', 2, &minutes);
            offset = (sign == '-' ? -1 : 1) * (hours * kMsPerHour + minutes * kMsPerMinute);
        }
    }
    return MakeDate(MakeDay(year, fields[0] - 1, fields[1]),
                    MakeTime(fields[2], fields[3], fields[4], fields[5])) -
           offset;
}

bool JS_DateISOText(double t, char* buffer, size_t size) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return false;
    std::snprintf(buffer, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(YearFromTime(t)),
                  static_cast<int>(MonthFromTime(t)) + 1, static_cast<int>(DateFromTime(t)),
                  static_cast<int>(HourFromTime(t)), static_cast<int>(MinFromTime(t)),
                  static_cast<int>(SecFromTime(t)), static_cast<int>(msFromTime(t)));
    return true;
}

// ---- built-ins

BUILTIN(JS_Date_constructor) {
    double t = 0;
    if (argc == 0) {
        t = DateGetNow();
    } else if (argc == 1) {
        t = args[0].Kind() == VALUE_STRING ? JS_DateParseText(ZQGetString(args, 0)) : ZQGetReal(args, 0);
    } else {
        t = TimeOfComponents(argc, args, 0);
        if (g_fDoExceptionUnwind) t = 0;
    }
    if (ZQObjectBase* date = NewDate(t)) JS_ResultObject(result, date);
}

// Date.prototype.toString is not implemented, so this ends in its
// ReferenceError once the conversion reaches it.
BUILTIN(JS_DateCall) {
    RValue date = RValue_Undefined();
    JS_Date_constructor(date, self, other, argc, args);
    if (date.Kind() != VALUE_OBJECT) return;
    F_JS_ToString(result, date);
}

BUILTIN(JS_Date_now) {
    JS_ResultReal(result, DateGetNow());
}

BUILTIN(JS_Date_UTC) {
    JS_ResultReal(result, TimeOfComponents(argc, args, 0));
}

BUILTIN(JS_Date_parse) {
    JS_ResultReal(result, JS_DateParseText(argc >= 1 ? ZQGetString(args, 0) : nullptr));
}

// A NaN time value, or one outside the valid range, has no such text.
BUILTIN(JS_Date_toISOString) {
    RValue value = JS_PrimitiveValueOf(JS_SelfObject(self));
    char text[64];
    if (value.Kind() == VALUE_UNSET || !JS_DateISOText(JS_NumberPayload(value), text, sizeof text)) {
        JSThrowRangeError("NoMessage");
        return;
    }
    ZQCreateString(&result, text);
}

// ---- the tables the set-up installs

namespace {

// Only toISOString is implemented; every other method throws ReferenceError
// "unimplemented function", toString and valueOf included.
const JS_MethodRow kDatePrototypeMethods[] = {
    {"toString", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"toDateString", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"toTimeString", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"toLocaleString", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"toLocaleDateString", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"toLocaleTimeString", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"valueOf", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getTime", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getFullYear", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getUTCFullYear", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getMonth", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getUTCMonth", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getDate", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getUTCDate", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getDay", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getUTCDay", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getHours", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getUTCHours", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getMinutes", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getUTCMinutes", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getSeconds", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getUTCSeconds", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getMilliseconds", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getUTCMilliseconds", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"getTimezoneOffset", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setTime", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setMilliseconds", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setUTCMilliseconds", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setSeconds", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setUTCSeconds", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setMinutes", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setUTCMinutes", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setHours", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setUTCHours", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setDate", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setUTCDate", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setMonth", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setUTCMonth", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setFullYear", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"setUTCFullYear", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"toUTCString", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"toJSON", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"toISOString", JS_Date_toISOString, 0, JS_ATTR_METHOD},
};

const JS_MethodRow kDateConstructorMethods[] = {
    {"now", JS_Date_now, 0, JS_ATTR_NONE},
    {"UTC", JS_Date_UTC, 7, JS_ATTR_NONE},
    {"parse", JS_Date_parse, 0, JS_ATTR_NONE},
};

} // namespace

std::span<const JS_MethodRow> JS_DatePrototypeMethods() {
    return kDatePrototypeMethods;
}

std::span<const JS_MethodRow> JS_DateConstructorMethods() {
    return kDateConstructorMethods;
}
