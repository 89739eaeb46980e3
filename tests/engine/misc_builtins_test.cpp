// The miscellaneous built-ins' registration: the library's families
// interleaved with the rows of io, the platform and the vm in the fixed
// order of their ids, the external-call rows a Steam workshop run leaves out,
// and the gap a missing platform leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/os/date_time.h"
#include "core/os/timing_source.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/call_gates.h"
#include "core/values/zq_rvalue.h"
#include "engine/misc_builtins.h"
#include "engine/platform_hooks.h"
#include "error_capture.h"
#include "registration_fixture.h"

namespace {

class MiscBuiltins : public RegistrationFixture {};

TEST_F(MiscBuiltins, RowsInOrderWithAndWithoutExternalCalls) {
    EXPECT_TRUE(Function_RunsCoverTables(MiscFunctions_Runs(true))) << "every module row is registered once";
    int first = the_numb;
    InitMiscFunctions();
    ASSERT_EQ(the_numb - first, 96);
    std::vector<std::string> names = NamesFrom(first);
    for (int i = first; i < the_numb; ++i)
        EXPECT_NE(the_functions[i].f_routine, nullptr) << the_functions[i].f_name;
    EXPECT_EQ(names[3], "event_perform_object");
    EXPECT_EQ(names[24], "external_call8");
    EXPECT_EQ(names[25], "window_handle");
    EXPECT_EQ(names[95], "game_get_speed");
    FINALIZE_Code_Function();

    g_SteamWorkshop = true;
    first = the_numb;
    InitMiscFunctions();
    ASSERT_EQ(the_numb - first, 75);
    names = NamesFrom(first);
    EXPECT_EQ(names[3], "event_perform_object");
    EXPECT_EQ(names[4], "window_handle");
    EXPECT_EQ(Function_Find("external_call"), -1);
    EXPECT_EQ(names[74], "game_get_speed");
}

BUILTIN(FakeWindowHandle) {
    ZQSetResultReal(result, 7);
}

// The platform's rows come through the engine's hook: a faked table answers
// for its names. Unset, its rows are missing, and the registration stops
// there rather than give every later built-in another id.
TEST_F(MiscBuiltins, ThePlatformsRowsComeThroughItsHook) {
    static const BuiltinRow kFake[] = {{"window_handle", 0, FakeWindowHandle},
                                       {"window_device", 0, FakeWindowHandle}};
    const PlatformHooks saved = g_platformHooks;
    g_platformHooks.windowBuiltins = [] { return std::span<const BuiltinRow>(kFake); };
    int first = the_numb;
    InitMiscFunctions();
    EXPECT_EQ(the_functions[Function_Find("window_handle")].f_routine, &FakeWindowHandle);
    EXPECT_EQ(Function_Find("set_program_priority"), -1) << "the fake has too few rows: nothing past them";
    FINALIZE_Code_Function();

    g_platformHooks.windowBuiltins = nullptr;
    first = the_numb;
    InitMiscFunctions();
    const std::vector<std::string> names = NamesFrom(first);
    EXPECT_EQ(names.size(), 25u) << "the events and the external calls, up to the gap";
    EXPECT_EQ(names.back(), "external_call8");
    g_platformHooks = saved;
}

// A call with fewer arguments than a built-in declares (compiled code is
// trusted, but nothing checks the count at run time) reads nothing past the
// vector: missing arguments read as undefined and the getters report them.
TEST_F(MiscBuiltins, EveryBuiltinSurvivesACallWithoutArguments) {
    CallEachWithoutArguments(MiscFunctions_Runs(true));
}

} // namespace
