// Native library calls on the library this build makes (libcorvane_ext_test.so
// beside the test programs): every call family, the signature limits, shared
// handles and freeing, the callbacks a library registers, "-ext", and the
// external_* built-ins with their reports.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_settings.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "engine/misc_builtins.h"
#include "error_capture.h"
#include "function_call.h"
#include "http_delivery.h"
#include "io/extensions/native_calls.h"
#include "library/library_builtins.h"
#include "temp_save_area.h"
#include "test_values.h"

namespace {

// Found beside the executable under its own name, and through the ".so"
// forms from a name with another extension.
constexpr const char* kLibrary = "libcorvane_ext_test.so";
constexpr const char* kOtherName = "corvane_ext_test.dll";

// Declares a function of the test library with one type per argument (0 a real, 1 a text). The
// vector is taken by value, so its data stays valid through the call. `text` asks for a text
// result. Returns the new index, or -1 when the definition is refused.
int Define(const char* symbol, std::vector<int> types, bool text = false, int convention = 0) {
    return DLL_Define(kLibrary, symbol, convention, static_cast<int>(types.size()), types.data(), text);
}

// Passes the arguments' count and storage to DLL_Call and returns what it wrote into a fresh
// value. In the tests below, a call that calls nothing comes back as number:0.
ZQRValue CallDefined(int index, std::vector<ZQRValue> args) {
    ZQRValue result;
    DLL_Call(index, static_cast<int>(args.size()), args.data(), &result);
    return result;
}

class NativeCalls : public ::testing::Test {
protected:
    // Resetting the library's counters before each test lets a test read ext_registered from zero.
    // If the library is not found, the first Define fails and the test stops here.
    void SetUp() override {
        ExtDisabled = false;
        const int reset = Define("ext_reset_counters", {});
        ASSERT_GE(reset, 0) << "the test library must lie beside the test program";
        CallDefined(reset, {});
    }
    // CallsThatCallNothing sets the global -ext flag; clearing it again keeps later tests from
    // calling nothing.
    void TearDown() override { ExtDisabled = false; }
};

} // namespace

// Each case is defined and called once under convention 0 and once under 1, so every definition
// adds a new index.
TEST_F(NativeCalls, EveryFamilyAnswers) {
    struct Case {
        const char* symbol;
        std::vector<int> types; // 1 text
        bool textResult;
        std::vector<ZQRValue> args;
        std::string expected; // Describe() of the result
    };
    std::vector<Case> cases;
    cases.push_back({"ext_seven", {}, false, {}, "number:7"});
    cases.push_back({"ext_hello", {}, true, {}, "string:hello"});
    // A null text result still comes back as a string, one that describes as empty.
    cases.push_back({"ext_null_text", {}, true, {}, "string:"});
    cases.push_back({"ext_length", {1}, false, {ZQRValue("corvane")}, "number:7"});
    // A real where the library expects a text reaches it as null, so ext_length answers -1 rather
    // than a length.
    cases.push_back({"ext_length", {1}, false, {ZQRValue(3.0)}, "number:-1"});
    // A string in a real slot is read as its number: "n=" joined with 2.5 by %g gives n=2.5. In
    // the next case an array in that slot becomes 0, giving x0.
    cases.push_back({"ext_join", {1, 0}, true, {ZQRValue("n="), ZQRValue("2.5")}, "string:n=2.5"});
    cases.push_back({"ext_join", {1, 0}, true, {ZQRValue("x"), RealArray({1, 2})}, "string:x0"});
    // ext_mix weighs its arguments by place: 3*1000 + strlen("ab")*100 + 4*10 + strlen("xyz") =
    // 3000+200+40+3 = 3243.
    cases.push_back({"ext_mix",
                     {0, 1, 0, 1},
                     false,
                     {ZQRValue(3.0), ZQRValue("ab"), ZQRValue(4.0), ZQRValue("xyz")},
                     "number:3243"});
    cases.push_back({"ext_four_texts",
                     {1, 1, 1, 1},
                     true,
                     {ZQRValue("a"), ZQRValue("b"), ZQRValue("c"), ZQRValue("d")},
                     "string:a|b|c|d"});
    // A 32-bit integer, a 64-bit integer and a boolean are all passed as reals: 1+2+3+1 = 7.
    cases.push_back(
        {"ext_add4", {0, 0, 0, 0}, false, {ZQRValue(1.0), I32(2), I64(3), ZQRValue(true)}, "number:7"});
    // The weights 1 to 5 catch an argument out of place: 1+2+3+4+2*5 = 20.
    cases.push_back({"ext_weigh5",
                     {0, 0, 0, 0, 0},
                     false,
                     {ZQRValue(1.0), ZQRValue(1.0), ZQRValue(1.0), ZQRValue(1.0), ZQRValue(2.0)},
                     "number:20"});
    std::vector<ZQRValue> sixteen;
    // Only the sixteenth argument is 1, so a sum of 16 shows it reached the last place.
    for (int i = 0; i < 16; ++i) sixteen.emplace_back(i == 15 ? 1.0 : 0.0);
    cases.push_back({"ext_weigh16", std::vector<int>(16, 0), false, sixteen, "number:16"});
    std::vector<ZQRValue> eight;
    for (int i = 1; i <= 8; ++i) eight.emplace_back(static_cast<double>(i));
    // The eight reals 1 to 8 come back printed with %g in the order they were passed.
    cases.push_back({"ext_text8", std::vector<int>(8, 0), true, eight, "string:1,2,3,4,5,6,7,8"});

    for (int convention : {0, 1})
        for (Case& c : cases) {
            SCOPED_TRACE(std::string(c.symbol) + " convention " + std::to_string(convention));
            const int index = Define(c.symbol, c.types, c.textResult, convention);
            ASSERT_GE(index, 0);
            EXPECT_EQ(Describe(CallDefined(index, c.args)), c.expected);
        }
}

// ext_join writes each result into its one static buffer. The first value still reading a1 after
// the second call shows the text was copied when the first call returned.
TEST_F(NativeCalls, TextResultsAreCopiedOrNull) {
    const int join = Define("ext_join", {1, 0}, true);
    ZQRValue first = CallDefined(join, {ZQRValue("a"), ZQRValue(1.0)});
    ZQRValue second = CallDefined(join, {ZQRValue("b"), ZQRValue(2.0)});
    EXPECT_EQ(TextOf(first), "a1") << "the library reused its buffer; the value kept its copy";
    EXPECT_EQ(TextOf(second), "b2");
    ZQRValue none = CallDefined(Define("ext_null_text", {}, true), {});
    ASSERT_EQ(none.Kind(), VALUE_STRING);
    ASSERT_NE(none.pRefString, nullptr);
    EXPECT_EQ(none.pRefString->Get(), nullptr) << "a null result is a string without text";
}

TEST_F(NativeCalls, SignatureLimits) {
    EXPECT_GE(Define("ext_weigh16", std::vector<int>(16, 0)), 0);
    EXPECT_EQ(Define("ext_weigh16", std::vector<int>(17, 0)), -1) << "17 arguments";
    EXPECT_EQ(Define("ext_weigh5", {0, 0, 1, 0, 0}), -1) << "a text among five";
    EXPECT_EQ(Define("ext_weigh5", {0, 0, 2, 0, 0}), -1) << "any non-zero type counts as a text there";
    EXPECT_GE(Define("ext_four_texts", {1, 1, 1, 1}, true), 0);
    EXPECT_EQ(Define("no_such_symbol", {}), -1);
    EXPECT_GE(DLL_Define("libcorvane_ext_test.dylib", "ext_seven", 0, 0, nullptr, false), 0)
        << "the <base>.so form";
    EXPECT_EQ(DLL_Define("corvane_no_such_library", "ext_seven", 0, 0, nullptr, false), -1);
    EXPECT_EQ(DLL_Define("corvane_no_such_library.dll", "ext_seven", 0, 0, nullptr, false), -1);
}

// An argument count unlike the defined one, index -1, and DLL_Count() (one past the last index)
// all return number:0 without calling.
TEST_F(NativeCalls, CallsThatCallNothing) {
    const int add = Define("ext_add4", {0, 0, 0, 0});
    EXPECT_EQ(Describe(CallDefined(add, {ZQRValue(1.0)})), "number:0") << "another argument count";
    EXPECT_EQ(Describe(CallDefined(-1, {})), "number:0");
    EXPECT_EQ(Describe(CallDefined(DLL_Count(), {})), "number:0");
    // An argument count of -1 is accepted at definition, but calls to that function do nothing.
    const int any = DLL_Define(kLibrary, "ext_seven", 0, -1, nullptr, false);
    ASSERT_GE(any, 0) << "a function taking any number is defined";
    EXPECT_EQ(Describe(CallDefined(any, {})), "number:0") << "but never called";
    // With -ext set a definition still succeeds, but its call returns number:0 instead of hello.
    ExtDisabled = true;
    const int seven = Define("ext_hello", {}, true);
    EXPECT_EQ(Describe(CallDefined(seven, {})), "number:0") << "-ext calls nothing";
}

TEST_F(NativeCalls, SharedHandleAndFree) {
    std::string path;
    // The .dll name is defined through its lib<base>.so form. TryLoadModule on kLibrary then
    // returns the very same handle.
    const int seven = DLL_Define(kOtherName, "ext_seven", 0, 0, nullptr, false);
    const int hello = DLL_Define(kOtherName, "ext_hello", 0, 0, nullptr, true);
    ASSERT_GE(seven, 0) << "the lib<base>.so form";
    ASSERT_GE(hello, 0);
    // TryLoadModule also reports the full path it opened. That path is the key DLL_Free expects.
    void* handle = TryLoadModule(kLibrary, &path);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(path.substr(path.rfind('/') + 1), kLibrary);
    EXPECT_EQ(TryLoadModule(kLibrary, &path), handle) << "an open library is reused";
    EXPECT_EQ(Describe(CallDefined(seven, {})), "number:7");

    // A path that matches no open library frees nothing, so the function still answers 7.
    DLL_Free("not the recorded path");
    EXPECT_EQ(Describe(CallDefined(seven, {})), "number:7");
    // Freeing by the recorded path stops both functions defined from that handle, not only the one
    // called.
    DLL_Free(path.c_str());
    EXPECT_EQ(Describe(CallDefined(seven, {})), "number:0");
    EXPECT_EQ(Describe(CallDefined(hello, {})), "number:0");
    const int again = DLL_Define(kOtherName, "ext_seven", 0, 0, nullptr, false);
    EXPECT_EQ(Describe(CallDefined(again, {})), "number:7") << "defining again opens the library anew";
}

// Defining ext_RegisterCallbacks makes the program call it once at definition, handing the library
// its four callbacks. ext_registered counts those calls.
TEST_F(NativeCalls, RegisteredCallbacksRaiseEvents) {
    const int registered = Define("ext_registered", {});
    EXPECT_EQ(Num(CallDefined(registered, {})), 0.0);
    const int callbacks = Define("ext_RegisterCallbacks", {0, 0, 0, 0});
    ASSERT_GE(callbacks, 0);
    EXPECT_EQ(Num(CallDefined(registered, {})), 1.0) << "called once, at its definition";
    // A later call is an ordinary call with the four reals given, and it replaces the callbacks
    // the library stored.
    EXPECT_EQ(Describe(CallDefined(callbacks, {ZQRValue(0.0), ZQRValue(0.0), ZQRValue(0.0), ZQRValue(0.0)})),
              "number:1")
        << "later calls are ordinary (the library takes null callbacks)";
    // Defining it again runs the definition-time registration anew, restoring the callbacks
    // overwritten just above. Without this, ext_raise_event would find no post callback and return
    // -1.
    Define("ext_RegisterCallbacks", {});
    const int raise = Define("ext_raise_event", {0});
    // The library builds its map through the callbacks (source "corvane", value 42, name "ext")
    // and posts it with subtype 70. DeliverRequests then yields exactly that one map.
    CallDefined(raise, {ZQRValue(70.0)});
    std::vector<DeliveredMap> maps = DeliverRequests();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].subtype, 70);
    EXPECT_EQ(maps[0].Text("source"), "corvane");
    EXPECT_EQ(maps[0].Text("name"), "ext");
    EXPECT_EQ(maps[0].Num("value"), 42.0);
}

// ---- the built-ins

namespace {

// Also registers the misc built-ins, so Call can reach the external_* functions by name.
class ExternalBuiltins : public NativeCalls {
protected:
    void SetUp() override {
        NativeCalls::SetUp();
        InitMiscFunctions();
    }
};

std::vector<ZQRValue> Values(std::initializer_list<ZQRValue> values) {
    return std::vector<ZQRValue>(values);
}

} // namespace

// external_define takes library, symbol, convention, result type, argument count, then one type
// per argument. Every refusal returns -1 and shows a report, but counts no fatal error.
TEST_F(ExternalBuiltins, DefineChecksAndReports) {
    struct Case {
        const char* what;
        std::vector<ZQRValue> args;
        const char* report; // null: defined
    };
    // Five leading values plus seventeen types; the count of 17 matches, so only the
    // sixteen-argument limit can refuse it.
    std::vector<ZQRValue> seventeen = Values({kLibrary, "ext_weigh16", 0, 0, 17});
    for (int i = 0; i < 17; ++i) seventeen.emplace_back(0);
    std::vector<ZQRValue> sixteen = Values({kLibrary, "ext_weigh16", 0, 0, 16});
    for (int i = 0; i < 16; ++i) sixteen.emplace_back(0);
    const std::vector<Case> cases = {
        {"four arguments", Values({kLibrary, "ext_seven", 0, 0}),
         "Wrong number of arguments to external_define()"},
        {"count 2 with one type", Values({kLibrary, "ext_length", 0, 0, 2, 1}),
         "Wrong number of arguments to external_define()"},
        {"17 arguments", seventeen, "DLL functions can have at most 16 arguments"},
        {"a text among five", Values({kLibrary, "ext_weigh5", 0, 0, 5, 0, 1, 0, 0, 0}),
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {"type 2 among five", Values({kLibrary, "ext_weigh5", 0, 0, 5, 0, 0, 2, 0, 0}),
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {"a missing symbol", Values({kLibrary, "no_such_symbol", 0, 0, 0}),
         "Error defining an external function."},
        {"type 2 among four is real", Values({kLibrary, "ext_add4", 0, 0, 4, 2, 0, 0, 0}), nullptr},
        {"16 reals", sixteen, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorCapture errors;
        ZQRValue id = Call("external_define", c.args);
        if (c.report != nullptr) {
            EXPECT_EQ(Num(id), -1.0);
            EXPECT_TRUE(errors.ShownContains(c.report)) << errors.LastShown();
            EXPECT_EQ(errors.Count(), 0) << "not fatal";
        } else {
            EXPECT_GE(Num(id), 0.0);
            EXPECT_TRUE(errors.Shown().empty()) << errors.LastShown();
        }
    }
}

// Ids from external_define come from the same table DLL_Define fills, so the first one equals
// DLL_Count() taken just before.
TEST_F(ExternalBuiltins, DefineAndCall) {
    ErrorCapture errors;
    const int first = DLL_Count();
    ZQRValue add = Call("external_define", Values({kLibrary, "ext_add4", 1, 0, 4, 0, 0, 0, 0}));
    EXPECT_EQ(Num(add), first) << "ids count on in the one table";
    // Convention 1, a real result and four reals: 1+2+3+4 = 10.
    EXPECT_EQ(Describe(Call("external_call", Values({add, 1, 2, 3, 4}))), "number:10");
    EXPECT_EQ(Describe(Call("external_call", Values({add, 1, 2, 3, 4, 5}))), "number:0") << "one too many";
    // For an id that was never defined, external_call answers -1 while external_call0 answers 0.
    EXPECT_EQ(Describe(Call("external_call", Values({-3}))), "number:-1");
    EXPECT_EQ(Describe(Call("external_call0", Values({-3}))), "number:0");

    // The numbered forms take library, symbol, one type per argument, then the result type. So (1,
    // 0, 1) means a text and a real in, a text out: "v" and 9 give v9.
    ZQRValue join = Call("external_define2", Values({kOtherName, "ext_join", 1, 0, 1}));
    EXPECT_EQ(Describe(Call("external_call2", Values({join, "v", 9}))), "string:v9");
    ZQRValue hello = Call("external_define0", Values({kLibrary, "ext_hello", 1}));
    EXPECT_EQ(Describe(Call("external_call", Values({hello}))), "string:hello");
    ZQRValue text8 = Call("external_define8", Values({kLibrary, "ext_text8", 1}));
    EXPECT_EQ(Describe(Call("external_call8", Values({text8, 8, 7, 6, 5, 4, 3, 2, 1}))),
              "string:8,7,6,5,4,3,2,1");
    // ext_weigh5 gives 1*1 + 1*5 = 6. Calling it through external_call4 returns 0, since it was
    // defined with five arguments.
    ZQRValue five = Call("external_define5", Values({kLibrary, "ext_weigh5", 0}));
    EXPECT_EQ(Describe(Call("external_call5", Values({five, 1, 0, 0, 0, 1}))), "number:6");
    EXPECT_EQ(Describe(Call("external_call4", Values({five, 1, 0, 0, 0}))), "number:0")
        << "defined with five";
    EXPECT_TRUE(errors.Shown().empty()) << errors.LastShown();

    ZQRValue missing = Call("external_define1", Values({kLibrary, "no_such_symbol", 0, 0}));
    EXPECT_EQ(Num(missing), -1.0);
    EXPECT_TRUE(errors.ShownContains("Error defining an external function."));

    std::string path;
    // external_free needs the path the module was opened under, so it is taken from TryLoadModule.
    TryLoadModule(kLibrary, &path);
    Call("external_free", Values({ZQRValue(path.c_str())}));
    EXPECT_EQ(Describe(Call("external_call", Values({add, 1, 2, 3, 4}))), "number:0") << "freed";
}

// A library comes from the save area, the bundle or the program's folder and
// from nowhere else. Climbing from the program's folder reaches any library on
// the machine (and its every symbol), so a climbing name is refused however it
// comes; a script may not name a folder at all.
TEST_F(ExternalBuiltins, LibrariesOnlyFromTheGamesFolders) {
    // dladdr on getpid gives the absolute path of the C library. Dropping its leading slash and
    // putting twenty ../ before it makes a name that climbs from the program's folder back to that
    // file.
    Dl_info libc{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&getpid), &libc), 0);
    ASSERT_EQ(libc.dli_fname[0], '/') << libc.dli_fname;
    std::string climbing;
    for (int i = 0; i < 20; ++i) climbing += "../";
    climbing += libc.dli_fname + 1;

    // As a data file's extension names its library.
    std::string path;
    EXPECT_EQ(TryLoadModule(climbing.c_str(), &path), nullptr);
    EXPECT_EQ(path, "");
    EXPECT_EQ(DLL_Define(climbing.c_str(), "getpid", 0, 0, nullptr, false), -1);
    // A name that climbs and comes back stays in the folder: it is standardised.
    const int seven =
        DLL_Define("no_such_folder/../libcorvane_ext_test.so", "ext_seven", 0, 0, nullptr, false);
    // Standardising no_such_folder/.. away leaves a plain name in the program's folder, which
    // loads.
    ASSERT_GE(seven, 0);
    EXPECT_EQ(Describe(CallDefined(seven, {})), "number:7");

    // Scripts are also refused names that point into the current folder, in either slash form,
    // though the same file loads by its plain name.
    const std::pair<std::string, const char*> fromScripts[] = {{climbing, "getpid"},
                                                               {"./libcorvane_ext_test.so", "ext_seven"},
                                                               {".\\libcorvane_ext_test.so", "ext_seven"}};
    for (const auto& [name, symbol] : fromScripts) {
        SCOPED_TRACE(name);
        const ZQRValue library(name.c_str());
        ErrorCapture errors;
        EXPECT_EQ(Num(Call("external_define0", Values({library, symbol, 0}))), -1.0);
        EXPECT_EQ(Num(Call("external_define", Values({library, symbol, 0, 0, 0}))), -1.0);
        EXPECT_TRUE(errors.ShownContains("Error defining an external function.")) << errors.LastShown();
    }
}

// A library a script names comes from the bundle or beside the program,
// never from the save area: a game's code can write a library there (decoded
// from a string and saved with buffer_save) and would then run native code of
// its own making. So neither a copy of the test library in the save area nor
// one in a bundle expanded inside the save area loads; one in the bundle does.
TEST_F(ExternalBuiltins, NoLibraryFromWhereTheGameWrites) {
    TempSaveArea area;
    // Reads the test library's bytes from beside the executable, so copies can be written where
    // each case needs one.
    const std::string exe = GetExeName();
    int length = 0;
    char* bytes = LoadSave::_ReadFile((exe.substr(0, exe.rfind('/') + 1) + kLibrary).c_str(), &length);
    ASSERT_NE(bytes, nullptr);
    const std::string library(bytes, static_cast<size_t>(length));
    ZQ_Free(bytes);
    const auto put = [&](const std::string& path) {
        ASSERT_TRUE(ForceDirectories(path.substr(0, path.rfind('/')).c_str()));
        ASSERT_TRUE(LoadSave::_WriteFile(path.c_str(), library.data(), length)) << path;
    };
    // `expanded` is a bundle folder placed inside the save area. Only the plain bundle case
    // expects its copy to load.
    const std::string save = sysGetSavePrePend();
    const std::string expanded = save + "game/assets/";
    const struct {
        const char* where;
        std::string name, path, bundle;
        bool loads;
    } cases[] = {
        {"the save area", "zzz_saved.so", save + "zzz_saved.so", area.Bundle(), false},
        {"the bundle", "zzz_bundled.so", area.Bundle() + "zzz_bundled.so", area.Bundle(), true},
        {"a bundle inside the save area", "zzz_expanded.so", expanded + "zzz_expanded.so", expanded, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        put(c.path);
        // Each bundle string ends in '/', and that last character is dropped before UseAsBundle.
        UseAsBundle(c.bundle.substr(0, c.bundle.size() - 1));
        ErrorCapture errors;
        const ZQRValue id = Call("external_define", Values({c.name.c_str(), "ext_seven", 0, 0, 0}));
        ASSERT_EQ(Num(id) >= 0, c.loads) << errors.LastShown();
        if (c.loads) {
            EXPECT_EQ(Describe(Call("external_call", Values({id}))), "number:7");
        }
        std::string path;
        // TryLoadModule must agree with external_define, and reports the copy's own path only when
        // it loads.
        EXPECT_EQ(TryLoadModule(c.name.c_str(), &path) != nullptr, c.loads);
        EXPECT_EQ(path == c.path, c.loads) << path;
    }
}

// After the code functions are finalised and registered again with g_SteamWorkshop set, neither
// external_define nor external_call8 can be found.
TEST_F(ExternalBuiltins, SteamLeavesThemOut) {
    FINALIZE_Code_Function();
    g_SteamWorkshop = true;
    InitMiscFunctions();
    EXPECT_EQ(Function_Find("external_define"), -1);
    EXPECT_EQ(Function_Find("external_call8"), -1);
}
