// The platform's registrars against the table of names, argument counts and
// flags the scripts are compiled against, aliases sharing their routine, and
// the fixed answers of services this platform does not have.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"
#include "engine/platform_hooks.h"
#include "error_capture.h"
#include "platform/platform_builtins.h"
#include "test_values.h"

namespace {

// One row of the expected registration table: the name scripts call, the argument count the
// registrar records, and whether its flag word is set. An argc of -1 marks entries registered with
// a variable count, such as analytics_event_ext and winphone_tile_cycle_images. Those routines
// check their own arguments when called, as the last test shows.
struct Expected {
    // Compared with EXPECT_STREQ, so only the characters must match, not the pointer the registrar
    // stored.
    const char* name;
    // Compared exactly with f_argnumb, so -1 must stay -1 and cannot become a fixed count.
    int argc;
    // Only whether f_flag is nonzero is checked, so any nonzero bit pattern matches true and the
    // exact flag bits are not pinned here.
    bool flag;
};

// InitTarvoFunctions, in registration order.
const Expected kTarvo[] = {
    {"Tarvo_AddVirtualKey", 5, false},
    {"Tarvo_DeleteVirtualKey", 1, false},
    {"Tarvo_ShowVirtualKey", 1, false},
    {"Tarvo_HideVirtualKey", 1, false},
    {"virtual_key_add", 5, false},
    {"virtual_key_delete", 1, false},
    {"virtual_key_show", 1, false},
    {"virtual_key_hide", 1, false},
    {"Tarvo_LoginAchievements", 0, false},
    {"Tarvo_LogoutAchievements", 0, false},
    {"Tarvo_PostAchievement", 2, false},
    {"Tarvo_PostScore", 2, false},
    {"Tarvo_AchievementsAvailable", 0, false},
    {"achievement_available", 0, false},
    {"achievement_post_score", 2, false},
    {"achievement_post", 2, false},
    {"achievement_increment", 2, false},
    {"achievement_event", 1, false},
    {"achievement_login", 0, false},
    {"achievement_logout", 0, false},
    {"achievement_reset", 0, false},
    {"achievement_show_achievements", 0, false},
    {"achievement_show", 2, false},
    {"achievement_show_leaderboards", 0, false},
    {"achievement_load_friends", 0, false},
    {"achievement_load_leaderboard", 4, false},
    {"achievement_get_pic", 1, false},
    {"achievement_get_info", 1, false},
    {"achievement_load_progress", 0, false},
    {"achievement_send_challenge", 5, false},
    {"achievement_get_challenges", 0, false},
    {"achievement_show_challenge_notifications", 3, false},
    {"cloud_file_save", 2, true},
    {"cloud_string_save", 2, true},
    {"cloud_synchronise", 0, true},
    {"Tarvo_OpenURL", 1, false},
    {"Tarvo_OpenURL_ext", 2, false},
    {"Tarvo_OpenURL_full", 3, false},
    {"url_open", 1, false},
    {"url_open_ext", 2, false},
    {"url_open_full", 3, false},
    {"url_get_domain", 1, false},
    {"Tarvo_EnableAds", 5, false},
    {"Tarvo_DisableAds", 0, false},
    {"Tarvo_LeaveRating", 4, false},
    {"ads_enable", 3, false},
    {"ads_disable", 1, false},
    {"ads_event", 1, false},
    {"ads_event_preload", 1, false},
    {"ads_get_display_width", 1, false},
    {"ads_get_display_height", 1, false},
    {"ads_move", 3, false},
    {"ads_interstitial_available", 0, false},
    {"ads_interstitial_display", 0, false},
    {"ads_engagement_available", 1, false},
    {"ads_engagement_launch", 1, false},
    {"ads_engagement_active", 1, false},
    {"ads_setup", 2, false},
    {"ads_set_reward_callback", 1, false},
    {"clickable_add", 6, false},
    {"clickable_add_ext", 8, false},
    {"clickable_change", 4, false},
    {"clickable_change_ext", 5, false},
    {"clickable_delete", 1, false},
    {"clickable_exists", 1, false},
    {"clickable_set_style", 2, false},
    {"shop_leave_rating", 4, false},
    {"Tarvo_GetTimer", 0, false},
    {"Tarvo_GetPlatform", 0, false},
    {"Tarvo_GetDevice", 0, false},
    {"Tarvo_GetCPUDetails", 0, false},
    {"Tarvo_GetConfig", 0, false},
    {"get_timer", 0, false},
    {"os_get_config", 0, false},
    {"os_get_info", 0, false},
    {"os_get_language", 0, false},
    {"os_get_region", 0, false},
    {"os_request_permission", 1, false},
    {"os_check_permission", 1, false},
    {"code_is_compiled", 0, false},
    {"display_get_dpi_x", 0, false},
    {"display_get_dpi_y", 0, false},
    {"display_set_gui_size", 2, false},
    {"display_get_gui_width", 0, false},
    {"display_get_gui_height", 0, false},
    {"display_set_gui_maximise", 2, false},
    {"Tarvo_OF_StartDashboard", 0, false},
    {"Tarvo_OF_AddAchievement", 2, false},
    {"Tarvo_OF_AddLeaderboard", 3, false},
    {"Tarvo_OF_SendChallenge", 3, false},
    {"Tarvo_OF_SendInvite", 1, false},
    {"Tarvo_OF_SendSocial", 3, false},
    {"Tarvo_OF_SetURL", 1, false},
    {"Tarvo_OF_AcceptChallenge", 0, false},
    {"Tarvo_OF_IsOnline", 0, false},
    {"Tarvo_OF_SendChallengeResult", 2, false},
    {"openfeint_start", 0, false},
    {"achievement_map_achievement", 2, false},
    {"achievement_map_leaderboard", 3, false},
    {"openfeint_send_challenge", 3, false},
    {"openfeint_send_invite", 1, false},
    {"openfeint_send_social", 3, false},
    {"openfeint_set_url", 1, false},
    {"openfeint_accept_challenge", 0, false},
    {"achievement_login_status", 0, false},
    {"openfeint_send_result", 2, false},
    {"Tarvo_MouseCheckButton", 2, false},
    {"Tarvo_MouseCheckButtonPressed", 2, false},
    {"Tarvo_MouseCheckButtonReleased", 2, false},
    {"Tarvo_MouseX", 1, false},
    {"Tarvo_MouseY", 1, false},
    {"Tarvo_MouseXRaw", 1, false},
    {"Tarvo_MouseYRaw", 1, false},
    {"Tarvo_GetTiltX", 0, false},
    {"Tarvo_GetTiltY", 0, false},
    {"Tarvo_GetTiltZ", 0, false},
    {"Tarvo_IsKeypadOpen", 0, false},
    {"device_mouse_check_button", 2, false},
    {"device_mouse_check_button_pressed", 2, false},
    {"device_mouse_check_button_released", 2, false},
    {"device_mouse_x", 1, false},
    {"device_mouse_y", 1, false},
    {"device_mouse_raw_x", 1, false},
    {"device_mouse_raw_y", 1, false},
    {"device_mouse_x_to_gui", 1, false},
    {"device_mouse_y_to_gui", 1, false},
    {"device_get_tilt_x", 0, false},
    {"device_get_tilt_y", 0, false},
    {"device_get_tilt_z", 0, false},
    {"device_is_keypad_open", 0, false},
    {"facebook_init", 0, false},
    {"facebook_login", 2, false},
    {"facebook_status", 0, false},
    {"facebook_graph_request", 4, false},
    {"facebook_dialog", 3, false},
    {"facebook_logout", 0, false},
    {"facebook_user_id", 0, false},
    {"facebook_accesstoken", 0, false},
    {"facebook_launch_offerwall", 1, false},
    {"facebook_post_message", 7, false},
    {"facebook_send_invite", 5, false},
    {"facebook_check_permission", 1, false},
    {"facebook_request_read_permissions", 1, false},
    {"facebook_request_publish_permissions", 1, false},
    {"Tarvo_OSPauseEvent", 0, false},
    {"os_is_paused", 0, false},
    {"window_has_focus", 0, false},
    {"base64_encode", 1, false},
    {"base64_decode", 1, false},
    {"md5_string_unicode", 1, false},
    {"md5_string_utf8", 1, false},
    {"md5_file", 1, false},
    {"sha1_string_unicode", 1, false},
    {"sha1_string_utf8", 1, false},
    {"sha1_file", 1, false},
    {"os_is_network_connected", 0, false},
    {"os_powersave_enable", 1, false},
    {"os_lock_orientation", 1, false},
    {"analytics_event", 1, false},
    {"analytics_event_ext", -1, false},
    {"winphone_tile_title", 1, false},
    {"winphone_tile_count", 1, false},
    {"winphone_tile_back_title", 1, false},
    {"winphone_tile_back_content", 1, false},
    {"winphone_tile_back_content_wide", 1, false},
    {"winphone_tile_front_image", 1, false},
    {"winphone_tile_front_image_small", 1, false},
    {"winphone_tile_front_image_wide", 1, false},
    {"winphone_tile_back_image", 1, false},
    {"winphone_tile_back_image_wide", 1, false},
    {"winphone_tile_background_color", 1, false},
    {"winphone_tile_background_colour", 1, false},
    {"winphone_tile_icon_image", 1, false},
    {"winphone_tile_small_icon_image", 1, false},
    {"winphone_tile_wide_content", 2, false},
    {"winphone_tile_cycle_images", -1, false},
    {"winphone_tile_small_background_image", 1, false},
    {"vtl_release_mode", 1, true},
    {"application_surface_draw_enable", 1, true},
    {"application_get_position", 0, false},
    {"application_surface_enable", 1, true},
    {"application_surface_is_enabled", 0, true},
    {"zqg_player_run", 4, false},
    {"zqg_player_restarted", 0, false},
    {"zqg_player_launch_args", 0, false},
    {"extension_stubfunc_real", 0, false},
    {"extension_stubfunc_string", 0, false},
    {"ps4_share_screenshot_enable", 1, true},
    {"ps4_share_video_enable", 1, true},
    {"xboxone_get_user_count", 0, true},
    {"xboxone_get_user", 1, true},
    {"xboxone_get_activating_user", 1, true},
    {"xboxone_user_is_active", 1, true},
    {"xboxone_user_is_guest", 1, true},
    {"xboxone_user_is_signed_in", 1, true},
    {"xboxone_user_is_remote", 1, true},
    {"xboxone_gamedisplayname_for_user", 1, true},
    {"xboxone_appdisplayname_for_user", 1, true},
    {"xboxone_user_id_for_user", 1, true},
    {"xboxone_agegroup_for_user", 1, true},
    {"xboxone_gamerscore_for_user", 1, true},
    {"xboxone_reputation_for_user", 1, true},
    {"xboxone_user_for_pad", 1, true},
    {"xboxone_pad_count_for_user", 1, true},
    {"xboxone_pad_for_user", 2, true},
    {"xboxone_sponsor_for_user", 2, true},
    {"xboxone_show_account_picker", 2, true},
    {"xboxone_sprite_add_from_gamerpicture", 4, true},
    {"xboxone_show_profile_card_for_user", 2, true},
    {"xboxone_generate_player_session_id", 0, true},
    {"xboxone_set_savedata_user", 1, true},
    {"xboxone_get_savedata_user", 0, true},
    {"xboxone_get_file_error", 0, true},
    {"xboxone_was_terminated", 0, true},
    {"xboxone_is_suspending", 0, true},
    {"xboxone_is_constrained", 0, true},
    {"xboxone_suspend", 0, true},
    {"xboxone_show_help", 1, true},
    {"xboxone_check_privilege", 3, true},
    {"xboxone_fire_event", -1, true},
    {"xboxone_get_stats_for_user", -1, true},
    {"xboxone_stats_setup", 2, true},
    {"xboxone_set_rich_presence", 3, true},
    {"xboxone_matchmaking_create", 4, true},
    {"xboxone_matchmaking_find", 3, true},
    {"xboxone_matchmaking_start", 1, true},
    {"xboxone_matchmaking_stop", 1, true},
    {"xboxone_matchmaking_session_get_users", 1, true},
    {"xboxone_matchmaking_session_leave", 1, true},
    {"xboxone_matchmaking_send_invites", 3, true},
    {"xboxone_matchmaking_set_joinable_session", 2, true},
    {"xboxone_matchmaking_join_invite", 4, true},
    {"xboxone_chat_add_user_to_channel", 2, true},
    {"xboxone_chat_remove_user_from_channel", 2, true},
    {"xboxone_chat_set_muted", 1, true},
    {"xboxone_set_service_configuration_id", 1, true},
    {"xboxone_read_player_leaderboard", 4, true},
    {"xboxlive_get_user_count", 0, true},
    {"xboxlive_get_user", 1, true},
    {"xboxlive_get_activating_user", 1, true},
    {"xboxlive_user_is_active", 1, true},
    {"xboxlive_user_is_guest", 1, true},
    {"xboxlive_user_is_signed_in", 1, true},
    {"xboxlive_user_is_signing_in", 1, true},
    {"xboxlive_user_is_remote", 1, true},
    {"xboxlive_gamedisplayname_for_user", 1, true},
    {"xboxlive_appdisplayname_for_user", 1, true},
    {"xboxlive_gamertag_for_user", -1, true},
    {"xboxlive_user_id_for_user", 1, true},
    {"xboxlive_agegroup_for_user", 1, true},
    {"xboxlive_gamerscore_for_user", 1, true},
    {"xboxlive_reputation_for_user", 1, true},
    {"xboxlive_user_for_pad", 1, true},
    {"xboxlive_pad_count_for_user", 1, true},
    {"xboxlive_pad_for_user", 2, true},
    {"xboxlive_sponsor_for_user", 2, true},
    {"xboxlive_show_account_picker", 2, true},
    {"xboxlive_sprite_add_from_gamerpicture", 4, true},
    {"xboxlive_show_profile_card_for_user", 2, true},
    {"xboxlive_generate_player_session_id", 0, true},
    {"xboxlive_read_player_leaderboard", 4, true},
    {"xboxlive_set_savedata_user", 1, true},
    {"xboxlive_get_savedata_user", 0, true},
    {"xboxlive_get_file_error", 0, true},
    {"uwp_was_terminated", 0, true},
    {"uwp_is_suspending", 0, true},
    {"uwp_is_constrained", 0, true},
    {"uwp_suspend", 0, true},
    {"uwp_show_help", 1, true},
    {"uwp_check_privilege", 3, true},
    {"xboxlive_fire_event", -1, true},
    {"xboxlive_get_stats_for_user", -1, true},
    {"xboxlive_stats_setup", 2, true},
    {"xboxlive_set_rich_presence", 3, true},
    {"xboxlive_matchmaking_create", 4, true},
    {"xboxlive_matchmaking_find", 3, true},
    {"xboxlive_matchmaking_start", 1, true},
    {"xboxlive_matchmaking_stop", 1, true},
    {"xboxlive_matchmaking_session_get_users", 1, true},
    {"xboxlive_matchmaking_session_leave", 1, true},
    {"xboxlive_matchmaking_send_invites", 3, true},
    {"xboxlive_matchmaking_set_joinable_session", 2, true},
    {"xboxlive_matchmaking_join_invite", 4, true},
    {"xboxlive_chat_add_user_to_channel", 2, true},
    {"xboxlive_chat_remove_user_from_channel", 2, true},
    {"xboxlive_chat_set_muted", 2, true},
    {"xboxlive_set_service_configuration_id", 1, true},
    {"psn_get_leaderboard_score_range", 4, true},
    {"psn_default_user_name", 0, true},
    {"psn_name_for_pad", 1, true},
    {"psn_unlock_trophy", 2, true},
    {"psn_get_trophy_unlock_state", 1, true},
    {"psn_init_np_libs", 3, true},
    {"psn_exit_np_libs", 0, true},
    {"psn_get_leaderboard_score", 2, true},
    {"psn_post_leaderboard_score", 3, true},
    {"psn_post_leaderboard_score_comment", 4, true},
    {"psn_check_np_availability", 2, true},
    {"psn_tick_error_dialog", 0, true},
    {"psn_get_friends_scores", 4, true},
    {"psn_name_for_user", 1, true},
    {"psn_default_user", 0, true},
    {"psn_user_for_pad", 1, true},
    {"matchmaking_reset_create_params", 0, true},
    {"matchmaking_add_create_param", 2, true},
    {"matchmaking_session_create", 2, true},
    {"matchmaking_session_get_users", 1, true},
    {"matchmaking_session_get_owner", 1, true},
    {"matchmaking_session_set_closed", 1, true},
    {"matchmaking_session_set_open", 1, true},
    {"matchmaking_session_set_hidden", 1, true},
    {"matchmaking_reset_find_params", 0, true},
    {"matchmaking_add_find_param", 3, true},
    {"matchmaking_session_find", 0, true},
    {"matchmaking_session_join", 1, true},
    {"matchmaking_session_leave", 1, true},
    {"matchmaking_session_update", 1, true},
    {"matchmaking_start", 2, true},
    {"matchmaking_stop", 0, true},
    {"matchmaking_session_invite_start", 1, true},
    {"matchmaking_send_invites_no_ui", 4, true},
    {"matchmaking_send_invites", 3, true},
    {"matchmaking_tick_invites", 0, true},
    {"matchmaking_join_invite", 1, true},
    {"psn_set_content_restriction", 1, true},
    {"psn_load_modules", 0, true},
    {"psn_get_avatar_url", 1, true},
    {"psn_get_tus_data", 2, true},
    {"psn_set_tus_data", 4, true},
    {"psn_get_tus_variable", 2, true},
    {"psn_set_tus_variable", 3, true},
    {"psn_delete_tus_data", 2, true},
    {"psn_content_restriction_add", 2, true},
    {"psn_net_check", 1, true},
    {"psn_setup_trophies", 0, true},
    {"psn_tick", 0, true},
    {"psn_init_trophy", 1, true},
    {"psn_np_status", 1, true},
    {"psn_show_error_dialog", 1, true},
    {"psn_check_free_space", 2, true},
    {"video_open", 1, true},
    {"video_close", 0, true},
    {"video_draw", 0, true},
    {"video_set_volume", 1, true},
};

// Finds a name through Function_Find, not by position, so it works whatever order the registrars
// ran in. A negative index means the name is not registered, and that gives null. Tests compare
// these pointers directly to tell shared routines from distinct ones.
TRoutine RoutineOf(const char* name) {
    const int index = Function_Find(name);
    return index >= 0 ? the_functions[index].f_routine : nullptr;
}

// Calls a registered routine with the same arguments the script runner passes: the result slot,
// two null instance arguments, the argument count and the array. The arguments are taken by value
// and freed after the call, so callers can pass temporaries built with Str and Real. The returned
// value belongs to the caller, who must free it when it holds a string, as with facebook_status
// below.
RValue Call(const char* name, std::vector<RValue> args = {}) {
    // Starts at -99 so a routine that writes nothing leaves a value the test can recognise;
    // clickable_add relies on this.
    RValue result = Real(-99);
    TRoutine routine = RoutineOf(name);
    // An unregistered name records a failure but does not abort, so one test run reports every
    // missing name.
    EXPECT_NE(routine, nullptr) << name;
    // The routine is skipped when it is null, so the test never calls through a null pointer. With
    // no arguments the count is 0, and args.data() on an empty vector may be null.
    if (routine != nullptr) routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    // Each argument is freed after the call, so strings made by Str are released even when the
    // routine kept no reference to them.
    for (RValue& a : args) FREE_RValue(&a);
    return result;
}

// Compares entry i of the shared table with kTarvo[i] for every row, so it needs
// InitTarvoFunctions to start writing at index 0 of an empty table. It checks name, argument
// count, whether the flag is set, and that a routine is present.
TEST(PlatformRegistration, TarvoFunctionsRegisterTheTableInOrder) {
    InitTarvoFunctions();
    // Derived from the array, so adding or removing a row changes kCount. The fixed 344 on the
    // next line then fails and points at the table.
    constexpr int kCount = static_cast<int>(sizeof kTarvo / sizeof kTarvo[0]);
    // 187 + 157 = 344. The 157 are the rows that share the one routine counted at the end of this
    // test.
    ASSERT_EQ(kCount, 344); // 187 family entries and 157 console entries
    // At least, not exactly: entries registered after the table's rows are allowed. This check
    // keeps the loop below within the entries that were actually registered.
    ASSERT_GE(the_numb, kCount);
    for (int i = 0; i < kCount; ++i) {
        const RFunction& f = the_functions[i];
        EXPECT_STREQ(f.f_name, kTarvo[i].name) << "entry " << i;
        EXPECT_EQ(f.f_argnumb, kTarvo[i].argc) << kTarvo[i].name;
        EXPECT_EQ(f.f_flag != 0, kTarvo[i].flag) << kTarvo[i].name;
        // Every row has a routine, including services this platform lacks. Their routines may do
        // nothing, but a name left without one fails here.
        EXPECT_NE(f.f_routine, nullptr) << kTarvo[i].name;
    }
    // The console family: one routine behind every name.
    const TRoutine notSupported = RoutineOf("ps4_share_screenshot_enable");
    // Counts by pointer identity against the routine found for the first console name. A count of
    // 157 means the console rows share it and no family row does: one family row reusing it would
    // make 158.
    int console = 0;
    for (int i = 0; i < kCount; ++i) console += the_functions[i].f_routine == notSupported ? 1 : 0;
    EXPECT_EQ(console, 157);
}

// Push and Metro register in call order: four push entries at indices 0–3, then 33 Metro entries
// at 4–36, so the_numb is 37. The exact equality only holds if the table is empty when the test
// starts.
TEST(PlatformRegistration, PushAndMetroRegistrars) {
    InitPushFunctions();
    InitMetroFunctions();
    ASSERT_EQ(the_numb, 4 + 33);
    // Every push entry takes a fixed count and has a zero flag, checked against the registered
    // entries one by one.
    const Expected push[] = {{"push_local_notification", 4, false},
                             {"push_get_first_local_notification", 1, false},
                             {"push_get_next_local_notification", 1, false},
                             {"push_cancel_local_notification", 1, false}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(the_functions[i].f_name, push[i].name);
        EXPECT_EQ(the_functions[i].f_argnumb, push[i].argc);
        EXPECT_EQ(the_functions[i].f_flag, 0u);
    }
    // Spot checks on the Metro block: its first entry at 4, its 24th at 4 + 23 with eight
    // arguments, and its last at 36 = 4 + 32.
    EXPECT_STREQ(the_functions[4].f_name, "win8_livetile_tile_notification");
    EXPECT_EQ(the_functions[4].f_argnumb, 4);
    EXPECT_STREQ(the_functions[4 + 23].f_name, "win8_secondarytile_pin");
    EXPECT_EQ(the_functions[4 + 23].f_argnumb, 8);
    EXPECT_STREQ(the_functions[36].f_name, "win8_livetile_notification_end");
    // All 33 Metro names point at the routine of index 4 and have zero flags. So every Metro call
    // answers through one routine, whatever its name.
    for (int i = 4; i < 37; ++i) {
        EXPECT_EQ(the_functions[i].f_routine, the_functions[4].f_routine) << the_functions[i].f_name;
        EXPECT_EQ(the_functions[i].f_flag, 0u);
    }
}

// Each pair maps an older name to its current name, and both must resolve to the same routine.
TEST(PlatformRegistration, AliasesShareTheRoutineOfTheirCurrentName) {
    InitTarvoFunctions();
    const char* const pairs[][2] = {
        {"Tarvo_AddVirtualKey", "virtual_key_add"},
        {"Tarvo_OpenURL", "url_open"},
        {"Tarvo_DisableAds", "ads_disable"},
        {"Tarvo_LeaveRating", "shop_leave_rating"},
        {"Tarvo_GetTimer", "get_timer"},
        {"Tarvo_OF_StartDashboard", "openfeint_start"},
        {"Tarvo_OF_IsOnline", "achievement_login_status"},
        {"Tarvo_MouseXRaw", "device_mouse_raw_x"},
        {"Tarvo_OSPauseEvent", "os_is_paused"},
        {"Tarvo_PostScore", "achievement_post_score"},
        {"winphone_tile_background_color", "winphone_tile_background_colour"},
    };
    for (const auto& pair : pairs) {
        // Without this check two unregistered names would both give null, and the equality below
        // would pass.
        EXPECT_NE(RoutineOf(pair[0]), nullptr) << pair[0];
        EXPECT_EQ(RoutineOf(pair[0]), RoutineOf(pair[1])) << pair[0] << " and " << pair[1];
    }
    // This pair is not an alias: kTarvo registers Tarvo_EnableAds with 5 arguments and ads_enable
    // with 3, and this test requires their routines to differ.
    EXPECT_NE(RoutineOf("Tarvo_EnableAds"), RoutineOf("ads_enable"));
}

// All three registrars run so that names from each can be called. ErrorCapture collects the errors
// shown during these calls so the counts below can be checked.
TEST(PlatformRegistration, MissingServicesAnswerTheirFixedResults) {
    InitTarvoFunctions();
    InitPushFunctions();
    InitMetroFunctions();
    ErrorCapture errors;
    EXPECT_EQ(Call("Tarvo_GetPlatform").val, kPlatformOsType);
    // A service this platform lacks returns -1 here and does not fail.
    EXPECT_EQ(Call("xboxone_get_user_count").val, -1);
    // Three string arguments are passed, matching the call shape; the answer is a plain 0.
    EXPECT_EQ(Call("win8_share_text", {Str("a"), Str("b"), Str("c")}).val, 0);
    EXPECT_EQ(Call("push_get_first_local_notification", {Real(0)}).val, -1);
    EXPECT_EQ(Call("window_has_focus").val, 1);
    RValue status = Call("facebook_status");
    EXPECT_EQ(TextOf(status), "IDLE");
    FREE_RValue(&status);
    // clickable_add is registered with 6 arguments but called with none. Its routine writes no
    // result, so the -99 preset by Call comes through unchanged.
    EXPECT_EQ(Call("clickable_add").val, -99) << "left as the caller prepared it";

    // Slot 4 is accepted without an error. Slots 5 and -1 each show one error, so the count goes
    // from 0 to 2. These points do not pin the exact bounds of the accepted range.
    Call("ads_disable", {Real(4)});
    EXPECT_EQ(errors.Shown().size(), 0u);
    Call("ads_disable", {Real(5)});
    Call("ads_disable", {Real(-1)});
    // Tarvo_DisableAds is not an alias of ads_disable. It shows no error, so the count stays at
    // two.
    Call("Tarvo_DisableAds"); // registered without arguments: nothing to check
    EXPECT_EQ(errors.Shown().size(), 2u);
    EXPECT_TRUE(errors.ShownContains("Illegal advertising slot number"));
    // Cleared so the next ShownContains check can only match errors from the analytics calls.
    errors.Clear();

    Call("analytics_event_ext", {Str("level"), Str("score")}); // one key, no value: the plain form
    EXPECT_EQ(errors.Shown().size(), 0u);
    // Three arguments with a real where the second string stood produce the malformed-parameter
    // error. The routine checks the arguments itself because its registered count is -1.
    Call("analytics_event_ext", {Str("level"), Real(3), Str("x")});
    EXPECT_TRUE(errors.ShownContains("malformed analytics parameter"));
    errors.Clear();

    // winphone_tile_cycle_images is registered with -1, so the table enforces no limit. Its
    // routine rejects ten images itself, answers 0, and reports the illegal count.
    std::vector<RValue> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(Str("tile.png"));
    EXPECT_EQ(Call("winphone_tile_cycle_images", ten).val, 0);
    EXPECT_TRUE(errors.ShownContains("Illegal argument count"));
}

} // namespace
