// What the machine asks of the debugger link (src/io), which sits above it:
// whether its server exists (the machine then runs the debug loop, which
// sees break words written after pre-decoding), its stopped loop, the
// evaluation of a breakpoint's condition and the profiler's pause. Unset,
// there is no debugger: no break is taken and nothing is evaluated.
// The single-step state and the strings of the debugger's expression live
// here, below both, so the link writes them and the machine reads them
// without either reaching the other's globals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

struct VMDebugHooks {
    bool (*serverExists)() = nullptr;
    // Serves the debugger while the game stands at a break; 1 when it asked
    // for a step, 0 when it let the game go on.
    int (*messageLoop)() = nullptr;
    // Evaluates a condition's bytes into *value; false when the evaluation
    // failed (the break is then taken).
    bool (*evaluateCondition)(const uint8_t* condition, int length, double* value) = nullptr;
    void (*pauseProfiler)() = nullptr;
    // The link's own blocks of the full state record: its pending console
    // output, its surface list and its pending error report. Unset, an
    // empty string, u32 0 and an empty string stand in for them.
    void (*writeOutput)(IBuffer* reply) = nullptr;
    void (*writeSurfaceIds)(IBuffer* reply, bool withSurfaces) = nullptr;
    void (*writeErrorMessage)(IBuffer* reply) = nullptr;
};
extern VMDebugHooks g_VMDebugHooks;

// The step the debugger asked for: type -1 none, 0 into (stop at the next new
// line), 1 over (not inside deeper calls), 2 out (only in another code block
// at the same or a shallower depth); the code text, line and call depth at
// which it started (for code without debug lines, the code's bytes and the
// instruction's offset: such a step moves one instruction); and a request
// to stop at the next instruction.
struct VMStepState {
    int32_t type = -1;
    const char* script = nullptr;
    int32_t line = -1;
    int32_t depth = 0;
    bool stopNow = false;
};
extern VMStepState g_VMStep;

// The string table of the debugger's expression while it runs (null
// otherwise): what its debug-string pushes name.
extern const std::vector<std::string>* g_pDebugPatchStrings;

struct VMExec;
// The running frame's position for the link's single step: its code text and
// line, or for code without debug lines its code's bytes and the
// instruction's offset; and its call depth; false when no bytecode runs.
bool VM_DebugPosition(const char** script, int32_t* line, int32_t* depth);

// Debugger hooks unset, no step, no breakpoints.
void VM_DebugReset();
