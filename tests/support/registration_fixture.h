// A test of built-in registration: each test registers into an empty function
// table, reads back the names it registered, and leaves the table empty and
// the Steam workshop flag off behind it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/os/date_time.h"
#include "core/os/timing_source.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/zq_rvalue.h"
#include "error_capture.h"

class RegistrationFixture : public ::testing::Test {
protected:
    void TearDown() override {
        FINALIZE_Code_Function();
        g_SteamWorkshop = false;
    }

    // The names registered from `first` on.
    static std::vector<std::string> NamesFrom(int first) {
        std::vector<std::string> names;
        for (int i = first; i < the_numb; ++i) names.emplace_back(the_functions[i].f_name);
        return names;
    }

    // Calls every routine of `runs` with no arguments, as a compiled call
    // that trusts its count would; the settings some of them change are put
    // back afterwards.
    static void CallEachWithoutArguments(const std::vector<BuiltinRun>& runs) {
        ErrorCapture errors;
        const double savedEpsilon = g_VTLMathEpsilon;
        const double savedRate = g_GameTimer.GetFrameRate();
        for (const BuiltinRun& run : runs)
            for (const BuiltinRow& row : run.rows) {
                SCOPED_TRACE(row.name);
                RFunction entry{};
                std::snprintf(entry.f_name, sizeof entry.f_name, "%s", row.name);
                ZQRValue result;
                ZQBuiltinCall call(&entry, nullptr, 0);
                row.routine(result, nullptr, nullptr, 0, nullptr);
            }
        g_VTLMathEpsilon = savedEpsilon;
        g_GameTimer.SetFrameRate(savedRate);
        g_bLocalTime = true;
    }
};
