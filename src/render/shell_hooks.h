// What the renderer asks of the platform shell above it. The shell fills
// them while it runs a game; unset, the renderer uses whatever OpenGL
// context is current (tests make theirs) and a display reset has no shell
// part.
#pragma once

struct ShellHooks {
    // Makes the window's OpenGL context current; false when it cannot.
    bool (*createOpenGLContext)(void* view) = nullptr;
    // The shell's part of a display reset (full-screen switch, vertical sync).
    void (*graphicsReset)() = nullptr;
};
extern ShellHooks g_shellHooks;
