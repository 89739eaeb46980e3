// What the error path (core/base/error.h) asks of the engine above it: the
// names of events, objects and timelines, leaving full screen, clearing the
// input, ending the game. Filled by the engine (Engine_InstallErrorHooks);
// each may be null, meaning the service is absent: no names are known, there
// is no full screen to leave, no input to clear and nothing to end the game
// with. Texts returned by the hooks need only live until the next call of the
// same hook. The bytecode machine's part is core/base/bytecode_error_hooks.h,
// the platform's error window core/base/error_window_hooks.h, the debugger's
// core/base/debugger_hooks.h.
#pragma once

struct ErrorHooks {
    const char* (*eventName)(int type, int number);
    const char* (*objectName)(int object);
    const char* (*timelineName)(int index);
    void (*exitFullScreen)();
    void (*clearInput)();
    // Asks the game to end (a run launched from the development tools).
    void (*gameEnd)();
    // The platform's terminate hook, called after a fatal error is shown.
    void (*terminate)();
};
extern ErrorHooks g_ErrorHooks;
