// Keyboard and mouse capture: SDL events pushed into SDL's own queue (the
// offscreen driver) and drained through the capture reach the raw input
// state; the step's input latch then shows them as the game reads them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/input_capture.h"
#include "platform/key_map.h"
#include "render/graphics_device.h"
#include "world/input/input_state.h"

namespace {

// Each test gets a hidden 200 by 100 window on the video subsystem, and every event built here
// carries that window's ID.
class InputCapture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_window = SDL_CreateWindow("input", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        // A drawable twice the window's size, as on a high-density display.
        g_DeviceWidth = 400;
        g_DeviceHeight = 200;
        // Clears any key remapping a previous test left behind, since the map is global state.
        IO_Keymap_Clear();
        // Discards the events that creating the window queued, so Deliver hands over only the
        // events a test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Destroys the window before quitting video so the next SetUp starts from a fresh subsystem.
    void TearDown() override {
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Pushes the events into SDL's queue and hands every queued one over.
    void Deliver(std::initializer_list<SDL_Event> events) {
        // A full SDL queue makes the push fail, which stops the test here instead of silently
        // dropping input.
        for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        SDL_Event e;
        while (SDL_PollEvent(&e)) Input_HandleEvent(e);
    }
    // The repeat flag marks auto-repeat key-downs, which the capture must tell apart from a first
    // press.
    SDL_Event Key(bool down, SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(m_window);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = code;
        return e;
    }
    // The copy is cut to fit SDL's fixed text field and always ends with a terminator.
    SDL_Event Text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(m_window);
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        return e;
    }
    SDL_Event Button(bool down, int button, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(m_window);
        e.button.button = static_cast<Uint8>(button);
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event Wheel(int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(m_window);
        e.wheel.y = dy;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        return e;
    }
    // Coordinates are in window points; the capture scales them to the drawable, which is twice as
    // large.
    SDL_Event Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(m_window);
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }

    SDL_Window* m_window = nullptr;
};

// Reads the text typed so far as the game sees it.
std::string TypedString() {
    return IO_String_Get();
}

// Keys are numbered as Windows virtual keys, so A is 65 and F1 is 112; both Return and keypad
// Enter give 13, and 0 means no key.
TEST(KeyTable, WindowsNumberingForEveryKeyAndNothingOutsideTheTable) {
    const struct {
        SDL_Scancode code;
        int key;
    } cases[] = {
        {SDL_SCANCODE_A, 65},          {SDL_SCANCODE_Z, 90},           {SDL_SCANCODE_0, 48},
        {SDL_SCANCODE_9, 57},          {SDL_SCANCODE_LEFT, 37},        {SDL_SCANCODE_DOWN, 40},
        {SDL_SCANCODE_BACKSPACE, 8},   {SDL_SCANCODE_DELETE, 46},      {SDL_SCANCODE_RETURN, 13},
        {SDL_SCANCODE_KP_ENTER, 13},   {SDL_SCANCODE_ESCAPE, 27},      {SDL_SCANCODE_F1, 112},
        {SDL_SCANCODE_F11, 122},       {SDL_SCANCODE_F12, 123},        {SDL_SCANCODE_LGUI, 91},
        {SDL_SCANCODE_RGUI, 92},       {SDL_SCANCODE_LSHIFT, 160},     {SDL_SCANCODE_RALT, 165},
        {SDL_SCANCODE_MINUS, 189},     {SDL_SCANCODE_KP_MINUS, 109},   {SDL_SCANCODE_KP_0, 96},
        {SDL_SCANCODE_SEMICOLON, 186}, {SDL_SCANCODE_APOSTROPHE, 222}, {SDL_SCANCODE_MUTE, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Platform_VirtualKeyForScancode(c.code), c.key) << c.code;
    // A code of -1 or SDL_NUM_SCANCODES lies outside the table and must give 0 instead of reading
    // past it.
    EXPECT_EQ(Platform_VirtualKeyForScancode(-1), 0);
    EXPECT_EQ(Platform_VirtualKeyForScancode(SDL_NUM_SCANCODES), 0);
    // Every scancode must map into 0 to 255, the range the key arrays are indexed by.
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        const int key = Platform_VirtualKeyForScancode(code);
        EXPECT_TRUE(key >= 0 && key < 256) << code;
    }
}

TEST_F(InputCapture, AHeldKeyGivesOneEdgeAndOneCharacterAndItsReleaseAnEdge) {
    Deliver({Key(true, SDL_SCANCODE_A), Text("a")});
    // Two auto-repeat downs, each with its text, must add neither a new edge nor characters.
    Deliver({Key(true, SDL_SCANCODE_A, true), Text("a"), Key(true, SDL_SCANCODE_A, true), Text("a")});
    // The latch turns the captured raw state into what the step's queries report.
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down(65));
    EXPECT_TRUE(IO_Key_Pressed(65));
    EXPECT_EQ(IO_Key_Last_Get(), 65);
    EXPECT_EQ(IO_Key_Current_Get(), 65);
    EXPECT_EQ(IO_Char_Last_Get(), unsigned{'a'});
    EXPECT_EQ(TypedString(), "a");

    IO_Start_Step(); // held: no new edge
    EXPECT_TRUE(IO_Key_Down(65));
    EXPECT_FALSE(IO_Key_Pressed(65));

    // Releasing the key resets the current key to 0, while the last key keeps 65.
    Deliver({Key(false, SDL_SCANCODE_A)});
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Down(65));
    EXPECT_TRUE(IO_Key_Released(65));
    EXPECT_EQ(IO_Key_Current_Get(), 0);
    EXPECT_EQ(IO_Key_Last_Get(), 65);
}

// Left shift presses both the generic key 16 and the sided key 160.
TEST_F(InputCapture, ShiftPressesItsGenericAndSidedKeysUntilBothSidesAreUp) {
    Deliver({Key(true, SDL_SCANCODE_LSHIFT), Key(true, SDL_SCANCODE_A), Text("A")});
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Pressed(16));
    EXPECT_TRUE(IO_Key_Pressed(160));
    EXPECT_TRUE(IO_Key_Pressed(65));
    EXPECT_EQ(TypedString(), "A");

    // Right shift goes down before left shift comes up, so the generic key 16 never sees a gap.
    Deliver({Key(true, SDL_SCANCODE_RSHIFT), Key(false, SDL_SCANCODE_LSHIFT)});
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down(16)) << "the right shift still holds shift";
    EXPECT_TRUE(IO_Key_Released(160));
    EXPECT_TRUE(IO_Key_Down(161));

    Deliver({Key(false, SDL_SCANCODE_RSHIFT)});
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Down(16));
    EXPECT_TRUE(IO_Key_Released(16));
}

// The 9 key types "(" because the character comes from the text event, not from the key.
TEST_F(InputCapture, BackspaceDeletesAndAnOpeningParenthesisIsTyped) {
    Deliver({Key(true, SDL_SCANCODE_X), Text("x"), Key(false, SDL_SCANCODE_X)});
    Deliver({Key(true, SDL_SCANCODE_9), Text("("), Key(false, SDL_SCANCODE_9)});
    Deliver({Key(true, SDL_SCANCODE_Y), Text("y"), Key(false, SDL_SCANCODE_Y)});
    // Backspace removes the y from "x(y" and records 127 as the last character.
    Deliver({Key(true, SDL_SCANCODE_BACKSPACE)});
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Pressed(8));
    EXPECT_EQ(TypedString(), "x(");
    EXPECT_EQ(IO_Char_Last_Get(), 127u);
    // An arrow types nothing: the last character is cleared.
    Deliver({Key(true, SDL_SCANCODE_LEFT)});
    IO_Start_Step();
    EXPECT_EQ(IO_Char_Last_Get(), 0u);
    EXPECT_EQ(TypedString(), "x(");
}

TEST_F(InputCapture, TextOutsideLatinOneClearsTheLastCharacterAndTheKeyMapApplies) {
    // U+00E9 fits in Latin-1, so it becomes the last character and is typed.
    Deliver({Text("\xc3\xa9")}); // U+00E9
    EXPECT_EQ(g_mac_lastchar, 0xE9);
    // U+20AC is past Latin-1: it clears the last character and adds nothing, so the count stays at
    // 1.
    Deliver({Text("\xe2\x82\xac")}); // U+20AC
    EXPECT_EQ(g_mac_lastchar, 0);
    EXPECT_EQ(g_IO_String_Curr, 1);

    // With 65 mapped to 66, pressing A sets key 66 down and leaves 65 untouched.
    IO_Keymap_Set(65, 66);
    Deliver({Key(true, SDL_SCANCODE_A)});
    EXPECT_EQ(g_mac_keysDown[66], 1);
    EXPECT_EQ(g_mac_keysDown[65], 0);
    FakeKeyDown(65); // through the map as well: already down, no new edge
    FakeKeyUp(65);
    EXPECT_EQ(g_mac_keysDown[66], 0);
    EXPECT_EQ(g_mac_keysUpEdge[66], 1);
    FakeKeyDown(300); // outside the arrays: ignored
}

TEST(KeyboardString, EditingRulesAndTheRestartAfter1022Characters) {
    // Deleting on an empty string changes nothing but still records 127.
    Input_AppendToIOString(127); // delete on an empty string: nothing
    EXPECT_EQ(g_IO_String_Curr, 0);
    EXPECT_EQ(g_mac_lastchar, 127);
    // A code below 32 clears the last character and is not appended.
    Input_AppendToIOString(31);
    EXPECT_EQ(g_mac_lastchar, 0);
    EXPECT_EQ(g_IO_String_Curr, 0);

    // The string holds at most 1023 characters.
    for (int i = 0; i < 1023; ++i) Input_AppendToIOString('a' + i % 26);
    EXPECT_EQ(g_IO_String_Curr, 1023);
    const uint16_t last = g_mac_IO_String[1022];
    // The 1024th character restarts the string with the previous last character followed by the
    // new one: count 2, with a terminator at index 2.
    Input_AppendToIOString('Z'); // the 1024th character
    EXPECT_EQ(g_IO_String_Curr, 2);
    EXPECT_EQ(g_mac_IO_String[0], last);
    EXPECT_EQ(g_mac_IO_String[1], 'Z');
    EXPECT_EQ(g_mac_IO_String[2], 0);

    g_IO_String_Curr = 5000; // a count out of range stays inside the buffer
    Input_AppendToIOString('q');
    // The out-of-range count ends at 2, the same count a restart leaves.
    EXPECT_EQ(g_IO_String_Curr, 2);
}

TEST_F(InputCapture, MousePositionButtonsWheelAndThePointerRecord) {
    // The window point (50, 25) becomes the drawable pixel (100, 50).
    Deliver({Motion(50, 25)});
    EXPECT_EQ(g_MouseX, 100);
    EXPECT_EQ(g_MouseY, 50);

    Deliver({Button(true, SDL_BUTTON_LEFT, 10, 10)});
    // The first update after the press reports it in the pointer record; the second shows the
    // button held with no new press, at (20, 20), the scaled (10, 10).
    Input_UpdateEvents();
    EXPECT_EQ(g_InputEvents[0].flags, 0x80000003u);
    EXPECT_EQ(g_InputEvents[0].x, 20);
    EXPECT_EQ(g_InputEvents[0].y, 20);
    Input_UpdateEvents();
    EXPECT_EQ(g_InputEvents[0].flags, 0x80000002u) << "held, no new press";
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Down(1, 0));
    EXPECT_TRUE(IO_Button_Pressed(1, 0));

    // A whole click between two latches leaves nothing behind.
    Deliver({Button(false, SDL_BUTTON_LEFT, 10, 10), Button(true, SDL_BUTTON_LEFT, 10, 10),
             Button(false, SDL_BUTTON_LEFT, 10, 10)});
    Input_UpdateEvents();
    // Release, press and release before one update leave the record and the button state clear.
    EXPECT_EQ(g_InputEvents[0].flags, 0u);
    EXPECT_EQ(g_DoMouseButton, 0u);

    // Only the left and right buttons are captured.
    Deliver({Button(true, SDL_BUTTON_MIDDLE, 1, 1)});
    EXPECT_EQ(g_DoMouseButton, 0u) << "the middle button is not handled";

    // A wheel of 2 scrolls up; the next latch with -1 clears up and sets down.
    Deliver({Wheel(2)});
    IO_Start_Step();
    EXPECT_TRUE(IO_Wheel_Up(0));
    Deliver({Wheel(-1)});
    IO_Start_Step();
    EXPECT_FALSE(IO_Wheel_Up(0));
    EXPECT_TRUE(IO_Wheel_Down(0));
}

TEST_F(InputCapture, AControlClickIsTheRightButtonUntilItsRelease) {
    // Left button with control held is taken as button 2, the right button.
    Deliver({Key(true, SDL_SCANCODE_LCTRL), Button(true, SDL_BUTTON_LEFT, 5, 5)});
    EXPECT_EQ(g_DoMouseButton, 2u);
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Pressed(2, 0));
    // Control goes up before the button: the right button is still released.
    Deliver({Key(false, SDL_SCANCODE_LCTRL), Button(false, SDL_BUTTON_LEFT, 5, 5)});
    // The release still frees button 2 though control is already up, so the right button does not
    // stay stuck down.
    EXPECT_EQ(g_DoMouseButton, 0u);
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Released(2, 0));
}

} // namespace

namespace {

// Each finger shares touch device 7; x and y are fractions of the drawable, from 0 to 1.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

} // namespace

// Fingers take devices 1 to 9 in the order they touch and keep them until
// they lift; each is its device's left button and pointer at the latch. The
// mouse stays device 0.
TEST_F(InputCapture, FingersFeedDevicesOneToNine) {
    // Finger 100 takes device 1 and finger 200 device 2; x 0.5 of 400 gives 200, and y 0.25 of 200
    // gives 50.
    Deliver({FingerEvent(SDL_FINGERDOWN, 100, 0.5f, 0.25f), FingerEvent(SDL_FINGERDOWN, 200, 0.25f, 0.5f)});
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Pressed(1, 1));
    EXPECT_TRUE(IO_Button_Down(1, 2));
    EXPECT_FALSE(IO_Button_Down(1, 0));
    EXPECT_EQ(g_MousePosX[1], 200) << "half of the 400-pixel drawable";
    EXPECT_EQ(g_MousePosY[1], 50);
    EXPECT_EQ(g_MousePosX[2], 100);

    // Lifting finger 100 frees device 1; finger 200 moves to 0.75 of 400, or 300.
    Deliver({FingerEvent(SDL_FINGERUP, 100, 0.5f, 0.25f), FingerEvent(SDL_FINGERMOTION, 200, 0.75f, 0.5f)});
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Released(1, 1));
    EXPECT_FALSE(IO_Button_Down(1, 1));
    EXPECT_FALSE(IO_Button_Pressed(1, 2)) << "still held";
    EXPECT_EQ(g_MousePosX[2], 300);

    // The freed device goes to the next finger; a tenth finger is not followed.
    Deliver({FingerEvent(SDL_FINGERDOWN, 300, 0.0f, 0.0f)});
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Pressed(1, 1));
    // Seven of these eight fingers fill devices 3 to 9; the eighth, the tenth finger touching,
    // finds no free device.
    for (int f = 0; f < 8; ++f) Deliver({FingerEvent(SDL_FINGERDOWN, 400 + f, 0.1f, 0.1f)});
    IO_Start_Step();
    for (int d = 1; d <= 9; ++d) EXPECT_TRUE(IO_Button_Down(1, d)) << d;
    // Device 2 keeps finger 200's position, so no later finger took it over.
    EXPECT_EQ(g_MousePosX[2], 300) << "the tenth finger took no device";
    // A motion from a finger with no device, with NaN and huge coordinates, is delivered with no
    // expectation after it; the test requires only that handling it returns.
    Deliver({FingerEvent(SDL_FINGERMOTION, 999, std::numeric_limits<float>::quiet_NaN(), 1e30f)});
}
