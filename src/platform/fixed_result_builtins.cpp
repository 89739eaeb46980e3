// Built-ins of services this platform does not have (advertising, ratings,
// clickable buttons, Facebook, tilt and keypad, power saving, orientation,
// analytics, permissions, phone live tiles, Windows 8 charms, console
// platforms, local push notifications), and the facts it answers at once
// (its OS type, device, clock, focus). Each answers with a fixed result;
// where arguments are named they are read with the typed getters, so a game
// that passes the wrong kind learns of it here as on any platform.
//
// [SECTION] platform facts
// [SECTION] advertising and rating
// [SECTION] clickable buttons and Facebook
// [SECTION] device, power, orientation, analytics and permissions
// [SECTION] phone live tiles, Windows 8, console platforms and push
#include "core/base/console.h"
#include "core/base/error.h"
#include "core/os/timing.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "platform/platform_builtins.h"

namespace {

constexpr uint32_t kAdSlots = 5;

void SetString(RValue& result, const char* text) {
    ZQCreateString(&result, text);
}

// Slots are 0 to 4; a negative slot reads as a large unsigned one.
bool LegalAdSlot(const RValue* args, int index) {
    const auto slot = static_cast<uint32_t>(ZQGetInt32(args, index));
    if (slot < kAdSlots) return true;
    Error_Show_Action("Illegal advertising slot number", false);
    return false;
}

void ReadStrings(const RValue* args, int count) {
    for (int i = 0; i < count; ++i) ZQGetString(args, i);
}

void ReadInts(const RValue* args, int first, int count) {
    for (int i = first; i < first + count; ++i) ZQGetInt32(args, i);
}

constexpr const char* kWinPhoneNotSupported = "Windows Phone functionality not supported on this platform\n";

// The phone tile setters that take one string: 0, and the not-supported
// line for a single string argument, else the setter's usage line.
void WinPhoneOneString(RValue& result, int argc, const RValue* args, const char* usage) {
    ZQSetResultReal(result, 0);
    if (argc == 1 && args[0].Kind() == VALUE_STRING)
        dbg_csol->Output("%s", kWinPhoneNotSupported);
    else
        dbg_csol->Output("%s", usage);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] platform facts

BUILTIN(F_Tarvo_GetTimer) {
    ZQSetResultReal(result, static_cast<double>(Timing_Time()));
}
BUILTIN(F_Tarvo_GetPlatform) {
    ZQSetResultReal(result, kPlatformOsType);
}
BUILTIN(F_Tarvo_GetDevice) {
    ZQSetResultReal(result, -1);
}
BUILTIN(F_Tarvo_GetCPUDetails) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_OSHasFocus) {
    ZQSetResultReal(result, 1);
}
BUILTIN(F_CodeIsCompiled) {
    ZQSetResultReal(result, 1);
}
BUILTIN(F_ExtensionStubFuncReal) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_ExtensionStubFuncString) {
    SetString(result, "");
}

// ---------------------------------------------------------------------------
// [SECTION] advertising and rating

BUILTIN(F_Tarvo_EnableAds) {
    ReadInts(args, 0, 2);
}
BUILTIN(F_Tarvo_EnableAdsEx) {
    ReadInts(args, 0, 3);
}
// "Tarvo_DisableAds" is registered without arguments: it has no slot to
// check and does nothing.
BUILTIN(F_Tarvo_DisableAds) {
    if (argc >= 1) LegalAdSlot(args, 0);
}
BUILTIN(F_Tarvo_MoveAdsEx) {
    if (LegalAdSlot(args, 2)) ReadInts(args, 0, 2);
}
BUILTIN(F_Tarvo_GetAdsWidth) {
    LegalAdSlot(args, 0);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_GetAdsHeight) {
    LegalAdSlot(args, 0);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_AdsEvent) {
    ReadStrings(args, 1);
}
BUILTIN(F_Tarvo_AdsPreload) {
    ReadStrings(args, 1);
}
BUILTIN(F_TarvoAdsSetup) {
    ReadStrings(args, 1);
}
BUILTIN(F_Tarvo_Ads_Interstitial_Available) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_Ads_Interstitial_Display) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_AdsEngagementAvailable) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_TarvoAdsEngagementActive) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_TarvoAdsEngagementLaunch) {}
BUILTIN(F_TarvoAdsRewardCallback) {}
BUILTIN(F_Tarvo_LeaveRating) {
    ReadStrings(args, 4);
}

// ---------------------------------------------------------------------------
// [SECTION] clickable buttons and Facebook

BUILTIN(F_BE_AddButton) {}
BUILTIN(F_BE_AddButtonExt) {}
BUILTIN(F_BE_ChangeImage) {}
BUILTIN(F_BE_Change) {}
BUILTIN(F_BE_DeleteButton) {}
BUILTIN(F_BE_ExistsButton) {}
BUILTIN(F_BE_SetStyle) {}

BUILTIN(F_Tarvo_FacebookInit) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookLogin) {
    ReadInts(args, 0, 2);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookLoginStatus) {
    SetString(result, "IDLE");
}
BUILTIN(F_Tarvo_FacebookGraphRequest) {
    ReadStrings(args, 2);
    ReadInts(args, 2, 2);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookDialog) {
    ReadStrings(args, 1);
    ReadInts(args, 1, 2);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookLogout) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookUserId) {
    SetString(result, "");
}
BUILTIN(F_Tarvo_FacebookAccessToken) {
    SetString(result, "");
}
BUILTIN(F_Tarvo_FacebookNull) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookPostMessage) {
    ReadStrings(args, 7);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookSendInvite) {
    ReadStrings(args, 4);
    ReadInts(args, 4, 1);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookCheckPermission) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookRequestReadPermissions) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_FacebookRequestPublishPermissions) {
    ZQSetResultReal(result, 0);
}

// ---------------------------------------------------------------------------
// [SECTION] device, power, orientation, analytics and permissions

// No accelerometer and no on-screen keypad here.
BUILTIN(F_Tarvo_GetTiltX) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_GetTiltY) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_GetTiltZ) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_IsKeypadOpen) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_PowersaveEnable) {
    ZQGetBool(args, 0);
}
// A desktop window has no orientation to lock.
BUILTIN(F_Tarvo_LockOrientation) {
    ZQGetInt32(args, 0);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_AnalyticsEvent) {
    ReadStrings(args, 1);
}
// The event name, then key (string) and value (real) pairs; a last unpaired
// argument is ignored. Nothing is sent here, but a malformed pair is reported.
BUILTIN(F_Tarvo_AnalyticsEventExt) {
    if (argc < 1) return;
    ZQGetString(args, 0);
    bool malformed = false;
    for (int i = 1; i + 1 < argc; i += 2)
        if (args[i].Kind() != VALUE_STRING || args[i + 1].Kind() != VALUE_REAL) malformed = true;
    if (malformed) Error_Show("malformed analytics parameter must be string, number pair", false);
}
BUILTIN(F_Tarvo_RequestPermission) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_CheckPermission) {
    ZQSetResultReal(result, 0);
}

// ---------------------------------------------------------------------------
// [SECTION] phone live tiles, Windows 8, console platforms and push

#define ZQ_WINPHONE_ONE_STRING(name, usage)                                                                  \
    BUILTIN(name) {                                                                                          \
        WinPhoneOneString(result, argc, args, usage);                                                        \
    }
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Common_Title,
                       "incorrect arguments to winphone_tile_title( title )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Flip_BackTitle,
                       "incorrect arguments to winphone_tile_back_title( title )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Flip_BackContent,
                       "incorrect arguments to winphone_tile_back_content( content )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Flip_BackContentWide,
                       "incorrect arguments to winphone_tile_back_content_wide( content )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Flip_FrontImage,
                       "incorrect arguments to winphone_tile_front_image( filename )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Flip_FrontImageSmall,
                       "incorrect arguments to winphone_tile_front_image_small( filename )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Flip_FrontImageWide,
                       "incorrect arguments to winphone_tile_front_image_wide( filename )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Flip_BackImage,
                       "incorrect arguments to winphone_tile_back_image( filename )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Flip_BackImageWide,
                       "incorrect arguments to winphone_tile_back_image_wide( filename )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Iconic_IconImage,
                       "incorrect arguments to winphone_tile_icon_image( filename )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Iconic_SmallIconImage,
                       "incorrect arguments to winphone_tile_small_icon_image( filename )\n")
ZQ_WINPHONE_ONE_STRING(F_Tarvo_WinPhone_SetTile_Cycle_SmallBackgroundImage,
                       "incorrect arguments to winphone_tile_small_background_image( filename )\n")
#undef ZQ_WINPHONE_ONE_STRING

BUILTIN(F_Tarvo_WinPhone_SetTile_Common_Count) {
    dbg_csol->Output("%s", kWinPhoneNotSupported);
}
BUILTIN(F_Tarvo_WinPhone_SetTile_Iconic_BackgroundColour) {
    dbg_csol->Output("%s", kWinPhoneNotSupported);
}
BUILTIN(F_Tarvo_WinPhone_SetTile_Iconic_WideContent) {
    ZQSetResultReal(result, 0);
    dbg_csol->Output("%s", kWinPhoneNotSupported);
}
BUILTIN(F_Tarvo_WinPhone_SetTile_Cycle_CycleImages) {
    ZQSetResultReal(result, 0);
    if (argc >= 1 && argc <= 9 && args[0].Kind() == VALUE_STRING) {
        dbg_csol->Output("%s", kWinPhoneNotSupported);
        return;
    }
    dbg_csol->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to "
                     "filename9 )\n");
    Error_Show_Action("Illegal argument count", false);
}

BUILTIN(F_Tarvo_Win8_NULL) {
    ZQSetResultReal(result, 0);
    dbg_csol->Output("Windows8 functionality not supported\n");
}

BUILTIN(F_Platform_Function_Not_Supported) {
    ZQSetResultReal(result, -1);
}

BUILTIN(F_Push_LocalNotification) {
    dbg_csol->Output("Push notification functionality not supported on this platform\n");
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Push_GetFirstLocalNotification) {
    ZQSetResultReal(result, -1);
}
BUILTIN(F_Push_GetNextLocalNotification) {
    ZQSetResultReal(result, -1);
}
BUILTIN(F_Push_CancelLocalNotification) {
    ZQSetResultReal(result, -1);
}
