// Registration of the maths built-ins: the fixed order of their ids, their
// argument counts and shared handlers, and the library's families as tests
// find them (the miscellaneous built-ins' order is the engine's:
// tests/engine/misc_builtins_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "audio/resource_builtins.h"
#include "core/os/date_time.h"
#include "core/os/timing_source.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/call_gates.h"
#include "core/values/script_resource_builtins.h"
#include "core/values/zq_rvalue.h"
#include "error_capture.h"
#include "library/library_builtins.h"
#include "model/datafile/game_header.h"
#include "model/objects/object_resource_builtins.h"
#include "registration_fixture.h"
#include "room/room_resource_builtins.h"
#include "sprites/sprite_resource_builtins.h"
#include "world/lifecycle/object_edit_builtins.h"
#include "world/motion/path_resource_builtins.h"

namespace {

class Registration : public RegistrationFixture {};

TEST_F(Registration, MathRowsInOrderWithCounts) {
    const int first = the_numb;
    InitMathFunctions();
    ASSERT_EQ(the_numb - first, 116);
    for (int i = first; i < the_numb; ++i) {
        const RFunction& f = the_functions[i];
        SCOPED_TRACE(f.f_name);
        EXPECT_NE(f.f_routine, nullptr);
        EXPECT_EQ(Function_Find(f.f_name), i) << "each name once";
    }
    // The fixed table, spot by spot.
    const std::vector<std::string> names = NamesFrom(first);
    EXPECT_EQ(names[0], "is_bool");
    EXPECT_EQ(names[12], "array_length_1d");
    EXPECT_EQ(names[26], "random");
    EXPECT_EQ(names[35], "abs");
    EXPECT_EQ(names[74], "real");
    EXPECT_EQ(names[102], "point_distance");
    EXPECT_EQ(names[115], "angle_difference");
    EXPECT_EQ(the_functions[first + 24].f_argnumb, -1) << "array_create takes any number";
    auto routine = [&](const char* name) { return the_functions[Function_Find(name)].f_routine; };
    EXPECT_EQ(routine("randomize"), routine("randomise"));
    EXPECT_EQ(routine("dot_product_normalised"), routine("dot_product_normalized"));
    EXPECT_EQ(routine("dot_product_3d_normalised"), routine("dot_product_3d_normalized"));
    EXPECT_NE(routine("min"), routine("max"));
}

// Every row of the maths families is registered once.
TEST_F(Registration, EveryMathsFamilyRowIsInTheOrder) {
    EXPECT_TRUE(Function_RunsCoverTables(MathFunctions_Runs()));
    EXPECT_EQ(LibraryBuiltin_Find("no_such_builtin"), nullptr);
}

// LibraryBuiltin_Find walks the families in a fixed order. No name is offered
// by two of them, so that no family hides another's handler.
TEST_F(Registration, NoNameIsOfferedByTwoFamilies) {
    std::map<std::string, int> family;
    int index = 0;
    for (auto rows :
         {MathBuiltins, StringBuiltins, ArrayBuiltins, RandomBuiltins, EventBuiltins, DateBuiltins,
          SpriteResourceBuiltins, SoundResourceBuiltins, FontResourceBuiltins, ScriptResourceBuiltins,
          PathResourceBuiltins, TimeLineResourceBuiltins, ObjectResourceBuiltins, ObjectEditResourceBuiltins,
          RoomResourceBuiltins, RoomTileResourceBuiltins, AssetResourceBuiltins}) {
        ASSERT_FALSE(rows().empty()) << "family " << index;
        for (const BuiltinRow& row : rows()) {
            auto [at, added] = family.emplace(row.name, index);
            EXPECT_TRUE(added || at->second == index)
                << row.name << " in families " << at->second << " and " << index;
        }
        ++index;
    }
}

// A call with fewer arguments than a built-in declares (compiled code is
// trusted, but nothing checks the count at run time) reads nothing past the
// vector: missing arguments read as undefined and the getters report them.
TEST_F(Registration, EveryBuiltinSurvivesACallWithoutArguments) {
    CallEachWithoutArguments(MathFunctions_Runs());
}

} // namespace
