// The window built-ins reach the SDL window (SDL's offscreen driver): size,
// position, limits, caption and the full-screen switch of the display reset,
// and the display queries answer from SDL's displays.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/zq_rvalue.h"
#include "engine/main_loop.h"
#include "engine/misc_builtins.h"
#include "function_call.h"
#include "library/library_builtins.h"
#include "platform/gl_view.h"
#include "platform/runner_app.h"
#include "platform/window.h"
#include "render/graphics_device.h"
#include "render/shell_hooks.h"

namespace {

// Every test gets a 320 x 240 view on SDL's video subsystem, the resizable and show-cursor screen
// flags, the runner delegate and the reset hook, with the graphics built-ins registered. TearDown
// undoes these in reverse order and zeroes the reset request and the recorded sizes, so no test
// sees another's values.
class WindowBuiltins : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        const char* error = "";
        ASSERT_TRUE(view_.Create(320, 240, "window built-ins", &error)) << error;
        g_InitialScreenFlags = kScreenResizable | kScreenShowCursor;
        CreateDesktopWindow(320, 240);
        macRunnerDelegate = &app_;
        g_shellHooks.graphicsReset = GraphicsResetM; // as the running shell installs it
        InitGraphicFunctions();
    }
    void TearDown() override {
        FINALIZE_Code_Function();
        macRunnerDelegate = nullptr;
        g_shellHooks.graphicsReset = nullptr;
        view_.Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // window_set_fullscreen leaves g_DoReset at 1, and the size built-ins answer through these
        // globals, so they are put back for the next test.
        g_DoReset = 0;
        g_DeviceWidth = g_DeviceHeight = 0;
        g_DisplayWidth = g_DisplayHeight = 0;
    }
    SDL_Window* Window() const { return view_.Window(); }

    ZQGLView view_;
    Mac_RunnerAppDelegate app_;
};

TEST_F(WindowBuiltins, SizePositionAndLimitsReachTheWindow) {
    Call("window_set_size", {400, 300});
    int w = 0, h = 0;
    SDL_GetWindowSize(Window(), &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    // The width built-in answers the number the device width global holds. With no high-density
    // scaling that is the 400 just set, and the region width follows it.
    EXPECT_EQ(Num(Call("window_get_width")), g_DeviceWidth);
    EXPECT_EQ(Num(Call("window_get_width")), 400) << "the drawable, no high-density scaling here";
    EXPECT_EQ(wind_regionwidth, 400);

    Call("window_set_position", {30, 40});
    int x = 0, y = 0;
    SDL_GetWindowPosition(Window(), &x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(Num(Call("window_get_x")), 30);
    EXPECT_EQ(Num(Call("window_get_y")), 40);

    Call("window_set_min_width", {200});
    Call("window_set_min_height", {150});
    Call("window_set_max_width", {800});
    Call("window_set_max_height", {600});
    SDL_GetWindowMinimumSize(Window(), &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    SDL_GetWindowMaximumSize(Window(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
}

TEST_F(WindowBuiltins, CaptionBecomesTheWindowTitle) {
    // With g_IDE_Version 3 the caption is applied without being forced. With 0 or 1 the title
    // would stay as it was.
    g_IDE_Version = 3;
    Call("window_set_caption", {"Forlan"});
    EXPECT_STREQ(SDL_GetWindowTitle(Window()), "Forlan");
}

// The window and its context as pointer values: never numbers a script could
// make up, and null once no window exists.
TEST_F(WindowBuiltins, WindowHandleAndDeviceHoldTheWindowAndItsContext) {
    InitMiscFunctions();
    const ZQRValue handle = Call("window_handle");
    const ZQRValue device = Call("window_device");
    EXPECT_EQ(handle.Kind(), VALUE_PTR);
    // The handle is the SDL_Window pointer itself, not an id or a number made from it.
    EXPECT_EQ(handle.ptr, static_cast<void*>(Window()));
    EXPECT_EQ(device.Kind(), VALUE_PTR);
    EXPECT_NE(device.ptr, nullptr);
    EXPECT_EQ(device.ptr, SDL_GL_GetCurrentContext());
    // The priority, title and clipboard built-ins leave their result alone.
    for (const char* name : {"set_program_priority", "clipboard_has_text", "clipboard_get_text"})
        EXPECT_EQ(Call(name).Kind(), VALUE_UNDEFINED) << name;

    // Once the view is gone, both answers keep their pointer kind but hold null. TearDown destroys
    // the view a second time, so Destroy must accept being called twice.
    view_.Destroy();
    EXPECT_EQ(Call("window_handle").Kind(), VALUE_PTR);
    EXPECT_EQ(Call("window_handle").ptr, nullptr);
    EXPECT_EQ(Call("window_device").ptr, nullptr);
}

TEST_F(WindowBuiltins, FullScreenSwitchesAtTheDisplayReset) {
    Call("window_set_fullscreen", {ZQRValue::FromBool(true)});
    // window_set_fullscreen only records the wish and sets g_DoReset to 1. The window itself is
    // untouched until the reset runs.
    EXPECT_EQ(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN, 0u) << "only recorded so far";
    EXPECT_EQ(g_DoReset, 1);
    Graphics::GraphicsReset(); // what the main loop's reset runs
    EXPECT_NE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(Num(Call("window_get_fullscreen")), 1);
    Call("window_set_fullscreen", {ZQRValue::FromBool(false)});
    Graphics::GraphicsReset();
    EXPECT_EQ(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(Num(Call("window_get_fullscreen")), 0);
}

TEST_F(WindowBuiltins, DisplayQueriesAnswerFromSDLsDisplays) {
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
    EXPECT_EQ(Num(Call("display_get_width")), mode.w);
    EXPECT_EQ(Num(Call("display_get_height")), mode.h);
    // With the recorded size at 0, the query still answers SDL's desktop width rather than 0.
    g_DisplayWidth = g_DisplayHeight = 0; // as before any view recorded it
    EXPECT_EQ(Num(Call("display_get_width")), mode.w);

    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    const int displays = SDL_GetNumVideoDisplays();
    // The rectangle is given as left, top, right, bottom and lies far from every display. The
    // answer is one row of eight numbers per display: the first four are the overlap (zeros here),
    // and slots 6 and 7 are the display's right and bottom edges. A display at (0, 0) sized 1024 x
    // 768 would give 1024 and 768 there.
    ZQRValue far = Call("window_get_visible_rects", {-5000.0, -5000.0, -4000.0, -4000.0});
    ASSERT_EQ(far.Kind(), VALUE_ARRAY);
    ASSERT_EQ(far.pRefArray->m_length, 1);
    const DynamicArrayOfRValue& row = far.pRefArray->m_Array[0];
    ASSERT_EQ(row.length, displays * 8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row.arr[i].val, 0) << "no overlap: zeros, slot " << i;
    EXPECT_EQ(row.arr[6].val, bounds.x + bounds.w);
    EXPECT_EQ(row.arr[7].val, bounds.y + bounds.h);

    // A rectangle inside display 0 overlaps it entirely, so the first slots repeat its own left 10
    // and bottom 40.
    ZQRValue inside = Call("window_get_visible_rects", {10.0, 20.0, 30.0, 40.0});
    const DynamicArrayOfRValue& first = inside.pRefArray->m_Array[0];
    EXPECT_EQ(first.arr[0].val, 10);
    EXPECT_EQ(first.arr[3].val, 40);
}

} // namespace
