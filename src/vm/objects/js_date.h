// Date objects of the object runtime: the time arithmetic (local time is
// UTC), the Date constructor and call, Date.now, Date.UTC, Date.parse and
// Date.prototype.toISOString.
#pragma once

#include <cstddef>

#include "core/registries/function_table.h"

class ZQObjectBase;

// The NaN the Date operations return (every bit but the sign set).
extern double g_Nan;

// The time arithmetic on time values (reals of milliseconds since
// 1970-01-01T00:00:00 UTC).
double Day(double t);
double TimeWithinDay(double t);
double DaysInYear(double y);
double DayFromYear(double y);
double TimeFromYear(double y);
double YearFromTime(double t);
double InLeapYear(double t);
double DayWithinYear(double t);
double MonthFromTime(double t);
double DateFromTime(double t);
double WeekDay(double t);
double LocalTime(double t);
double UTC(double t);
double HourFromTime(double t);
double MinFromTime(double t);
double SecFromTime(double t);
double msFromTime(double t);
double MakeTime(double hour, double min, double sec, double ms);
double MakeDay(double year, double month, double date);
double MakeDate(double day, double time);
double TimeClip(double t);
// The clock in whole seconds, as milliseconds.
double DateGetNow();

// Date.parse of a text: the fields up to the first that does not match, the
// rest at their defaults; NaN when the text does not start with a four-digit
// year.
double JS_DateParseText(const char* text);
// The toISOString text of a time value into buffer (at least 32 bytes);
// false for NaN and values outside +-8.64e15.
bool JS_DateISOText(double t, char* buffer, size_t size);

BUILTIN(JS_DateCall);
BUILTIN(JS_Date_constructor);
BUILTIN(JS_Date_now);
BUILTIN(JS_Date_UTC);
BUILTIN(JS_Date_parse);
BUILTIN(JS_Date_toISOString);
