// Argument getters: one table of getter x kind with results and messages,
// short argument vectors, the scratch texts of ZQGetString, and nesting of
// the call gate, also under the collector.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/object_hooks.h"
#include "error_capture.h"
#include "test_values.h"

namespace {

// Zero-fills the entry, then copies the name with snprintf, which cuts it to fit f_name and always
// ends it with a NUL; that name is how each message below begins, as in "draw_thing argument 2
// ...".
RFunction MakeEntry(const char* name) {
    RFunction entry = {};
    std::snprintf(entry.f_name, sizeof entry.f_name, "%s", name);
    entry.f_argnumb = -1;
    entry.f_reserved = -1;
    return entry;
}

// The format attribute lets the compiler check each call's arguments against its printf format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Output longer than 127 characters is cut by vsnprintf; the numbers printed here are far
    // shorter.
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The nine getters, each giving its result as text.
struct Getter {
    // Used only in the trace, to name the failing cell.
    const char* name;
    // The tail each message must end with after "expecting ".
    const char* expecting;
    // Turns the getter's result into text, so that one table of strings can hold the results of
    // all nine getters.
    std::string (*read)(const RValue* args, int index);
};

const Getter kGetters[] = {
    {"ZQGetReal", "a Number (ZQGR)", [](const RValue* a, int i) { return Format("%.17g", ZQGetReal(a, i)); }},
    {"ZQGetFloat", "a Number (ZQGF)",
     [](const RValue* a, int i) { return Format("%.9g", static_cast<double>(ZQGetFloat(a, i))); }},
    {"ZQGetInt32", "a Number (ZQGI32)",
     [](const RValue* a, int i) { return Format("%d", ZQGetInt32(a, i)); }},
    {"ZQGetUint32", "a Number (ZQGU32)",
     [](const RValue* a, int i) { return Format("%u", ZQGetUint32(a, i)); }},
    {"ZQGetInt64", "a Number", [](const RValue* a, int i) { return Format("%" PRId64, ZQGetInt64(a, i)); }},
    {"ZQGetBool", "a Number (ZQGB)",
     [](const RValue* a, int i) { return std::string(ZQGetBool(a, i) ? "true" : "false"); }},
    {"ZQGetPtrOrInt", "a Number or Pointer",
     [](const RValue* a, int i) { return Format("%" PRIdPTR, ZQGetPtrOrInt(a, i)); }},
    {"ZQGetPtr", "a Pointer",
     [](const RValue* a, int i) { return std::string(ZQGetPtr(a, i) ? "ptr" : "null"); }},
    {"ZQGetString", "a String (ZQGS)",
     [](const RValue* a, int i) {
         // The getter can return null, for example for an undefined argument or a string value
         // with nothing behind it, so null is printed as "null" to match its fallback.
         const char* text = ZQGetString(a, i);
         return std::string(text != nullptr ? text : "null");
     }},
};
// Derived from the table, so kFallbacks and the per-row size check follow any change to kGetters.
constexpr int kGetterCount = sizeof kGetters / sizeof kGetters[0];
// What each getter gives back after raising its message.
const char* const kFallbacks[kGetterCount] = {"0", "0", "0", "0", "0", "false", "-1", "null", "null"};

// Only the VALUE_OBJECT rows use it; with no primitive hook set, most getters report it as
// "unknown".
ZQObjectBase g_plainObject;
// Only its address matters: the pointer row expects ZQGetPtrOrInt to give back that address as an
// integer.
int g_pointee;

} // namespace

// Each cell is the getter's result, or "!" and the kind name its message
// prints (the getter then returns its fallback).
TEST(Arguments, GetterByKindTable) {
    RValue ptr = OfKind(VALUE_PTR);
    ptr.ptr = &g_pointee;
    // The address differs from run to run, so the expected PtrOrInt cell is built at run time.
    const std::string address = Format("%" PRIdPTR, reinterpret_cast<intptr_t>(&g_pointee));
    RValue object = OfKind(VALUE_OBJECT);
    object.pObj = &g_plainObject;

    struct Row {
        RValue value;
        std::vector<std::string> cells; // Real Float Int32 Uint32 Int64 Bool PtrOrInt Ptr String
    } rows[] = {
        {Real(2.5), {"2.5", "2.5", "2", "2", "2", "true", "2", "!number", "2.50"}},
        {Real(-1), {"-1", "-1", "-1", "4294967295", "-1", "false", "-1", "!number", "-1"}},
        {Real(3e9),
         {"3000000000", "3e+09", "-1294967296", "3000000000", "3000000000", "true", "3000000000", "!number",
          "3000000000"}},
        {Real(0.5), {"0.5", "0.5", "0", "0", "0", "false", "0", "!number", "0.50"}},
        {Real(0.51), {"0.51000000000000001", "0.50999999", "0", "0", "0", "true", "0", "!number", "0.51"}},
        {Real(NAN),
         {"nan", "nan", "0", "0", "-9223372036854775808", "true", "-9223372036854775808", "!number", "nan"}},
        {Bool(true), {"1", "1", "1", "1", "1", "true", "!bool", "!bool", "1"}},
        {Int32(-3), {"-3", "-3", "-3", "4294967293", "-3", "false", "-3", "!int32", "-3"}},
        {Int64((int64_t{1} << 40) + 5),
         {"1099511627781", "1.09951163e+12", "5", "5", "1099511627781", "true", "1099511627781", "!int64",
          "1099511627781"}},
        {Str("12"), {"12", "!string", "12", "12", "12", "!string", "!string", "!string", "12"}},
        {Str(" 0x10 "), {"16", "!string", "16", "16", "16", "!string", "!string", "!string", " 0x10 "}},
        {Str("abc"),
         {"nan", "!string", "0", "0", "-9223372036854775808", "!string", "!string", "!string", "abc"}},
        {OfKind(VALUE_STRING), {"0", "!string", "0", "0", "0", "!string", "!string", "!string", "null"}},
        {RValue_Undefined(),
         {"!undefined", "!undefined", "!undefined", "!undefined", "!undefined", "!undefined", "!undefined",
          "!undefined", "!undefined"}},
        {OfKind(VALUE_ARRAY),
         {"!array", "!array", "!array", "!array", "!array", "!array", "!array", "!array", "!array"}},
        {ptr, {"!ptr", "!ptr", "!ptr", "!ptr", "!ptr", "!ptr", address, "ptr", "!ptr"}},
        {object,
         {"!unknown", "!object", "!unknown", "!unknown", "!unknown", "!object", "!object", "!object", ""}},
        {OfKind(VALUE_UNSET),
         {"!unknown", "!unknown", "!unknown", "!unknown", "!unknown", "!unknown", "!unknown", "!unknown",
          "!unknown"}},
        {OfKind(VALUE_NULL),
         {"!null", "!null", "!null", "!null", "!null", "!null", "!null", "!null", "!null"}},
        {OfKind(VALUE_VEC3),
         {"!vec3", "!vec3", "!vec3", "!vec3", "!vec3", "!vec3", "!vec3", "!vec3", "!vec3"}},
        {OfKind(VALUE_ACCESSOR),
         {"!accessor", "!accessor", "!accessor", "!accessor", "!accessor", "!accessor", "!accessor",
          "!accessor", "!accessor"}},
        {OfKind(VALUE_ITERATOR),
         {"!iterator", "!iterator", "!iterator", "!iterator", "!iterator", "!iterator", "!iterator",
          "!iterator", "!iterator"}},
    };

    ErrorCapture errors;
    RFunction entry = MakeEntry("draw_thing");
    for (Row& row : rows) {
        // The value sits at index 1, and messages count from one, so every failing cell's message
        // says "argument 2".
        RValue args[2] = {Real(0), row.value};
        ASSERT_EQ(row.cells.size(), static_cast<size_t>(kGetterCount));
        for (int g = 0; g < kGetterCount; ++g) {
            SCOPED_TRACE(std::string(kGetters[g].name) + " of " + KindName(&row.value) + " cell " +
                         row.cells[g]);
            errors.Clear();
            // Opened anew for each cell and closed at the end of the iteration; while open, the
            // message names the entry, and any texts made for the cell are freed when it closes.
            ZQBuiltinCall call(&entry, args, 2);
            std::string result = kGetters[g].read(args, 1);
            const std::string& cell = row.cells[g];
            // A "!" cell means a message: "!number" under ZQGetPtr expects the fallback "null" and
            // the text "(number) expecting a Pointer".
            if (cell[0] == '!') {
                EXPECT_EQ(result, kFallbacks[g]);
                ASSERT_EQ(errors.Count(), 1);
                EXPECT_EQ(errors.LastMessage(), "draw_thing argument 2 incorrect type (" + cell.substr(1) +
                                                    ") expecting " + kGetters[g].expecting);
            } else {
                EXPECT_EQ(result, cell);
                EXPECT_EQ(errors.Count(), 0) << errors.LastMessage();
            }
        }
        // Freed only after all nine getters have read the value.
        FREE_RValue(&row.value);
    }
    ZQObjectBase callable;
    // A script-ref object is reported as "method" rather than "unknown" or "object", as the
    // expected message below shows.
    callable.m_kind = OBJECT_KIND_SCRIPTREF;
    RValue method = OfKind(VALUE_OBJECT);
    method.pObj = &callable;
    ZQBuiltinCall call(&entry, &method, 1);
    ZQGetFloat(&method, 0);
    EXPECT_EQ(errors.LastMessage(),
              "draw_thing argument 1 incorrect type (method) expecting a Number (ZQGF)");
}

TEST(Arguments, ObjectsConvertThroughTheirPrimitiveValue) {
    // With the hook set, an object converts through the value the hook writes: 7.75 as a Real, cut
    // to 7 for the integer getters. The hint must be 0.
    g_ObjectHooks.toPrimitive = [](ZQObjectBase*, RValue& out, int hint) {
        EXPECT_EQ(hint, 0);
        out = RValue_Real(7.75);
        return 0;
    };
    RValue object = OfKind(VALUE_OBJECT);
    object.pObj = &g_plainObject;
    EXPECT_EQ(ZQGetReal(&object, 0), 7.75);
    EXPECT_EQ(ZQGetInt32(&object, 0), 7);
    EXPECT_EQ(ZQGetInt64(&object, 0), 7);
    // Reset so that later tests see objects with no primitive conversion again.
    g_ObjectHooks.toPrimitive = nullptr;
}

TEST(Arguments, ShortCallsReadUndefinedNotPastTheVector) {
    ErrorCapture errors;
    RFunction entry = MakeEntry("instance_create");
    // Heap-allocated with exactly one element, so that a read at index 1 or beyond is outside the
    // allocation.
    auto args = std::make_unique<RValue[]>(1); // exactly one value: the sanitizer sees any read past it
    args[0] = Real(4);
    {
        ZQBuiltinCall call(&entry, args.get(), 1);
        EXPECT_EQ(ZQGetReal(args.get(), 0), 4.0);
        // Index 1 is past the count of 1, so it is taken as undefined and gives the fallback 0
        // with a message.
        EXPECT_EQ(ZQGetReal(args.get(), 1), 0.0);
        EXPECT_EQ(errors.LastMessage(),
                  "instance_create argument 2 incorrect type (undefined) expecting a Number (ZQGR)");
        EXPECT_EQ(ZQGetString(args.get(), 2), nullptr);
        EXPECT_EQ(errors.LastMessage(),
                  "instance_create argument 3 incorrect type (undefined) expecting a String (ZQGS)");
        // A negative index is treated as undefined too; the message then counts it as argument 0,
        // that is, the index plus one.
        EXPECT_EQ(ZQGetInt32(args.get(), -1), 0);
        EXPECT_EQ(errors.LastMessage(),
                  "instance_create argument 0 incorrect type (undefined) expecting a Number (ZQGI32)");
    }
    // With no outer call, closing the gate leaves both globals null.
    EXPECT_EQ(g_pFunction, nullptr);
    EXPECT_EQ(g_pFunctionArgs, nullptr);
}

TEST(Arguments, StringsAreSharedAndOtherTextsLiveForTheCall) {
    RFunction outer = MakeEntry("outer");
    RFunction inner = MakeEntry("inner");
    RValue args[2] = {Str("shared"), Real(2.5)};
    {
        ZQBuiltinCall call(&outer, args, 2);
        const char* first = ZQGetString(args, 0);
        // A string argument gives back the string's own storage, so no scratch text is made and
        // repeated reads return the same pointer.
        EXPECT_EQ(first, args[0].pRefString->Get());
        EXPECT_EQ(ZQGetString(args, 0), first);
        EXPECT_EQ(ZQArgumentScratch_Count(), 0);

        // A number is formatted into a new scratch text on every read: two reads leave two texts.
        const char* number = ZQGetString(args, 1);
        EXPECT_STREQ(number, "2.50");
        EXPECT_NE(ZQGetString(args, 1), number) << "each call makes a new text";
        EXPECT_EQ(ZQArgumentScratch_Count(), 2);
        {
            // The nested gate makes inner the current function; its own text brings the count to
            // three.
            ZQBuiltinCall nested(&inner, args + 1, 1);
            EXPECT_EQ(g_pFunction, &inner);
            ZQGetString(args + 1, 0);
            EXPECT_EQ(ZQArgumentScratch_Count(), 3);
        }
        EXPECT_EQ(g_pFunction, &outer);
        EXPECT_EQ(ZQArgumentScratch_Count(), 2) << "the nested call freed only its own text";
        // The outer call's text stays readable after the nested gate closes.
        EXPECT_STREQ(number, "2.50");
    }
    // Closing the outer gate frees the texts made during it.
    EXPECT_EQ(ZQArgumentScratch_Count(), 0);

    // Outside any call the texts wait for the per-step release.
    ZQGetString(args, 1);
    // Made outside any call, the text waits for ZQArgumentScratch_Release.
    EXPECT_EQ(ZQArgumentScratch_Count(), 1);
    ZQArgumentScratch_Release();
    EXPECT_EQ(ZQArgumentScratch_Count(), 0);
    FREE_RValue(&args[0]);
}

// While the collector runs, a gate opens with its context on the collector's
// context stack (null for a built-in); its close takes it off and frees the
// call's texts, whether it made any or not. Texts made outside any call
// stay for the step's release, which frees nothing while a call is open.
TEST(Arguments, AGateUnderTheCollectorClosesItsContextAndItsTexts) {
    // Switches on the collector flag; it is switched off before the test ends so later tests run
    // without it.
    g_fJSGarbageCollection = true;
    RFunction entry = MakeEntry("outer");
    ZQObjectBase caller;
    ZQObjectBase holder;
    RValue number = Real(7);
    // This text is made before any gate opens, so it stays at a count of one through both passes
    // of the loop.
    ZQGetString(&number, 0);
    EXPECT_EQ(ZQArgumentScratch_Count(), 1);
    {
        // Pushes caller, so the top goes back to caller once each built-in gate closes.
        ContextStackScope callers(&caller);
        for (bool makeText : {false, true}) {
            SCOPED_TRACE(makeText ? "texts made" : "no text made");
            {
                ZQBuiltinCall call(&entry, &number, 1);
                EXPECT_EQ(GetContextStackTop(), nullptr);
                if (makeText) ZQGetString(&number, 0);
                {
                    // A native call with a holder puts the holder on top of the context stack.
                    ZQNativeCall method(nullptr, &number, 1, &holder);
                    EXPECT_EQ(GetContextStackTop(), &holder);
                    if (makeText) ZQGetString(&number, 0);
                    ZQArgumentScratch_Release();
                    // Three is this pass's two texts plus the one made before the gate; one is
                    // that earlier text alone.
                    EXPECT_EQ(ZQArgumentScratch_Count(), makeText ? 3 : 1) << "nothing goes inside a call";
                }
                EXPECT_EQ(GetContextStackTop(), nullptr);
                ZQArgumentScratch_Release();
                // The native gate freed its own text on closing, leaving the built-in's text and
                // the earlier one.
                EXPECT_EQ(ZQArgumentScratch_Count(), makeText ? 2 : 1) << "nothing goes inside a call";
            }
            EXPECT_EQ(GetContextStackTop(), &caller);
            EXPECT_EQ(ZQArgumentScratch_Count(), 1);
        }
    }
    g_fJSGarbageCollection = false;
    // With every gate closed, the release frees the text made before the loop.
    ZQArgumentScratch_Release();
    EXPECT_EQ(ZQArgumentScratch_Count(), 0);
}
