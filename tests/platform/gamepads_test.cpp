// The gamepad table (thresholds, dead zones, axes read as buttons), its
// built-ins, the controller mapping database, and pads made from SDL's
// virtual joysticks raising their connection events.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_map.h"
#include "error_capture.h"
#include "platform/gamepad_mappings.h"
#include "platform/gamepads.h"
#include "temp_save_area.h"
#include "test_values.h"
#include "world/step/async_events.h"

namespace {

// Keeps the release console's lines while it lives.
class ReleaseConsoleCapture {
public:
    // Swaps the global rel_csol for its own console and puts the earlier one back on destruction,
    // so nested captures must end in reverse order.
    ReleaseConsoleCapture() : m_previous(rel_csol) { rel_csol = &m_console; }
    ~ReleaseConsoleCapture() { rel_csol = m_previous; }
    std::string Text() const { return m_console.Text(); }

private:
    TErrStreamConsole m_console;
    tagIConsole* m_previous;
};

struct PadEvent {
    std::string type;
    double index;
};

// The system events queued so far, oldest first.
std::vector<PadEvent> QueuedPadEvents() {
    std::vector<PadEvent> events;
    // Walks the whole pending async-request list and keeps only posted ds_maps of the system-event
    // subtype.
    for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext) {
        if (e->m_pResult != PB_DSMap) continue;
        const auto* posted = static_cast<const PostedMap*>(e->m_pUserData);
        if (posted->subtype != ASYNC_SYSTEM_EVENT) continue;
        CDS_Map* map = GetDsMap(posted->map);
        if (map == nullptr) continue;
        PadEvent event{};
        ZQRValue key("event_type");
        // event_type is kept only when it is stored as a string. pad_index stays 0 from
        // value-initialisation when the key is absent.
        if (DsMapEntry* found = map->Find(key); found != nullptr && found->value.Kind() == VALUE_STRING)
            event.type = found->value.pRefString->Get();
        ZQRValue indexKey("pad_index");
        if (DsMapEntry* found = map->Find(indexKey)) event.index = found->value.val;
        events.push_back(event);
    }
    return events;
}

// Calls a built-in directly, with null self and other. A non-real result gives NaN, which fails
// every numeric EXPECT_EQ instead of passing by chance.
double Call(TRoutine routine, std::vector<ZQRValue> args) {
    ZQRValue result;
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result.Kind() == VALUE_REAL ? result.val : NAN;
}

// Expects a string result and returns its text.
std::string CallText(TRoutine routine, std::vector<ZQRValue> args) {
    ZQRValue result;
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    EXPECT_EQ(result.Kind(), VALUE_STRING);
    return Text(result);
}

// One connected pad at index 0 with two buttons and two axes.
class PadTable : public ::testing::Test {
protected:
    // Connecting the pad queues a "gamepad discovered" event. TearDown clears the queue so events
    // do not carry into the next test.
    void SetUp() override {
        VTGamePad::SetGamePadCount(1);
        VTGamePad::ms_ppGamePads[0] = new VTGamePad(2, 2);
        pad().SetConnected(true);
    }
    void TearDown() override { Async_ClearRequests(); }
    static VTGamePad& pad() { return *VTGamePad::ms_ppGamePads[0]; }
    // Button 1 is always fed 0. Each call is one Update, so two calls give the previous and
    // current frames that pressed and released compare.
    void Feed(float b0, float a0, float a1 = 0) {
        const float buttons[2] = {b0, 0};
        const float axes[2] = {a0, a1};
        pad().Update(buttons, axes);
    }
    ReleaseConsoleCapture release;
};

// Each case feeds a frame and then a second one, and checks button 0 and axis 0 read as a button,
// which follow the same rules. With the default threshold 0.5, 0.6→0.4 gives up, not pressed,
// released.
TEST_F(PadTable, ThresholdEdgesForButtonsAndAxesReadAsButtons) {
    const struct {
        float before, after;
        bool down, pressed, released;
    } cases[] = {
        {0.4f, 0.6f, true, true, false},
        {0.6f, 0.6f, true, false, false},
        {0.6f, 0.4f, false, false, true},
        {0.0f, 0.5f, true, true, false}, // the threshold itself counts as down
    };
    for (const auto& c : cases) {
        Feed(c.before, c.before);
        Feed(c.after, c.after);
        for (int code : {0, VTGamePad::kAxisAsButton | 0}) {
            EXPECT_EQ(pad().ButtonDown(code), c.down) << c.before << "->" << c.after << " code " << code;
            EXPECT_EQ(pad().ButtonPressed(code), c.pressed)
                << c.before << "->" << c.after << " code " << code;
            EXPECT_EQ(pad().ButtonReleased(code), c.released)
                << c.before << "->" << c.after << " code " << code;
        }
    }
    // Out of range and negative codes select nothing.
    Feed(1, 1);
    EXPECT_FALSE(pad().ButtonDown(2));
    EXPECT_FALSE(pad().ButtonDown(-1));
    EXPECT_EQ(pad().ButtonValue(VTGamePad::kAxisAsButton | 5), 0.0f);
}

// Outside the dead zone d, a value v becomes sign(v)·(|v|−d)/(1−d): 0.6 with d 0.2 is 0.4/0.8 =
// 0.5. Inside it the result is 0. With d 1.0, 0.99 gives 0 and only full deflection gives ±1.
// kInvert negates after the stretch, so −0.6 gives −0.5 and then 0.5.
TEST_F(PadTable, DeadZoneStretchInversionAndAxisHalves) {
    const struct {
        float deadZone, value;
        int code;
        float expected;
    } cases[] = {
        {0.2f, 0.6f, 0, 0.5f},
        {0.2f, -0.1f, 0, 0.0f},
        {1.0f, 0.99f, 0, 0.0f},
        {1.0f, -1.0f, 0, -1.0f},
        {0.0f, 0.6f, VTGamePad::kInvert | 0, -0.6f},
        {0.2f, -0.6f, VTGamePad::kInvert | 0, 0.5f},
        {0.0f, 0.3f, 7, 0.0f}, // no such axis
    };
    for (const auto& c : cases) {
        pad().m_deadZone = c.deadZone;
        Feed(0, c.value);
        EXPECT_NEAR(pad().AxisValue(c.code), c.expected, 1e-6)
            << c.deadZone << " " << c.value << " " << c.code;
    }
    // With dead zone 0.2, axis 0 at 0.1 reads 0 as a button. The negative half of axis 1 at −0.3
    // reads the raw 0.3, not a stretched 0.125, and its positive half reads 0.
    pad().m_deadZone = 0.2f;
    Feed(0.75f, 0.1f, -0.3f);
    EXPECT_EQ(pad().ButtonValue(VTGamePad::kAxisAsButton | 0), 0.0f);
    EXPECT_NEAR(pad().ButtonValue(VTGamePad::kAxisAsButton | VTGamePad::kNegativeHalf | 1), 0.3f, 1e-6);
    EXPECT_EQ(pad().ButtonValue(VTGamePad::kAxisAsButton | 1), 0.0f);
    // A button read as an axis.
    EXPECT_EQ(pad().AxisValue(VTGamePad::kButtonAsAxis | 0), 0.75f);
}

// Disconnecting twice queues only one lost event, so the list holds just the discovered event from
// SetUp and that one lost event.
TEST_F(PadTable, DisconnectingZeroesTheValuesAndQueuesOneLostEvent) {
    Feed(1, 0.7f, -0.7f);
    pad().SetConnected(false);
    pad().SetConnected(false);
    EXPECT_EQ(pad().ButtonValue(0), 0.0f);
    EXPECT_EQ(pad().AxisValue(1), 0.0f);
    EXPECT_EQ(pad().ButtonCount(), 0);
    const std::vector<PadEvent> events = QueuedPadEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, "gamepad discovered");
    EXPECT_EQ(events[1].type, "gamepad lost");
    EXPECT_EQ(events[1].index, 0);
}

// Growing to 3 keeps pad 0 and leaves slot 1 empty. After the queue is cleared, a restart
// announces only connected pads, in index order: 0 then 2.
TEST_F(PadTable, RestartAnnouncesConnectedPadsAndShrinkingDeletesDroppedPads) {
    VTGamePad::SetGamePadCount(3);
    VTGamePad::ms_ppGamePads[2] = new VTGamePad(1, 1);
    VTGamePad::ms_ppGamePads[2]->SetConnected(true);
    Async_ClearRequests();
    GamePadRestartM();
    const std::vector<PadEvent> events = QueuedPadEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].index, 0);
    EXPECT_EQ(events[1].index, 2);
    // Under the leak checker, the dropped pad must be freed here.
    VTGamePad::SetGamePadCount(1);
    EXPECT_EQ(VTGamePad::msGamePadCount, 1);
    EXPECT_NE(VTGamePad::ms_ppGamePads[0], nullptr);
}

// A threshold of 1.5 is refused with a shown error and the old 0.5 stays. A dead zone of −0.1 is
// refused and 0.25 is accepted. Devices −1, 1 and 9 lie outside the one-pad table, so every query
// gives its default.
TEST_F(PadTable, BuiltinsRejectOutOfRangeSettingsAndAnswerDefaultsForAbsentPads) {
    ErrorCapture errors;
    EXPECT_EQ(Call(F_GamepadSetButtonThreshold, {ZQRValue(0.0), ZQRValue(1.5)}), 0);
    EXPECT_TRUE(errors.ShownContains("Button threshold is outside the accepted range"));
    EXPECT_FLOAT_EQ(Call(F_GamepadGetButtonThreshold, {ZQRValue(0.0)}), 0.5);
    Call(F_GamepadSetAxisDeadzone, {ZQRValue(0.0), ZQRValue(-0.1)});
    EXPECT_TRUE(errors.ShownContains("Axis dead zone is outside the accepted range"));
    Call(F_GamepadSetAxisDeadzone, {ZQRValue(0.0), ZQRValue(0.25)});
    EXPECT_FLOAT_EQ(Call(F_GamepadGetAxisDeadzone, {ZQRValue(0.0)}), 0.25);

    EXPECT_EQ(Call(F_GamepadIsSupported, {}), 1);
    EXPECT_EQ(Call(F_GamepadGetDeviceCount, {}), 1);
    EXPECT_EQ(Call(F_GamepadIsConnected, {ZQRValue(0.0)}), 1);
    EXPECT_EQ(Call(F_GamepadButtonCount, {ZQRValue(0.0)}), 2);
    for (double device : {-1.0, 1.0, 9.0}) {
        EXPECT_EQ(Call(F_GamepadIsConnected, {ZQRValue(device)}), 0);
        EXPECT_EQ(Call(F_GamepadGetButtonThreshold, {ZQRValue(device)}), 0);
        EXPECT_EQ(Call(F_GamepadButtonCheck, {ZQRValue(device), ZQRValue(0.0)}), 0);
        EXPECT_EQ(Call(F_GamepadAxisValue, {ZQRValue(device), ZQRValue(0.0)}), 0);
        EXPECT_EQ(CallText(F_GamepadGetDescription, {ZQRValue(device)}), "");
    }
    // gp_face1 is button 0 of the pad, gp_axislh its axis 0.
    Feed(1, 0.75f);
    EXPECT_EQ(Call(F_GamepadButtonCheck, {ZQRValue(0.0), ZQRValue(32769.0)}), 1);
    EXPECT_EQ(Call(F_GamepadButtonCheckPressed, {ZQRValue(0.0), ZQRValue(32769.0)}), 1);
    // With dead zone 0.25, an axis at 0.75 stretches to (0.75−0.25)/0.75 = 2/3.
    EXPECT_FLOAT_EQ(Call(F_GamepadAxisValue, {ZQRValue(0.0), ZQRValue(32785.0)}), (0.75 - 0.25) / 0.75);
    // Vibration is clamped to 0..1: 2 becomes 1 and −1 becomes 0.
    Call(F_GamepadSetVibration, {ZQRValue(0.0), ZQRValue(2.0), ZQRValue(-1.0)});
    EXPECT_EQ(pad().m_motorLeft, 1.0f);
    EXPECT_EQ(pad().m_motorRight, 0.0f);
}

// The last two rows share one routine.
TEST(GamepadRows, TwentyOneRowsInOrder) {
    const auto rows = GamepadBuiltinRows();
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_STREQ(rows.front().name, "gamepad_is_supported");
    EXPECT_STREQ(rows[18].name, "gamepad_get_hardware_mappings");
    EXPECT_STREQ(rows.back().name, "gamepad_set_colour");
    EXPECT_EQ(rows.back().routine, rows[19].routine);
}

// ---------------------------------------------------------------------------
// The mapping database

class MappingTest : public ::testing::Test {
protected:
    // The mapping database is a global list, so each test frees it all to start the next one
    // empty.
    void TearDown() override { SGamepadMapping::FreeAll(); }
    ReleaseConsoleCapture release;
};

const char kZeroGuid[] = "00000000000000000000000000000000";

// Per this test, a is element 0, dpup 12 and leftx 16. Export writes fields in element order, not
// input order, with a comma after each.
TEST_F(MappingTest, ParsesFieldsAndExportsInElementOrder) {
    SGamepadMapping* m = SGamepadMapping::CreateFromString(
        "00000000000000000000000000000000,Pad,platform:Mac OS X,leftx:a0,dpup:h0.1,a:b0,");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_platform, kGamepadPlatformMac);
    EXPECT_EQ(m->m_entries[0].kind, SGamepadEntry::kButton);
    EXPECT_EQ(m->m_entries[12].kind, SGamepadEntry::kHat);
    EXPECT_EQ(m->m_entries[12].hatMask, 1);
    EXPECT_EQ(m->m_entries[16].kind, SGamepadEntry::kAxis);
    EXPECT_EQ(SGamepadMapping::Export(),
              std::string(kZeroGuid) + ",Pad,platform:Mac OS X,a:b0,dpup:h0.1,leftx:a0,\n");
    // A two-digit hat keeps its mask; a hat without a mask is left unset.
    m = SGamepadMapping::CreateFromString("ab,Two,platform:linux,dpdown:h12.4,dpleft:h1,DPRIGHT:b7");
    EXPECT_EQ(m->m_entries[13].index, 12);
    EXPECT_EQ(m->m_entries[13].hatMask, 4);
    EXPECT_EQ(m->m_entries[14].kind, SGamepadEntry::kUnset);
    EXPECT_EQ(m->m_entries[15].index, 7);
}

// A line of two fields is refused and nothing is added. In the next line, an unknown kind (q1)
// leaves x unset with one message, an empty value and an unknown key pass silently, and the other
// fields are read.
TEST_F(MappingTest, BadLinesAndValues) {
    EXPECT_EQ(SGamepadMapping::CreateFromString("guid,name only"), nullptr);
    EXPECT_EQ(SGamepadMapping::s_pGPDatabaseEntries, nullptr);
    SGamepadMapping* m = SGamepadMapping::CreateFromString("g,n,x:q1,y:b3,leftx:,nosuch:b1,a:b2");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_entries[2].kind, SGamepadEntry::kUnset);
    EXPECT_EQ(m->m_entries[3].index, 3);
    EXPECT_EQ(m->m_entries[0].index, 2);
    EXPECT_EQ(release.Text(), "Unable to parse gamepad mapping value - q1\n");
    // A field without a colon ends the walk.
    m = SGamepadMapping::CreateFromString("g,n,a:b0,stop,b:b1");
    EXPECT_EQ(m->m_entries[1].kind, SGamepadEntry::kUnset);
    // No platform field: exported as Windows, never found.
    m = SGamepadMapping::CreateFromString("00000000000000000000000000000001,NoPlat,a:b0");
    EXPECT_NE(SGamepadMapping::Export().find("NoPlat,platform:Windows,a:b0,\n"), std::string::npos);
    unsigned char guid[16] = {};
    guid[15] = 1;
    EXPECT_EQ(SGamepadMapping::FindFromGUID(guid), nullptr);
}

// Half axes and reversed axes, in and out, as SDL's grammar reads them.
TEST_F(MappingTest, HalfAxesAndInvertedAxesAreKept) {
    const struct {
        const char* field;
        int element;
        int slot; // -1 or +1: the element's half, 0 the whole element
        int kind;
        int index;
        int axisHalf;
        bool inverted;
        const char* exported; // "" when the field is exported as it is
    } rows[] = {
        {"dpup:-a1", 12, 0, SGamepadEntry::kAxis, 1, -1, false, ""},
        {"dpdown:+a1", 13, 0, SGamepadEntry::kAxis, 1, +1, false, ""},
        {"leftx:a0~", 16, 0, SGamepadEntry::kAxis, 0, 0, true, ""},
        {"righttrigger:-a5~", 7, 0, SGamepadEntry::kAxis, 5, -1, true, ""},
        {"-lefty:h0.1", 17, -1, SGamepadEntry::kHat, 0, 0, false, ""},
        {"+lefty:b3", 17, +1, SGamepadEntry::kButton, 3, 0, false, ""},
        {"-rightx:+a4", 18, -1, SGamepadEntry::kAxis, 4, +1, false, ""},
        {"+righty:-a4~", 19, +1, SGamepadEntry::kAxis, 4, -1, true, ""},
        // A sign before a trigger or a button, or on a button's value, means nothing.
        {"+lefttrigger:a2", 6, 0, SGamepadEntry::kAxis, 2, 0, false, "lefttrigger:a2"},
        {"-x:b2", 2, 0, SGamepadEntry::kButton, 2, 0, false, "x:b2"},
        {"y:+b7~", 3, 0, SGamepadEntry::kButton, 7, 0, false, "y:b7"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        // Freed per row so that Export shows only this row's mapping.
        SGamepadMapping::FreeAll();
        const std::string line =
            std::string("00000000000000000000000000000abc,zzz pad,platform:Linux,") + row.field;
        SGamepadMapping* m = SGamepadMapping::CreateFromString(line.c_str());
        ASSERT_NE(m, nullptr);
        const SGamepadEntry& e =
            row.slot == 0 ? m->m_entries[row.element] : m->m_halfEntries[row.element][row.slot > 0];
        EXPECT_EQ(e.kind, row.kind);
        EXPECT_EQ(e.index, row.index);
        EXPECT_EQ(e.axisHalf, row.axisHalf);
        EXPECT_EQ(e.inverted, row.inverted);
        const std::string exported = *row.exported != 0 ? row.exported : row.field;
        EXPECT_EQ(SGamepadMapping::Export(),
                  "00000000000000000000000000000abc,zzz pad,platform:linux," + exported + ",\n");
    }
    EXPECT_EQ(release.Text(), "") << "every form above is read";

    // Both halves and the whole of one axis, exported whole first; the
    // export reads back to itself.
    SGamepadMapping::FreeAll();
    // Fields are given in mixed order. Export puts a first, then the whole axis, then its negative
    // half, then its positive half.
    SGamepadMapping::CreateFromString("0abc,zzz pad,platform:Linux,+leftx:h0.2,leftx:a0,-leftx:h0.8,a:b0");
    const std::string once = SGamepadMapping::Export();
    EXPECT_EQ(once, "0abc,zzz pad,platform:linux,a:b0,leftx:a0,-leftx:h0.8,+leftx:h0.2,\n");
    // The trailing newline is dropped and the export is read back as a new mapping, which exports
    // exactly the same text.
    SGamepadMapping::CreateFromString(once.substr(0, once.size() - 1).c_str());
    EXPECT_EQ(SGamepadMapping::Export(), once + once);

    // What is still not read is reported once per field, each on a line.
    SGamepadMapping::CreateFromString("0abc,zzz pad,dpup:+q1,dpdown:~,leftx:-,b:b1");
    EXPECT_EQ(release.Text(), "Unable to parse gamepad mapping value - +q1\n"
                              "Unable to parse gamepad mapping value - ~\n"
                              "Unable to parse gamepad mapping value - -\n");
    EXPECT_EQ(SGamepadMapping::s_pGPDatabaseEntries->m_entries[1].index, 1);
}

// Lookup matches the GUID's hex in either case and takes the newest Linux mapping. The newer Mac
// mapping is skipped, and Export lists newest first.
TEST_F(MappingTest, LookupTakesTheNewestLinuxMappingWithoutCase) {
    unsigned char guid[16] = {0xAB, 0xCD};
    SGamepadMapping::CreateFromString("ABCD0000000000000000000000000000,Old,platform:Linux,a:b0");
    SGamepadMapping* newer =
        SGamepadMapping::CreateFromString("abcd0000000000000000000000000000,New,platform:linux,a:b1");
    SGamepadMapping::CreateFromString("abcd0000000000000000000000000000,Mac,platform:Mac OS X,a:b2");
    EXPECT_EQ(SGamepadMapping::FindFromGUID(guid), newer);
    const std::string all = SGamepadMapping::Export();
    EXPECT_LT(all.find(",Mac,"), all.find(",New,"));
    EXPECT_LT(all.find(",New,"), all.find(",Old,"));
}

// The \r\n after the comment line and the blank line are both handled. The file adds one mapping
// and answers 1, a missing file answers 0, and each bad line is reported with its text.
TEST_F(MappingTest, AFileWithACommentAndABadLineAddsOne) {
    TempSaveArea area;
    const char text[] =
        "# heading\r\nbad line\n\n00000000000000000000000000000002,Good,platform:Linux,b:b1\n";
    ASSERT_TRUE(LoadSave::WriteFile("pads.txt", text, static_cast<int>(sizeof text - 1)));
    EXPECT_EQ(Call(F_GamepadAddHardwareMappingFromFile, {ZQRValue("pads.txt")}), 1);
    EXPECT_EQ(Call(F_GamepadAddHardwareMappingFromFile, {ZQRValue("missing.txt")}), 0);
    EXPECT_NE(release.Text().find("Unable to parse mapping string - bad line\n"), std::string::npos);
    Call(F_GamepadAddHardwareMappingFromString, {ZQRValue("just,")});
    EXPECT_NE(release.Text().find("Unable to parse mapping string - just,\n"), std::string::npos);
    EXPECT_EQ(CallText(F_GamepadGetHardwareMappings, {}),
              "00000000000000000000000000000002,Good,platform:linux,b:b1,\n");
    SGamepadMapping::FreeAll();
    EXPECT_EQ(CallText(F_GamepadGetHardwareMappings, {}), "");
}

// ---------------------------------------------------------------------------
// SDL's virtual joysticks as devices

class VirtualPad : public ::testing::Test {
protected:
    // Init must bring up SDL's game-controller subsystem, or the virtual devices below never
    // become pads.
    void SetUp() override {
        Platform_InitGamepadFunctions();
        ASSERT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), static_cast<Uint32>(SDL_INIT_GAMECONTROLLER));
    }
    void TearDown() override {
        Async_ClearRequests();
        Gamepads_Reset();
    }
    // Device attach and detach reach the pad table only as SDL events, so each one must be pumped
    // and handed to Gamepad_HandleEvent before the next check.
    static void Pump() {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) Gamepad_HandleEvent(e);
    }
    ReleaseConsoleCapture release;
};

TEST_F(VirtualPad, AttachReadDetach) {
    // Loaded by Platform_InitGamepadFunctions in SetUp.
    EXPECT_NE(SGamepadMapping::s_pGPDatabaseEntries, nullptr) << "SDL's own database is loaded";
    EXPECT_EQ(Call(F_GamepadGetDeviceCount, {}), 0);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // A game-controller type with every standard axis and button lets SDL treat the device as a
    // controller with no mapping file.
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    Pump();
    ASSERT_EQ(Call(F_GamepadGetDeviceCount, {}), 1);
    EXPECT_EQ(Call(F_GamepadIsConnected, {ZQRValue(0.0)}), 1);
    EXPECT_EQ(CallText(F_GamepadGetDescription, {ZQRValue(0.0)}), "Test pad");

    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // Copies SDL's current state into the pad table. Full deflection, 32767, reads as exactly 1.
    GamepadUpdateDevicesM();
    EXPECT_EQ(Call(F_GamepadButtonCheckPressed, {ZQRValue(0.0), ZQRValue(32769.0)}), 1); // gp_face1
    EXPECT_EQ(Call(F_GamepadAxisValue, {ZQRValue(0.0), ZQRValue(32785.0)}), 1);          // gp_axislh
    Call(F_GamepadSetVibration, {ZQRValue(0.0), ZQRValue(0.5), ZQRValue(0.5)});
    // Reaching the assertions below shows this update also completes while a rumble is still
    // requested.
    GamepadUpdateDevicesM(); // a device without motors refuses the rumble quietly

    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    Pump();
    // After detach and a pump the pad is disconnected, its values read 0, and one discovered and
    // one lost event are queued for index 0.
    EXPECT_EQ(Call(F_GamepadIsConnected, {ZQRValue(0.0)}), 0);
    EXPECT_EQ(Call(F_GamepadButtonValue, {ZQRValue(0.0), ZQRValue(32769.0)}), 0);
    EXPECT_EQ(Call(F_GamepadAxisValue, {ZQRValue(0.0), ZQRValue(32785.0)}), 0);
    const std::vector<PadEvent> events = QueuedPadEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, "gamepad discovered");
    EXPECT_EQ(events[0].index, 0);
    EXPECT_EQ(events[1].type, "gamepad lost");
    EXPECT_EQ(events[1].index, 0);
}

// A pad that only a mapping of "gamecontrollerdb.txt" makes a controller:
// the file's line reaches SDL, and its half axes, reversed axis and stick
// halves take effect in the values the pads read. Nothing is reported for
// SDL's own database either: every form in it is read.
TEST_F(VirtualPad, AFileMappingOfHalfAxesTakesEffect) {
    // SDL's own database was read in SetUp without a single parse message.
    EXPECT_EQ(release.Text().find("Unable to parse"), std::string::npos) << release.Text();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // The unknown type means only a mapping can make this device a controller. It is attached once
    // just to learn its GUID, then detached.
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 3;
    desc.nbuttons = 3;
    desc.vendor_id = 0x7a7a;
    desc.product_id = 0x0001;
    desc.name = "zzz pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    Pump();

    TempSaveArea area;
    const std::string line = std::string(guid) +
                             ",zzz pad,platform:Linux,a:b0,dpup:-a1,dpdown:+a1,leftx:a0~,-lefty:b1,+lefty:b2,"
                             "righttrigger:+a2,\n";
    // Written as a save-area file, then read when the pads are reset and initialised again.
    ASSERT_TRUE(LoadSave::WriteFile("gamecontrollerdb.txt", line.c_str(), static_cast<int>(line.size())));
    Gamepads_Reset();
    Platform_InitGamepadFunctions();
    EXPECT_EQ(release.Text().find("Unable to parse"), std::string::npos) << release.Text();
    device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    Pump();
    ASSERT_EQ(Call(F_GamepadGetDeviceCount, {}), 1) << "the file's mapping made it a controller";
    const VTGamePad& pad = *VTGamePad::Get(0);
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(joystick, nullptr);

    // Axis 1 at −32768 lights dpup through -a1, and at 32767 dpdown through +a1. leftx is axis 0
    // reversed, so 32767 reads −1. Buttons 1 and 2 give lefty −1 and +1. righttrigger takes only
    // axis 2's positive half, so −32768 reads 0.
    const struct {
        Sint16 axes[3];
        Uint8 buttons[3];
        float dpup, dpdown, leftx, lefty, righttrigger;
    } steps[] = {
        {{0, -32768, 0}, {0, 0, 0}, 1, 0, 0, 0, 0},
        {{0, 32767, 0}, {0, 0, 0}, 0, 1, 0, 0, 0},
        {{32767, 0, 32767}, {0, 1, 0}, 0, 0, -1, -1, 1},
        {{-32768, 0, -32768}, {0, 0, 1}, 0, 0, 1, 1, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message()
                     << "axes " << step.axes[0] << " " << step.axes[1] << " " << step.axes[2]);
        for (int i = 0; i < 3; ++i) {
            SDL_JoystickSetVirtualAxis(joystick, i, step.axes[i]);
            SDL_JoystickSetVirtualButton(joystick, i, step.buttons[i]);
        }
        GamepadUpdateDevicesM();
        EXPECT_EQ(pad.ButtonValue(SDL_CONTROLLER_BUTTON_DPAD_UP), step.dpup);
        EXPECT_EQ(pad.ButtonValue(SDL_CONTROLLER_BUTTON_DPAD_DOWN), step.dpdown);
        EXPECT_NEAR(pad.AxisValue(SDL_CONTROLLER_AXIS_LEFTX), step.leftx, 0.001);
        EXPECT_NEAR(pad.AxisValue(SDL_CONTROLLER_AXIS_LEFTY), step.lefty, 0.001);
        EXPECT_NEAR(pad.AxisValue(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), step.righttrigger, 0.001);
    }
    // Detached and pumped so no device outlives the test into TearDown.
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    Pump();
}

} // namespace
