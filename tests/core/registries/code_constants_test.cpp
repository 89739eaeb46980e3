// Named constants: the built-in vocabulary and the platform's constants with
// their values, exact and case-blind lookup, the latest registration winning,
// resources resolving first, game constants and their name check.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/registries/builtin_variables.h"
#include "core/registries/code_constants.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "error_capture.h"
#include "model/datafile/options.h"
#include "model/objects/object_type.h"

namespace {

// Each test starts with a freshly initialised table and finalises it afterwards. Object_Init also
// runs on teardown, and ResourcesResolveBeforeConstants is the test here that adds an object.
class CodeConstants : public ::testing::Test {
protected:
    void SetUp() override { INITIALIZE_Code_Constant(); }
    void TearDown() override {
        FINALIZE_Code_Constant();
        Object_Init();
    }

    // The value found by the exact lookup, or NAN.
    static double Find(const char* name) {
        RValue v = RValue_Undefined();
        const bool found = Code_Constant_Find(name, &v);
        // A name that is missing and a value that is not a real both come back as NaN. NaN never
        // compares equal, so an EXPECT_EQ against a number fails for either, and absence has to be
        // checked with std::isnan.
        const double d = found && v.Kind() == VALUE_REAL ? v.val : NAN;
        // The lookup hands back a counted copy of a string value, so the copy is released even
        // though only reals are returned.
        FREE_RValue(&v);
        return d;
    }

    // Collects the errors raised during the test; the game-constant test reads the last shown
    // message from it.
    ErrorCapture m_errors;
};

TEST_F(CodeConstants, VocabularyValues) {
    // The sum holds although the vocabulary lists audio_falloff_none twice, so duplicate entries
    // are kept as separate rows rather than merged.
    EXPECT_EQ(Code_Constant_Count(), CODE_CONSTANT_BUILTIN_COUNT + CODE_CONSTANT_PLATFORM_COUNT);
    const struct {
        const char* name;
        double value;
    } cases[] = {
        {"self", -1},
        {"local", -7},
        {"true", 1},
        {"pr_trianglefan", 6},
        {"c_aqua", 0xFFFF00},
        {"c_orange", 0x40A0FF},
        {"c_maroon", 0x000080},
        {"bm_subtract", 3},
        {"bm_inv_dest_colour", 10},
        {"bm_src_alpha_sat", 11},
        {"mip_markedonly", 2},
        {"audio_falloff_exponent_distance_clamped", 6},
        {"audio_3d", 2},
        {"fa_bottom", 2},
        {"mb_any", -1},
        {"vk_backspace", 8},
        {"vk_printscreen", 44},
        {"vk_f1", 112},
        {"vk_f10", 121},
        {"vk_f11", 128},
        {"vk_f12", 129},
        {"vk_numpad9", 105},
        {"vk_multiply", 106},
        {"vk_ralt", 165},
        {"gp_face1", 32769},
        {"gp_axisrv", 32788},
        {"ev_clean_up", 12},
        {"ev_pre_create", 14},
        {"ev_global_release", 13},
        {"ev_joystick1_button1", 21},
        {"ev_joystick1_button8", 28},
        {"ev_joystick2_left", 31},
        {"ev_joystick2_button8", 43},
        {"ev_mouse_wheel_down", 61},
        {"ev_no_more_health", 9},
        {"ev_user15", 25},
        {"ev_close_button", 30},
        {"ev_gesture_rotate_end", 12},
        {"ev_global_gesture_tap", 64},
        {"ev_global_gesture_rotate_end", 76},
        {"ev_system_event", 75},
        {"dll_stdcall", 1},
        {"fa_archive", 32},
        {"cr_beam", -4},
        {"cr_size_nesw", -6},
        {"cr_size_all", -22},
        {"pt_shape_snow", 13},
        {"ps_shape_line", 3},
        {"ef_snow", 11},
        {"display_portrait_flipped", 3},
        {"os_windows", 0},
        {"os_linux", 6},
        {"os_uwp", 18},
        {"phy_joint_angle", 8},
        {"phy_joint_motor_speed", 7},
        {"phy_joint_frequency", 18},
        {"phy_debug_render_collision_pairs", 64},
        {"matrix_world", 2},
        {"ov_achievements", 5},
        {"lb_disp_time_ms", 3},
        {"ugc_result_success", 1},
        {"ugc_query_RankedByTextSearch", 11},
        {"ugc_sortorder_ForModeration", 6},
        {"ugc_list_Followed", 8},
        {"ugc_match_ControllerBindings", 11},
        {"timezone_utc", 1},
        {"buffer_network", 5},
        {"buffer_u8", 1},
        {"buffer_text", 13},
        {"buffer_seek_end", 2},
        // The platform's.
        {"os_amazon", 19},
        {"os_llvm_linux", 65542},
        {"device_emulator", 256},
        {"browser_ie_mobile", 10},
        {"achievement_challenge_launched", 1011},
        {"asset_timeline", 8},
        {"ds_type_priority", 6},
        {"fb_login_forcing_safari", 5},
    };
    // A name missing from the table yields NaN, which fails the comparison and prints the name.
    for (const auto& c : cases) EXPECT_EQ(Find(c.name), c.value) << c.name;

    // pi as single precision widened, not the double-precision value.
    EXPECT_EQ(Find("pi"), static_cast<double>(3.14159265f));
    // 3.14159265f widens to about 3.1415927410, which differs from the double 3.1415926535, so
    // this comparison separates the two.
    EXPECT_NE(Find("pi"), 3.141592653589793);
    // Aliases are distinct names that carry the same value.
    EXPECT_EQ(Find("c_silver"), Find("c_ltgray"));
    EXPECT_EQ(Find("vk_enter"), Find("vk_return"));

    // The vocabulary's first and last entries, and the audio family twice.
    EXPECT_STREQ(Code_Constant_Name(0), "self");
    EXPECT_STREQ(Code_Constant_Name(CODE_CONSTANT_BUILTIN_COUNT - 1), "buffer_seek_end");
    // The platform's constants start right after the vocabulary, so index
    // CODE_CONSTANT_BUILTIN_COUNT is the first platform entry.
    EXPECT_STREQ(Code_Constant_Name(CODE_CONSTANT_BUILTIN_COUNT), "os_unknown");
    int audioNone = 0;
    // The count is taken by name over the vocabulary only, and both copies of the duplicate are
    // found.
    for (int i = 0; i < CODE_CONSTANT_BUILTIN_COUNT; ++i)
        audioNone += std::string(Code_Constant_Name(i)) == "audio_falloff_none";
    EXPECT_EQ(audioNone, 2);
}

TEST_F(CodeConstants, ExactAndCaseBlindLookup) {
    RValue v = RValue_Undefined();
    // The exact lookup is case-sensitive, so "vk_F11" misses. Even on a miss it writes the real -1
    // into v, which started out undefined.
    EXPECT_FALSE(Code_Constant_Find("vk_F11", &v));
    EXPECT_EQ(v.Kind(), VALUE_REAL);
    EXPECT_EQ(v.val, -1);
    // The case-blind lookup returns a pointer into the table, or nullptr when nothing matches.
    // Here it reaches vk_f11, whose value is 128.
    const RValue* blind = Code_Constant_Find_IgnoreCase("vk_F11");
    ASSERT_NE(blind, nullptr);
    EXPECT_EQ(blind->val, 128);
    EXPECT_EQ(Code_Constant_Find_IgnoreCase("no_such_constant"), nullptr);
    EXPECT_FALSE(Code_Constant_Find(nullptr, &v));
}

TEST_F(CodeConstants, LatestRegistrationWinsAndValuesAreCopies) {
    // Registering an existing built-in name replaces its value for both lookups.
    AddRealConstant("c_red", 5);
    EXPECT_EQ(Find("c_red"), 5);
    EXPECT_EQ(Code_Constant_Find_IgnoreCase("C_RED")->val, 5);

    AddStringConstant("greeting", "hello");
    // v starts as a real to show that the lookup overwrites it with the string.
    RValue v = RValue_Real(0);
    ASSERT_TRUE(Code_Constant_Find("greeting", &v));
    ASSERT_EQ(v.Kind(), VALUE_STRING);
    EXPECT_STREQ(v.pRefString->Get(), "hello");
    // A count of 2 shows that the lookup took its own reference, which FREE_RValue then drops.
    EXPECT_EQ(v.pRefString->m_refCount, 2); // the table's and ours
    FREE_RValue(&v);

    // Re-initialising starts afresh rather than appending the vocabulary again.
    INITIALIZE_Code_Constant();
    EXPECT_EQ(Code_Constant_Count(), CODE_CONSTANT_BUILTIN_COUNT + CODE_CONSTANT_PLATFORM_COUNT);
    // After re-initialising, c_red is back to its built-in value 0x0000FF, and the 5 registered
    // above is gone.
    EXPECT_EQ(Find("c_red"), 0x0000FF);
    FINALIZE_Code_Constant();
    EXPECT_EQ(Code_Constant_Count(), 0);
    EXPECT_TRUE(std::isnan(Find("c_red")));
}

TEST_F(CodeConstants, ResourcesResolveBeforeConstants) {
    const int object = Object_Add(); // named "__newobject<index>"
    const std::string name = Object_Name(object);
    AddRealConstant(name.c_str(), 77);
    // The exact lookup returns the object's index rather than the registered 77, because resources
    // are checked before the table.
    EXPECT_EQ(Find(name.c_str()), object);
    // The case-blind lookup sees only the table.
    EXPECT_EQ(Code_Constant_Find_IgnoreCase(name.c_str())->val, 77);
}

TEST_F(CodeConstants, GameConstantsAreCheckedIdentifiersWithTheValueZero) {
    // Surrounding spaces are trimmed, and the value text is ignored: every game constant is stored
    // as 0.
    EXPECT_TRUE(Code_Constant_Add("  max_enemies  ", "12"));
    EXPECT_EQ(Find("max_enemies"), 0);
    // A leading underscore is accepted, and so are digits after the first character.
    EXPECT_TRUE(Code_Constant_Add("_x9", "1"));
    const int count = Code_Constant_Count();
    // The rejected names are a leading digit, a hyphen, an empty name and a name with non-ASCII
    // bytes.
    for (const char* bad : {"9lives", "a-b", "", "caf\xc3\xa9"}) {
        EXPECT_FALSE(Code_Constant_Add(bad, "1")) << bad;
        // The message has two spaces before "is not valid".
        EXPECT_EQ(m_errors.LastShown(), "Constant name " + std::string(bad) + "  is not valid.");
    }
    // A rejected name adds nothing to the table.
    EXPECT_EQ(Code_Constant_Count(), count);

    // The options' constants in order, stopping at the first invalid name.
    char* names[] = {ZQStrDup("opt_a"), ZQStrDup("bad name"), ZQStrDup("opt_c")};
    char* values[] = {ZQStrDup("1"), ZQStrDup("2"), ZQStrDup("3")};
    // The option globals are swapped for test arrays and restored afterwards. EXPECT is used
    // rather than ASSERT, so the restore still runs when a check fails.
    const int32_t savedCount = option_const_numb;
    char** savedNames = option_const_name;
    char** savedValues = option_const_val;
    option_const_numb = 3;
    option_const_name = names;
    option_const_val = values;
    // Preparing stops at "bad name" and reports false. opt_a is already registered with the value
    // 0, and opt_c is never reached.
    EXPECT_FALSE(Code_Constant_Prepare());
    EXPECT_EQ(Find("opt_a"), 0);
    EXPECT_TRUE(std::isnan(Find("opt_c")));
    option_const_numb = savedCount;
    option_const_name = savedNames;
    option_const_val = savedValues;
    // The strings came from ZQStrDup, so they are released with ZQ_Free.
    for (int i = 0; i < 3; ++i) {
        ZQ_Free(names[i]);
        ZQ_Free(values[i]);
    }
}

} // namespace
