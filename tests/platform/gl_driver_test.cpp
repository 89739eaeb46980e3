// The GL driver a window loads stays loaded after the window and SDL's video
// close (the environment of tests/support keeps it for this program): an
// unloaded driver leaves its once-only blocks unreferenced, and LeakSanitizer
// fails the program at exit.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gl_driver.h"
#include "platform/gl_view.h"
#include "platform/shared_objects.h"

namespace {

const bool g_glDriverKept = KeepGLDriverLoaded();

TEST(GLDriver, StaysLoadedWhenTheLastWindowCloses) {
    ASSERT_TRUE(g_glDriverKept);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::set<std::string> withWindow;
    {
        ZQGLView view;
        const char* error = "";
        ASSERT_TRUE(view.Create(64, 48, "driver", &error)) << error;
        withWindow = LoadedSharedObjects();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const std::set<std::string> after = LoadedSharedObjects();
    for (const std::string& name : withWindow) EXPECT_EQ(after.count(name), 1u) << name << " was unloaded";
}

} // namespace
