/* The native library the extension tests call: a function of every call
 * family (reals and texts in, a real or a text out, up to sixteen reals),
 * init and final counters, and the callbacks a library may register to
 * raise asynchronous events. Built by the project itself as a small shared
 * library beside the test programs. */
#include <stdio.h>
#include <string.h>

typedef void (*EventCallback)(int map, int subtype);
typedef int (*MapCallback)(int count, ...);
typedef void (*AddRealCallback)(int map, char* key, double value);
typedef void (*AddTextCallback)(int map, char* key, char* value);

static EventCallback s_post;
static MapCallback s_makeMap;
static AddRealCallback s_addReal;
static AddTextCallback s_addText;
static int s_registered;
static int s_inits;
static int s_finals;
static char s_text[256];

double ext_add4(double a, double b, double c, double d) {
    return a + b + c + d;
}

double ext_seven(void) {
    return 7.0;
}

const char* ext_hello(void) {
    return "hello";
}

const char* ext_null_text(void) {
    return NULL;
}

/* -1 for a null text, so a test can tell null from empty. */
double ext_length(const char* text) {
    return text != NULL ? (double)strlen(text) : -1.0;
}

/* The one shared buffer: a test checks that its result was copied. */
const char* ext_join(const char* text, double number) {
    snprintf(s_text, sizeof s_text, "%s%g", text != NULL ? text : "(null)", number);
    return s_text;
}

double ext_mix(double a, const char* b, double c, const char* d) {
    return a * 1000.0 + (double)strlen(b) * 100.0 + c * 10.0 + (double)strlen(d);
}

const char* ext_four_texts(const char* a, const char* b, const char* c, const char* d) {
    snprintf(s_text, sizeof s_text, "%s|%s|%s|%s", a, b, c, d);
    return s_text;
}

/* Weighted by position, so an argument out of place changes the sum. */
double ext_weigh5(double a, double b, double c, double d, double e) {
    return a * 1 + b * 2 + c * 3 + d * 4 + e * 5;
}

double ext_weigh16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
                   double a9, double a10, double a11, double a12, double a13, double a14, double a15,
                   double a16) {
    return a1 * 1 + a2 * 2 + a3 * 3 + a4 * 4 + a5 * 5 + a6 * 6 + a7 * 7 + a8 * 8 + a9 * 9 + a10 * 10 +
           a11 * 11 + a12 * 12 + a13 * 13 + a14 * 14 + a15 * 15 + a16 * 16;
}

const char* ext_text8(double a, double b, double c, double d, double e, double f, double g, double h) {
    snprintf(s_text, sizeof s_text, "%g,%g,%g,%g,%g,%g,%g,%g", a, b, c, d, e, f, g, h);
    return s_text;
}

double ext_init(void) {
    return ++s_inits;
}

double ext_final(void) {
    return ++s_finals;
}

double ext_init_with_argument(double x) {
    s_inits += 100 + (int)x;
    return s_inits;
}

double ext_inits(void) {
    return s_inits;
}

double ext_finals(void) {
    return s_finals;
}

double ext_reset_counters(void) {
    s_inits = s_finals = s_registered = 0;
    return 0;
}

double ext_RegisterCallbacks(EventCallback post, MapCallback makeMap, AddRealCallback addReal,
                             AddTextCallback addText) {
    s_post = post;
    s_makeMap = makeMap;
    s_addReal = addReal;
    s_addText = addText;
    ++s_registered;
    return 1;
}

double ext_registered(void) {
    return s_registered;
}

/* Raises an asynchronous event of `subtype` with a map made through the
 * callbacks: source (text), value 42 (real), name "ext" (text). */
double ext_raise_event(double subtype) {
    if (s_post == NULL) return -1;
    int map = s_makeMap(1, "source", 0.0, "corvane");
    s_addReal(map, "value", 42.0);
    s_addText(map, "name", "ext");
    s_post(map, (int)subtype);
    return map;
}
