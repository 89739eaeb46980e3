// The environment that keeps the GL driver loaded: one hidden window opened
// through SDL as the view opens its own, then every shared object that came
// with it reopened with RTLD_NODELETE, which makes the loader ignore every
// later unload of it (SDL's, EGL's, GLX's) for the rest of the process.
#include "gl_driver.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/shared_objects.h"

namespace {

// Opens a window with a context current, as the view does: the driver SDL
// loads for it is the one every test window uses; it is pinned while the
// context holds it, since closing the context unloads the DRI driver. Where
// no window can be made (no video driver) there is nothing to keep, and the
// tests that need one say so.
class GLDriverEnvironment final : public testing::Environment {
public:
    void SetUp() override {
        // Tests draw on Mesa's software renderer, never on a GPU driver.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        const std::set<std::string> before = LoadedSharedObjects();
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_ResetAttributes();
        SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window != nullptr) {
            SDL_GLContext context = SDL_GL_CreateContext(window);
            if (context != nullptr) {
                SDL_GL_MakeCurrent(window, context);
                PinSharedObjectsLoadedSince(before);
                SDL_GL_MakeCurrent(window, nullptr);
                SDL_GL_DeleteContext(context);
            }
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

} // namespace

bool KeepGLDriverLoaded() {
    // The test framework owns and deletes registered environments.
    static const bool registered = [] {
        testing::AddGlobalTestEnvironment(new GLDriverEnvironment);
        return true;
    }();
    return registered;
}
