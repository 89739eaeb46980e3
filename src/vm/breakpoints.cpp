// Breakpoints and single steps inside the machine: the breakpoint table, the
// break word's handler (DoBreak, which also checks array indices) and where
// the debugger's step stops, which the debug loop (VM::ExecDebug, loops.cpp)
// asks before each instruction.
#include "vm/breakpoints.h"

#include <cstring>

#include "core/base/error.h"
#include "core/settings/header_globals.h"
#include "core/values/code.h"
#include "core/values/script.h"
#include "vm/bytecode.h"
#include "vm/debug_hooks.h"
#include "vm/exceptions.h"
#include "vm/handlers.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"

VMStepState g_VMStep;
const std::vector<std::string>* g_pDebugPatchStrings = nullptr;

namespace {

VMBreakpoint s_breakpoints[VM_BREAKPOINT_SLOTS];
// True while the used entries' addresses hold the break word.
bool s_inMemory = false;

uint32_t WordAt(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

void PutWord(uint8_t* p, uint32_t w) {
    std::memcpy(p, &w, 4);
}

VMBuffer* BufferHolding(const CCode* code, const uint8_t* address) {
    if (code == nullptr || code->m_pVM == nullptr) return nullptr;
    VMBuffer* b = code->m_pVM;
    if (b->m_pBuffer != nullptr && b->m_size > 0 && address >= b->m_pBuffer &&
        address < b->m_pBuffer + b->m_size)
        return b;
    return nullptr;
}

// The code buffer of loaded code that holds `address`: a code entry's (room
// and instance creation code), or any block of the global list, which holds
// every block a data file's code made (scripts, events, timelines) and is
// what the game structure names to the debugger.
VMBuffer* LoadedBufferOf(const uint8_t* address) {
    for (int i = 0; g_ppCodeEntries != nullptr && i < g_nCodeCurrEntry; ++i)
        if (VMBuffer* b = BufferHolding(g_ppCodeEntries[i], address)) return b;
    for (const CCode* code = g_pFirstCode; code != nullptr; code = code->m_pNext)
        if (VMBuffer* b = BufferHolding(code, address)) return b;
    return nullptr;
}

bool StillLoaded(const VMBreakpoint& bp) {
    return LoadedBufferOf(bp.address) == bp.buffer;
}

// The buffer when `address` starts an instruction of loaded code; the buffer
// is pre-decoded from its clean words first.
VMBuffer* InstructionStart(const uint8_t* address) {
    VMBuffer* b = LoadedBufferOf(address);
    if (b == nullptr) return nullptr;
    const int64_t offset = address - b->m_pBuffer;
    if (offset % 4 != 0 || offset + 4 > b->m_size) return nullptr;
    if (b->m_pJumpBuffer == nullptr) {
        const bool written = s_inMemory;
        if (written) VM::ClearBreakpointsFromMemory();
        const bool decoded = b->convertBuffer();
        if (written) VM::WriteBreakpointsToMemory();
        if (!decoded) return nullptr;
    }
    // The offset map names index 0 only at offset 0: elsewhere a 0 lies
    // inside an operand.
    const auto* map = static_cast<const int32_t*>(b->m_pJumpBuffer);
    if (offset != 0 && map[offset / 4] == 0) return nullptr;
    return b;
}

VMBreakpoint* Find(const uint8_t* address) {
    for (int i = 0; i < VM_BREAKPOINT_SLOTS - 1; ++i)
        if (s_breakpoints[i].address != nullptr && s_breakpoints[i].address == address)
            return &s_breakpoints[i];
    return nullptr;
}

uint8_t* AsAddress(uint64_t address) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}

// The call depth of the running frame, counting the frames below it, so a
// script a built-in runs through a fresh frame counts as deeper.
int32_t DepthOf(const VMExec* exec) {
    int32_t depth = 0;
    for (const VMExec* e = exec; e != nullptr; e = e->pPrev) depth += e->callDepth + 1;
    return depth;
}

int32_t LineOf(const VMExec* exec) {
    VMDebugInfo pair;
    if (exec->Script() == nullptr || !VM::DebugInfo(exec->DebugInfo(), exec->currentOffset, &pair)) return -1;
    return VM::DebugLineNumber(&pair, exec->Script(), nullptr);
}

// Where a step starts and what it compares: the frame's source text and line
// when its code has debug lines; otherwise the code's own bytes and the
// instruction's offset, so that a step in code without lines (a data file
// without its debug-information file) moves one instruction rather than
// never stopping on a line it cannot know.
void StepPlace(const VMExec* exec, const char** unit, int32_t* line) {
    const int32_t known = LineOf(exec);
    if (known >= 0) {
        *unit = exec->Script();
        *line = known;
        return;
    }
    *unit = reinterpret_cast<const char*>(exec->Code());
    *line = exec->currentOffset;
}

// Whether the requested step stops at the frame's current instruction.
bool StepStopsHere(const VMExec* exec) {
    if (g_VMStep.stopNow) return true;
    if (g_VMStep.type < 0) return false;
    const char* unit = nullptr;
    int32_t line = -1;
    StepPlace(exec, &unit, &line);
    const bool sameText = unit == g_VMStep.script;
    if (sameText && line == g_VMStep.line) return false;
    if (g_VMStep.type != 0 && ((g_VMStep.type == 2 && sameText) || DepthOf(exec) > g_VMStep.depth))
        return false;
    return true;
}

} // namespace

namespace VM {

void ResetBreakpoints() {
    for (VMBreakpoint& bp : s_breakpoints) bp = VMBreakpoint{};
}

bool SetBreakpoint(uint64_t address, int conditionLength, const uint8_t* condition) {
    uint8_t* at = AsAddress(address);
    if (Find(at) != nullptr) return true;
    VMBuffer* buffer = InstructionStart(at);
    if (buffer == nullptr) return false;
    for (int i = 0; i < VM_BREAKPOINT_SLOTS - 1; ++i) {
        VMBreakpoint& bp = s_breakpoints[i];
        if (bp.address != nullptr) continue;
        bp.address = at;
        bp.buffer = buffer;
        bp.savedWord = WordAt(at);
        if (conditionLength > 0 && condition != nullptr)
            bp.condition.assign(condition, condition + conditionLength);
        else
            bp.condition.clear();
        if (s_inMemory) PutWord(at, VM_BREAK_WORD);
        return true;
    }
    return false;
}

void ClearBreakpoint(uint64_t address) {
    VMBreakpoint* bp = Find(AsAddress(address));
    if (bp == nullptr) return;
    if (s_inMemory && StillLoaded(*bp)) PutWord(bp->address, bp->savedWord);
    *bp = VMBreakpoint{};
}

const VMBreakpoint* GetBreakpoint(uint64_t address) {
    return Find(AsAddress(address));
}

int BreakpointCount() {
    int n = 0;
    for (int i = 0; i < VM_BREAKPOINT_SLOTS - 1; ++i) n += s_breakpoints[i].address != nullptr ? 1 : 0;
    return n;
}

void WriteBreakpointsToMemory() {
    s_inMemory = true;
    for (VMBreakpoint& bp : s_breakpoints)
        if (bp.address != nullptr && StillLoaded(bp)) PutWord(bp.address, VM_BREAK_WORD);
}

void ClearBreakpointsFromMemory() {
    s_inMemory = false;
    for (VMBreakpoint& bp : s_breakpoints)
        if (bp.address != nullptr && StillLoaded(bp)) PutWord(bp.address, bp.savedWord);
}

} // namespace VM

// A break word: selector 0xFFFF checks the array index on top of the stack
// (which stays there); selector 0 is a breakpoint or a step's stop. The
// debugger is served with the breakpoints out of memory, then the
// instruction that stands there runs and the breakpoints go back.
VM_HANDLER(DoBreak) {
    (void)operand;
    const uint32_t selector = word & 0xFFFF;
    if (selector == 0xFFFF) {
        if (!VM_Has(exec, sp, 4)) return nullptr;
        const int32_t index = VM_ReadI32(sp);
        if (index < 0)
            VM_Error(exec, "Array index must be positive");
        else if (index >= VM_MAX_ARRAY_INDEX)
            VM_Error(exec, "Array index must be < %d", VM_MAX_ARRAY_INDEX);
        return sp;
    }
    if (selector != 0) return sp;

    const int32_t at = exec->currentOffset;
    uint8_t* address = const_cast<uint8_t*>(exec->Code()) + at;
    bool take = true;
    if (g_isNimbar) {
        const VMBreakpoint* bp = VM::GetBreakpoint(reinterpret_cast<uintptr_t>(address));
        if (bp != nullptr && !bp->condition.empty() && g_VMDebugHooks.evaluateCondition != nullptr) {
            // The evaluation runs code that may set or clear breakpoints: it
            // works on its own copy of the bytes.
            const std::vector<uint8_t> condition = bp->condition;
            double value = 0;
            if (g_VMDebugHooks.evaluateCondition(condition.data(), static_cast<int>(condition.size()),
                                                 &value) &&
                !(value > 0.5))
                take = false;
        }
        Code_Error_Occured = false;
    }
    if (take && g_VMDebugHooks.pauseProfiler != nullptr) g_VMDebugHooks.pauseProfiler();
    exec->pc = at;
    VM::ClearBreakpointsFromMemory();
    if (take && g_VMDebugHooks.serverExists != nullptr && g_VMDebugHooks.serverExists() &&
        g_VMDebugHooks.messageLoop != nullptr)
        g_VMDebugHooks.messageLoop();

    // The debugger may have stopped the frame meanwhile (an error, a restart).
    uint8_t* result = sp;
    if (exec->pc == at && at + 4 <= exec->CodeSize()) {
        const uint32_t restored = WordAt(exec->Code() + at);
        const uint32_t length = VM_InstructionLength(restored);
        if (VM_IsBreakWord(restored) || at + static_cast<int64_t>(length) > exec->CodeSize()) {
            // A break word of the code's own, not one of the table's: it has
            // done its work.
            exec->pc = at + 4;
        } else {
            exec->pc = at + static_cast<int32_t>(length);
            g_pCurrentExec = exec;
            result = g_instructions[(restored >> 24) & 0x1F](restored, sp, exec->Code() + at + 4, exec);
        }
    }
    VM::WriteBreakpointsToMemory();
    return result;
}

bool VM_TakeStepStop(const VMExec* exec) {
    if (g_VMDebugHooks.serverExists == nullptr || !g_VMDebugHooks.serverExists() || !StepStopsHere(exec))
        return false;
    g_VMStep.stopNow = false;
    g_VMStep.type = -1;
    return true;
}

bool VM_DebugPosition(const char** script, int32_t* line, int32_t* depth) {
    const VMExec* exec = g_pCurrentExec;
    if (exec == nullptr) return false;
    StepPlace(exec, script, line);
    *depth = DepthOf(exec);
    return true;
}

void VM_DebugReset() {
    if (s_inMemory) VM::ClearBreakpointsFromMemory();
    s_inMemory = false;
    VM::ResetBreakpoints();
    g_VMStep = VMStepState{};
    g_VMDebugHooks = VMDebugHooks{};
}
