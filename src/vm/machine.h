// The bytecode machine: one execution frame (`VMExec`), the pre-decoded
// handler table every instruction dispatches through, and the entry points
// `VM::Exec` and `VM::ExecRelease`.
//
// By concern: the frame's entry, the machine error and reset
// (frame_entry.cpp); the stack blocks (stack_blocks.h, .cpp) and string
// handles (string_handles.cpp); pre-decoding and fusion (pre_decoding.cpp);
// the release and the debug loop and a frame's end (loops.cpp) and the
// release loop's fused steps (fused_steps.h).
//
// What must stay true: the value stack is one block per frame; items are
// packed at 4-byte granularity and read and written with memcpy; every push
// and pop is checked against the block and the frame base, so hostile code
// ends its frame with a machine error rather than touching memory outside
// it. A 4-byte string item holds a handle (machine_stack.h), never a cut
// pointer; a 16-byte value item counts as a value only where the machine
// wrote one, so bytes pushed as numbers are never taken for references.
// Before each instruction the general path dispatches, the builds that run
// hostile code under the sanitizers (the tests' and the fuzz targets', which
// define ZQ_CHECK_INVARIANTS) check (VM_CheckInvariants): the frame is the
// running one; its block and marks are its own (markBias); the frame base
// lies in the block with room for its record, and the top between the
// block's start and the frame base, whole cells from both; a value's mark on
// the top cell starts 16 bytes whose other cells bear none; the call depth
// and the argument count are never negative, the count 0 without arguments;
// and the release loop's table is the running code's, its entry within it.
#pragma once

#include <cstdint>

#include "core/values/code.h"
#include "core/values/rvalue.h"

class ZQObjectBase;
struct VMExec;

// Every handler: (word, stack pointer, operand bytes, frame) -> new stack
// pointer. The stack grows toward lower addresses; the pointer addresses
// the top item.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* exec);

// The handlers by opcode (bits 24-28).
extern const VMHandler g_instructions[32];

// One pre-decoded instruction: its handler, its word, its offset and the
// offset of the instruction after it. The table ends with an entry whose
// handler is null, which the offset map gives for the end of the code.
//
// A run of instructions that does one common thing on real values held in
// variables ("i = i + 1", "s = s + a[i]", "if i < 10 then") is also noted on
// its first entry as a fused step (`fused`, VMFused) that the release loop
// does in place, without the stack, when the values are what the step
// expects; otherwise the loop runs the entry's own handler. The entries of
// the run keep their handlers, so code that branches into the run, and the
// first entry when its values do not fit, run as before.
struct VMDecoded {
    VMHandler handler;
    uint32_t word;
    int32_t offset;
    int32_t next;
    uint8_t fused;    // VMFused, 0 for none
    uint8_t op;       // VM_FUSED_SUB, or the comparison outcomes that branch (bits 0-3); VM_FUSED_SECOND_SLOT
    uint8_t scopes;   // bits 2n, 2n + 1: the object of slot n (VM_FUSED_LOCALS, _SELF, _ARGUMENTS, _GLOBAL)
    uint8_t count;    // instructions of the run
    uint32_t slot[4]; // slot numbers of the variables the run reads and writes
    int32_t target;   // the entry a branch of the run goes to
    double constant;  // the double the run pushes
    uint8_t objects[4]; // the scopes again, a byte each: read without unpacking
    // The release loop's arm for the entry: `fused`, or the loop's own form
    // of it for a run whose second operand is the constant (VMLoopStep),
    // which then tests no operand kind.
    uint8_t step;
    // To 64 bytes: an entry's place in the table is then its index shifted.
    uint8_t reservedTail[3];
};
static_assert(sizeof(VMDecoded) == 64, "a table entry is 64 bytes");

// True when the code is converted and no instruction of it can reach the
// locals of its call: its calls then make no locals object. Inline: every
// script call, fused or not, asks it.
inline bool VM_CodeTouchesNoLocals(const VMBuffer* buffer) {
    return buffer != nullptr && buffer->m_pConvertedBuffer != nullptr && buffer->m_touchesNoLocals;
}
// The offset a run of `code` starts at once its buffer is pre-decoded (which
// this does), or -1 when the code is malformed or its start names no
// instruction.
int32_t VM_StartOffset(CCode* code);
// Whether pre-decoding notes fused steps: on, unless the environment
// variable ZQ_VM_UNFUSED is set to anything but "0" when the program starts.
// Off, every entry of a table pre-decoded then dispatches through its
// handler (the general path), which must give the same results: the tests
// run once more with it off so that path stays tested, and a fault
// suspected in a fused step is told from one in a handler by turning it
// off. A table keeps what it was given; VM_Reset puts the start-up value
// back (VM_ResetFusion).
extern bool g_VMFuseRuns;
void VM_ResetFusion();

// The release loop's arms (VMDecoded::step), one line each, in the order of
// their values: the fused steps (VMFused), then the loop's own forms of some
// of them (VMLoopStep). The two enums and both rows of the loop's dispatch
// (loops.cpp) are written from this one list, so that no label can stand
// in another arm's place. A line is X(arm, label, view, after):
// - label: the arm's label in the release loop;
// - view: VIEW for a step that reads the fused steps' view (FusedView). The
//   loop dispatches through one of two rows of labels, by the view's state:
//   the first while it is ready, the second while it is stale. A VIEW step
//   has its label in the first row only; its place in the second holds
//   takeView, which takes the view and goes on through the first. ANY: the
//   step does not read the view and has its label in both rows;
// - after: the view the step leaves when it goes on. READY: it goes on
//   through the first row (VM_NEXT_STEP); STALE: through the row of the
//   view; FOUND: as it found it, for it neither reads nor changes it, and
//   through the row of the view (VM_ON_STEP); CALLEE, CALLER: a call or
//   return made the view the new code's (ViewCall, ReturnFromCall), and the
//   new code goes on through its first row.
// Every step but general leaves its entry to general, untouched, when its
// values do not fit. The comment over a line gives the run of instructions
// the step stands for (s0, s1: variables, k: the constant), then where the
// step goes on when that is not the next entry's arm.
#define VM_FUSED_ARMS(X)                                                                                     \
    /* No step: the entry's handler, then afterHandler and the stale row. */                                 \
    X(VM_FUSED_NONE, general, ANY, STALE)                                                                    \
    /* b. A branch the budget refuses goes to general, which refuses it again. */                            \
    X(VM_FUSED_BRANCH, branch, VIEW, READY)                                                                  \
    /* push.v s0; push.d k | push.v s1; set:kind; bt | bf */                                                 \
    X(VM_FUSED_COMPARE_BRANCH, compareBranch, VIEW, READY)                                                   \
    /* push.v s0; push.d k | push.v s1; add | sub; pop.v.v s2 */                                             \
    X(VM_FUSED_ARITH_STORE, arithStore, VIEW, READY)                                                         \
    /* push.v s0; push.v s1; conv.v.i; pop.v.v s2[]. Stale after a store through SET_RValue (it may grow     \
       or copy the array, or release what the element held); to afterHandler when that release threw or      \
       stopped the frame, as after the store's handler. */                                                   \
    X(VM_FUSED_ELEMENT_STORE, elementStore, VIEW, STALE)                                                     \
    /* push.v s0; push.v s1; conv.v.i; push.v s2[]; add | sub; pop.v.v s3 */                                 \
    X(VM_FUSED_ELEMENT_ARITH_STORE, elementArithStore, VIEW, READY)                                          \
    /* push.v s0; push.d k | push.v s1; add | sub, the result pushed: on through arithPushed (*) */          \
    X(VM_FUSED_ARITH_PUSH, arithPush, VIEW, READY)                                                           \
    /* add.v.v | sub.v.v of the two values on top; returnResult (*) */                                       \
    X(VM_FUSED_STACK_ARITH, stackArith, ANY, FOUND)                                                          \
    /* call.i of a script (slot 0: its index, slot 1: the argument count): enterCall */                      \
    X(VM_FUSED_CALL_SCRIPT, callScript, VIEW, CALLEE)                                                        \
    /* ret.v; frameReturn at call depth 0, which ends the frame's own code */                                \
    X(VM_FUSED_RETURN_VALUE, returnValue, ANY, CALLER)                                                       \
    /* push.v s0 of the locals (starting no longer run) */                                                   \
    X(VM_FUSED_PUSH, push, ANY, FOUND)                                                                       \
    /* call.v (slot 1: the argument count): enterCall */                                                     \
    X(VM_FUSED_CALL_VALUE, callValue, VIEW, CALLEE)                                                          \
    /* pop.v.v s0 of the locals (starting no longer run) */                                                  \
    X(VM_FUSED_POP, pop, ANY, FOUND)                                                                         \
    /* the same push of self's, */                                                                           \
    X(VM_FUSED_PUSH_SELF, pushSelf, ANY, FOUND)                                                              \
    /* of an argument */                                                                                     \
    X(VM_FUSED_PUSH_ARGUMENT, pushArgument, ANY, FOUND)                                                      \
    /* or of a global */                                                                                     \
    X(VM_FUSED_PUSH_GLOBAL, pushGlobal, ANY, FOUND)                                                          \
    /* the same store into self's */                                                                         \
    X(VM_FUSED_POP_SELF, popSelf, ANY, FOUND)                                                                \
    /* push.v s0; ret.v */                                                                                   \
    X(VM_FUSED_PUSH_RETURN, pushReturn, VIEW, CALLER)                                                        \
    /* push.v s0 (this); push.v s1 (the function); call.v: enterCall */                                      \
    X(VM_FUSED_CALL_PUSHED, callPushed, VIEW, CALLEE)                                                        \
    /* call.i of a built-in (slot 0: its id, slot 1: the argument count). Stale unless                       \
       ViewStandsAfterBuiltin finds the view stands; to afterHandler when the call threw, failed or          \
       stopped the frame, as after its handler. */                                                           \
    X(VM_FUSED_CALL_BUILTIN, callBuiltin, ANY, STALE)
// The loop's own arms: the comparison, arithmetic store and arithmetic push
// whose second operand is the constant, which then test no operand kind;
// the comparison and arithmetic push of an argument with the constant, and
// the push and return of an argument, which find their variable among the
// arguments without reading its scope from the entry.
#define VM_LOOP_OWN_ARMS(X)                                                                                  \
    X(VM_STEP_COMPARE_CONSTANT, compareConstant, VIEW, READY)                                                \
    X(VM_STEP_ARITH_STORE_CONSTANT, arithStoreConstant, VIEW, READY)                                         \
    /* on through arithPushed (*) */                                                                         \
    X(VM_STEP_ARITH_PUSH_CONSTANT, arithPushConstant, VIEW, READY)                                           \
    X(VM_STEP_COMPARE_ARGUMENT, compareArgument, VIEW, READY)                                                \
    /* on through arithPushed (*) */                                                                         \
    X(VM_STEP_ARITH_PUSH_ARGUMENT, arithPushArgument, VIEW, READY)                                           \
    X(VM_STEP_PUSH_RETURN_ARGUMENT, pushReturnArgument, VIEW, CALLER)                                        \
    /* A local's single push that is the one argument of the call of a pushed function after it              \
       (VM_FUSED_CALL_PUSHED): the loop goes on into the call, which takes the value just written as         \
       checked; a push that does not fit leaves its entry to general. */                                     \
    X(VM_STEP_PUSH_THEN_CALL, pushThenCall, VIEW, CALLEE)
// (*) An arithmetic result goes on by the op's bits: VM_FUSED_THEN_RETURN to
// returnResult (the real handed to the caller), VM_FUSED_THEN_CALL to
// callWrittenArgument (the call after it), else pushed, through the first
// row.
#define VM_LOOP_ARMS(X) VM_FUSED_ARMS(X) VM_LOOP_OWN_ARMS(X)

#define VM_ARM_ENUMERATOR(arm, label, view, after) arm,
#define VM_ARM_ONE(arm, label, view, after) +1
enum VMFused : uint8_t { VM_FUSED_ARMS(VM_ARM_ENUMERATOR) };
inline constexpr int VM_FUSED_COUNT = 0 VM_FUSED_ARMS(VM_ARM_ONE);
enum VMLoopStep : uint8_t {
    // The fused steps' values come first.
    VM_STEP_BEFORE_OWN = VM_FUSED_COUNT - 1,
    VM_LOOP_OWN_ARMS(VM_ARM_ENUMERATOR)
    // The number of arms: the length of each row of the loop's dispatch.
    VM_STEP_COUNT
};
#undef VM_ARM_ENUMERATOR
#undef VM_ARM_ONE
inline constexpr uint8_t VM_FUSED_SUB = 1;
inline constexpr uint8_t VM_FUSED_LOCALS = 0, VM_FUSED_SELF = 1, VM_FUSED_ARGUMENTS = 2, VM_FUSED_GLOBAL = 3;
inline constexpr uint8_t VM_FUSED_SECOND_SLOT = 0x20; // the second operand is slot 1, not the constant
// An arithmetic push whose value is the one argument of the script call
// after it, or an arithmetic step whose result the next instruction
// returns: the loop goes on to that step directly.
inline constexpr uint8_t VM_FUSED_THEN_CALL = 0x40, VM_FUSED_THEN_RETURN = 0x80;

// What a script call keeps of its caller's frame and its return gives back:
// the fields of a frame that vary from one activation to the next, kept
// together so that both copy them whole (four 16-byte moves) rather than
// field by field. What the code gives (its bytes, handler table, offset
// map, size, name, text and debug information) is the same for every
// activation of one code entry: the frame holds only the entry and reads
// the rest through it (the accessors below), so a call neither copies it
// into its record nor sets it field by field.
// Plain data without initializers: a call's record takes it by copy and is
// laid on the stack without being cleared first. A frame starts it zeroed.
struct VMFrameState {
    ZQObjectBase* pLocals;
    ZQObjectBase* pSelf;
    ZQObjectBase* pOther;
    RValue* pArgs;
    uint8_t* pFrameBase;
    // The code entry running (null in the frame's own outermost record);
    // its buffer is pre-decoded before it runs.
    const CCode* pEntry;
    int32_t localsGiven;
    int32_t argumentCount; // never negative, and 0 while pArgs is null
    bool ownsLocals;

    VMBuffer* Buffer() const { return pEntry->m_pVM; }
    const uint8_t* Code() const { return pEntry->m_pVM->m_pBuffer; }
    const VMDecoded* Handlers() const {
        return static_cast<const VMDecoded*>(pEntry->m_pVM->m_pConvertedBuffer);
    }
    const int32_t* OffsetMap() const { return static_cast<const int32_t*>(pEntry->m_pVM->m_pJumpBuffer); }
    // The bytes the pre-decoding covered: the code's size as it runs.
    int32_t CodeSize() const { return pEntry->m_pVM->m_convertedSize; }
    const char* Name() const { return pEntry->m_pName; }
    const char* Script() const { return pEntry->m_pText; }
    VMBuffer* DebugInfo() const { return pEntry->m_pVMDebugInfo; }
};
static_assert(sizeof(VMFrameState) == 64, "four 16-byte moves");

// One frame of the machine: the state a call switches, and what stays the
// frame's own from its start to its end. The marks are this build's own
// (see machine_stack.h).
struct VMExec : VMFrameState {
    VMExec() : VMFrameState{} {}
    VMExec* pChild = nullptr;
    VMExec* pPrev = nullptr;
    uint8_t* pStack = nullptr;
    int32_t reserved = 0;
    int32_t stackSize = 0;
    int32_t pc = 0;
    int32_t nextIndex = 0;
    int32_t callDepth = 0;
    int32_t currentOffset = 0;
    // One mark per 4-byte stack cell: what the machine wrote there.
    uint8_t* pCellMarks = nullptr;
    // The mark of the cell at p lies at (p >> 2) + markBias: one field to
    // read rather than the block and its marks (VM_SetStack keeps it).
    uintptr_t markBias = 0;
    // A call site's frame (VM::ExecKeptPlain) keeps its stack block open
    // from its first run until VM::CloseKept: its end clears what the run
    // left rather than giving the block back. `running` is set while a run
    // of the frame is under way: a run that reaches the same frame again
    // takes a frame of its own.
    bool keptOpen = false;
    bool running = false;
};

// Gives the frame its block and marks (both null when it has none).
inline void VM_SetStack(VMExec* exec, uint8_t* stack, uint8_t* marks) {
    exec->pStack = stack;
    exec->pCellMarks = marks;
    exec->markBias = reinterpret_cast<uintptr_t>(marks) - (reinterpret_cast<uintptr_t>(stack) >> 2);
}

// The running frame, or null.
extern VMExec* g_pCurrentExec;
// Set by the exception machinery when a try handler of a running frame
// catches: the frame, the stack position of the handler's call-frame record
// and the exception value (none while no exception is pending).
extern VMExec* g_caughtExec;
extern uint8_t* g_pExceptionSP;
extern RValue g_exceptionVar;

// The size of a frame's value stack and its growth step.
inline constexpr int32_t VM_STACK_BYTES = 16384;
// The call-frame record below the arguments (calls.cpp): full-width fields,
// a multiple of 16 bytes so that arguments keep their alignment.
inline constexpr int32_t VM_CALL_FRAME_BYTES = 96;
// Set in the program counter by a call or return that switched the frame to
// other code: the release loop then reloads the code and its handler table.
inline constexpr int32_t VM_PC_SWITCHED = 0x40000000;

namespace VM {

// Runs `code` from its start offset for self and other. `result`, when
// given, receives the value the code leaves; `locals`, when given, is the
// locals object and is not freed; args are argc values copied onto the
// stack; `argumentsObject`, when given, goes into local slot 0 while the
// collector is on. `flag` is not used.
void Exec(CCode* code, ZQObjectBase* self, ZQObjectBase* other, RValue* result, ZQObjectBase* locals,
          int argc, RValue* args, int flag, ZQObjectBase* argumentsObject);
// Exec on a frame record the caller keeps for many runs (a call site's, made
// by the caller's default construction): the same work, without making the
// record anew each run. A record still in use by a run gives way to a new
// one. With `noLocals` (the caller found the code needs none, as a script
// call from bytecode finds it) no locals object is made.
void ExecKept(VMExec* frame, CCode* code, ZQObjectBase* self, ZQObjectBase* other, RValue* result,
              ZQObjectBase* locals, int argc, RValue* args, ZQObjectBase* argumentsObject, bool noLocals);
// ExecKept for code that needs no locals object and no arguments object,
// run with self as self and other, self on the collector's context stack
// while it runs (as a native call of a function object has it); `start` is
// what VM_StartOffset gave for the code (checked once for many runs). The
// frame keeps its stack block open for the next run (a sort's comparator
// runs once per comparison) until CloseKept gives it back.
void ExecKeptPlain(VMExec* frame, CCode* code, int32_t start, ZQObjectBase* self, RValue* result, int argc,
                   RValue* args);
void CloseKept(VMExec* frame);
// The release loop: dispatches until the code ends or the frame is stopped.
void ExecRelease(VMExec* exec, RValue* result);
// The debug loop (loops.cpp): the release loop's work, each instruction
// dispatched by the word in memory, stopping where the debugger's step asks.
void ExecDebug(VMExec* exec, RValue* result);
// Start and end of the machine.
void Init();
void Quit();

} // namespace VM

// The machine error: records the error, shows it as the interpreter's fatal
// error (errors suppressed: only recorded) and in every case ends the frame,
// so that no handler goes on past a failed check.
void VM_Error(VMExec* exec, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The end of a run of the frame, from either loop: script calls left, the
// result taken from `sp`, the stack and owned locals released.
void VM_EndExec(VMExec* exec, uint8_t* sp, RValue* result, int savedCount);
// From either loop, with a throw pending: when this frame holds the handler
// that caught it (its code goes on at `pc`), the handler's call has its stack
// emptied and the exception value on it (still pending for a finally), the
// unwinding is over and the new top is returned. Null when the frame must
// stop: the throw is another frame's to catch.
uint8_t* VM_ResumeAtHandler(VMExec* exec, uint8_t* sp, int32_t pc);
// Ends the frame: the program counter moves to the end of the code and no
// script call is left open.
void VM_StopFrame(VMExec* exec);
// The checks above, of the frame with its top at `sp` and, when `table` is
// given, of the release loop's table and entry `index` (loops.cpp). A rule
// that does not hold is named on standard error, with the code and offset,
// and the program aborts. Without ZQ_CHECK_INVARIANTS it does nothing, and
// its calls compile to nothing.
#if defined(ZQ_CHECK_INVARIANTS)
void VM_CheckInvariants(const VMExec* exec, const uint8_t* sp, const VMDecoded* table, intptr_t index);
#else
inline void VM_CheckInvariants(const VMExec*, const uint8_t*, const VMDecoded*, intptr_t) {}
#endif

// Enters `code` as a script call inside the frame with the argc arguments
// at `args` (argument 0 first); returns the callee's stack pointer. Locals,
// when given, are not owned by the call.
uint8_t* DoCallScript(CCode* code, int argc, uint8_t* args, VMExec* exec, ZQObjectBase* locals,
                      ZQObjectBase* argumentsObject);
// The locals object of a call: `count` slots of kind unset, named "Locals",
// registered, as ZQObjectBase::Alloc makes it; the objects of returned calls
// are reused. VM_FreeLocals releases one the machine owns (nothing else may
// reference it: a captured one is never freed here) and keeps it for reuse
// when nothing was set on it but its slots. VM_FlushLocals frees those kept.
ZQObjectBase* VM_NewLocals(uint32_t count);
void VM_FreeLocals(ZQObjectBase* locals);
// The locals of a call of a function object, as JS_NewLocals makes them
// (at least as many slots as the locals table has names, linked to the
// function's scope), from the same kept objects.
ZQObjectBase* VM_NewScopedLocals(CCode* code, ZQObjectBase* scope);
void VM_FlushLocals();
// Leaves the innermost script call of the frame; returns the stack position
// directly above the callee's arguments. `position` is not used.
uint8_t* PerformReturn(uint8_t* position, VMExec* exec);
// Leaves the innermost script call, releasing what the callee left on the
// stack, with the real 0 as its result; returns the new top.
uint8_t* VM_LeaveCall(VMExec* exec, uint8_t* sp);
// A try block's record: the handler offsets of the innermost try of a call
// frame (-1: none) and the try around it.
struct VMTryRecord {
    VMTryRecord* pPrev;
    int32_t catchOffset;
    int32_t finallyOffset;
};
// The try records of the frame's current call (its frame base record), and
// those of the call whose record lies at `frame`.
VMTryRecord* VM_TryHead(const VMExec* exec);
VMTryRecord* VM_TryHeadAt(const uint8_t* frame);
void VM_SetTryHead(VMExec* exec, VMTryRecord* head);
void VM_FreeTryRecords(VMExec* exec);
// The frame base of the call that made the call whose record lies at
// `frame`, or null for the frame's own (outermost) record.
uint8_t* VM_CallerFrame(const VMExec* exec, const uint8_t* frame);
// True while the frame runs a script call of its own.
bool VM_InScriptCall(const VMExec* exec);

// A limit on branches taken, calls made and handlers resumed, for running
// code that may never end (the fuzz target, the debugger's watches and
// breakpoint conditions). Each step takes one; once none is left the step
// is refused, the running frame ends, and the budget stays spent, so every
// frame still running ends at its next such step too. Negative: none.
extern int64_t g_VMBranchBudget;
// Set when a step was refused for want of budget; cleared only by whoever
// set the budget (and by VM_Reset).
extern bool g_VMBranchBudgetSpent;
// Takes one step of the budget: false when none is left (and then marks it
// spent). Always true without a budget.
inline bool VM_TakeBudgetStep() {
    if (g_VMBranchBudget < 0) return true;
    if (g_VMBranchBudget == 0) {
        g_VMBranchBudgetSpent = true;
        return false;
    }
    --g_VMBranchBudget;
    return true;
}
