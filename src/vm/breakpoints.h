// The machine's breakpoints: a table of 255 places in loaded code where the
// break word (0xFFFF0000) stands in for an instruction while the table is
// written into memory, and is taken out again while the debugger link reads
// and patches code.
//
// What must stay true: a breakpoint lies only on an instruction start of a
// code buffer of loaded code (a code entry's, or a block of the global code
// list: every script, event and timeline a data file made), and that buffer was pre-decoded
// from its clean words before any break word went in; the saved word of an
// entry is always the instruction's own, never a break word.
#pragma once

#include <cstdint>
#include <vector>

class VMBuffer;
struct VMExec;

inline constexpr uint32_t VM_BREAK_WORD = 0xFFFF0000u;
// Entries in the table; the last is never used (255 breakpoints).
inline constexpr int VM_BREAKPOINT_SLOTS = 256;
// The array-index check's bound.
inline constexpr int32_t VM_MAX_ARRAY_INDEX = 32000;

struct VMBreakpoint {
    uint32_t savedWord = 0;
    uint8_t* address = nullptr; // null: free
    VMBuffer* buffer = nullptr;
    std::vector<uint8_t> condition; // the debugger's condition bytes, a copy
};

namespace VM {

void ResetBreakpoints();
// Sets a breakpoint at `address` with an optional condition; false (nothing
// changes) when the address is not an instruction start inside loaded code,
// or every entry is taken. A second breakpoint at the same place keeps the
// first (and its condition) and answers true.
bool SetBreakpoint(uint64_t address, int conditionLength, const uint8_t* condition);
void ClearBreakpoint(uint64_t address);
const VMBreakpoint* GetBreakpoint(uint64_t address);
int BreakpointCount();
void WriteBreakpointsToMemory();
void ClearBreakpointsFromMemory();

} // namespace VM

// True when the debugger's server runs and its step stops at the frame's
// current instruction (exec->currentOffset); the step is then over. The
// debug loop asks before each instruction, and runs a break word instead
// when it stops.
bool VM_TakeStepStop(const VMExec* exec);
