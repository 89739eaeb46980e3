// A test of built-in registration: each test registers into an empty function
// table, reads back the names it registered, and leaves the table empty and
// the Steam workshop flag off behind it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"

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
};
