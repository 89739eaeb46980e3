// The platform's services for scripts: virtual-key handles, the GUI size and
// pointer devices, the script-callback queue, the pause latch, the player,
// URLs and panel filters, and the device identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_chunks.h"
#include "code_only_record.h"
#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "core/os/mutex.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_settings.h"
#include "core/values/code.h"
#include "core/values/script.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_map.h"
#include "data/secure_map.h"
#include "error_capture.h"
#include "frame/gui_view.h"
#include "frame/room_draw.h"
#include "frame/window_views.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "one_script_game.h"
#include "platform/platform_builtins.h"
#include "platform/platform_services.h"
#include "platform/runner_app.h"
#include "platform/virtual_keys.h"
#include "render/graphics_device.h"
#include "room/room_table.h"
#include "runtime_fixture.h"
#include "temp_save_area.h"
#include "test_values.h"
#include "world/input/input_state.h"

#include <thread>

namespace {

// Calls a builtin directly and returns its real result. The result starts as the real `prepared`,
// so a routine that writes nothing still passes the kind check and hands back `prepared`. That is
// why tests pass 7 to check that a result was left unchanged.
double Real(TRoutine routine, std::vector<ZQRValue> args = {}, double prepared = -12345) {
    ZQRValue result(prepared);
    // No self or other instance is passed. With no arguments, the count is 0 and the pointer comes
    // from an empty vector.
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    return result.val;
}

// Unlike `Real`, the result starts default-constructed, so only a routine that writes a string
// passes the kind check.
std::string String(TRoutine routine, std::vector<ZQRValue> args = {}) {
    ZQRValue result;
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    EXPECT_EQ(result.Kind(), VALUE_STRING);
    return Text(result);
}

// Requires the exact length and only the characters 0–9 and a–f, so an uppercase digest fails. The
// tests use it for 40-character identifiers.
bool IsLowerHex(const std::string& text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// ---- virtual keys

class VirtualKeyBuiltins : public ::testing::Test {
protected:
    // Each test starts on a fresh table, and TearDown resets it, so slots taken in one test never
    // carry into the next.
    void SetUp() override { VirtualKeys_CreateTable(); }
    void TearDown() override { VirtualKeys_Reset(); }
    // Collects the errors the builtins report, so tests can count them and read their messages.
    ErrorCapture errors;
};

TEST_F(VirtualKeyBuiltins, HandlesAreSlotsPlusOneAndAFreedHandleIsReused) {
    // The arguments are read as left, top, width, height and key: 10 + 30 gives right 40 and 20 +
    // 40 gives bottom 60. The handle is the slot index plus one.
    EXPECT_EQ(Real(F_IO_AddVirtualKey, {10, 20, 30, 40, 65}), 1);
    const SVirtualKeyDef& first = g_pVirtualKeys[0];
    EXPECT_EQ(first.flags, kVirtualKeyActive) << "in use, not shown";
    EXPECT_EQ(first.right, 40);
    EXPECT_EQ(first.bottom, 60);
    EXPECT_EQ(first.key, 65);
    EXPECT_EQ(Real(F_IO_AddVirtualKey, {0, 0, 1, 1, 66}), 2);
    // Deleting handle 1 frees slot 0, and the lowest free slot is taken first, so the next add
    // answers 1, not 3.
    Real(F_IO_DeleteVirtualKey, {1});
    EXPECT_EQ(Real(F_IO_AddVirtualKey, {0, 0, 1, 1, 67}), 1) << "the freed slot is taken again";

    // Showing a deleted handle marks only the shown bit; the slot then
    // counts as taken until it is hidden.
    Real(F_IO_DeleteVirtualKey, {1});
    // After the delete, showing leaves only the visible bit. Handle 2 still holds slot 1, so the
    // next add skips to slot 2 and answers 3.
    Real(F_IO_ShowVirtualKey, {1});
    EXPECT_EQ(g_pVirtualKeys[0].flags, kVirtualKeyVisible);
    EXPECT_EQ(Real(F_IO_AddVirtualKey, {0, 0, 1, 1, 68}), 3);
    // Hiding clears the visible bit, which leaves slot 0 with no flags, so it is free and the next
    // add answers 1 again.
    Real(F_IO_HideVirtualKey, {1});
    EXPECT_EQ(Real(F_IO_AddVirtualKey, {0, 0, 1, 1, 69}), 1);
    EXPECT_TRUE(errors.Shown().empty());
}

TEST_F(VirtualKeyBuiltins, IllegalHandlesAreReportedAndAFullTableGivesMinusOne) {
    // 0 and -1 lie below the first handle, and 129 is treated as out of range. Show, Hide and
    // Delete each refuse such a handle.
    for (int handle : {0, 129, -1}) {
        errors.Clear();
        EXPECT_EQ(Real(F_IO_ShowVirtualKey, {handle}, 7), 7) << "result unchanged";
        Real(F_IO_HideVirtualKey, {handle});
        Real(F_IO_DeleteVirtualKey, {handle});
        // Each of the three calls reports once, with the same message.
        ASSERT_EQ(errors.Shown().size(), 3u) << handle;
        for (const std::string& shown : errors.Shown())
            EXPECT_EQ(ErrorReportMessage(shown), "Illegal virtual key handle");
    }
    // Filling every slot hands out handles 1 to kVirtualKeySlots in order, because each add takes
    // the lowest free slot.
    for (int i = 1; i <= kVirtualKeySlots; ++i) ASSERT_EQ(Real(F_IO_AddVirtualKey, {0, 0, 1, 1, 65}), i);
    errors.Clear();
    // One more add finds no slot and answers -1 without reporting an error.
    EXPECT_EQ(Real(F_IO_AddVirtualKey, {0, 0, 1, 1, 65}), -1);
    EXPECT_TRUE(errors.Shown().empty()) << "a full table is not reported";
}

// ---- GUI size and pointer devices

class GuiBuiltins : public ::testing::Test {
protected:
    // Puts the GUI size back to -1, clears maximise, the transform and every device's pointer, so
    // later tests read the drawable size and zero positions.
    void TearDown() override {
        g_GUI_Width = g_GUI_Height = -1;
        g_GUI_Maximise = false;
        g_ScreenToGUITransform = zqMatrix::Identity();
        for (int i = 0; i < kIOMouseDevices; ++i) g_MousePosX[i] = g_MousePosY[i] = 0;
    }
};

TEST_F(GuiBuiltins, SizeFallsBackToTheDrawableAndMaximiseReadsByCount) {
    // The drawable's size, read first, is what a GUI size of -1 falls back to.
    const int width = GetBrowserWidthM(), height = GetBrowserHeightM();
    Real(F_Tarvo_SetGUISize, {320, 240});
    EXPECT_EQ(Real(F_Tarvo_GetGUIWidth), 320);
    EXPECT_EQ(Real(F_Tarvo_GetGUIHeight), 240);
    EXPECT_FALSE(g_GUI_Maximise);
    Real(F_Tarvo_SetGUISize, {-1, -1});
    EXPECT_EQ(Real(F_Tarvo_GetGUIWidth), width);
    EXPECT_EQ(Real(F_Tarvo_GetGUIHeight), height);

    // The number of arguments decides which of scale x, scale y, offset x and offset y are set. A
    // missing scale reads 1, and a missing offset reads the fixed default shown in the table.
    const struct {
        std::vector<ZQRValue> args;
        float xs, ys, xo, yo;
    } cases[] = {
        {{}, 1, 1, 2147483648.0f, 2147483648.0f},
        {{2.0}, 2, 1, 2147483648.0f, 2147483648.0f},
        {{2.0, 3.0}, 2, 3, 2147483648.0f, 2147483648.0f},
        {{2.0, 3.0, 4.0}, 2, 3, 4, 2147483648.0f},
        {{2.0, 3.0, 4.0, 5.0}, 2, 3, 4, 5},
    };
    for (const auto& c : cases) {
        // A stale width of 99 is set before each call, to show that maximise makes the width read
        // the drawable's width again.
        g_GUI_Width = 99;
        EXPECT_EQ(Real(F_Tarvo_SetGUIMaximise, c.args, 7), 7) << "result unchanged";
        EXPECT_TRUE(g_GUI_Maximise);
        EXPECT_EQ(g_GUI_X_Scale, c.xs);
        EXPECT_EQ(g_GUI_Y_Scale, c.ys);
        EXPECT_EQ(g_GUI_Xoffset, c.xo);
        EXPECT_EQ(g_GUI_Yoffset, c.yo);
        EXPECT_EQ(Real(F_Tarvo_GetGUIWidth), width) << c.args.size();
    }
}

TEST_F(GuiBuiltins, RawAndGuiPositionsPerDevice) {
    g_MousePosX[3] = 101;
    g_MousePosY[3] = 51;
    g_MousePosX[9] = 7;
    // m[0] and m[5] scale x and y by 0.5, and m[12] moves x by -10. Device 3 at (101, 51)
    // therefore maps to (40.5, 25.5).
    zqMatrix half = zqMatrix::Identity();
    half.m[0] = 0.5f;
    half.m[5] = 0.5f;
    half.m[12] = -10.0f;
    g_ScreenToGUITransform = half;
    EXPECT_EQ(Real(F_Tarvo_MouseXRaw, {3}), 101);
    EXPECT_EQ(Real(F_Tarvo_MouseYRaw, {3}), 51);
    EXPECT_EQ(Real(F_Tarvo_MouseXRaw, {9}), 7);
    // Devices 10 and -1 are outside the device range. Their raw reads give 0, and the GUI reads
    // leave the result untouched.
    for (int device : {10, -1}) {
        EXPECT_EQ(Real(F_Tarvo_MouseXRaw, {device}), 0) << device;
        EXPECT_EQ(Real(F_Tarvo_MouseYRaw, {device}), 0) << device;
        EXPECT_EQ(Real(F_MouseXToGUI, {device}, 7), 7) << "unchanged for " << device;
        EXPECT_EQ(Real(F_MouseYToGUI, {device}, 7), 7) << "unchanged for " << device;
    }
    // 101 * 0.5 - 10 = 40.5 and 51 * 0.5 = 25.5: floored.
    EXPECT_EQ(Real(F_MouseXToGUI, {3}), 40);
    EXPECT_EQ(Real(F_MouseYToGUI, {3}), 25);
    float gx = 0, gy = 0;
    ConvertRawToGUI(101, 51, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 40.5f);
    EXPECT_FLOAT_EQ(gy, 25.5f);
    g_MousePosX[0] = -3; // floor, not truncation
    // -3 × 0.5 - 10 = -11.5, which floors to -12; truncation would give -11.
    EXPECT_EQ(Real(F_MouseXToGUI, {0}), -12);
}

TEST(AppSurfaceBuiltins, EnableRemembersTheSizeAndHalfIsOff) {
    // The surface flag and application size are saved here and restored at the end, since other
    // tests read these globals.
    const bool wasEnabled = g_AppSurfaceEnabled;
    const int width = g_ApplicationWidth, height = g_ApplicationHeight;
    g_AppSurfaceEnabled = true;
    g_ApplicationWidth = 640;
    g_ApplicationHeight = 480;
    g_OldApplicationWidth = g_OldApplicationHeight = 0;
    // The surface was enabled when the call came, so its 640 × 480 size is remembered before 0.5
    // switches it off.
    Real(F_AppSurfaceEnable, {0.5});
    EXPECT_FALSE(g_AppSurfaceEnabled) << "0.5 is not above 0.5";
    EXPECT_EQ(g_OldApplicationWidth, 640);
    EXPECT_EQ(g_OldApplicationHeight, 480);
    EXPECT_EQ(Real(F_AppSurfaceIsEnabled), 0);
    // The width is changed while the surface is off. Enabling now does not overwrite the
    // remembered 640, because only an enabled surface's size is stored.
    g_ApplicationWidth = 100;
    Real(F_AppSurfaceEnable, {1});
    EXPECT_EQ(g_OldApplicationWidth, 640) << "only an enabled surface's size is remembered";
    EXPECT_EQ(Real(F_AppSurfaceIsEnabled), 1);
    g_AppSurfaceEnabled = wasEnabled;
    g_ApplicationWidth = width;
    g_ApplicationHeight = height;
}

// A window of the application surface's own aspect: 0, 0 and its size.
TEST(ApplicationPosition, AnArrayOfTheFourEdges) {
    // The device and application sizes are saved and restored around the call.
    const int width = g_DeviceWidth, height = g_DeviceHeight;
    const int appWidth = g_ApplicationWidth, appHeight = g_ApplicationHeight;
    g_DeviceWidth = 800;
    g_DeviceHeight = 600;
    g_ApplicationWidth = 400;
    // 400 × 300 and 800 × 600 share the 4:3 aspect, so the edges are the whole device: 0, 0, 800
    // and 600.
    g_ApplicationHeight = 300;
    ZQRValue result;
    F_ApplicationGetPos(result, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(result.Kind(), VALUE_ARRAY);
    const double expected[] = {0, 0, 800, 600};
    for (int i = 0; i < 4; ++i) {
        // A null element would mean the array holds fewer than four edges.
        const RValue* edge = ARRAY_RVAL_RValue(&result, i);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->val, expected[i]) << i;
    }
    g_DeviceWidth = width;
    g_DeviceHeight = height;
    g_ApplicationWidth = appWidth;
    g_ApplicationHeight = appHeight;
}

TEST(ReleaseMode, HalfSwitchesTheDebugChecksOff) {
    const bool was = g_DebugMode;
    const struct {
        double on;
        bool debug;
    } cases[] = {{0.5, false}, {0.49, true}, {1, false}, {0, true}};
    for (const auto& c : cases) {
        Real(F_VTLReleaseMode, {c.on});
        EXPECT_EQ(g_DebugMode, c.debug) << c.on;
    }
    // Restores the starting mode: if debug was on, 0.0 keeps it on.
    Real(F_VTLReleaseMode, {was ? 0.0 : 1.0});
}

// ---- script callbacks

// What the script saw on each call, one line per call.
std::vector<std::string> g_calls;

// Stands in for the compiled script. It writes one line per call: "instance " only when an
// instance is passed, numbers through std::to_string (1.5 becomes "1.500000"), and strings in
// double quotes.
ZQRValue& RecordCall(CInstance* self, CInstance* other, ZQRValue& result, int argc, ZQRValue** args) {
    std::string line = (self == nullptr && other == nullptr) ? "" : "instance ";
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += ",";
        line += args[i]->Kind() == VALUE_STRING ? "\"" + Text(*args[i]) + "\"" : std::to_string(args[i]->val);
    }
    g_calls.push_back(line);
    return result;
}

// Binds the script's compiled name to RecordCall. The table is used both to build the code record
// and to load the one-script game.
const SCompiledFunction kCode[] = {
    {"vtl_Script_scr_callback", RecordCall, nullptr},
};

class ScriptCallbacks : public RuntimeTest {
protected:
    // The header is reset before loading, the code record is loaded before the game image, and
    // scripts are prepared last, so a callback can find its script.
    void SetUp() override {
        Header_Reset();
        g_calls.clear();
        Code_LoadCompiledRecord(FillCodeOnlyRecord<kCode>);
        std::string why;
        ASSERT_TRUE(LoadOneScriptGame("scr_callback", kCode, &m_image, &why)) << why;
        ASSERT_TRUE(Script_Prepare());
    }
    void TearDown() override {
        // Queued calls hold values: freed while what they refer to stands.
        PlatformServices_Reset();
        RuntimeTest::TearDown();
    }
    // Filled by LoadOneScriptGame with the game image the runtime loads.
    std::vector<uint8_t> m_image;
    ConsoleCapture console;
};

TEST_F(ScriptCallbacks, ACallQueuedOnAnotherThreadRunsInTheNextPass) {
    // The call is queued from a thread other than the test's, and that thread is joined before the
    // pass runs. It calls script 1 with two arguments.
    std::thread native([] {
        ZQRValue args[2] = {ZQRValue(1.5), ZQRValue("a")};
        VTLCallback(1, 2, args);
    });
    native.join();
    EXPECT_TRUE(g_calls.empty()) << "nothing runs until the pass";
    Platform_ProcessVTLCallbacks();
    EXPECT_EQ(g_calls, (std::vector<std::string>{std::to_string(1.5) + ",\"a\""}));
    // A second pass finds the queue empty, so the call is not repeated.
    Platform_ProcessVTLCallbacks();
    EXPECT_EQ(g_calls.size(), 1u) << "each call runs once";
}

TEST_F(ScriptCallbacks, DamagedEntriesAreSkippedAndAnOverlongCountDropsItsCall) {
    // The pushed entries are a stray string, a negative number, then script 1, a count of 1 and
    // the argument 7. The pass skips the first two and runs script 1 with 7.
    ZQRValue head("stray"), negative(-1.0), script(1.0), count(1.0), arg(7.0);
    VTLCallback_PushEntryForTest(&head);
    VTLCallback_PushEntryForTest(&negative);
    VTLCallback_PushEntryForTest(&script);
    VTLCallback_PushEntryForTest(&count);
    VTLCallback_PushEntryForTest(&arg);
    // A call whose count claims more entries than remain.
    ZQRValue many(5.0), last(9.0);
    // Script 1 with a count of 5, but only one entry follows, so this call is dropped, not run
    // with fewer arguments.
    VTLCallback_PushEntryForTest(&script);
    VTLCallback_PushEntryForTest(&many);
    VTLCallback_PushEntryForTest(&last);
    Platform_ProcessVTLCallbacks();
    EXPECT_EQ(g_calls, (std::vector<std::string>{std::to_string(7.0)}));
    // The queue is empty again: a fresh call runs alone.
    VTLCallback(1, 0, nullptr);
    Platform_ProcessVTLCallbacks();
    EXPECT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls.back(), "");
}

// ---- the pause latch and the player

TEST(PauseLatch, OneStepPerLossAndNoneForALossRegained) {
    ConsoleCapture console;
    // The latch is cleared first, and steps with nothing raised leave the event at 0.
    g_OSPauseEventRaised = false;
    UpdateOSEvents();
    UpdateOSEvents();
    EXPECT_EQ(Real(F_Tarvo_OSPauseEvent), 0);

    // Raising twice before one step still gives one event, and the following step clears it.
    RaiseOSPauseEvent();
    RaiseOSPauseEvent(); // twice before the step: one event
    UpdateOSEvents();
    EXPECT_EQ(Real(F_Tarvo_OSPauseEvent), 1);
    UpdateOSEvents();
    EXPECT_EQ(Real(F_Tarvo_OSPauseEvent), 0);

    Mac_RunnerAppDelegate app;
    // The window loses key status and regains it before the step, so the step raises no event.
    app.windowDidResignKey();
    app.windowDidBecomeKey();
    UpdateOSEvents();
    EXPECT_EQ(Real(F_Tarvo_OSPauseEvent), 0) << "regained before the step";
    EXPECT_NE(std::string(console.Text()).find("Pause event has been registered for this frame\n"),
              std::string::npos);
    // Clears the latch and queue so later tests start without a pending event.
    PlatformServices_Reset();
}

TEST(Player, RestartedAndLaunchArgsAndThePendingGame) {
    // Provides the save and bundle directories that the file lookups below search.
    TempSaveArea area;
    ConsoleCapture console;
    ErrorCapture errors;
    // In this run the player has not restarted and was given no launch arguments.
    EXPECT_TRUE(g_FirstRun);
    EXPECT_EQ(Real(F_PlayerRestarted), 0);
    EXPECT_EQ(String(F_PlayerGetLaunchArgs), "");

    // A game found in neither place is recorded under the save-area path.
    Real(F_PlayerRun, {ZQRValue("other.ios"), ZQRValue("folder")});
    ASSERT_NE(g_pExecuteGame, nullptr);
    EXPECT_EQ(std::string(g_pExecuteGame), area.SavePath("other.ios")) << "found nowhere: the save-area path";

    area.PutBundleFile("bundled.ios", "x");
    // A file present in the bundle is recorded under the bundle's path.
    Real(F_PlayerRun, {ZQRValue("bundled.ios"), ZQRValue("folder")});
    EXPECT_EQ(std::string(g_pExecuteGame), area.Bundle() + "bundled.ios");

    // A name longer than any path is refused whole, not cut.
    const std::string longName(5000, 'n');
    // A 5000-character name is refused with an error, and the pending launch keeps its earlier
    // value.
    Real(F_PlayerRun, {ZQRValue(longName.c_str()), ZQRValue("folder")});
    EXPECT_EQ(std::string(g_pExecuteGame), area.Bundle() + "bundled.ios") << "the earlier launch stands";
    EXPECT_FALSE(errors.Shown().empty());
    // Both pending strings belong to the test here, so they are freed and cleared for later tests.
    ZQ_Free(g_pExecuteGame);
    ZQ_Free(g_pExitGame);
    g_pExecuteGame = g_pExitGame = nullptr;
}

// ---- URLs and panel filters

std::vector<std::string> g_opened;

TEST(OpenUrl, FilesOfTheGameSchemesAndRefusals) {
    TempSaveArea area;
    ErrorCapture errors;
    g_opened.clear();
    // The opener records each URL instead of launching it, so the test can check the exact text.
    Platform_SetUrlOpener([](const char* url) { g_opened.push_back(url); });
    area.PutSaveFile("notes file.txt", "x");
    area.PutBundleFile("readme.txt", "x");

    // A file in the save area becomes a file URL with its space written as %20. A bundled file
    // gets the bundle's path, and URLs with a protocol pass through unchanged.
    EXPECT_EQ(Real(F_Tarvo_OpenURL, {ZQRValue("notes file.txt")}), 0);
    Real(F_Tarvo_OpenURL, {ZQRValue("readme.txt")});
    Real(F_Tarvo_OpenURL, {ZQRValue("mailto:someone@example.org")});
    Real(F_Tarvo_OpenURL_ext, {ZQRValue("https://example.org/"), ZQRValue("_blank")});
    Real(F_Tarvo_OpenURL_full, {ZQRValue("https://example.org/b"), ZQRValue("_blank"), ZQRValue("")});
    EXPECT_EQ(g_opened, (std::vector<std::string>{
                            "file://" + area.SavePath("notes%20file.txt"),
                            "file://" + area.Bundle() + "readme.txt",
                            "mailto:someone@example.org",
                            "https://example.org/",
                            "https://example.org/b",
                        }));
    EXPECT_TRUE(errors.Shown().empty());

    g_opened.clear();
    // The file scheme is refused in any letter case and with a single slash. A name matching no
    // saved or bundled file, even with a drive prefix, is reported as missing its protocol. Each
    // refusal answers 0 and opens nothing.
    const struct {
        std::vector<ZQRValue> args;
        const char* message;
    } refusals[] = {
        {{ZQRValue("FILE:///etc/passwd")}, "file URI protocol not support."},
        {{ZQRValue("file:/etc/passwd")}, "file URI protocol not support."},
        {{ZQRValue("missing.txt")},
         "Protocol missing from URL. Should start with http, https, mailto etc or "
         "reference a saved or included file."},
        {{ZQRValue("C:missing.txt")},
         "Protocol missing from URL. Should start with http, https, mailto etc or "
         "reference a saved or included file."},
        {{}, "Illegal argument count"},
        {{ZQRValue(3.0)}, "Illegal argument type"},
    };
    for (const auto& r : refusals) {
        errors.Clear();
        EXPECT_EQ(Real(F_Tarvo_OpenURL, r.args), 0);
        EXPECT_EQ(ErrorReportMessage(errors.LastShown()), r.message);
    }
    EXPECT_TRUE(g_opened.empty());
    // The domain reads "localhost".
    EXPECT_EQ(String(F_Tarvo_GetDomain, {ZQRValue(1.0)}), "localhost");
    Platform_SetUrlOpener(nullptr);
}

TEST(PanelFilters, PatternsAfterEachDescription) {
    ConsoleCapture console;
    // Only the pattern after each description is kept, with the "*." prefix removed, so "*.*"
    // gives "*". A trailing description with no pattern adds nothing, and duplicates are kept.
    const struct {
        const char* filter;
        std::vector<std::string> types;
    } cases[] = {
        {"Images|*.png;*.jpg", {"png", "jpg"}},
        {"All|*.*", {"*"}},
        {"Images|*.png;*.jpg|Text|*.txt", {"png", "jpg", "txt"}},
        {"Text|*.txt|Trailing", {"txt"}},
        {"", {}},
        {"Twice|*.png;*.png", {"png", "png"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFilterString(c.filter), c.types) << c.filter;
}

// ---- the device identifier

TEST(DeviceIdentifier, HashOfTheAddressTextAndTheSecureMapsId) {
    // The expected digest is fixed, so any change to how the address text is hashed shows up here.
    EXPECT_EQ(UDID_OfText("00:1C:B3:09:85:15"), "112cfd3b07f5b57b56e3ed8be924f0f071fae525");
    // With a device id set, ZQUDID hashes that id the same way and returns a string the caller
    // frees with ZQ_Free.
    SecureMap_SetDeviceId("4f1c0a9e7d2b4c6e8a1f3b5d7c9e0a21");
    char* udid = nullptr;
    ZQUDID(&udid);
    ASSERT_NE(udid, nullptr);
    EXPECT_EQ(std::string(udid), UDID_OfText("4f1c0a9e7d2b4c6e8a1f3b5d7c9e0a21"));
    ZQ_Free(udid);

    // Each call builds a new map, holding a 40-character lowercase udid and a gl_vendor_string
    // entry.
    const int map = static_cast<int>(Real(F_Tarvo_OsGetInfo));
    CDS_Map* info = GetDsMap(map);
    ASSERT_NE(info, nullptr);
    ZQRValue key("udid");
    const DsMapEntry* entry = info->Find(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(IsLowerHex(Text(entry->value), 40)) << Text(entry->value);
    EXPECT_TRUE(info->Exists(ZQRValue("gl_vendor_string")));
    EXPECT_NE(static_cast<int>(Real(F_Tarvo_OsGetInfo)), map) << "a new map each call";
    DestroyDsMap(map);

    // The machine's own identifier is never empty.
    SecureMap_SetDeviceId(nullptr);
    ZQUDID(&udid);
    EXPECT_TRUE(IsLowerHex(udid, 40));
    ZQ_Free(udid);
}

TEST(Locale, LanguageAndRegionOfALocaleText) {
    // The outputs start as "x", so each case shows both are always written. "C" and a null text
    // give empty language and region, and the region ends at "." or "@".
    const struct {
        const char* text;
        const char* language;
        const char* region;
    } cases[] = {
        {"fr_CA.UTF-8", "fr", "CA"}, {"en_GB", "en", "GB"},      {"de", "de", ""}, {"C", "", ""},
        {nullptr, "", ""},           {"pt_BR@euro", "pt", "BR"},
    };
    for (const auto& c : cases) {
        std::string language = "x", region = "x";
        Platform_ParseLocale(c.text, language, region);
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(region, c.region);
    }
    // The language is two letters and stays the same for the run, and the DPI reads 0 with no
    // window.
    EXPECT_EQ(std::string(GetLanguageString()).size(), 2u);
    EXPECT_EQ(String(F_Tarvo_GetLanguage), String(F_Tarvo_GetLanguage)) << "kept for the run";
    EXPECT_EQ(Real(F_Tarvo_GetDPIX), 0) << "no window";
}

} // namespace
