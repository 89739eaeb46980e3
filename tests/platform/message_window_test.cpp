// The message window in the game's view (SDL's offscreen driver, Mesa's
// software renderer): its layout as a table, clicks on release, typed text
// through SDL's text events, the dialogs that use its text field, two frames
// against committed pictures, and the debugger link served around every
// blocking dialog. The modal loop runs on a fake clock; the test scripts each
// frame's events from the view's present observer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../sprites/golden_frame.h"
#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "core/registries/function_table.h"
#include "core/settings/run_globals.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_map.h"
#include "fake_shell_box.h"
#include "function_call.h"
#include "library/dialog_hooks.h"
#include "library/interaction_builtins.h"
#include "platform/dialogs.h"
#include "platform/gl_view.h"
#include "platform/message_window.h"
#include "platform/runner_app.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_context.h"
#include "render/render_target.h"
#include "render/surface.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/sprite_table.h"
#include "world/input/input_state.h"
#include "world/step/async_events.h"

namespace {

// ---------------------------------------------------------------------------
// Layout

WindowMessage WithButtons(const char* b1, const char* b2, const char* b3, int mode = 0) {
    WindowMessage w;
    w.messageMode = mode;
    w.button[0].text = b1;
    w.button[1].text = b2;
    w.button[2].text = b3;
    return w;
}

TEST(MessageLayout, DefaultRectangleIsTheMiddleHalfOfTheView) {
    const MessageRect r = Message_WindowRect(WindowMessage{}, 640, 360);
    EXPECT_EQ(r.x, 160);
    EXPECT_EQ(r.y, 90);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 180);
    WindowMessage placed;
    placed.positionX = 7;
    placed.height = 50;
    const MessageRect p = Message_WindowRect(placed, 640, 360);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 90);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 50);
}

TEST(MessageLayout, ButtonsInA320WideWindow) {
    const MessageRect window{0, 0, 320, 180};
    struct Case {
        const char* what;
        WindowMessage w;
        int spriteW, spriteH;
        std::vector<int> indices;
        std::vector<MessageRect> rects;
    };
    const Case cases[] = {
        // One button without a sprite: spacing 80, width 160, centred at 160.
        {"one", WithButtons("", "OK", ""), 0, 0, {1}, {{80, 140, 160, 20}}},
        // Three buttons with a 64 × 32 sprite: centres 80, 160, 240, tops at
        // the window's height - 52.
        {"three with a sprite",
         WithButtons("a", "b", "c"),
         64,
         32,
         {0, 1, 2},
         {{48, 128, 64, 32}, {128, 128, 64, 32}, {208, 128, 64, 32}}},
        // Two or three without a sprite would get no width (mended: three
        // quarters of the distance between centres).
        {"two grey", WithButtons("Yes", "", "No"), 0, 0, {0, 2}, {{67, 140, 79, 20}, {173, 140, 79, 20}}},
        {"three grey",
         WithButtons("a", "b", "c"),
         0,
         0,
         {0, 1, 2},
         {{50, 140, 60, 20}, {130, 140, 60, 20}, {210, 140, 60, 20}}},
        // No text at all: one "OK" stand-in, so the window can close.
        {"none", WithButtons("", "", ""), 0, 0, {0}, {{80, 140, 160, 20}}},
        // The get-string window's "Ok" sits three quarters across.
        {"get-string", WithButtons("Ok", "", "", 1), 0, 0, {0}, {{160, 140, 160, 20}}},
    };
    for (const Case& c : cases) {
        MessageRect rects[3];
        int indices[3];
        const int n = Message_ButtonLayout(c.w, window, c.spriteW, c.spriteH, rects, indices);
        ASSERT_EQ(n, static_cast<int>(c.indices.size())) << c.what;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(indices[i], c.indices[static_cast<size_t>(i)]) << c.what << " " << i;
            const MessageRect& e = c.rects[static_cast<size_t>(i)];
            EXPECT_EQ(rects[i].x, e.x) << c.what << " " << i;
            EXPECT_EQ(rects[i].y, e.y) << c.what << " " << i;
            EXPECT_EQ(rects[i].width, e.width) << c.what << " " << i;
            EXPECT_EQ(rects[i].height, e.height) << c.what << " " << i;
            EXPECT_GT(rects[i].width, 0) << c.what << ": a button must be hittable";
        }
    }
}

// ---------------------------------------------------------------------------
// Without a view, or quitting: nothing waits for a user.

TEST(MessageWindowHeadless, AnswersAtOnce) {
    const ConsoleCapture console;
    Run_Running = false;
    EXPECT_EQ(Message_ShowMessage("bye", "OK", "", ""), 0);
    EXPECT_NE(std::string(console.Text()).find("Messages are disabled whilst game is quitting"),
              std::string::npos);
    Run_Running = true;
    EXPECT_EQ(Message_ShowMessage("no view", "OK", "", ""), 0);
    std::string text;
    EXPECT_FALSE(MessageWindow_GetString("Name", "default", false, &text));
    EXPECT_EQ(text, "default");
    // The buffer form never writes past its size, nor splits a character.
    char small[4] = {'x', 'x', 'x', 'x'};
    Message_GetString("Name", "ab\xC3\xA9", small, sizeof small);
    EXPECT_STREQ(small, "ab");
    Run_Running = false;
}

TEST(MessageWindowHeadless, HighscoreCharactersComeFromThePressedEdgesOnce) {
    _IO_InputString[0] = 0;
    g_mac_keysDownEdge[65] = g_mac_keysDownEdge[66] = g_mac_keysDownEdge[20] = 1;
    processHighScoreChars();
    EXPECT_EQ(_IO_InputString[0], 'A');
    EXPECT_EQ(_IO_InputString[1], 'B');
    EXPECT_EQ(_IO_InputString[2], 0);
    EXPECT_EQ(g_mac_keysDownEdge[65], 0) << "used once";
    EXPECT_EQ(g_mac_keysDownEdge[20], 1) << "below 28: not read";
    g_mac_keysDownEdge[46] = 1; // delete
    processHighScoreChars();
    EXPECT_EQ(_IO_InputString[1], 0);
    // A full string takes no more, and stays terminated.
    for (int i = 0; i < kIOStringMax; ++i) _IO_InputString[i] = 'x';
    _IO_InputString[kIOStringMax] = 0;
    g_mac_keysDownEdge[67] = 1;
    processHighScoreChars();
    EXPECT_EQ(_IO_InputString[kIOStringMax - 1], 'x');
    EXPECT_EQ(_IO_InputString[kIOStringMax], 0);
    _IO_InputString[0] = 0;
    g_mac_keysDownEdge[20] = 0;
}

// The debugger link as a script: connected, with each call recorded.
std::vector<std::string>& LinkCalls() {
    static std::vector<std::string> calls;
    return calls;
}
bool g_inBackgroundLoop = false;
const DialogDebuggerLink kConnectedLink = {
    [] { return true; },
    [] {
        LinkCalls().push_back("run");
        g_inBackgroundLoop = true;
    },
    [] {
        LinkCalls().push_back("stop");
        g_inBackgroundLoop = false;
    },
};

TEST(MessageWindowHeadless, BlockingDialogsServeTheDebuggerWhileTheyWait) {
    const ConsoleCapture console;
    InitInteractionFunctions();
    LinkCalls().clear();
    Dialogs_SetDebuggerLink(&kConnectedLink);
    Call("show_message", {"hello"});
    Call("show_question", {"sure?"});
    Call("get_string", {"name", "x"});
    Call("get_integer", {"age", 3});
    EXPECT_EQ(LinkCalls(),
              (std::vector<std::string>{"run", "stop", "run", "stop", "run", "stop", "run", "stop"}));
    // The asynchronous ones do not block: no wrap.
    LinkCalls().clear();
    Call("show_message_async", {"later"});
    Call("get_string_async", {"name", ""});
    EXPECT_TRUE(LinkCalls().empty());
    Async_ClearRequests();
    Dialogs_SetDebuggerLink(nullptr);
    FINALIZE_Code_Function();
}

// ---------------------------------------------------------------------------
// On the view

int64_t g_now = 0;
int64_t FakeNow() {
    return g_now;
}
void FakeSleep(int64_t us) {
    if (us > 0) g_now += us;
}

constexpr int kWidth = 640, kHeight = 360;
// The frames a loop may draw before the test gives up and quits it.
constexpr int kMaxFrames = 40;

// What the test does after each presented frame, in order; an empty step
// does nothing that frame.
std::vector<std::function<void()>> g_script;
size_t g_step = 0;
int g_frames = 0;
std::vector<std::vector<uint32_t>> g_shots;
bool g_shootEveryFrame = false;
bool g_wrapSeenInFrames = true;

void OnPresent(int width, int height) {
    ++g_frames;
    if (!g_inBackgroundLoop) g_wrapSeenInFrames = false;
    if (g_shootEveryFrame) g_shots.push_back(ReadFrame(width, height));
    if (g_step < g_script.size()) {
        if (g_script[g_step]) g_script[g_step]();
        ++g_step;
    } else if (g_frames > kMaxFrames) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

class MessageWindowOnScreen : public QuietTest {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        const char* error = "";
        ASSERT_TRUE(view_.Create(kWidth, kHeight, "message window", &error)) << error;
        ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
        g_now = 1000000;
        Timing_SetClock(&FakeNow, &FakeSleep);
        ZQGLView::SetPresentObserver(&OnPresent);
        g_script.clear();
        g_step = 0;
        g_frames = 0;
        g_shots.clear();
        g_shootEveryFrame = false;
        Run_Running = true;
        // The pointer starts away from every button, whatever ran before.
        g_MouseX = g_MouseY = 0;
        g_DoMouseButton = 0;
    }
    void TearDown() override {
        Run_Running = false;
        Run_Paused = false;
        ZQGLView::SetPresentObserver(nullptr);
        Timing_SetClock(nullptr, nullptr);
        RenderContext_Close();
        view_.Destroy();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_DeviceWidth = g_DeviceHeight = 0;
        g_DisplayWidth = g_DisplayHeight = 0;
    }

    Uint32 WindowId() const { return SDL_GetWindowID(view_.Window()); }

    std::function<void()> Mouse(Uint32 type, int x, int y) const {
        const Uint32 id = WindowId();
        return [=] {
            SDL_Event e{};
            e.type = type;
            if (type == SDL_MOUSEMOTION) {
                e.motion.windowID = id;
                e.motion.x = x;
                e.motion.y = y;
            } else {
                e.button.windowID = id;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.button.x = x;
                e.button.y = y;
            }
            SDL_PushEvent(&e);
        };
    }
    static std::function<void()> Type(const char* text) {
        const std::string copy = text;
        return [copy] {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            SDL_strlcpy(e.text.text, copy.c_str(), sizeof e.text.text);
            SDL_PushEvent(&e);
        };
    }
    static std::function<void()> Key(SDL_Scancode scancode) {
        return [scancode] {
            for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
                SDL_Event e{};
                e.type = type;
                e.key.keysym.scancode = scancode;
                e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                SDL_PushEvent(&e);
            }
        };
    }

    ZQGLView view_;
};

// The window's own rectangle out of a whole frame.
std::vector<uint32_t> WindowPixels(const std::vector<uint32_t>& frame) {
    const MessageRect r = Message_WindowRect(WindowMessage{}, kWidth, kHeight);
    std::vector<uint32_t> out;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) out.push_back(frame[static_cast<size_t>(y) * kWidth + x]);
    return out;
}

std::filesystem::path Golden(const char* name) {
    return std::filesystem::path(__FILE__).parent_path() / "golden" / name;
}

TEST_F(MessageWindowOnScreen, AClickCountsOnReleaseOverTheButtonAndAnswersItsNumber) {
    // Three grey buttons in the 320-wide window at (160, 90): "No" is the
    // second, centred at 160 + 160 = 320, its row from y 230 to 250.
    g_script = {
        Mouse(SDL_MOUSEBUTTONDOWN, 20, 20), // pressed outside every button
        Mouse(SDL_MOUSEMOTION, 320, 240),   // moved over "No" while held
        Mouse(SDL_MOUSEBUTTONUP, 320, 240), // and released there
    };
    g_shootEveryFrame = true;
    EXPECT_EQ(Message_ShowMessage("Save the game?", "Yes", "No", "Cancel"), 2);
    EXPECT_EQ(g_frames, 4) << "the release is seen in the frame after it";
    EXPECT_FALSE(Run_Paused);
    ASSERT_FALSE(g_shots.empty());
    const MessageRect r = Message_WindowRect(WindowMessage{}, kWidth, kHeight);
    EXPECT_TRUE(MatchesGoldenAt(WindowPixels(g_shots[0]), r.width, r.height, Golden("message_buttons.png")));
}

TEST_F(MessageWindowOnScreen, QuittingClosesTheWindowAndLeavesTheQuitForTheApplication) {
    g_script = {[] {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }};
    EXPECT_EQ(Message_ShowMessage("Wait", "OK", "", ""), 0);
    SDL_Event e{};
    ASSERT_EQ(SDL_PollEvent(&e), 1);
    EXPECT_EQ(e.type, static_cast<Uint32>(SDL_QUIT));
}

// The debug window's key works under the message window too: pausing and
// stepping are refused there, Stop closes it as quitting does, and a game
// paused before it opened is still paused after it.
TEST_F(MessageWindowOnScreen, UnderItTheDebugWindowRefusesPauseAndStepAndItsStopClosesIt) {
    Mac_RunnerAppDelegate app;
    app.enterState(kStateRunning);
    macRunnerDelegate = &app;
    FakeShellBox box;
    box.Press(EDebugAction::kPause);
    box.Press(EDebugAction::kStep);
    box.Press(EDebugAction::kStop);
    const std::function<void()> debugKey = [] {
        for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.scancode = SDL_SCANCODE_F12;
            e.key.keysym.mod = KMOD_LCTRL | KMOD_LSHIFT;
            SDL_PushEvent(&e);
        }
    };
    g_script = {debugKey, debugKey, debugKey};
    Run_Paused = true;
    EXPECT_EQ(Message_ShowMessage("Paused", "Yes", "", ""), 0);
    EXPECT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(g_frames, 3) << "the third key's Stop closed it at once";
    EXPECT_EQ(app.engineState(), kStateQuit);
    EXPECT_FALSE(app.singleStep);
    EXPECT_TRUE(Run_Paused);
    EXPECT_EQ(g_mac_keysDown[123], 0) << "the key is not the game's";
    macRunnerDelegate = nullptr;
}

TEST_F(MessageWindowOnScreen, TypedTextReachesGetStringAndItsFrameMatches) {
    InitInteractionFunctions();
    LinkCalls().clear();
    g_wrapSeenInFrames = true;
    Dialogs_SetDebuggerLink(&kConnectedLink);
    g_script = {
        Type("\xC3\xA9"), // é, as SDL types it
        Type("t!x"),
        Key(SDL_SCANCODE_BACKSPACE),
        {},
        [] { g_shootEveryFrame = true; }, // the sixth frame: the caret shows on every third
        Key(SDL_SCANCODE_RETURN),
    };
    const ZQRValue answer = Call("get_string", {"Your name?", "Zo"});
    ASSERT_EQ(answer.Kind(), VALUE_STRING);
    EXPECT_STREQ(answer.pRefString->Get(), "Zo\xC3\xA9t!");
    EXPECT_EQ(LinkCalls(), (std::vector<std::string>{"run", "stop"}));
    EXPECT_TRUE(g_wrapSeenInFrames) << "every frame of the dialog ran inside the debugger's background loop";
    ASSERT_FALSE(g_shots.empty());
    const MessageRect r = Message_WindowRect(WindowMessage{}, kWidth, kHeight);
    EXPECT_TRUE(
        MatchesGoldenAt(WindowPixels(g_shots[0]), r.width, r.height, Golden("message_get_string.png")));
    Dialogs_SetDebuggerLink(nullptr);
    FINALIZE_Code_Function();
}

// The pixel at (x, y) from the top of the frame being presented.
uint32_t PixelAt(int x, int y) {
    uint32_t p = 0;
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p & 0xFFFFFFu; // 0xBBGGRR
}

std::vector<std::vector<uint32_t>> g_buttonPixels; // per frame: the three buttons' lower left parts

TEST_F(MessageWindowOnScreen, BackgroundAndButtonSpriteFramesFollowThePointer) {
    // Button frames of 64 × 32: red when the pointer is away, green over,
    // blue over and held.
    const uint32_t frameColours[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}; // 0xAABBGGRR
    std::vector<uint32_t> strip(static_cast<size_t>(192 * 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 192; ++x) strip[static_cast<size_t>(y * 192 + x)] = frameColours[x / 64];
    const int sprite =
        Sprite_Add_BIN(reinterpret_cast<const uint8_t*>(strip.data()), 192, 32, 3, false, false, 0, 0);
    ASSERT_GE(sprite, 0);
    const int background = Background_AddEmpty();
    ASSERT_TRUE(Background_Data(background)->CreateColor(32, 32, 0x00FFFF, true)); // yellow
    Message_SetButtonSprite(sprite);
    Message_SetButtonSprite(sprite + 100); // no such sprite: the first stays
    Message_SetBackground(background);

    // Buttons centred at 240, 320 and 400, from y 218 to 250.
    g_buttonPixels.clear();
    ZQGLView::SetPresentObserver([](int, int) {
        g_buttonPixels.push_back(
            {PixelAt(212, 246), PixelAt(292, 246), PixelAt(372, 246), PixelAt(170, 100)});
        OnPresent(0, 0);
    });
    g_script = {Mouse(SDL_MOUSEMOTION, 300, 240), Mouse(SDL_MOUSEBUTTONDOWN, 300, 240),
                Mouse(SDL_MOUSEBUTTONUP, 300, 240)};
    EXPECT_EQ(Message_ShowMessage("Pick one", "a", "b", "c"), 2);
    const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, yellow = 0x00FFFF;
    const std::vector<std::vector<uint32_t>> expected = {
        {red, red, red, yellow},   // away
        {red, green, red, yellow}, // over the second
        {red, blue, red, yellow},  // held over it
        {red, green, red, yellow}, // released: clicked
    };
    EXPECT_EQ(g_buttonPixels, expected);
}

TEST_F(MessageWindowOnScreen, ShownWhileDrawingIntoASurfaceItDrawsInTheWindowAndGivesTheSurfaceBack) {
    const int surface = GR_Surface_Create(64, 64, -1);
    ASSERT_GE(surface, 0);
    GR_D3D_Start_Frame(); // as the draw pass: a scene is open
    ASSERT_TRUE(ZQVTL_surface_set_target(surface));
    const int32_t frameBuffer = g_CurrentFrameBuffer;
    ASSERT_NE(frameBuffer, 0);
    static uint32_t s_inWindow = 0;
    s_inWindow = 0;
    ZQGLView::SetPresentObserver([](int, int) {
        s_inWindow = PixelAt(170, 100); // inside the message window
        OnPresent(0, 0);
    });
    g_script = {Mouse(SDL_MOUSEBUTTONDOWN, 320, 240), Mouse(SDL_MOUSEBUTTONUP, 320, 240)};
    EXPECT_EQ(Message_ShowMessage("Drawing", "", "OK", ""), 2);
    EXPECT_EQ(s_inWindow, 0x808080u) << "the window's grey, in the window";
    EXPECT_EQ(g_CurrentFrameBuffer, frameBuffer);
    EXPECT_EQ(g_RenderTargetActive, -1);
    EXPECT_NE(begin_end, 0) << "the scene is open again";
    EXPECT_TRUE(ZQVTL_surface_reset_target());
    GR_D3D_Finish_Frame(false);
}

std::string Entry(int map, const char* key) {
    const DsMapEntry* e = GetDsMap(map)->Find(ZQRValue(key));
    if (e == nullptr) return "(missing)";
    if (e->value.Kind() == VALUE_STRING) return e->value.pRefString->Get();
    return std::to_string(static_cast<long long>(e->value.val));
}

// The map the completed request `id` delivers.
int AnswerMap(int id) {
    for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext) {
        if (e->m_id != id) continue;
        EXPECT_EQ(e->m_state, ASYNC_STATE_COMPLETE);
        int map = -1;
        EXPECT_EQ(e->m_pResult(e, e->m_pUserData, &map), 63);
        return map;
    }
    ADD_FAILURE() << "no request " << id;
    return -1;
}

TEST_F(MessageWindowOnScreen, AsynchronousInputAndLoginTakeTextOrAreCancelled) {
    g_script = {Type("42"), Key(SDL_SCANCODE_RETURN)};
    const int input = InputQuery_InputAsync("caption", "How many?", "");
    int map = AnswerMap(input);
    EXPECT_EQ(Entry(map, "result"), "42");
    EXPECT_EQ(Entry(map, "value"), "42");
    EXPECT_EQ(Entry(map, "status"), "1");
    DestroyDsMap(map);

    // Escape cancels: an empty result, value 0, status 0.
    g_script = {Type("abc"), Key(SDL_SCANCODE_ESCAPE)};
    g_step = 0;
    const int cancelled = InputQuery_InputAsync("caption", "Name", "def");
    map = AnswerMap(cancelled);
    EXPECT_EQ(Entry(map, "result"), "");
    EXPECT_EQ(Entry(map, "value"), "0");
    EXPECT_EQ(Entry(map, "status"), "0");
    DestroyDsMap(map);

    // Login asks for the user name, then the password.
    g_script = {Type("nn"), Key(SDL_SCANCODE_RETURN), Type("pw"), Key(SDL_SCANCODE_RETURN)};
    g_step = 0;
    const int login = InputQuery_LoginASync("a", "");
    map = AnswerMap(login);
    EXPECT_EQ(Entry(map, "username"), "ann");
    EXPECT_EQ(Entry(map, "password"), "pw");
    EXPECT_EQ(Entry(map, "status"), "4");
    DestroyDsMap(map);
    Async_ClearRequests();
}

} // namespace
