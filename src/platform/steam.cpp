// Steam on this platform: the start-up's steps as far as a platform without
// the Steamworks library gets, and the steam_* built-ins.
//
// What must stay true:
//  - With no application id nothing Steam-related happens and nothing is
//    printed. With one, the start-up writes steam_appid.txt beside the
//    program (a positive id, from the data file), prints its lines and takes
//    the failed-library path: no library is searched for or loaded, and the
//    failure is final for the run.
//  - Steam is never up, so the per-step and shut-down hooks do nothing and
//    every built-in answers its value for Steam being off without reading
//    its arguments. They are registered all the same, with the flag clear,
//    so that every game's built-in ids stay where it expects them.
//
// [SECTION] start-up and shut-down
// [SECTION] built-ins
#include "platform/steam.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/os/file_paths.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"

namespace {

bool g_bUseSteam = false;
bool g_bSteamInitialised = false;
bool g_bSteamInitFailed = false;
const char* g_pSteamErrorMsg = nullptr;
std::string g_programPathOverride;

// ---------------------------------------------------------------------------
// [SECTION] start-up and shut-down

std::string ProgramFolder() {
    const std::string program = g_programPathOverride.empty() ? GetExeName() : g_programPathOverride;
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) return ".";
    return program.substr(0, slash);
}

// The Steam client reads the application id from this file beside the
// program when the game was not started from Steam.
void WriteAppIdFile(int appId) {
    const std::string path = ProgramFolder() + "/steam_appid.txt";
    dbg_csol->Output("steamfile:%s\n", path.c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        dbg_csol->Output("Failed to open %s\n", path.c_str());
        return;
    }
    std::fprintf(file, "%d", appId);
    std::fclose(file);
}

void StartFailed() {
    g_bSteamInitFailed = true;
    if (g_pSteamErrorMsg != nullptr)
        dbg_csol->Output("SteamInit failed: %s\n", g_pSteamErrorMsg);
    else
        dbg_csol->Output("SteamInit failed with no msg\n");
    UnloadSteamLib();
}

} // namespace

bool LoadSteamLib() {
    g_pSteamErrorMsg = "Steamworks is not available on this platform";
    return false;
}

// The library stays loaded until the process ends (none is loaded here).
void UnloadSteamLib() {}

void Steam_Init() {
    if (g_bSteamInitialised || g_bSteamInitFailed) {
        dbg_csol->Output("Steam already initialised\n");
        return;
    }
    const auto appId = static_cast<int32_t>(g_SteamAppId);
    if (appId != 0) {
        g_bUseSteam = true;
        if (appId < 0)
            dbg_csol->Output("Steam being initialised with appId %d\n", -appId);
        else
            WriteAppIdFile(appId);
    }
    if (!g_bUseSteam) return;
    dbg_csol->Output("Steam_Init\n");
    if (!LoadSteamLib()) {
        dbg_csol->Output("Failed LoadSteamLib() call: %s\n", g_pSteamErrorMsg);
        StartFailed();
        return;
    }
    // A loaded library would be started here; none ever is on this platform.
    StartFailed();
}

bool Steam_IsInitialised() {
    return g_bSteamInitialised;
}

void Platform_SteamProcess() {
    if (!g_bSteamInitialised) return;
    Steam_UserStats_Process();
}

void Platform_SteamShutdown() {
    if (!g_bSteamInitialised) return;
    dbg_csol->Output("Steam_Shutdown\n");
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    g_bSteamInitialised = false;
    UnloadSteamLib();
}

// Nothing to start or end without Steamworks.
void Steam_UserStats_Init() {}
void Steam_UserStats_Process() {}
void Steam_UserStats_Shutdown() {}
void Steam_RemoteStorage_Init() {}
void Steam_RemoteStorage_Shutdown() {}
void Steam_Screenshots_Init() {}
void Steam_Screenshots_Shutdown() {}
void Steam_Friends_Init() {}
void Steam_Friends_Shutdown() {}
void Steam_UGC_Init() {}
void Steam_UGC_Shutdown() {}

void Steam_SetProgramPath(const char* path) {
    g_programPathOverride = path != nullptr ? path : "";
}

void Steam_Reset() {
    g_bUseSteam = false;
    g_bSteamInitialised = false;
    g_bSteamInitFailed = false;
    g_pSteamErrorMsg = nullptr;
    g_programPathOverride.clear();
}

// ---------------------------------------------------------------------------
// [SECTION] built-ins: the answers for Steam being off, one routine per kind
// of answer.

namespace {

BUILTIN(F_Steam_Initialised) {
    ZQSetResultReal(result, Steam_IsInitialised() ? 1 : 0);
}
BUILTIN(F_Steam_OffMinusOne) {
    ZQSetResultReal(result, -1);
}
BUILTIN(F_Steam_OffZero) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Steam_OffHandle) {
    result.kind = VALUE_INT64;
    result.flags = 0;
    result.v64 = -1;
}
BUILTIN(F_Steam_OffText) {
    ZQCreateString(&result, "");
}
BUILTIN(F_Steam_OffUnchanged) {}

// In registration order: overlay, user and apps; statistics, achievements
// and leaderboards; cloud files and screenshots; workshop items.
const BuiltinRow kSteamRows[] = {
    {"steam_initialised", 0, F_Steam_Initialised},
    {"steam_activate_overlay", 1, F_Steam_OffMinusOne},
    {"steam_is_overlay_enabled", 0, F_Steam_OffMinusOne},
    {"steam_is_overlay_activated", 0, F_Steam_OffMinusOne},
    {"steam_get_persona_name", 0, F_Steam_OffText},
    {"steam_get_user_persona_name", 1, F_Steam_OffZero},
    {"steam_activate_overlay_browser", 1, F_Steam_OffZero},
    {"steam_activate_overlay_user", 2, F_Steam_OffZero},
    {"steam_activate_overlay_store", 1, F_Steam_OffZero},
    {"steam_is_user_logged_on", 0, F_Steam_OffMinusOne},
    {"steam_get_user_steam_id", 0, F_Steam_OffHandle},
    {"steam_get_user_account_id", 0, F_Steam_OffMinusOne},
    {"steam_get_app_id", 0, F_Steam_OffMinusOne},
    {"steam_current_game_language", 1, F_Steam_OffText},
    {"steam_available_languages", 1, F_Steam_OffText},

    {"steam_set_achievement", 1, F_Steam_OffMinusOne},
    {"steam_get_achievement", 1, F_Steam_OffMinusOne},
    {"steam_clear_achievement", 1, F_Steam_OffMinusOne},
    {"steam_set_stat_int", 2, F_Steam_OffMinusOne},
    {"steam_set_stat_float", 2, F_Steam_OffMinusOne},
    {"steam_set_stat_avg_rate", 3, F_Steam_OffMinusOne},
    {"steam_get_stat_int", 1, F_Steam_OffMinusOne},
    {"steam_get_stat_float", 1, F_Steam_OffMinusOne},
    {"steam_get_stat_avg_rate", 1, F_Steam_OffMinusOne},
    {"steam_reset_all_stats", 0, F_Steam_OffUnchanged},
    {"steam_reset_all_stats_achievements", 0, F_Steam_OffUnchanged},
    {"steam_stats_ready", 0, F_Steam_OffMinusOne},
    {"steam_create_leaderboard", 3, F_Steam_OffMinusOne},
    {"steam_upload_score", 2, F_Steam_OffMinusOne},
    {"steam_upload_score_ext", 3, F_Steam_OffMinusOne},
    {"steam_upload_score_buffer", 3, F_Steam_OffMinusOne},
    {"steam_upload_score_buffer_ext", 4, F_Steam_OffMinusOne},
    {"steam_download_scores", 3, F_Steam_OffMinusOne},
    {"steam_download_scores_around_user", 3, F_Steam_OffMinusOne},
    {"steam_download_friends_scores", 1, F_Steam_OffMinusOne},

    {"steam_is_cloud_enabled_for_app", 0, F_Steam_OffMinusOne},
    {"steam_is_cloud_enabled_for_account", 0, F_Steam_OffMinusOne},
    {"steam_file_persisted", 1, F_Steam_OffMinusOne},
    {"steam_get_quota_total", 0, F_Steam_OffMinusOne},
    {"steam_get_quota_free", 0, F_Steam_OffMinusOne},
    {"steam_file_write", 3, F_Steam_OffMinusOne},
    {"steam_file_write_file", 2, F_Steam_OffMinusOne},
    {"steam_file_read", 1, F_Steam_OffText},
    {"steam_file_delete", 1, F_Steam_OffMinusOne},
    {"steam_file_exists", 1, F_Steam_OffMinusOne},
    {"steam_file_size", 1, F_Steam_OffMinusOne},
    {"steam_file_share", 1, F_Steam_OffMinusOne},
    {"steam_publish_workshop_file", 4, F_Steam_OffMinusOne},
    {"steam_is_screenshot_requested", 0, F_Steam_OffMinusOne},
    {"steam_send_screenshot", 3, F_Steam_OffMinusOne},

    {"steam_ugc_download", 2, F_Steam_OffMinusOne},
    {"steam_ugc_create_item", 2, F_Steam_OffMinusOne},
    {"steam_ugc_start_item_update", 2, F_Steam_OffHandle},
    {"steam_ugc_set_item_title", 2, F_Steam_OffMinusOne},
    {"steam_ugc_set_item_description", 2, F_Steam_OffMinusOne},
    {"steam_ugc_set_item_visibility", 2, F_Steam_OffMinusOne},
    {"steam_ugc_set_item_tags", 2, F_Steam_OffMinusOne},
    {"steam_ugc_set_item_content", 2, F_Steam_OffMinusOne},
    {"steam_ugc_set_item_preview", 2, F_Steam_OffMinusOne},
    {"steam_ugc_submit_item_update", 2, F_Steam_OffMinusOne},
    {"steam_ugc_get_item_update_progress", 1, F_Steam_OffMinusOne},
    {"steam_ugc_subscribe_item", 1, F_Steam_OffMinusOne},
    {"steam_ugc_unsubscribe_item", 1, F_Steam_OffMinusOne},
    {"steam_ugc_num_subscribed_items", 0, F_Steam_OffMinusOne},
    {"steam_ugc_get_subscribed_items", 1, F_Steam_OffMinusOne},
    {"steam_ugc_get_item_install_info", 2, F_Steam_OffMinusOne},
    {"steam_ugc_get_item_update_info", 2, F_Steam_OffMinusOne},
    {"steam_ugc_request_item_details", 2, F_Steam_OffMinusOne},
    {"steam_ugc_create_query_user", 4, F_Steam_OffHandle},
    {"steam_ugc_create_query_user_ex", 7, F_Steam_OffHandle},
    {"steam_ugc_create_query_all", 3, F_Steam_OffHandle},
    {"steam_ugc_create_query_all_ex", 5, F_Steam_OffHandle},
    {"steam_ugc_query_set_cloud_filename_filter", 2, F_Steam_OffMinusOne},
    {"steam_ugc_query_set_match_any_tag", 2, F_Steam_OffMinusOne},
    {"steam_ugc_query_set_search_text", 2, F_Steam_OffMinusOne},
    {"steam_ugc_query_set_ranked_by_trend_days", 2, F_Steam_OffMinusOne},
    {"steam_ugc_query_add_required_tag", 2, F_Steam_OffMinusOne},
    {"steam_ugc_query_add_excluded_tag", 2, F_Steam_OffMinusOne},
    {"steam_ugc_query_set_return_long_description", 2, F_Steam_OffMinusOne},
    {"steam_ugc_query_set_return_total_only", 2, F_Steam_OffMinusOne},
    {"steam_ugc_query_set_allow_cached_response", 2, F_Steam_OffMinusOne},
    {"steam_ugc_send_query", 1, F_Steam_OffMinusOne},
};

} // namespace

std::span<const BuiltinRow> SteamBuiltinRows() {
    return kSteamRows;
}

void Platform_InitSteamFunctions() {
    Steam_Init();
    Function_AddRows(kSteamRows);
}
