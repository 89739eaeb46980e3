// What the error path (core/base/error.h) asks of the modules above it.
#pragma once

struct VMExec;

// Where bytecode is running when an error is reported.
struct ErrorBytecodeLocation {
    const char* execName;     // the execution's name
    bool hasDebugLines;       // the code carries debug lines; the fields below are valid
    const char* functionName; // the function at the position (may be null)
    int line;
    const char* lineText;
};

// The services of other subsystems that the error path uses. Each may be
// null, meaning the service is absent: no names are known, there is no full
// screen to leave, no input to clear, no debugger, no window (showing counts
// as shown), and nothing to end the game with. Texts returned by the hooks
// need only live until the next call of the same hook.
struct ErrorHooks {
    const char* (*eventName)(int type, int number);
    const char* (*objectName)(int object);
    const char* (*timelineName)(int index);
    // False when no bytecode is running.
    bool (*bytecodeLocation)(ErrorBytecodeLocation* out);
    void (*exitFullScreen)();
    void (*clearInput)();
    bool (*debuggerConnected)();
    // Hands the error text to the debugger and serves it until it lets the game go on.
    void (*debuggerShowError)(const char* text);
    // The platform's modal error window (blocking; skipped by headless runs).
    void (*showMessage)(const char* text);
    // Asks the game to end (a run launched from the development tools).
    void (*gameEnd)();
    // The platform's terminate hook, called after a fatal error is shown.
    void (*terminate)();
    // Moves a bytecode execution to the end of its code so that it stops.
    void (*stopExecution)(VMExec* exec);
};
extern ErrorHooks g_ErrorHooks;
