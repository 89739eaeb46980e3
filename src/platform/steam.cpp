// Steam on this platform: the start-up's steps as far as a platform without
// the Steamworks interfaces gets, and the steam_* built-ins.
//
// What must stay true:
//  - With no application id nothing Steam-related happens and nothing is
//    printed. With one, the start-up writes steam_appid.txt beside the
//    program (a positive id, from the data file), prints its lines and looks
//    for the Steamworks library beside the program, then beside the game
//    file; a library found there has its entry points looked up by name.
//    The interfaces beyond the load need the vendor's SDK, which this
//    platform does not carry, so the start-up then fails as it does with no
//    library: the failure is final for the run.
//  - Steam is never up, so the per-step and shut-down hooks do nothing and
//    every built-in answers its value for Steam being off without reading
//    its arguments. They are registered all the same, with the flag clear,
//    so that every game's built-in ids stay where it expects them.
//
// [SECTION] start-up and shut-down
// [SECTION] built-ins
#include "platform/steam.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/os/file_paths.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "model/datafile/game_file.h"

namespace {

bool g_bUseSteam = false;
bool g_bSteamInitialised = false;
bool g_bSteamInitFailed = false;
const char* g_pSteamErrorMsg = nullptr;
std::string g_programPathOverride;
// The opened Steamworks library; it stays loaded until the process ends.
void* s_hLib = nullptr;
std::string g_libraryName = kSteamLibraryName;

// The library's flat entry points, looked up by name; null when missing.
struct SteamEntry {
    const char* name;
    void* function;
};
SteamEntry g_steamEntries[] = {
    {"SteamAPI_Init", nullptr},
    {"SteamAPI_InitSafe", nullptr},
    {"SteamClient", nullptr},
    {"SteamAPI_RunCallbacks", nullptr},
    {"SteamAPI_Shutdown", nullptr},
    {"SteamAPI_GetHSteamUser", nullptr},
    {"SteamAPI_GetHSteamPipe", nullptr},
    {"SteamAPI_RegisterCallback", nullptr},
    {"SteamAPI_UnregisterCallback", nullptr},
    {"SteamAPI_RegisterCallResult", nullptr},
    {"SteamAPI_UnregisterCallResult", nullptr},
};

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

// `path` with its last component replaced by `name`: the whole path when it
// names no folder (a bare name is looked for where the loader looks).
std::string Replacing(const std::string& path, const std::string& name) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

void* OpenLibrary(const std::string& path) {
    return dlopen(path.c_str(), RTLD_LAZY);
}

} // namespace

void* GetFunc(const char* name) {
    if (s_hLib == nullptr) return nullptr;
    dlerror();
    return dlsym(s_hLib, name);
}

// A missing entry point is printed and left null; the start-up goes on.
bool InitFunctions() {
    for (SteamEntry& entry : g_steamEntries) {
        entry.function = GetFunc(entry.name);
        if (entry.function == nullptr) {
            const char* why = dlerror();
            dbg_csol->Output("ERROR: Failed to find function %s :error %s\n", entry.name,
                             why != nullptr ? why : "");
        }
    }
    return true;
}

// Beside the program first (the whole path replaced when it names no
// folder), then beside the game file once it is known.
bool LoadSteamLib() {
    const std::string program = g_programPathOverride.empty() ? GetExeName() : g_programPathOverride;
    const std::string first = Replacing(program, g_libraryName);
    s_hLib = OpenLibrary(first);
    if (s_hLib == nullptr) {
        const char* name = g_libraryName.c_str();
        dbg_csol->Output("Error: Failed to load %s from  %s\n", name, first.c_str());
        if (const char* why = dlerror()) dbg_csol->Output("dlerror:%s\n", why);
        if (g_pGameFileName == nullptr || g_pGameFileName[0] == '\0') {
            dbg_csol->Output("GameName not set at this point\n");
            g_pSteamErrorMsg = kSteamLoadError;
            return false;
        }
        // A game file named without a folder lies in the current one.
        const std::string game = g_pGameFileName;
        s_hLib = OpenLibrary(game.find('/') == std::string::npos ? "./" + g_libraryName
                                                                 : Replacing(game, g_libraryName));
        if (s_hLib == nullptr) {
            const char* why = dlerror();
            dbg_csol->Output("Error: Failed to load %s: %s\n", name, why != nullptr ? why : "");
            g_pSteamErrorMsg = kSteamLoadError;
            return false;
        }
    }
    return InitFunctions();
}

// The library stays loaded until the process ends.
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
    // Starting it needs the vendor's interfaces, which this platform does
    // not build.
    g_pSteamErrorMsg = "the Steamworks interfaces are not built on this platform";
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

void Steam_SetLibraryName(const char* name) {
    g_libraryName = name != nullptr ? name : kSteamLibraryName;
}

void Steam_Reset() {
    s_hLib = nullptr; // a library a test loaded stays mapped, unused
    for (SteamEntry& entry : g_steamEntries) entry.function = nullptr;
    g_libraryName = kSteamLibraryName;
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
