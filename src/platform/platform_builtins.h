// The platform's built-in functions, by family: their routines, the
// registrars that put them into the function table (the start-up calls them
// through engine/platform_hooks.h)
// and the registration rows, which the tests compare with the expected table.
//
// Families whose service this platform does not have answer with fixed
// results (fixed_result_builtins.cpp). The others are built with their own
// services.
#pragma once

#include <span>

#include "core/registries/builtin_variables.h"
#include "core/registries/function_table.h"

// The operating system as scripts see it ("os_type", "Tarvo_GetPlatform").
inline constexpr int kPlatformOsType = OS_TYPE_RUNTIME;
// A constexpr pointer to a string literal, so the text has static storage: any caller may keep the
// returned pointer for the whole run without copying it, and no start-up order is needed before
// reading it.
inline constexpr const char* kPlatformName = "Linux";

// A forward declaration is enough here because only a pointer to Mutex is declared below. Any file
// that locks or unlocks g_pVTPCallbackMutex must include Mutex's full definition itself.
class Mutex;
// Guards the script-callback queue, which native code on any thread fills;
// made by Platform_InitTarvoFunctions.
extern Mutex* g_pVTPCallbackMutex;

// The rows of each registrar, in registration order.
// The registrars (the engine calls them through its platform hooks), the
// per-step servicing and the end of the game's services.
void Platform_InitTarvoFunctions();
// The registrar of the push family. Like the other two registrars, it is paired with the row span
// of the same family further down (PushBuiltinRows), and those rows are what it puts into the
// function table.
void Platform_InitPushFunctions();
// The registrar of the Metro family, paired with MetroBuiltinRows. It is a separate entry point
// from Platform_InitTarvoFunctions, so each family is registered only when the start-up calls its
// own registrar.
void Platform_InitMetroFunctions();
// Per-step servicing. It takes no arguments and returns nothing, so whatever it services is
// reached through shared state such as the callback queue guarded by g_pVTPCallbackMutex. That
// mutex is made by Platform_InitTarvoFunctions, so this is meant to run only after that registrar.
void Platform_UpdateTarvoFunctions();
// The end of the game's platform services. It is the counterpart of the registrars above, so it
// belongs after them, once the game stops.
void Platform_QuitTarvoFunctions();

// The rows Platform_InitTarvoFunctions registers, in registration order. std::span only views rows
// it does not own, so a caller must not keep the span past the lifetime of the storage behind it.
// Because the order is kept, a test comparing row by row with the expected table also catches a
// reordering.
std::span<const BuiltinRow> TarvoBuiltinRows();
// The same kind of non-owning, ordered view, for the rows Platform_InitPushFunctions registers.
std::span<const BuiltinRow> PushBuiltinRows();
// The same for Platform_InitMetroFunctions. Copying the returned span copies only a pointer and a
// count, never the rows.
std::span<const BuiltinRow> MetroBuiltinRows();

// Routines built with their services (os_info.cpp, gui_builtins.cpp,
// virtual_key_builtins.cpp, callbacks.cpp, urls.cpp, hash_builtins.cpp).
#define ZQ_PLATFORM_SERVICE_ROUTINES(X)                                                                      \
    X(F_IO_AddVirtualKey)                                                                                    \
    X(F_IO_DeleteVirtualKey)                                                                                 \
    X(F_IO_ShowVirtualKey)                                                                                   \
    X(F_IO_HideVirtualKey)                                                                                   \
    X(F_Tarvo_OpenURL)                                                                                       \
    X(F_Tarvo_OpenURL_ext)                                                                                   \
    X(F_Tarvo_OpenURL_full)                                                                                  \
    X(F_Tarvo_GetDomain)                                                                                     \
    X(F_Tarvo_GetConfig)                                                                                     \
    X(F_Tarvo_OsGetInfo)                                                                                     \
    X(F_Tarvo_GetLanguage)                                                                                   \
    X(F_Tarvo_GetRegion)                                                                                     \
    X(F_Tarvo_GetDPIX)                                                                                       \
    X(F_Tarvo_GetDPIY)                                                                                       \
    X(F_Tarvo_IsNetworkConnected)                                                                            \
    X(F_Tarvo_SetGUISize)                                                                                    \
    X(F_Tarvo_GetGUIWidth)                                                                                   \
    X(F_Tarvo_GetGUIHeight)                                                                                  \
    X(F_Tarvo_SetGUIMaximise)                                                                                \
    X(F_Tarvo_MouseCheckButton)                                                                              \
    X(F_Tarvo_MouseCheckButtonPressed)                                                                       \
    X(F_Tarvo_MouseCheckButtonReleased)                                                                      \
    X(F_Tarvo_MouseX)                                                                                        \
    X(F_Tarvo_MouseY)                                                                                        \
    X(F_Tarvo_MouseXRaw)                                                                                     \
    X(F_Tarvo_MouseYRaw)                                                                                     \
    X(F_MouseXToGUI)                                                                                         \
    X(F_MouseYToGUI)                                                                                         \
    X(F_Tarvo_OSPauseEvent)                                                                                  \
    X(F_Tarvo_Base64Encode)                                                                                  \
    X(F_Tarvo_Base64Decode)                                                                                  \
    X(F_Tarvo_MD5Unicode)                                                                                    \
    X(F_Tarvo_MD5Utf8)                                                                                       \
    X(F_Tarvo_MD5File)                                                                                       \
    X(F_Tarvo_SHA1Unicode)                                                                                   \
    X(F_Tarvo_SHA1Utf8)                                                                                      \
    X(F_Tarvo_SHA1File)                                                                                      \
    X(F_VTLReleaseMode)                                                                                      \
    X(F_ApplicationGetPos)                                                                                   \
    X(F_AppSurfaceEnable)                                                                                    \
    X(F_AppSurfaceIsEnabled)                                                                                 \
    X(F_PlayerRun)                                                                                           \
    X(F_PlayerRestarted)                                                                                     \
    X(F_PlayerGetLaunchArgs)

// The achievement, cloud and social-network routines (achievements.cpp).
#define ZQ_PLATFORM_ACHIEVEMENT_ROUTINES(X)                                                                  \
    X(F_Tarvo_LoginAchievements)                                                                             \
    X(F_Tarvo_LogoutAchievements)                                                                            \
    X(F_Tarvo_PostAchievement)                                                                               \
    X(F_Tarvo_PostScore)                                                                                     \
    X(F_Tarvo_AchievementsAvailable)                                                                         \
    X(F_Tarvo_IncrementAchievement)                                                                          \
    X(F_Tarvo_AchievementEvent)                                                                              \
    X(F_Tarvo_AchievementReset)                                                                              \
    X(F_Tarvo_AchievementsShowAchievements)                                                                  \
    X(F_Tarvo_AchievementsShow)                                                                              \
    X(F_Tarvo_AchievementsShowLeaderboards)                                                                  \
    X(F_Tarvo_AchievementsLoadFriends)                                                                       \
    X(F_Tarvo_AchievementLoadLeaderboard)                                                                    \
    X(F_Tarvo_Achievement_GetPic)                                                                            \
    X(F_Tarvo_Achievement_GetInfo)                                                                           \
    X(F_Tarvo_AchievementLoadProgress)                                                                       \
    X(F_Tarvo_AchievementSendChallenge)                                                                      \
    X(F_Tarvo_AchievementGetChallenges)                                                                      \
    X(F_Tarvo_AchievementShowChallengeNotifications)                                                         \
    X(F_Tarvo_CloudFileSave)                                                                                 \
    X(F_Tarvo_CloudStringSave)                                                                               \
    X(F_Tarvo_CloudSynchronise)                                                                              \
    X(F_Tarvo_OF_StartDashboard)                                                                             \
    X(F_Tarvo_OF_AddAchievement)                                                                             \
    X(F_Tarvo_OF_AddLeaderboard)                                                                             \
    X(F_Tarvo_OF_SendChallenge)                                                                              \
    X(F_Tarvo_OF_SendInvite)                                                                                 \
    X(F_Tarvo_OF_SendSocial)                                                                                 \
    X(F_Tarvo_OF_SetURL)                                                                                     \
    X(F_Tarvo_OF_AcceptChallenge)                                                                            \
    X(F_Tarvo_Achievement_IsOnline)                                                                          \
    X(F_Tarvo_OF_SendChallengeResult)

// Routines with fixed results on this platform, and the few facts it knows.
#define ZQ_PLATFORM_FIXED_ROUTINES(X)                                                                        \
    X(F_Tarvo_GetTimer)                                                                                      \
    X(F_Tarvo_GetPlatform)                                                                                   \
    X(F_Tarvo_GetDevice)                                                                                     \
    X(F_Tarvo_GetCPUDetails)                                                                                 \
    X(F_Tarvo_OSHasFocus)                                                                                    \
    X(F_CodeIsCompiled)                                                                                      \
    X(F_ExtensionStubFuncReal)                                                                               \
    X(F_ExtensionStubFuncString)                                                                             \
    X(F_Tarvo_RequestPermission)                                                                             \
    X(F_Tarvo_CheckPermission)                                                                               \
    X(F_Tarvo_EnableAds)                                                                                     \
    X(F_Tarvo_EnableAdsEx)                                                                                   \
    X(F_Tarvo_DisableAds)                                                                                    \
    X(F_Tarvo_MoveAdsEx)                                                                                     \
    X(F_Tarvo_GetAdsWidth)                                                                                   \
    X(F_Tarvo_GetAdsHeight)                                                                                  \
    X(F_Tarvo_AdsEvent)                                                                                      \
    X(F_Tarvo_AdsPreload)                                                                                    \
    X(F_TarvoAdsSetup)                                                                                       \
    X(F_Tarvo_Ads_Interstitial_Available)                                                                    \
    X(F_Tarvo_Ads_Interstitial_Display)                                                                      \
    X(F_Tarvo_AdsEngagementAvailable)                                                                        \
    X(F_TarvoAdsEngagementActive)                                                                            \
    X(F_TarvoAdsEngagementLaunch)                                                                            \
    X(F_TarvoAdsRewardCallback)                                                                              \
    X(F_Tarvo_LeaveRating)                                                                                   \
    X(F_BE_AddButton)                                                                                        \
    X(F_BE_AddButtonExt)                                                                                     \
    X(F_BE_ChangeImage)                                                                                      \
    X(F_BE_Change)                                                                                           \
    X(F_BE_DeleteButton)                                                                                     \
    X(F_BE_ExistsButton)                                                                                     \
    X(F_BE_SetStyle)                                                                                         \
    X(F_Tarvo_FacebookInit)                                                                                  \
    X(F_Tarvo_FacebookLogin)                                                                                 \
    X(F_Tarvo_FacebookLoginStatus)                                                                           \
    X(F_Tarvo_FacebookGraphRequest)                                                                          \
    X(F_Tarvo_FacebookDialog)                                                                                \
    X(F_Tarvo_FacebookLogout)                                                                                \
    X(F_Tarvo_FacebookUserId)                                                                                \
    X(F_Tarvo_FacebookAccessToken)                                                                           \
    X(F_Tarvo_FacebookNull)                                                                                  \
    X(F_Tarvo_FacebookPostMessage)                                                                           \
    X(F_Tarvo_FacebookSendInvite)                                                                            \
    X(F_Tarvo_FacebookCheckPermission)                                                                       \
    X(F_Tarvo_FacebookRequestReadPermissions)                                                                \
    X(F_Tarvo_FacebookRequestPublishPermissions)                                                             \
    X(F_Tarvo_GetTiltX)                                                                                      \
    X(F_Tarvo_GetTiltY)                                                                                      \
    X(F_Tarvo_GetTiltZ)                                                                                      \
    X(F_Tarvo_IsKeypadOpen)                                                                                  \
    X(F_Tarvo_PowersaveEnable)                                                                               \
    X(F_Tarvo_LockOrientation)                                                                               \
    X(F_Tarvo_AnalyticsEvent)                                                                                \
    X(F_Tarvo_AnalyticsEventExt)                                                                             \
    X(F_Tarvo_WinPhone_SetTile_Common_Title)                                                                 \
    X(F_Tarvo_WinPhone_SetTile_Common_Count)                                                                 \
    X(F_Tarvo_WinPhone_SetTile_Flip_BackTitle)                                                               \
    X(F_Tarvo_WinPhone_SetTile_Flip_BackContent)                                                             \
    X(F_Tarvo_WinPhone_SetTile_Flip_BackContentWide)                                                         \
    X(F_Tarvo_WinPhone_SetTile_Flip_FrontImage)                                                              \
    X(F_Tarvo_WinPhone_SetTile_Flip_FrontImageSmall)                                                         \
    X(F_Tarvo_WinPhone_SetTile_Flip_FrontImageWide)                                                          \
    X(F_Tarvo_WinPhone_SetTile_Flip_BackImage)                                                               \
    X(F_Tarvo_WinPhone_SetTile_Flip_BackImageWide)                                                           \
    X(F_Tarvo_WinPhone_SetTile_Iconic_BackgroundColour)                                                      \
    X(F_Tarvo_WinPhone_SetTile_Iconic_IconImage)                                                             \
    X(F_Tarvo_WinPhone_SetTile_Iconic_SmallIconImage)                                                        \
    X(F_Tarvo_WinPhone_SetTile_Iconic_WideContent)                                                           \
    X(F_Tarvo_WinPhone_SetTile_Cycle_CycleImages)                                                            \
    X(F_Tarvo_WinPhone_SetTile_Cycle_SmallBackgroundImage)                                                   \
    X(F_Tarvo_Win8_NULL)                                                                                     \
    X(F_Platform_Function_Not_Supported)                                                                     \
    X(F_Push_LocalNotification)                                                                              \
    X(F_Push_GetFirstLocalNotification)                                                                      \
    X(F_Push_GetNextLocalNotification)                                                                       \
    X(F_Push_CancelLocalNotification)

// X-macro step: each name in a routine list becomes BUILTIN(name); and the trailing semicolon
// makes it a declaration, not a definition. For example, X(F_Tarvo_GetConfig) in the service list
// yields BUILTIN(F_Tarvo_GetConfig); and os_info.cpp's BUILTIN(F_Tarvo_GetConfig) { ... } supplies
// the body, with `result` among the parameters BUILTIN gives it. Adding a name to a list is
// therefore enough to declare it, and the #undef below keeps this helper name out of every file
// that includes the header.
#define ZQ_PLATFORM_DECLARE(name) BUILTIN(name);
// The three lists are expanded one after another, and their order does not matter for
// declarations. A name repeated within or across lists only redeclares the same routine, so this
// block gives no error for a duplicate. F_VTLApplicationSurfaceDrawEnable is in none of the lists,
// which is why it is declared on its own further down.
ZQ_PLATFORM_SERVICE_ROUTINES(ZQ_PLATFORM_DECLARE)
ZQ_PLATFORM_FIXED_ROUTINES(ZQ_PLATFORM_DECLARE)
ZQ_PLATFORM_ACHIEVEMENT_ROUTINES(ZQ_PLATFORM_DECLARE)
#undef ZQ_PLATFORM_DECLARE
// Built (app_surface_builtins.cpp).
BUILTIN(F_VTLApplicationSurfaceDrawEnable);

// The OS pause latch the step's hook runs (callbacks.cpp).
void UpdateOSEvents();
