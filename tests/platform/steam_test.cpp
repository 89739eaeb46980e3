// Steam on a platform without the Steamworks interfaces: the start-up with
// and without an application id, where it looks for the library, and every
// steam_* built-in registered with its answer for Steam being off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/zq_rvalue.h"
#include "engine/platform_hooks.h"
#include "error_capture.h"
#include "function_call.h"
#include "model/datafile/game_file.h"
#include "platform/steam.h"
#include "test_values.h"

namespace {

// One row per built-in. The test pairs rows with the_functions by position, so a row moved out of
// registration order fails on its name even when its count and answer are right.
struct ExpectedSteam {
    const char* name;
    int argc;
    const char* off; // Describe() of the answer; "" leaves the result unset
};

// In registration order.
const ExpectedSteam kSteam[] = {
    {"steam_initialised", 0, "number:0"},
    {"steam_activate_overlay", 1, "number:-1"},
    {"steam_is_overlay_enabled", 0, "number:-1"},
    {"steam_is_overlay_activated", 0, "number:-1"},
    {"steam_get_persona_name", 0, "string:"},
    {"steam_get_user_persona_name", 1, "number:0"},
    {"steam_activate_overlay_browser", 1, "number:0"},
    {"steam_activate_overlay_user", 2, "number:0"},
    {"steam_activate_overlay_store", 1, "number:0"},
    {"steam_is_user_logged_on", 0, "number:-1"},
    {"steam_get_user_steam_id", 0, "int64:-1"},
    {"steam_get_user_account_id", 0, "number:-1"},
    {"steam_get_app_id", 0, "number:-1"},
    {"steam_current_game_language", 1, "string:"},
    {"steam_available_languages", 1, "string:"},
    {"steam_set_achievement", 1, "number:-1"},
    {"steam_get_achievement", 1, "number:-1"},
    {"steam_clear_achievement", 1, "number:-1"},
    {"steam_set_stat_int", 2, "number:-1"},
    {"steam_set_stat_float", 2, "number:-1"},
    {"steam_set_stat_avg_rate", 3, "number:-1"},
    {"steam_get_stat_int", 1, "number:-1"},
    {"steam_get_stat_float", 1, "number:-1"},
    {"steam_get_stat_avg_rate", 1, "number:-1"},
    {"steam_reset_all_stats", 0, ""},
    {"steam_reset_all_stats_achievements", 0, ""},
    {"steam_stats_ready", 0, "number:-1"},
    {"steam_create_leaderboard", 3, "number:-1"},
    {"steam_upload_score", 2, "number:-1"},
    {"steam_upload_score_ext", 3, "number:-1"},
    {"steam_upload_score_buffer", 3, "number:-1"},
    {"steam_upload_score_buffer_ext", 4, "number:-1"},
    {"steam_download_scores", 3, "number:-1"},
    {"steam_download_scores_around_user", 3, "number:-1"},
    {"steam_download_friends_scores", 1, "number:-1"},
    {"steam_is_cloud_enabled_for_app", 0, "number:-1"},
    {"steam_is_cloud_enabled_for_account", 0, "number:-1"},
    {"steam_file_persisted", 1, "number:-1"},
    {"steam_get_quota_total", 0, "number:-1"},
    {"steam_get_quota_free", 0, "number:-1"},
    {"steam_file_write", 3, "number:-1"},
    {"steam_file_write_file", 2, "number:-1"},
    {"steam_file_read", 1, "string:"},
    {"steam_file_delete", 1, "number:-1"},
    {"steam_file_exists", 1, "number:-1"},
    {"steam_file_size", 1, "number:-1"},
    {"steam_file_share", 1, "number:-1"},
    {"steam_publish_workshop_file", 4, "number:-1"},
    {"steam_is_screenshot_requested", 0, "number:-1"},
    {"steam_send_screenshot", 3, "number:-1"},
    {"steam_ugc_download", 2, "number:-1"},
    {"steam_ugc_create_item", 2, "number:-1"},
    {"steam_ugc_start_item_update", 2, "int64:-1"},
    {"steam_ugc_set_item_title", 2, "number:-1"},
    {"steam_ugc_set_item_description", 2, "number:-1"},
    {"steam_ugc_set_item_visibility", 2, "number:-1"},
    {"steam_ugc_set_item_tags", 2, "number:-1"},
    {"steam_ugc_set_item_content", 2, "number:-1"},
    {"steam_ugc_set_item_preview", 2, "number:-1"},
    {"steam_ugc_submit_item_update", 2, "number:-1"},
    {"steam_ugc_get_item_update_progress", 1, "number:-1"},
    {"steam_ugc_subscribe_item", 1, "number:-1"},
    {"steam_ugc_unsubscribe_item", 1, "number:-1"},
    {"steam_ugc_num_subscribed_items", 0, "number:-1"},
    {"steam_ugc_get_subscribed_items", 1, "number:-1"},
    {"steam_ugc_get_item_install_info", 2, "number:-1"},
    {"steam_ugc_get_item_update_info", 2, "number:-1"},
    {"steam_ugc_request_item_details", 2, "number:-1"},
    {"steam_ugc_create_query_user", 4, "int64:-1"},
    {"steam_ugc_create_query_user_ex", 7, "int64:-1"},
    {"steam_ugc_create_query_all", 3, "int64:-1"},
    {"steam_ugc_create_query_all_ex", 5, "int64:-1"},
    {"steam_ugc_query_set_cloud_filename_filter", 2, "number:-1"},
    {"steam_ugc_query_set_match_any_tag", 2, "number:-1"},
    {"steam_ugc_query_set_search_text", 2, "number:-1"},
    {"steam_ugc_query_set_ranked_by_trend_days", 2, "number:-1"},
    {"steam_ugc_query_add_required_tag", 2, "number:-1"},
    {"steam_ugc_query_add_excluded_tag", 2, "number:-1"},
    {"steam_ugc_query_set_return_long_description", 2, "number:-1"},
    {"steam_ugc_query_set_return_total_only", 2, "number:-1"},
    {"steam_ugc_query_set_allow_cached_response", 2, "number:-1"},
    {"steam_ugc_send_query", 1, "number:-1"},
};

// A file that cannot be opened reads as "(missing)", so a test can tell an absent file from an
// empty one. Binary mode keeps the bytes exactly as written, which lets the app-id check see that
// no line end follows the number.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(missing)";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads this process's own list of mappings and looks for any path containing "steam_api". It is
// true if any library with that text in its path stays loaded after start-up.
bool SteamLibraryMapped() {
    return FileText("/proc/self/maps").find("steam_api") != std::string::npos;
}

// A folder of the test's own standing in for the program's.
class SteamStartUp : public QuietTest {
protected:
    // mkdtemp rewrites the XXXXXX in the array itself, so the pattern must be a writable array and
    // not a pointer to a literal. A failed ASSERT here stops the test before it can write anywhere
    // else.
    void SetUp() override {
        char pattern[] = "/tmp/zq_steam_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    // Removes the folder along with whatever the test left in it, such as steam_appid.txt or the
    // game subfolder with the copied library.
    void TearDown() override { DestroyDir(folder_.c_str()); }
    // The program is never run. Only its path is handed to the start-up, whose folder decides
    // where steam_appid.txt is written and where the library is looked for first.
    std::string ProgramPath() const { return folder_ + "/corvane"; }
    std::string AppIdFile() const { return folder_ + "/steam_appid.txt"; }

    std::string folder_;
};

// The built-ins are registered and then called with Steam not started. Each call must give exactly
// the answer in its row and show no error.
TEST_F(SteamStartUp, EveryBuiltInIsRegisteredWithItsOffValue) {
    InitSteamFunctions();
    // The count comes from the table itself. Pinning it at 82 means a row added or dropped shows
    // up here, not only as a shifted name further down.
    constexpr int kCount = static_cast<int>(sizeof kSteam / sizeof kSteam[0]);
    ASSERT_EQ(kCount, 82);
    // the_numb must match the table size exactly, so this also fails if anything other than the
    // steam_* built-ins ends up registered.
    ASSERT_EQ(the_numb, kCount);
    ErrorCapture errors;
    for (int i = 0; i < kCount; ++i) {
        const RFunction& f = the_functions[i];
        EXPECT_STREQ(f.f_name, kSteam[i].name) << "entry " << i;
        EXPECT_EQ(f.f_argnumb, kSteam[i].argc) << kSteam[i].name;
        EXPECT_EQ(f.f_flag, 0u) << kSteam[i].name;
        // Arguments of a kind no getter takes: none is read.
        const std::vector<ZQRValue> args(static_cast<size_t>(kSteam[i].argc), ZQRValue());
        const ZQRValue answer = Call(kSteam[i].name, args);
        // An empty expected text stands for no answer at all. For those rows the result's kind
        // must stay VALUE_UNDEFINED, because Describe has nothing to compare.
        if (kSteam[i].off[0] == '\0')
            EXPECT_EQ(answer.Kind(), VALUE_UNDEFINED) << kSteam[i].name << " leaves its result unset";
        else
            EXPECT_EQ(Describe(answer), kSteam[i].off) << kSteam[i].name;
    }
    // ErrorCapture has been collecting since before the first call. An empty result means none of
    // the 82 calls raised an error.
    EXPECT_TRUE(errors.Shown().empty());
}

// With an app id of 0, processing and shutting down a Steam that never started must print nothing,
// write no steam_appid.txt and leave the state uninitialised.
TEST_F(SteamStartUp, WithoutAnApplicationIdNothingHappens) {
    // The program path is set first so that any file written by mistake would land in the test's
    // own folder, where the AppIdFile check can see it.
    Steam_SetProgramPath(ProgramPath().c_str());
    g_SteamAppId = 0;
    InitSteamFunctions();
    Steam_Process();
    Steam_Shutdown();
    EXPECT_STREQ(console.Text(), "");
    EXPECT_EQ(FileText(AppIdFile()), "(missing)");
    EXPECT_FALSE(Steam_IsInitialised());
}

// The loader's message for a file that is not there.
std::string Missing(const std::string& path) {
    // The path is echoed exactly as it was handed to the loader. A bare name therefore gives a
    // bare name in the message, which the second case below relies on.
    return path + ": cannot open shared object file: No such file or directory";
}

// A positive id starts Steam from InitSteamFunctions itself. The id is written beside the program,
// and then libsteam_api.so is tried in that same folder. With no such file there, the start fails
// and every line of the attempt is checked.
TEST_F(SteamStartUp, AnApplicationIdLooksForTheLibraryAndFailsWithoutIt) {
    Steam_SetProgramPath(ProgramPath().c_str());
    g_SteamAppId = 480;
    InitSteamFunctions();
    const std::string library = folder_ + "/libsteam_api.so";
    // The two spaces after "from" are part of the printed text and must be kept for the comparison
    // to match.
    EXPECT_EQ(std::string(console.Text()), "steamfile:" + AppIdFile() +
                                               "\n"
                                               "Steam_Init\n"
                                               "Error: Failed to load libsteam_api.so from  " +
                                               library + "\ndlerror:" + Missing(library) +
                                               "\n"
                                               "GameName not set at this point\n"
                                               "Failed LoadSteamLib() call: Error loading libsteam_api.so\n"
                                               "SteamInit failed: Error loading libsteam_api.so\n");
    // The file holds only the decimal digits of the id, with no newline after them.
    EXPECT_EQ(FileText(AppIdFile()), "480") << "three characters, no line end";
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_FALSE(SteamLibraryMapped());
    // After the failed start, the built-in still answers 0, the same as when Steam is off.
    EXPECT_EQ(Num(Call("steam_initialised")), 0);

    // A failed start is final for the run.
    std::remove(AppIdFile().c_str());
    // The console is taken as a snapshot, so only what the second Steam_Init adds is compared.
    const std::string before = console.Text();
    // The retry only prints that Steam is already initialised. It rewrites nothing, so the app-id
    // file removed above is still absent afterwards.
    Steam_Init();
    EXPECT_EQ(std::string(console.Text()), before + "Steam already initialised\n");
    EXPECT_EQ(FileText(AppIdFile()), "(missing)");
}

// The library is looked for beside the program, then beside the game file
// once it is known; found, its entry points are looked up by name, and the
// start fails all the same (the interfaces need the vendor's SDK).
TEST_F(SteamStartUp, TheLibraryIsSoughtBesideTheProgramThenBesideTheGame) {
    // readlink writes no terminating NUL. The zeroed buffer, together with a length one short of
    // its size, always leaves one in place.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The folder holding the running test binary. The copy command below expects
    // libcorvane_ext_test.so to sit beside it.
    const std::string testFolder = std::string(self).substr(0, std::string(self).rfind('/'));
    // A library that is no Steamworks: the one the extension tests call,
    // under a name of its own so that no "steam_api" is ever mapped.
    const std::string stand = "libzzz_steam_stand.so";
    // Quoting each path in single quotes keeps the shell from splitting the temporary folder's
    // path. mkdir -p creates the game subfolder that the third case loads from.
    ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "/game' && cp '" + testFolder +
                           "/libcorvane_ext_test.so' '" + folder_ + "/game/" + stand + "'")
                              .c_str()),
              0);
    // An empty expected text marks the case where the library is found. Its output is checked
    // piece by piece instead of as one whole string.
    struct Case {
        const char* name;
        const char* library;
        const char* program; // under the test's folder; null: a bare name
        const char* game;    // under the test's folder
        std::string expected;
    } cases[] = {
        {"nowhere", "libzzz_steam_none.so", "corvane", "game/g.ios",
         "Error: Failed to load libzzz_steam_none.so from  " + folder_ + "/libzzz_steam_none.so\ndlerror:" +
             Missing(folder_ + "/libzzz_steam_none.so") + "\nError: Failed to load libzzz_steam_none.so: " +
             Missing(folder_ + "/game/libzzz_steam_none.so") +
             "\nFailed LoadSteamLib() call: Error loading libsteam_api.so\n"
             "SteamInit failed: Error loading libsteam_api.so\n"},
        {"a program named without a folder", "libzzz_steam_none.so", nullptr, "game/g.ios",
         "Error: Failed to load libzzz_steam_none.so from  libzzz_steam_none.so\ndlerror:" +
             Missing("libzzz_steam_none.so") + "\nError: Failed to load libzzz_steam_none.so: " +
             Missing(folder_ + "/game/libzzz_steam_none.so") +
             "\nFailed LoadSteamLib() call: Error loading libsteam_api.so\n"
             "SteamInit failed: Error loading libsteam_api.so\n"},
        {"beside the game", stand.c_str(), "corvane", "game/g.ios", ""},
    };
    // Each case replaces the global game file name, so the caller's pointer is kept here and put
    // back after the loop.
    char* savedGame = g_pGameFileName;
    for (const Case& c : cases) {
        // Without this reset, every case after the first would only get "Steam already
        // initialised", as the previous test shows.
        Steam_Reset();
        const size_t start = std::string(console.Text()).size();
        Steam_SetLibraryName(c.library);
        // With no folder, the first attempt passes the bare library name to the loader, and the
        // expected message shows that same bare name.
        const std::string program = c.program != nullptr ? folder_ + "/" + c.program : "corvane";
        Steam_SetProgramPath(program.c_str());
        // Each copy is freed with ZQ_Free at the end of its case, before the next case sets
        // another.
        g_pGameFileName = ZQStrDup((folder_ + "/" + c.game).c_str());
        // A negative id still starts Steam, and the head line prints its magnitude, for example
        // -480 gives "appId 480". No steam_appid.txt line appears in the output.
        g_SteamAppId = -480; // from the bundle key: no steam_appid.txt to write
        Steam_Init();
        // Only the text added by this case is kept, starting from the offset noted before it ran.
        std::string text = std::string(console.Text()).substr(start);
        const std::string head = "Steam being initialised with appId 480\nSteam_Init\n";
        // rfind with a start of 0 can only match at position 0, which makes this a starts-with
        // check.
        ASSERT_EQ(text.rfind(head, 0), 0u) << c.name << "\n" << text;
        text = text.substr(head.size());
        if (!c.expected.empty()) {
            EXPECT_EQ(text, c.expected) << c.name;
        } else {
            // Found at the second place: every entry point is looked for.
            EXPECT_EQ(
                text.rfind("Error: Failed to load " + stand + " from  " + folder_ + "/" + stand + "\n", 0),
                0u)
                << text;
            // The copied library exports none of these names, so each lookup must print its own
            // failure line. That shows every one of them was tried after the load.
            for (const char* entry :
                 {"SteamAPI_Init", "SteamAPI_InitSafe", "SteamClient", "SteamAPI_RunCallbacks",
                  "SteamAPI_Shutdown", "SteamAPI_GetHSteamUser", "SteamAPI_GetHSteamPipe",
                  "SteamAPI_RegisterCallback", "SteamAPI_UnregisterCallback", "SteamAPI_RegisterCallResult",
                  "SteamAPI_UnregisterCallResult"})
                EXPECT_NE(text.find(std::string("ERROR: Failed to find function ") + entry + " :error "),
                          std::string::npos)
                    << entry << "\n"
                    << text;
            // The load itself worked in this case, so none of the "Error loading" lines from the
            // other cases may appear.
            EXPECT_EQ(text.find("Error loading"), std::string::npos) << text;
            EXPECT_NE(
                text.find("SteamInit failed: the Steamworks interfaces are not built on this platform\n"),
                std::string::npos)
                << text;
        }
        EXPECT_FALSE(Steam_IsInitialised()) << c.name;
        // Frees this case's copy before the next case replaces the pointer.
        ZQ_Free(g_pGameFileName);
    }
    g_pGameFileName = savedGame;
    // The found library's name has no "steam_api" in it. This check therefore shows that no
    // library by that name was ever loaded during the cases.
    EXPECT_FALSE(SteamLibraryMapped());
}

// The program's folder does not exist, so steam_appid.txt cannot be opened there. The failure
// costs only one printed line, and the start-up goes on to Steam_Init.
TEST_F(SteamStartUp, AFolderThatRefusesTheFileOnlyPrintsItsLine) {
    const std::string program = folder_ + "/missing/corvane";
    Steam_SetProgramPath(program.c_str());
    g_SteamAppId = 480;
    Steam_Init();
    const std::string text = console.Text();
    EXPECT_NE(text.find("Failed to open " + folder_ + "/missing/steam_appid.txt\n"), std::string::npos);
    EXPECT_NE(text.find("Steam_Init\n"), std::string::npos) << "the start-up goes on";
}

} // namespace
