// The machine's frame, pre-decoding and release loop; the string handles
// and the machine error.
//
// Pre-decoding checks the whole code once, before any of it runs: every
// word and operand lies inside the code, and every branch lands on an
// instruction word or the end. After that the loop trusts the offset map:
// the program counter only ever names an instruction start, so the handler
// fetched by the next index is the one for the word at the counter.
#include "vm/machine.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "core/base/bytecode_error_hooks.h"
#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/profile.h"
#include "core/base/real_to_int.h"
#include "core/registries/function_table.h"
#include "core/settings/run_settings.h"
#include "core/values/code_hooks.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "core/values/zq_rvalue.h"
#include "vm/bytecode.h"
#include "vm/call_frame.h"
#include "vm/debug_hooks.h"
#include "vm/exceptions.h"
#include "vm/function_objects.h"
#include "vm/handlers.h"
#include "vm/interpreter.h"
#include "vm/machine_stack.h"
#include "world/instances/instance.h"

VMExec* g_pCurrentExec = nullptr;
VMExec* g_caughtExec = nullptr;
uint8_t* g_pExceptionSP = nullptr;
RValue g_exceptionVar = {};
int64_t g_VMBranchBudget = -1;
bool g_VMBranchBudgetSpent = false;

const VMHandler g_instructions[32] = {
    DoPush,          DoPushLocal, DoPushGlobal, DoPushBuiltin,
    DoPushImmediate, DoPop,       DoDup,        DoConv,
    DoMul,           DoDiv,       DoRem,        DoMod,
    DoAdd,           DoSub,       DoAnd,        DoOr,
    DoXor,           DoNeg,       DoNot,        DoShl,
    DoShr,           DoSet,       DoBranch,     DoBranchTrue,
    DoBranchFalse,   DoCall,      DoPushEnv,    DoPopEnv,
    DoRet,           DoExit,      DoPopNull,    DoPopNullOrBreak,
};

// ---------------------------------------------------------------------------
// String handles.

namespace {

struct StringHandles {
    std::vector<RefString*> records{nullptr}; // entry 0: the missing string
    std::vector<uint32_t> free;
};
StringHandles g_strings;

} // namespace

uint32_t VMString_New(RefString* record) {
    if (record == nullptr) return 0;
    if (!g_strings.free.empty()) {
        uint32_t handle = g_strings.free.back();
        g_strings.free.pop_back();
        g_strings.records[handle] = record;
        return handle;
    }
    g_strings.records.push_back(record);
    return static_cast<uint32_t>(g_strings.records.size() - 1);
}

RefString* VMString_Peek(uint32_t handle) {
    return handle < g_strings.records.size() ? g_strings.records[handle] : nullptr;
}

RefString* VMString_Take(uint32_t handle) {
    if (handle == 0 || handle >= g_strings.records.size()) return nullptr;
    RefString* record = g_strings.records[handle];
    if (record == nullptr) return nullptr;
    g_strings.records[handle] = nullptr;
    g_strings.free.push_back(handle);
    return record;
}

void VMString_Release(uint32_t handle) {
    if (RefString* record = VMString_Take(handle)) record->Dec();
}

namespace {

// With no frame running no stack holds a handle: any left is released.
void ReleaseStrayStrings() {
    for (size_t h = 1; h < g_strings.records.size(); ++h)
        if (g_strings.records[h] != nullptr) g_strings.records[h]->Dec();
    g_strings.records.assign(1, nullptr);
    g_strings.free.clear();
}

// Value stacks of ended frames, kept with their cell marks for the next
// frames: a native call of a script function (a sort's comparator) ran a
// fresh, zeroed 16 KB block and its marks through the allocator each time,
// most of such a call. Only blocks of the first size are kept (a grown one
// goes back to the allocator). A kept block's bytes, and its marks below
// where the last frame's stack ended, are whatever that frame left, which
// nothing reads before writing: every read is of an item a push of the
// frame wrote, and the write set the item's marks.
constexpr int kKeptStacksMax = 16;
struct KeptStack {
    uint8_t* stack;
    uint8_t* marks;
};
KeptStack g_keptStacks[kKeptStacksMax];
int g_keptStacksCount = 0;

void FlushStacks() {
    while (g_keptStacksCount > 0) {
        KeptStack& kept = g_keptStacks[--g_keptStacksCount];
        ZQ_Free(kept.stack);
        ZQ_Free(kept.marks);
        kept = KeptStack{};
    }
}

// A block and its marks for a new frame of `size` bytes, or false.
inline bool TakeStack(VMExec* exec, int64_t size) {
    if (size == VM_STACK_BYTES && g_keptStacksCount > 0) {
        KeptStack& kept = g_keptStacks[--g_keptStacksCount];
        VM_SetStack(exec, kept.stack, kept.marks);
        kept = KeptStack{};
        return true;
    }
    auto* stack = static_cast<uint8_t*>(ZQ_Alloc(static_cast<size_t>(size)));
    auto* marks = static_cast<uint8_t*>(ZQ_Alloc(static_cast<size_t>(size / 4)));
    if (stack == nullptr || marks == nullptr) {
        ZQ_Free(stack);
        ZQ_Free(marks);
        VM_SetStack(exec, nullptr, nullptr);
        return false;
    }
    VM_SetStack(exec, stack, marks);
    std::memset(exec->pCellMarks, MARK_NONE, static_cast<size_t>(size / 4));
    return true;
}

// Clears the marks of the cells from `p` up to `end`: mostly a few, for
// which a call of the general fill cost more than these stores.
void ClearMarksUpTo(VMExec* exec, const uint8_t* p, const uint8_t* end) {
    uint8_t* m = &VM_Mark(exec, p);
    uint8_t* const last = &VM_Mark(exec, end);
    const uint64_t none = 0;
    static_assert(MARK_NONE == 0, "eight marks of none are a zero word");
    if (last - m < 8) {
        // Mostly the one value a frame leaves: four marks.
        const uint32_t four = 0;
        if (last - m >= 4) {
            std::memcpy(m, &four, 4);
            std::memcpy(last - 4, &four, 4);
            return;
        }
        for (; m < last; ++m) *m = MARK_NONE;
        return;
    }
    // Eight at a time, the last eight overlapping those before.
    for (; last - m > 8; m += 8) std::memcpy(m, &none, 8);
    std::memcpy(last - 8, &none, 8);
}

// Gives an ended frame's block back: kept when of the first size, else
// freed. A kept block's marks are cleared from the final top `sp` to the
// end, the cells the next frame's end walks without having pushed them all
// (the empty record, the cell above the arguments). Below the final top
// only cells the frame pushed and popped again lie; the next frame reads
// none of them before a push of its own writes it, and every write sets the
// marks of the cells it covers, so what was left there is never believed.
// Clearing the whole block (4 KB of marks) was most of a short call.
// `dirty` ends the cells whose marks the release may have left set.
void GiveBackStack(VMExec* exec, const uint8_t* sp, const uint8_t* dirty) {
    if (exec->stackSize == VM_STACK_BYTES && g_keptStacksCount < kKeptStacksMax) {
        const uint8_t* end = exec->pStack + exec->stackSize;
        if (sp < exec->pStack || sp > end) sp = exec->pStack;
        if (dirty < sp || dirty > end) dirty = end;
        ClearMarksUpTo(exec, sp, dirty);
        g_keptStacks[g_keptStacksCount++] = KeptStack{exec->pStack, exec->pCellMarks};
    } else {
        ZQ_Free(exec->pStack);
        ZQ_Free(exec->pCellMarks);
    }
    VM_SetStack(exec, nullptr, nullptr);
}

// The empty call-frame record under a frame's arguments: all zero (no
// caller's frame base, no code), its cells and the cell above the
// arguments marked as holding nothing (a kept block may have had values
// there). Stored in 16-byte pieces: one general fill of the record started
// slowly and stalled the store after it.
void LayEmptyRecord(VMExec* exec, uint8_t* record) {
    static_assert(VM_CALL_FRAME_BYTES == 9 * 16, "nine pieces below");
    alignas(16) static constexpr int32_t kZero[4] = {0, 0, 0, 0};
    // Written out: as a loop the compiler turns them back into the fill.
    std::memcpy(record, kZero, 16);
    std::memcpy(record + 16, kZero, 16);
    std::memcpy(record + 32, kZero, 16);
    std::memcpy(record + 48, kZero, 16);
    std::memcpy(record + 64, kZero, 16);
    std::memcpy(record + 80, kZero, 16);
    std::memcpy(record + 96, kZero, 16);
    std::memcpy(record + 112, kZero, 16);
    std::memcpy(record + 128, kZero, 16);
    VM_ClearMarks(exec, record, VM_CALL_FRAME_BYTES);
    VM_ClearMarks(exec, exec->pStack + exec->stackSize - 16, 16);
}

} // namespace

void VM_Reset() {
    FlushStacks();
    ReleaseStrayStrings();
    g_pCurrentExec = nullptr;
    g_caughtExec = nullptr;
    g_pExceptionSP = nullptr;
    FREE_RValue(&g_exceptionVar);
    g_VMBranchBudget = -1;
    g_VMBranchBudgetSpent = false;
    VM_FlushLocals();
}

// ---------------------------------------------------------------------------
// Errors.

void VM_StopFrame(VMExec* exec) {
    if (exec == nullptr) return;
    exec->pc = exec->codeSize;
    exec->callDepth = 0;
}

void VM_Error(VMExec* exec, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    VMError(exec, "%s", message);
    VM_StopFrame(exec);
}

uint8_t* VM_StackOverflow(VMExec* exec) {
    VM_Error(exec, "VM :: Stack overflow in %s at %d", exec->pName != nullptr ? exec->pName : "<unknown>",
             exec->currentOffset);
    return nullptr;
}

bool VM_StackUnderflow(VMExec* exec) {
    VM_Error(exec, "VM :: Stack underflow in %s at %d", exec->pName != nullptr ? exec->pName : "<unknown>",
             exec->currentOffset);
    return false;
}

bool VM_BadValue(VMExec* exec, const char* what) {
    VM_Error(exec, "%s", what);
    return false;
}

void VM_DropMarked(VMExec* exec, uint8_t* p, int bytes) {
    for (int off = 0; off < bytes; off += 4) {
        uint8_t& mark = VM_Mark(exec, p + off);
        if (mark == MARK_VALUE) {
            RValue v;
            std::memcpy(&v, p + off, 16);
            mark = MARK_NONE;
            FREE_RValue(&v);
        } else if (mark == MARK_STRING) {
            mark = MARK_NONE;
            VMString_Release(static_cast<uint32_t>(VM_ReadI32(p + off)));
        }
    }
}

bool VM_CheckCuts(VMExec* exec, const uint8_t* p, const int* cuts, int count) {
    int start = 0;
    for (int c = 0; c < count; ++c) {
        for (int off = start; off < cuts[c]; off += 4)
            if (VM_Mark(exec, p + off) == MARK_VALUE && off + 16 > cuts[c]) {
                VM_Error(exec, "VM :: Stack items split in %s at %d",
                         exec->pName != nullptr ? exec->pName : "<unknown>", exec->currentOffset);
                return false;
            }
        start = cuts[c];
    }
    return true;
}

void VM_MoveCells(VMExec* exec, uint8_t* to, const uint8_t* from, int bytes) {
    std::memmove(to, from, static_cast<size_t>(bytes));
    std::memmove(&VM_Mark(exec, to), &VM_Mark(exec, from), static_cast<size_t>(bytes) >> 2);
}

// ---------------------------------------------------------------------------
// Pre-decoding.

namespace {

bool IsBranch(uint32_t word) {
    if (VM_IsBreakWord(word)) return false;
    uint32_t op = VM_Opcode(word);
    // DoPopEnv's exit form (bits 16-23 0xF0) carries no branch distance.
    return op == eVM_Branch || op == eVM_BranchTrue || op == eVM_BranchFalse || op == eVM_PushEnv ||
           (op == eVM_PopEnv && ((word >> 16) & 0xFF) != 0xF0);
}

// A variable reference with its scope in the word and no index.
bool PlainRef(uint32_t ref) {
    return (ref & (VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD | VM_REF_INSTANCE_SCOPE |
                   VM_REF_NOT_CONFIGURABLE)) == (VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD);
}

// `next` is the instruction after this one (whole, as the first walk
// checked), or null at the end of the code.
// The same with an array index popped from the stack.
bool ElementRef(uint32_t ref) {
    return (ref & (VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD | VM_REF_INSTANCE_SCOPE |
                   VM_REF_NOT_CONFIGURABLE)) == VM_REF_SCOPE_IN_WORD;
}

VMHandler HandlerFor(uint32_t word, const uint8_t* operand, const uint8_t* next) {
    uint32_t nextValue = 0;
    if (next != nullptr) std::memcpy(&nextValue, next, 4);
    const uint32_t* nextWord = next != nullptr ? &nextValue : nullptr;
    const uint32_t op = VM_Opcode(word);
    const bool withOperand = (word & VM_OPERAND_FLAG) != 0;
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const uint32_t scope = word & 0xFFFF;
    // The commonest forms get handlers of their own (ops_fast.cpp).
    if (!VM_IsBreakWord(word)) {
        if (op == eVM_Push && withOperand && t1 == eVMT_Double) return DoPushDouble;
        if (op == eVM_Push && withOperand && t1 == eVMT_Variable && (scope == 0xFFF9 || scope == 0xFFFF) &&
            PlainRef(static_cast<uint32_t>(VM_ReadI32(operand))))
            return DoPushSlot;
        if (op == eVM_Push && withOperand && t1 == eVMT_Variable && scope == 0xFFF3 &&
            PlainRef(static_cast<uint32_t>(VM_ReadI32(operand))) &&
            ((static_cast<uint32_t>(VM_ReadI32(operand)) >> 8) & 0xFF) == 0)
            return DoPushArgument;
        if (op == eVM_Pop && withOperand && t1 == eVMT_Variable && t2 == eVMT_Variable && scope == 0xFFFF &&
            PlainRef(static_cast<uint32_t>(VM_ReadI32(operand))))
            return DoPopSlot;
        if ((op == eVM_Push || op == eVM_Pop) && withOperand && t1 == eVMT_Variable &&
            (op == eVM_Push || t2 == eVMT_Variable) && (scope == 0xFFF9 || scope == 0xFFFF) &&
            ElementRef(static_cast<uint32_t>(VM_ReadI32(operand))) && (op == eVM_Push || scope == 0xFFFF))
            return op == eVM_Push ? DoPushElement : DoPopElement;
        if (op == eVM_Conv && t1 == eVMT_Variable && t2 == eVMT_Int && VM_Variant(word) == 0)
            return DoConvValueToInt;
        const bool realPair = t2 == eVMT_Variable && (t1 == eVMT_Variable || t1 == eVMT_Double);
        // A store of the whole value into a local follows ("x = a + b").
        bool storeNext = false;
        if (nextWord != nullptr && (*nextWord & VM_OPERAND_FLAG) != 0 && VM_Opcode(*nextWord) == eVM_Pop &&
            (*nextWord & 0xFFFFFF) == 0x55FFF9) {
            uint32_t ref;
            std::memcpy(&ref, next + 4, 4);
            storeNext =
                (ref & (VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD)) == (VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD);
        }
        if (realPair && VM_Variant(word) == 0 && op == eVM_Add) return storeNext ? DoAddRealStore : DoAddReal;
        if (realPair && VM_Variant(word) == 0 && op == eVM_Sub) return storeNext ? DoSubRealStore : DoSubReal;
        if (realPair && op == eVM_Set && VM_Variant(word) >= 1 && VM_Variant(word) <= 6) {
            const bool branchNext =
                nextWord != nullptr && !VM_IsBreakWord(*nextWord) &&
                (VM_Opcode(*nextWord) == eVM_BranchTrue || VM_Opcode(*nextWord) == eVM_BranchFalse) &&
                VM_BranchDistance(*nextWord) != 0;
            return branchNext ? DoSetRealBranch : DoSetReal;
        }
        if (op == eVM_Conv && t1 == eVMT_Double && t2 == eVMT_Variable && VM_Variant(word) == 0)
            return DoConvDoubleToValue;
    }
    if (op == eVM_Call && VM_Type1(word) == eVMT_Int && (word & VM_OPERAND_FLAG) != 0) {
        int32_t id = VM_ReadI32(operand);
        if (id >= 100000 && id < 500000 && id != 499999) return DoCallVTL;
        if (id <= 99999) return DoCallLibrary;
    }
    if (op == eVM_Conv && VM_Type1(word) == eVMT_Int && VM_Type2(word) == eVMT_Variable &&
        VM_Variant(word) == 0)
        return DoConvIntToVariable;
    if (op == eVM_Pop && (word & VM_OPERAND_FLAG) != 0 && (word & 0xFFFFFF) == 0x55FFF9)
        return DoPopLocalVariable;
    return g_instructions[op];
}

// ---------------------------------------------------------------------------
// Fused runs: matched on the handlers chosen above, so a run is fused only
// where each of its instructions already has the fast form the fused step
// stands for.

// A variable of a fused step: its slot and object (VM_FUSED_LOCALS,
// VM_FUSED_SELF or VM_FUSED_ARGUMENTS).
struct SlotRef {
    uint32_t slot;
    uint8_t object;
};

uint32_t SlotOf(uint32_t ref) {
    return (ref & VM_REF_ID_MASK) - static_cast<uint32_t>(VARIABLE_ID_BASE);
}

uint8_t ObjectOf(uint32_t word) {
    return (word & 0xFFFF) == 0xFFF9 ? VM_FUSED_LOCALS : VM_FUSED_SELF;
}

// A push of a user variable of the locals or of self, or of an argument.
// The entries given these handlers have an operand.
bool PushedSlot(const VMDecoded& e, const uint8_t* code, SlotRef* out) {
    if (e.handler != DoPushSlot && e.handler != DoPushArgument) return false;
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(code + e.offset + 4));
    if (e.handler == DoPushSlot) {
        *out = {SlotOf(ref), ObjectOf(e.word)};
        return true;
    }
    if (e.handler == DoPushArgument) {
        *out = {ref & 0xFF, VM_FUSED_ARGUMENTS};
        return true;
    }
    return false;
}

// A store of a whole value into a user variable of the locals or of self.
bool PoppedSlot(const VMDecoded& e, const uint8_t* code, SlotRef* out) {
    if (e.handler != DoPopSlot && e.handler != DoPopLocalVariable) return false;
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(code + e.offset + 4));
    if (e.handler == DoPopSlot) {
        *out = {SlotOf(ref), VM_FUSED_SELF};
        return true;
    }
    if (e.handler == DoPopLocalVariable && PlainRef(ref)) {
        *out = {SlotOf(ref), VM_FUSED_LOCALS};
        return true;
    }
    return false;
}

// The array variable of an element push or store.
SlotRef ElementSlot(const VMDecoded& e, const uint8_t* code) {
    return {SlotOf(static_cast<uint32_t>(VM_ReadI32(code + e.offset + 4))), ObjectOf(e.word)};
}

// The second operand of a comparison or arithmetic run: a pushed double
// (type 0) or a pushed variable (type 5), matching the operation's type.
bool SecondOperand(const VMDecoded& e, const VMDecoded& operation, const uint8_t* code, VMDecoded* run,
                   SlotRef* slot) {
    if (e.handler == DoPushDouble && VM_Type1(operation.word) == eVMT_Double) {
        run->constant = VM_ReadF64(code + e.offset + 4);
        return true;
    }
    return VM_Type1(operation.word) == eVMT_Variable && PushedSlot(e, code, slot);
}

int32_t BranchTarget(const VMDecoded& e, const int32_t* map) {
    const int64_t target =
        static_cast<int64_t>(e.offset) + 4 * static_cast<int64_t>(VM_BranchDistance(e.word));
    return map[target / 4];
}

// A push of a global variable: the general push reads it by its slot.
bool PushedGlobal(const VMDecoded& e, const uint8_t* code, SlotRef* out) {
    if (e.handler != DoPush || VM_IsBreakWord(e.word) || (e.word & VM_OPERAND_FLAG) == 0 ||
        VM_Type1(e.word) != eVMT_Variable || (e.word & 0xFFFF) != 0xFFFB)
        return false;
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(code + e.offset + 4));
    if (!PlainRef(ref)) return false;
    *out = {SlotOf(ref), VM_FUSED_GLOBAL};
    return true;
}

// ret.v
bool ReturnsValue(const VMDecoded& e) {
    return e.handler == DoRet && VM_Type1(e.word) == eVMT_Variable && VM_Type2(e.word) == 0;
}

// Fills the fused step of entry i, when a run starts there.
void FuseRun(VMDecoded* h, int32_t count, int32_t i, const uint8_t* code, const int32_t* map) {
    VMDecoded& run = h[i];
    auto at = [&](int32_t k) -> const VMDecoded* { return i + k < count ? &h[i + k] : nullptr; };
    auto scopes = [](std::initializer_list<SlotRef> refs) {
        uint8_t bits = 0, n = 0;
        for (const SlotRef& r : refs) bits = static_cast<uint8_t>(bits | (r.object << (2 * n++)));
        return bits;
    };
    if (run.handler == DoBranch) {
        run.fused = VM_FUSED_BRANCH;
        run.count = 1;
        run.target = BranchTarget(run, map);
        return;
    }
    if (run.handler == DoCallVTL) {
        run.fused = VM_FUSED_CALL_SCRIPT;
        run.count = 1;
        run.slot[0] = static_cast<uint32_t>(VM_ReadI32(code + run.offset + 4) - FUNCTION_ID_SCRIPT_BASE);
        run.slot[1] = run.word & 0xFFFF;
        return;
    }
    if (run.handler == DoCall && VM_Type1(run.word) == eVMT_Variable) {
        run.fused = VM_FUSED_CALL_VALUE;
        run.count = 1;
        run.slot[1] = run.word & 0xFFFF;
        return;
    }
    if (ReturnsValue(run)) {
        run.fused = VM_FUSED_RETURN_VALUE;
        run.count = 1;
        return;
    }
    if ((run.handler == DoAddReal || run.handler == DoSubReal) && VM_Type1(run.word) == eVMT_Variable) {
        run.fused = VM_FUSED_STACK_ARITH;
        run.count = 1;
        run.op = run.handler == DoSubReal ? VM_FUSED_SUB : 0;
        if (at(1) != nullptr && ReturnsValue(*at(1))) run.op |= VM_FUSED_THEN_RETURN;
        return;
    }
    SlotRef a{}, b{0xFFFFFFFFu, 0}, c{}, d{};
    // A method's call: this and the function pushed, then called.
    if ((PushedSlot(run, code, &a) || PushedGlobal(run, code, &a)) && at(2) != nullptr &&
        (PushedSlot(*at(1), code, &b) || PushedGlobal(*at(1), code, &b)) && at(2)->handler == DoCall &&
        VM_Type1(at(2)->word) == eVMT_Variable) {
        run.fused = VM_FUSED_CALL_PUSHED;
        run.count = 3;
        run.slot[0] = a.slot, run.slot[1] = b.slot;
        run.scopes = scopes({a, b});
        return;
    }
    if (!PushedSlot(run, code, &a)) return;
    if (at(1) != nullptr && ReturnsValue(*at(1))) {
        run.fused = VM_FUSED_PUSH_RETURN;
        run.count = 2;
        run.slot[0] = a.slot;
        run.scopes = scopes({a});
        return;
    }
    if (at(2) == nullptr) return;
    const VMDecoded& second = *at(1);
    const VMDecoded& third = *at(2);
    if (third.handler == DoSetRealBranch && at(3) != nullptr &&
        SecondOperand(second, third, code, &run, &b)) {
        run.fused = VM_FUSED_COMPARE_BRANCH;
        run.count = 4;
        // Which outcomes of the comparison (less, within the tolerance,
        // greater, unordered: bits 0 to 3) make the kind true, as
        // VM_TypedKind decides for a tolerance of 0 or more.
        static constexpr uint8_t kTrueOutcomes[7] = {0, 0b1001, 0b1011, 0b0010, 0b1101, 0b0110, 0b0100};
        uint8_t jumpOutcomes = kTrueOutcomes[VM_Variant(third.word)];
        if (VM_Opcode(at(3)->word) != eVM_BranchTrue) jumpOutcomes ^= 0xF;
        run.op =
            static_cast<uint8_t>(jumpOutcomes | (second.handler != DoPushDouble ? VM_FUSED_SECOND_SLOT : 0));
        run.target = BranchTarget(*at(3), map);
        run.slot[0] = a.slot, run.slot[1] = b.slot;
        run.scopes = scopes({a, b});
        return;
    }
    const bool add = third.handler == DoAddReal || third.handler == DoAddRealStore;
    const bool sub = third.handler == DoSubReal || third.handler == DoSubRealStore;
    if ((add || sub) && at(3) != nullptr && SecondOperand(second, third, code, &run, &b) &&
        PoppedSlot(*at(3), code, &c)) {
        run.fused = VM_FUSED_ARITH_STORE;
        run.count = 4;
        run.op = static_cast<uint8_t>((sub ? VM_FUSED_SUB : 0) |
                                      (second.handler != DoPushDouble ? VM_FUSED_SECOND_SLOT : 0));
        run.slot[0] = a.slot, run.slot[1] = b.slot, run.slot[2] = c.slot;
        run.scopes = scopes({a, b, c});
        return;
    }
    if ((third.handler == DoAddReal || third.handler == DoSubReal) &&
        SecondOperand(second, third, code, &run, &b)) {
        run.fused = VM_FUSED_ARITH_PUSH;
        run.count = 3;
        run.op = static_cast<uint8_t>((sub ? VM_FUSED_SUB : 0) |
                                      (second.handler != DoPushDouble ? VM_FUSED_SECOND_SLOT : 0));
        if (at(3) != nullptr && at(3)->handler == DoCallVTL && (at(3)->word & 0xFFFF) == 1)
            run.op |= VM_FUSED_THEN_CALL;
        else if (at(3) != nullptr && ReturnsValue(*at(3)))
            run.op |= VM_FUSED_THEN_RETURN;
        run.slot[0] = a.slot, run.slot[1] = b.slot;
        run.scopes = scopes({a, b});
        return;
    }
    if (!PushedSlot(second, code, &b) || third.handler != DoConvValueToInt || at(3) == nullptr) return;
    if (at(3)->handler == DoPopElement) {
        c = ElementSlot(*at(3), code);
        run.fused = VM_FUSED_ELEMENT_STORE;
        run.count = 4;
        run.slot[0] = a.slot, run.slot[1] = b.slot, run.slot[2] = c.slot;
        run.scopes = scopes({a, b, c});
        return;
    }
    if (at(3)->handler != DoPushElement || at(5) == nullptr) return;
    const VMDecoded& fifth = *at(4);
    const bool addElement = fifth.handler == DoAddReal || fifth.handler == DoAddRealStore;
    const bool subElement = fifth.handler == DoSubReal || fifth.handler == DoSubRealStore;
    if ((!addElement && !subElement) || VM_Type1(fifth.word) != eVMT_Variable ||
        !PoppedSlot(*at(5), code, &d))
        return;
    c = ElementSlot(*at(3), code);
    run.fused = VM_FUSED_ELEMENT_ARITH_STORE;
    run.count = 6;
    run.op = subElement ? VM_FUSED_SUB : 0;
    run.slot[0] = a.slot, run.slot[1] = b.slot, run.slot[2] = c.slot, run.slot[3] = d.slot;
    run.scopes = scopes({a, b, c, d});
}

// A push or store of a variable that starts no longer run is a step of its
// own.
void FuseSingle(VMDecoded& e, const uint8_t* code) {
    SlotRef a{};
    if (e.fused != VM_FUSED_NONE) return;
    static constexpr uint8_t kPushes[4] = {VM_FUSED_PUSH, VM_FUSED_PUSH_SELF, VM_FUSED_PUSH_ARGUMENT,
                                           VM_FUSED_PUSH_GLOBAL};
    if (PushedSlot(e, code, &a) || PushedGlobal(e, code, &a))
        e.fused = kPushes[a.object];
    else if (PoppedSlot(e, code, &a))
        e.fused = a.object == VM_FUSED_SELF ? VM_FUSED_POP_SELF : VM_FUSED_POP;
    else
        return;
    e.count = 1;
    e.slot[0] = a.slot;
    e.scopes = a.object;
}

// A push or store of one of self's user variables by its slot ("this.x =
// x" in a constructor): it reaches self alone. An accessor it meets runs
// as a frame of its own.
bool SelfUserVariable(const VMDecoded& d, const uint8_t* code) {
    if ((d.handler != DoPushSlot && d.handler != DoPopSlot) || (d.word & 0xFFFF) != 0xFFFF) return false;
    const uint32_t id = static_cast<uint32_t>(VM_ReadI32(code + d.offset + 4)) & VM_REF_ID_MASK;
    return id >= static_cast<uint32_t>(VARIABLE_ID_BASE);
}

// True when no instruction of the code can reach the locals of its call:
// only stack, arithmetic, comparison, branch, return and script-call
// instructions, pushes of constants and of arguments, and pushes and
// stores of self's user variables. Anything else (a variable of any other
// scope, a scope taken from the stack, a built-in call, which could capture
// the frame's locals, a with-block, a break word) counts as reaching them.
bool TouchesNoLocals(const VMDecoded* handlers, int32_t count, const uint8_t* code) {
    for (int32_t k = 0; k < count; ++k) {
        const VMDecoded& d = handlers[k];
        if (VM_IsBreakWord(d.word)) return false;
        const uint32_t op = VM_Opcode(d.word);
        if (op == eVM_Push) {
            if ((d.word & VM_OPERAND_FLAG) == 0) return false;
            if (VM_Type1(d.word) == eVMT_Variable && d.handler != DoPushArgument &&
                !SelfUserVariable(d, code))
                return false;
            continue;
        }
        if (op == eVM_Pop) {
            if (!SelfUserVariable(d, code)) return false;
            continue;
        }
        if (op == eVM_Call) {
            if (d.handler != DoCallVTL) return false;
            continue;
        }
        const bool stackOnly = op == eVM_PushImmediate || op == eVM_Dup ||
                               (op >= eVM_Conv && op <= eVM_Set) || op == eVM_Branch ||
                               op == eVM_BranchTrue || op == eVM_BranchFalse || op == eVM_Ret ||
                               op == eVM_Exit || op == eVM_PopNull;
        if (!stackOnly) return false;
    }
    return true;
}

} // namespace

bool VM_CodeTouchesNoLocals(const VMBuffer* buffer) {
    return buffer != nullptr && buffer->m_pConvertedBuffer != nullptr && buffer->m_touchesNoLocals;
}

int32_t VM_StartOffset(CCode* code) {
    VMBuffer* buffer = code != nullptr ? code->m_pVM : nullptr;
    if (buffer == nullptr || (buffer->m_pConvertedBuffer == nullptr && !buffer->convertBuffer())) return -1;
    const int32_t size = buffer->m_pBuffer != nullptr && buffer->m_size > 0 ? buffer->m_size : 0;
    const int32_t start = code->m_offsetInParent;
    if (start < 0 || start > size || start % 4 != 0 ||
        (start != 0 && start != size && static_cast<const int32_t*>(buffer->m_pJumpBuffer)[start / 4] == 0))
        return -1;
    return start;
}

bool VMBuffer::convertBuffer() {
    if (m_pConvertedBuffer != nullptr) return true;
    const int32_t size = m_pBuffer != nullptr && m_size > 0 ? m_size : 0;
    int32_t count = 0;
    for (int32_t o = 0; o < size;) {
        if (size - o < 4) return false;
        uint32_t word;
        std::memcpy(&word, m_pBuffer + o, 4);
        uint32_t length = VM_InstructionLength(word);
        if (static_cast<uint32_t>(size - o) < length) return false;
        o += static_cast<int32_t>(length);
        ++count;
    }
    auto* handlers = static_cast<VMDecoded*>(ZQ_Alloc(sizeof(VMDecoded) * static_cast<size_t>(count + 1)));
    auto* map = static_cast<int32_t*>(ZQ_Alloc(static_cast<size_t>(size / 4) * 4 + 4));
    if (handlers == nullptr || map == nullptr) {
        ZQ_Free(handlers);
        ZQ_Free(map);
        return false;
    }
    std::memset(handlers, 0, sizeof(VMDecoded) * static_cast<size_t>(count + 1));
    std::memset(map, 0, static_cast<size_t>(size / 4) * 4 + 4);
    int32_t i = 0;
    for (int32_t o = 0; o < size; ++i) {
        uint32_t word;
        std::memcpy(&word, m_pBuffer + o, 4);
        map[o / 4] = i;
        const int32_t next = o + static_cast<int32_t>(VM_InstructionLength(word));
        VMDecoded& entry = handlers[i];
        entry.handler = HandlerFor(word, m_pBuffer + o + 4, next < size ? m_pBuffer + next : nullptr);
        entry.word = word;
        entry.offset = o;
        entry.next = next;
        o = next;
    }
    handlers[count].offset = size;
    handlers[count].next = size;
    const int32_t endIndex = count;
    // A branch lands on an instruction word or on the end; index 0 only
    // stands at offset 0, so a zero map entry elsewhere is inside an operand.
    for (int32_t o = 0; o < size;) {
        uint32_t word;
        std::memcpy(&word, m_pBuffer + o, 4);
        if (IsBranch(word)) {
            int64_t target = static_cast<int64_t>(o) + 4 * static_cast<int64_t>(VM_BranchDistance(word));
            if (target < 0 || target > size || (target != 0 && target != size && map[target / 4] == 0)) {
                ZQ_Free(handlers);
                ZQ_Free(map);
                return false;
            }
        }
        o += static_cast<int32_t>(VM_InstructionLength(word));
    }
    // The end of the code maps to the closing entry.
    map[size / 4] = endIndex;
    m_touchesNoLocals = TouchesNoLocals(handlers, count, m_pBuffer);
    for (int32_t k = 0; k < count; ++k) {
        FuseRun(handlers, count, k, m_pBuffer, map);
        FuseSingle(handlers[k], m_pBuffer);
        for (int n = 0; n < 4; ++n)
            handlers[k].objects[n] = static_cast<uint8_t>((handlers[k].scopes >> (2 * n)) & 3);
    }
    m_pConvertedBuffer = handlers;
    m_pJumpBuffer = map;
    m_convertedSize = size;
    return true;
}

// ---------------------------------------------------------------------------
// The release loop.

namespace {

// Releases the values and strings the machine wrote from `p` up to `to`
// and nobody took.
void ReleaseCells(VMExec* exec, uint8_t* p, const uint8_t* to) {
    const uint8_t* end = exec->pStack + exec->stackSize;
    for (; p < to; p += 4) {
        uint8_t mark = VM_Mark(exec, p);
        if (mark == MARK_VALUE && end - p >= 16) {
            RValue v;
            std::memcpy(&v, p, 16);
            VM_Mark(exec, p) = MARK_NONE;
            FREE_RValue(&v);
            p += 12;
        } else if (mark == MARK_STRING) {
            VM_Mark(exec, p) = MARK_NONE;
            VMString_Release(static_cast<uint32_t>(VM_ReadI32(p)));
        }
    }
}

// Releases what the frame left on the stack from `sp` (at or below its
// frame base) up to the end of the block. Above the frame base lie only what
// Exec laid there: the empty record, whose cells never hold an item (nothing
// is pushed above a frame base; the record's fields are written as bytes),
// and the arguments, values item by item (a write through Argument keeps a
// value there), then 16 bytes of nothing. So only the arguments' first
// cells are looked at there; a walk of every cell was a good part of a
// short call. Returns the end of the cells whose marks may still be set
// (above it every mark is MARK_NONE now).
const uint8_t* ReleaseStack(VMExec* exec, uint8_t* sp) {
    uint8_t* end = exec->pStack + exec->stackSize;
    uint8_t* args = exec->pFrameBase + VM_CALL_FRAME_BYTES;
    const bool laid = sp <= exec->pFrameBase && exec->pFrameBase >= exec->pStack && args <= end - 16 &&
                      (end - 16 - args) % 16 == 0;
    if (!laid) {
        ReleaseCells(exec, sp, end);
        return end;
    }
    ReleaseCells(exec, sp, exec->pFrameBase);
    for (uint8_t* p = args; p < end - 16; p += 16) {
        uint8_t& mark = VM_Mark(exec, p);
        if (mark != MARK_VALUE) continue;
        mark = MARK_NONE;
        // Only kinds that hold a counted reference need the release.
        RValue v;
        VM_LoadValue(p, &v);
        if (RValue_NeedsRelease(&v)) FREE_RValue(&v);
    }
    return exec->pFrameBase;
}

void FreeLocals(ZQObjectBase* locals) {
    VM_FreeLocals(locals);
}

} // namespace

namespace {

// What the fused steps read of the frame, read again after every handler
// (a handler may change any of it): the slot arrays of the locals and of
// self, the arguments and the globals (by VM_FUSED_LOCALS, _SELF, _ARGUMENTS,
// _GLOBAL), whether 32 bytes are free on the stack, and
// the settings the single handlers consult.
struct FusedView {
    RValue* slots[4];
    uint32_t count[4];
    double epsilon;
    const uint8_t* floor; // the run's pushes fit on the stack while the top is at or above it
    bool ready;           // false: read again before the next step
    bool budget;          // a branch budget is counted
    bool collector;       // the collector runs: element stores into self's arrays go the general way
    bool toleranceKnown;  // the tolerance is 0 or more (not NaN)
    bool plainCalls;      // no budget, trace or profile asks calls for the handlers' bookkeeping
};

inline void ViewObject(FusedView* view, int n, const ZQObjectBase* object) {
    const bool slots = object != nullptr && object->m_slots != nullptr && object->m_slotCount > 0;
    view->slots[n] = slots ? object->m_slots : nullptr;
    view->count[n] = slots ? static_cast<uint32_t>(object->m_slotCount) : 0;
}

inline void ViewFrame(FusedView* view, const VMExec* exec) {
    ViewObject(view, VM_FUSED_LOCALS, exec->pLocals);
    ViewObject(view, VM_FUSED_SELF, exec->pSelf);
    view->slots[VM_FUSED_ARGUMENTS] = Argument;
    view->count[VM_FUSED_ARGUMENTS] =
        Argument != nullptr && g_ArgumentCount > 0 ? static_cast<uint32_t>(g_ArgumentCount) : 0;
    ViewObject(view, VM_FUSED_GLOBAL, g_pGlobal);
    view->floor = exec->pStack + 32;
    view->epsilon = g_VTLMathEpsilon;
    view->toleranceKnown = view->epsilon >= 0;
    view->budget = g_VMBranchBudget >= 0;
    view->collector = g_fJSGarbageCollection;
    view->plainCalls = !view->budget && !g_fVMTrace && !g_bProfile;
    view->ready = true;
}

inline int FusedObjectOf(const VMDecoded& d, int n) {
    return d.objects[n];
}

// Slot n of a fused step, when its object's slot array reaches it.
inline RValue* FusedSlot(const FusedView& view, const VMDecoded& d, int n) {
    const int object = FusedObjectOf(d, n);
    return d.slot[n] < view.count[object] ? view.slots[object] + d.slot[n] : nullptr;
}

inline const RValue* RealSlot(const FusedView& view, const VMDecoded& d, int n) {
    const RValue* cell = FusedSlot(view, d, n);
    return cell != nullptr && (cell->kind & MASK_KIND_RVALUE) == VALUE_REAL ? cell : nullptr;
}

// A slot a real (or a string) is stored into as the single stores do: it
// holds nothing to release and no object. Such a store makes no reference
// the collector must learn of, so self's slots take it while it runs too.
inline RValue* StoreSlot(const FusedView& view, const VMDecoded& d, int n) {
    RValue* cell = FusedSlot(view, d, n);
    if (cell == nullptr || RValue_NeedsRelease(cell) || (cell->kind & MASK_KIND_RVALUE) == VALUE_OBJECT)
        return nullptr;
    return cell;
}

// The second operand of a comparison or arithmetic step.
inline bool SecondReal(const FusedView& view, const VMDecoded& d, double* out) {
    if ((d.op & VM_FUSED_SECOND_SLOT) == 0) {
        *out = d.constant;
        return true;
    }
    const RValue* b = RealSlot(view, d, 1);
    if (b == nullptr) return false;
    *out = b->val;
    return true;
}

// The fused steps, each for the entry `d` at `index`: each gives the entry
// to go on with, or -1 when the values are not the reals the step expects
// (the entry's own handler then runs). The steps use no stack, but one that
// would not fit on the stack is left to the handlers, which end it with
// their error. A taken branch counts against the branch budget as in the
// handlers; the one that exhausts it is left to them.
#define VM_FUSED_STEP __attribute__((always_inline)) inline int32_t

VM_FUSED_STEP FusedCompareBranch(const FusedView& view, const VMDecoded& d, int32_t index,
                                 const uint8_t* sp) {
    const RValue* a = RealSlot(view, d, 0);
    double right;
    if (a == nullptr || sp < view.floor || !view.toleranceKnown || !SecondReal(view, d, &right)) return -1;
    const double difference = a->val - right;
    const int outcome =
        1 + (difference > view.epsilon) - (difference < -view.epsilon) + 2 * (difference != difference);
    if (((d.op >> outcome) & 1) == 0) return index + 4;
    if (view.budget && g_VMBranchBudget-- == 0) {
        g_VMBranchBudget = 0;
        return -1;
    }
    return d.target;
}

VM_FUSED_STEP FusedArithStore(const FusedView& view, const VMDecoded& d, int32_t index, const uint8_t* sp) {
    const RValue* a = RealSlot(view, d, 0);
    double right;
    if (a == nullptr || sp < view.floor || !SecondReal(view, d, &right)) return -1;
    RValue* out = StoreSlot(view, d, 2);
    if (out == nullptr) return -1;
    const double left = a->val;
    *out = RValue_Real((d.op & VM_FUSED_SUB) != 0 ? left - right : left + right);
    return index + 4;
}

VM_FUSED_STEP FusedElementStore(FusedView& view, VMExec* exec, const VMDecoded& d, int32_t index,
                                const uint8_t* sp) {
    const RValue* a = RealSlot(view, d, 0);
    const RValue* i = RealSlot(view, d, 1);
    RValue* array = FusedSlot(view, d, 2);
    if (a == nullptr || i == nullptr || array == nullptr || sp < view.floor ||
        (view.collector &&
         (FusedObjectOf(d, 2) == VM_FUSED_SELF ? exec->pSelf : exec->pLocals) == exec->pSelf))
        return -1;
    const int32_t at = RealToInt32(i->val);
    if (at < 0) return -1;
    // The store may grow the array: the frame stands at the store.
    const VMDecoded& store = (&d)[3];
    exec->currentOffset = store.offset;
    exec->pc = store.next;
    exec->nextIndex = index + 4;
    RValue value = *a;
    SET_RValue(array, &value, at);
    view.ready = false;
    return index + 4;
}

VM_FUSED_STEP FusedElementArithStore(const FusedView& view, const VMDecoded& d, int32_t index,
                                     const uint8_t* sp) {
    const RValue* a = RealSlot(view, d, 0);
    const RValue* i = RealSlot(view, d, 1);
    const RValue* array = FusedSlot(view, d, 2);
    if (a == nullptr || i == nullptr || array == nullptr || sp < view.floor ||
        (array->kind & MASK_KIND_RVALUE) != VALUE_ARRAY)
        return -1;
    const RValue* element = ARRAY_RVAL_RValue(array, RealToInt32(i->val));
    if (element == nullptr || (element->kind & MASK_KIND_RVALUE) != VALUE_REAL) return -1;
    RValue* out = StoreSlot(view, d, 3);
    if (out == nullptr) return -1;
    const double left = a->val, right = element->val;
    *out = RValue_Real((d.op & VM_FUSED_SUB) != 0 ? left - right : left + right);
    return index + 6;
}

// The stack steps: each gives the new stack pointer, or null when the
// items or the frame are not what the step expects (the entry's own
// handler then runs, and reports what is wrong).

inline uint32_t KindAt(const uint8_t* p) {
    uint32_t kind;
    std::memcpy(&kind, p + 12, 4);
    return kind & MASK_KIND_RVALUE;
}

// True when the 16 bytes at p, whose marks are at m, hold a value a call
// may take: one the machine wrote, or plain bytes of a kind without
// references.
inline bool CallableValueAt(const uint8_t* m, const uint8_t* p) {
    // The four marks as one word (the first in its low byte).
    uint32_t marks;
    std::memcpy(&marks, m, 4);
    static_assert(MARK_NONE == 0 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "the first mark is the low byte");
    return marks == MARK_VALUE || (marks == 0 && VM_PlainKind(KindAt(p)));
}

// True when the n values on top (at sp) may be taken by a call.
inline bool CallableValues(const VMExec* exec, const uint8_t* sp, int n) {
    const uint8_t* m = &VM_Mark(exec, sp);
    if (n == 1) return CallableValueAt(m, sp);
    for (int i = 0; i < n; ++i)
        if (!CallableValueAt(m + 4 * i, sp + 16 * i)) return false;
    return true;
}

// The variable of a single push or store in the object `kScope` names
// (VM_FUSED_LOCALS, _SELF, _ARGUMENTS or _GLOBAL), read from the frame
// itself: the view is not brought up to date for one slot (reading it again
// after a handler costs more than the step saves when the object keeps its
// variables by name and the step falls to the handler).
template <int kScope>
__attribute__((always_inline)) inline RValue* SingleSlot(const VMExec* exec, uint32_t slot) {
    if constexpr (kScope == VM_FUSED_ARGUMENTS) {
        return Argument != nullptr && static_cast<int64_t>(slot) < g_ArgumentCount ? &Argument[slot]
                                                                                   : nullptr;
    } else {
        const ZQObjectBase* object = kScope == VM_FUSED_LOCALS ? exec->pLocals
                                     : kScope == VM_FUSED_SELF ? exec->pSelf
                                                               : g_pGlobal;
        return object != nullptr && object->m_slots != nullptr &&
                       slot < static_cast<uint32_t>(object->m_slotCount)
                   ? &object->m_slots[slot]
                   : nullptr;
    }
}

// push.v s0 of a set variable. A value whose copy is its bits (a number,
// or an object while the collector is off) is copied as such.
template <int kScope>
__attribute__((always_inline)) inline uint8_t* FusedPush(VMExec* exec, const VMDecoded& d, uint8_t* sp) {
    const RValue* cell = SingleSlot<kScope>(exec, d.slot[0]);
    if (cell == nullptr || sp - exec->pStack < 16) return nullptr;
    const uint32_t kind = cell->kind & MASK_KIND_RVALUE;
    if (kind == VALUE_UNSET) return nullptr;
    RValue v;
    if (VM_PlainKind(kind) || (kind == VALUE_OBJECT && !g_fJSGarbageCollection))
        RValue_CopyBits(&v, cell);
    else
        COPY_RValue(&v, cell);
    VM_WriteValue(exec, sp - 16, v);
    return sp - 16;
}

// pop.v.v s0 of a value the machine wrote, without references or a string,
// into a slot holding nothing to release: moved in as the single stores
// move it (which leave an unset value to the general store for self).
template <int kScope>
__attribute__((always_inline)) inline uint8_t* FusedPop(VMExec* exec, const VMDecoded& d, uint8_t* sp) {
    RValue* cell = SingleSlot<kScope>(exec, d.slot[0]);
    if (cell == nullptr || RValue_NeedsRelease(cell) || (cell->kind & MASK_KIND_RVALUE) == VALUE_OBJECT ||
        VM_Depth(exec, sp) < 16)
        return nullptr;
    uint8_t& mark = VM_Mark(exec, sp);
    const uint32_t kind = KindAt(sp);
    if (mark != MARK_VALUE || (!VM_PlainKind(kind) && kind != VALUE_STRING) ||
        (kind == VALUE_UNSET && kScope == VM_FUSED_SELF))
        return nullptr;
    VM_LoadValue(sp, cell);
    mark = MARK_NONE;
    return sp + 16;
}

// push.v s0; push.d k | push.v s1; add | sub with reals: the result pushed.
__attribute__((always_inline)) inline uint8_t* FusedArithPush(const FusedView& view, VMExec* exec,
                                                              const VMDecoded& d, uint8_t* sp) {
    const RValue* a = RealSlot(view, d, 0);
    double right;
    if (a == nullptr || sp < view.floor || !SecondReal(view, d, &right)) return nullptr;
    const double left = a->val;
    VM_WriteValue(exec, sp - 16, RValue_Real((d.op & VM_FUSED_SUB) != 0 ? left - right : left + right));
    return sp - 16;
}

// add.v.v | sub.v.v of two real values.
__attribute__((always_inline)) inline uint8_t* FusedStackArith(VMExec* exec, const VMDecoded& d,
                                                               uint8_t* sp) {
    if (VM_Depth(exec, sp) < 32 || KindAt(sp) != VALUE_REAL || KindAt(sp + 16) != VALUE_REAL) return nullptr;
    const double right = VM_ReadF64(sp), left = VM_ReadF64(sp + 16);
    VM_ConsumeValueCells(exec, sp);
    VM_ConsumeValueCells(exec, sp + 16);
    VM_WriteValue(exec, sp + 16, RValue_Real((d.op & VM_FUSED_SUB) != 0 ? left - right : left + right));
    return sp + 16;
}

// The buffer of code a fused call enters, with its start and size, as the
// call handler checks them (converting the code on its first call); null
// for code the handler must refuse with its error.
inline VMBuffer* EnterableCode(CCode* callee, int32_t* start, int32_t* size) {
    if (callee == nullptr || callee->m_pVM == nullptr) return nullptr;
    VMBuffer* buffer = callee->m_pVM;
    // The commonest, converted code run from its beginning, needs no check.
    if (buffer->m_pConvertedBuffer != nullptr && callee->m_offsetInParent == 0) {
        *start = 0;
        *size = buffer->m_convertedSize;
        return buffer;
    }
    *start = VM_StartOffset(callee);
    if (*start < 0) return nullptr;
    *size = buffer->m_pBuffer != nullptr && buffer->m_size > 0 ? buffer->m_size : 0;
    return buffer;
}

// True when the frame can take a call the loop enters itself: the items on
// top lie on an 8-byte boundary with room below for the record and the
// callee's first items, and no budget, trace or profile asks for the
// handlers' bookkeeping.
inline bool PlainCallFrame(const FusedView& view, const VMExec* exec, const uint8_t* sp) {
    return view.plainCalls && (reinterpret_cast<uintptr_t>(sp) & 7) == 0 &&
           sp - exec->pStack >= 1024 + VM_CALL_FRAME_BYTES + 16;
}

// The view of a frame just switched into a call by a step: its arguments
// and its locals are new, and self when `selfChanged`; the settings are as
// they were.
inline void ViewCall(FusedView* view, const VMExec* exec, uint8_t* args, int argc, bool selfChanged) {
    ViewObject(view, VM_FUSED_LOCALS, exec->pLocals);
    if (selfChanged) ViewObject(view, VM_FUSED_SELF, exec->pSelf);
    view->slots[VM_FUSED_ARGUMENTS] = reinterpret_cast<RValue*>(args);
    view->count[VM_FUSED_ARGUMENTS] = static_cast<uint32_t>(argc);
}

// call.i of a script whose code is converted, with its arguments on top as
// values: the call is entered here as the call handler would enter it.
// Anything else is the handler's. On success the frame is switched to the
// callee (which runs with the caller's self and other).
inline uint8_t* FusedCallScript(FusedView& view, VMExec* exec, const VMDecoded& d, int32_t at, uint8_t* sp,
                                bool argumentWritten = false) {
    const uint32_t index = d.slot[0];
    const int argc = static_cast<int>(d.slot[1]);
    if (index >= static_cast<uint32_t>(Script_Main_number) || !PlainCallFrame(view, exec, sp) ||
        VM_Depth(exec, sp) < static_cast<int64_t>(argc) * 16)
        return nullptr;
    const CScript* script = Script_Main_items[index];
    CCode* callee = script != nullptr ? script->GetCode() : nullptr;
    int32_t start, size;
    VMBuffer* buffer = EnterableCode(callee, &start, &size);
    if (buffer == nullptr) return nullptr;
    if (!argumentWritten && !CallableValues(exec, sp, argc)) return nullptr;
    exec->currentOffset = d.offset;
    uint8_t* frame = VM_EnterCall(exec, sp, sp + static_cast<int64_t>(argc) * 16, argc, callee, buffer, start,
                                  size, d.next, at + 1);
    VM_MakeLocals(exec, callee, buffer);
    ViewCall(&view, exec, sp, argc, false);
    return frame;
}

// A call of a function value the loop enters itself: a script function
// that is not bound, with a this object (or a bound self) and at least as
// many arguments as it fills to, none of them needing an arguments object.
struct FunctionEntry {
    CCode* callee;
    VMBuffer* buffer;
    int32_t start, size, flags;
    ZQObjectBase* self;
    ZQObjectBase* locals; // made for the call, or null when its code needs none
};

// False, with nothing made, when the call is not one the loop enters.
inline bool PrepareFunctionCall(const RValue& function, const RValue& thisValue, int argc, FunctionEntry* e) {
    if (function.Kind() != VALUE_OBJECT || function.pObj == nullptr ||
        function.pObj->m_kind != OBJECT_KIND_SCRIPTREF)
        return false;
    auto* target = static_cast<CScriptRef*>(function.pObj);
    if (target->m_boundTarget.Kind() != VALUE_UNSET || target->m_callScript == nullptr ||
        target->m_fillLength < 0 || target->m_fillLength > argc)
        return false;
    if (target->m_boundThis.Kind() == VALUE_OBJECT && target->m_boundThis.pObj != nullptr)
        e->self = target->m_boundThis.pObj;
    else if ((thisValue.Kind() == VALUE_OBJECT || thisValue.Kind() == VALUE_PTR) && thisValue.pObj != nullptr)
        e->self = thisValue.pObj;
    else
        return false;
    e->callee = target->m_pCode != nullptr ? target->m_pCode : target->m_callScript->GetCode();
    e->buffer = EnterableCode(e->callee, &e->start, &e->size);
    if (e->buffer == nullptr) return false;
    e->flags = e->callee->m_argumentFlags;
    if ((e->flags & CODE_FLAG_ARGUMENTS_OBJECT) != 0) return false;
    e->locals = nullptr;
    if ((e->flags & CODE_FLAG_NO_LOCALS) == 0 && !VM_CodeTouchesNoLocals(e->buffer)) {
        e->locals = VM_NewScopedLocals(
            e->callee, target->m_scope.Kind() == VALUE_OBJECT ? target->m_scope.pObj : nullptr);
        if (e->locals == nullptr) return false;
    }
    return true;
}

// Enters the prepared call with its argc arguments at `args`; the caller
// goes on at the entry `nextIndex` (after `call`) on the return.
inline uint8_t* EnterFunctionCall(FusedView& view, VMExec* exec, const FunctionEntry& e, uint8_t* args,
                                  int argc, const VMDecoded& call, int32_t nextIndex) {
    uint8_t* frame = VM_EnterCall(exec, args, args + static_cast<int64_t>(argc) * 16, argc, e.callee,
                                  e.buffer, e.start, e.size, call.next, nextIndex);
    if (e.locals != nullptr) {
        VM_GiveLocals(exec, e.locals, nullptr);
        // The return frees the locals unless they outlive the call (or a
        // function made in it captured them).
        if ((e.flags & CODE_FLAG_LOCALS_OUTLIVE) == 0) {
            exec->ownsLocals = true;
            exec->localsGiven = 0;
        }
    } else {
        exec->pLocals = nullptr;
        exec->localsGiven = 0;
        exec->ownsLocals = false;
    }
    const bool selfChanged = e.self != exec->pSelf;
    exec->pSelf = e.self;
    ViewCall(&view, exec, args, argc, selfChanged);
    return frame;
}

// call.v with the function and this on top, as values.
inline uint8_t* FusedCallValue(FusedView& view, VMExec* exec, const VMDecoded& d, int32_t at, uint8_t* sp) {
    const int argc = static_cast<int>(d.slot[1]);
    if (!PlainCallFrame(view, exec, sp) || VM_Depth(exec, sp) < 32 + static_cast<int64_t>(argc) * 16)
        return nullptr;
    if (!CallableValues(exec, sp, argc + 2)) return nullptr;
    RValue function, thisValue;
    VM_LoadValue(sp, &function);
    VM_LoadValue(sp + 16, &thisValue);
    FunctionEntry e;
    if (!PrepareFunctionCall(function, thisValue, argc, &e)) return nullptr;
    exec->currentOffset = d.offset;
    exec->pc = d.next;
    exec->nextIndex = at + 1;
    // The function and this are taken: an object holds no count to give
    // back, so only its mark goes (both passed CallableValues, so a mark
    // is all a value of theirs bears).
    VM_Mark(exec, sp) = MARK_NONE;
    if (thisValue.Kind() == VALUE_OBJECT)
        VM_Mark(exec, sp + 16) = MARK_NONE;
    else
        VM_ReleaseValue(exec, sp + 16);
    return EnterFunctionCall(view, exec, e, sp + 32, argc, d, at + 1);
}

// push.v this; push.v function; call.v with the arguments on top: the
// function and this are read where they are kept, never pushed.
inline uint8_t* FusedCallPushed(FusedView& view, VMExec* exec, const VMDecoded& d, int32_t at, uint8_t* sp) {
    const VMDecoded& call = (&d)[2];
    const int argc = static_cast<int>(call.slot[1]);
    const RValue* thisValue = FusedSlot(view, d, 0);
    const RValue* function = FusedSlot(view, d, 1);
    if (thisValue == nullptr || function == nullptr || !PlainCallFrame(view, exec, sp) ||
        VM_Depth(exec, sp) < static_cast<int64_t>(argc) * 16 || !CallableValues(exec, sp, argc))
        return nullptr;
    FunctionEntry e;
    if (!PrepareFunctionCall(*function, *thisValue, argc, &e)) return nullptr;
    exec->currentOffset = call.offset;
    exec->pc = call.next;
    exec->nextIndex = at + 3;
    return EnterFunctionCall(view, exec, e, sp, argc, call, at + 3);
}

// The return of a script call the loop's own steps make: the callee's
// record (its try blocks closed, its caller's code converted) gives back the
// caller, which finds `value` (16 bytes, a value the machine wrote when
// `marked`) on top. Null when the record is not such a call's; nothing is
// changed then.
inline uint8_t* ReturnFromCall(FusedView& view, VMExec* exec, const uint8_t (&value)[16], bool marked) {
    // The frame's own record (no script call open) has no code.
    const auto& record = *std::launder(reinterpret_cast<const VMCallRecord*>(exec->pFrameBase));
    if (record.tryHead != nullptr || record.caller.pHandlers == nullptr) return nullptr;
    --exec->callDepth;
    if (exec->ownsLocals && exec->localsGiven == 0 && !g_fJSGarbageCollection) VM_FreeLocals(exec->pLocals);
    // The view of self stands when the caller's self is the callee's (a
    // script's call): the callee's steps kept it up to date.
    const bool selfChanged = record.caller.pSelf != exec->pSelf;
    uint8_t* slot = VM_RestoreCaller(exec, record) - 16;
    std::memcpy(slot, value, 16);
    static constexpr uint8_t kMarks[2][4] = {{MARK_NONE, MARK_NONE, MARK_NONE, MARK_NONE},
                                             {MARK_VALUE, MARK_NONE, MARK_NONE, MARK_NONE}};
    std::memcpy(&VM_Mark(exec, slot), kMarks[marked], 4);
    ViewObject(&view, VM_FUSED_LOCALS, exec->pLocals);
    if (selfChanged) ViewObject(&view, VM_FUSED_SELF, exec->pSelf);
    view.slots[VM_FUSED_ARGUMENTS] = exec->pArgs;
    view.count[VM_FUSED_ARGUMENTS] =
        exec->pArgs != nullptr && exec->argumentCount > 0 ? static_cast<uint32_t>(exec->argumentCount) : 0;
    return slot;
}

// ret.v of a call whose value is the only item left above its frame base,
// with no try block open and no profile region to close: the caller is
// restored here as the return handler would restore it.
inline uint8_t* FusedReturnValue(FusedView& view, VMExec* exec, uint8_t* sp, bool valueWritten = false) {
    if (sp + 16 != exec->pFrameBase || g_bProfile || (!valueWritten && !CallableValues(exec, sp, 1)))
        return nullptr;
    // The value's cells bear no mark but (perhaps) its first.
    uint8_t value[16];
    uint8_t& mark = VM_Mark(exec, sp);
    const bool marked = mark == MARK_VALUE;
    std::memcpy(value, sp, 16);
    uint8_t* slot = ReturnFromCall(view, exec, value, marked);
    // Its cell is the record's now (or still the value's).
    if (slot != nullptr) mark = MARK_NONE;
    return slot;
}

// push.v s0; ret.v of a call with nothing left above its frame base, the
// variable a value whose copy is its bits: returned without the stack.
inline uint8_t* FusedPushReturn(FusedView& view, VMExec* exec, const VMDecoded& d, uint8_t* sp) {
    const RValue* cell = FusedSlot(view, d, 0);
    if (cell == nullptr || sp != exec->pFrameBase || g_bProfile) return nullptr;
    const uint32_t kind = cell->kind & MASK_KIND_RVALUE;
    if (kind == VALUE_UNSET || !(VM_PlainKind(kind) || (kind == VALUE_OBJECT && !g_fJSGarbageCollection)))
        return nullptr;
    // Taken before the return frees the callee's locals and arguments.
    uint8_t value[16];
    std::memcpy(value, cell, 16);
    return ReturnFromCall(view, exec, value, true);
}

#undef VM_FUSED_STEP

} // namespace

namespace VM {

void ExecRelease(VMExec* exec, RValue* result) {
    uint8_t* sp = exec->pFrameBase;
    const int savedCount = g_ArgumentCount;
    g_pCurrentExec = exec;
    const VMDecoded* table = exec->pHandlers;
    // The index is kept here and only read back from the frame when a
    // handler moved the program counter (a branch, an error, a catch, a
    // call or return, which also switch the code).
    int32_t index = exec->pOffsetMap[exec->pc / 4];
    // Threaded dispatch of the fused steps (by VMFused): each step ends with
    // a dispatch of its own, so that the processor learns each step's
    // successor apart. Entries without a step, and steps whose values do not
    // fit, go to the general dispatch through the handler.
    static void* const kSteps[] = {
        &&general,   &&branch,     &&compareBranch, &&arithStore,  &&elementStore, &&elementArithStore,
        &&arithPush, &&stackArith, &&callScript,    &&returnValue, &&push,         &&callValue,
        &&pop,       &&pushSelf,   &&pushArgument,  &&pushGlobal,  &&popSelf,      &&pushReturn,
        &&callPushed};
    static_assert(sizeof kSteps / sizeof kSteps[0] == VM_FUSED_CALL_PUSHED + 1, "a label per step");
    int32_t to;
    // The program counter a handler leaves when it moved on in order.
    int32_t inOrder;
    FusedView view{};
#define VM_NEXT_STEP()                                                                                       \
    do {                                                                                                     \
        index = to;                                                                                          \
        goto* kSteps[table[index].fused];                                                                    \
    } while (0)
#define VM_VIEW()                                                                                            \
    if (!view.ready) ViewFrame(&view, exec)
// A step that either gives the entry to go on with or leaves the entry to
// its handler.
#define VM_STEP(step)                                                                                        \
    VM_VIEW();                                                                                               \
    to = step;                                                                                               \
    if (to < 0) goto general;
// A step on the stack that gives the new stack pointer, or null to leave
// the entry to its handler; `count` instructions done.
#define VM_STACK_STEP(step, count)                                                                           \
    if (uint8_t* next = step) {                                                                              \
        sp = next;                                                                                           \
        to = index + (count);                                                                                \
        VM_NEXT_STEP();                                                                                      \
    }                                                                                                        \
    goto general;
// The same for a step that switched the frame to other code.
#define VM_SWITCH_STEP(step)                                                                                 \
    VM_VIEW();                                                                                               \
    if (uint8_t* next = step) {                                                                              \
        sp = next;                                                                                           \
        table = exec->pHandlers;                                                                             \
        to = exec->nextIndex;                                                                                \
        VM_NEXT_STEP();                                                                                      \
    }                                                                                                        \
    goto general;
    for (;;) {
        goto* kSteps[table[index].fused];
    branch:
        VM_VIEW();
        if (view.budget && g_VMBranchBudget-- == 0) {
            g_VMBranchBudget = 0;
            goto general;
        }
        to = table[index].target;
        VM_NEXT_STEP();
    compareBranch:
        VM_STEP(FusedCompareBranch(view, table[index], index, sp));
        VM_NEXT_STEP();
    arithStore:
        VM_STEP(FusedArithStore(view, table[index], index, sp));
        VM_NEXT_STEP();
    elementStore:
        VM_STEP(FusedElementStore(view, exec, table[index], index, sp));
        // The store released the element it replaced, which may have run
        // script code (a destructor) that threw or stopped the frame: that
        // is answered as after the store's own handler.
        if (exec->pc != table[to - 1].next || g_fDoExceptionUnwind) {
            index = to - 1;
            inOrder = table[index].next;
            goto afterHandler;
        }
        VM_NEXT_STEP();
    elementArithStore:
        VM_STEP(FusedElementArithStore(view, table[index], index, sp));
        VM_NEXT_STEP();
    arithPush:
        VM_VIEW();
        if (uint8_t* next = FusedArithPush(view, exec, table[index], sp)) {
            sp = next;
            // The call after it takes the value just written.
            if ((table[index].op & VM_FUSED_THEN_CALL) != 0) {
                index += 3;
                goto callWrittenArgument;
            }
            // The return after it gives the value just written.
            if ((table[index].op & VM_FUSED_THEN_RETURN) != 0) {
                index += 3;
                goto returnWrittenValue;
            }
            to = index + 3;
            VM_NEXT_STEP();
        }
        goto general;
    push:
        VM_STACK_STEP(FusedPush<VM_FUSED_LOCALS>(exec, table[index], sp), 1);
    pushSelf:
        VM_STACK_STEP(FusedPush<VM_FUSED_SELF>(exec, table[index], sp), 1);
    pushArgument:
        VM_STACK_STEP(FusedPush<VM_FUSED_ARGUMENTS>(exec, table[index], sp), 1);
    pushGlobal:
        VM_STACK_STEP(FusedPush<VM_FUSED_GLOBAL>(exec, table[index], sp), 1);
    pop:
        VM_STACK_STEP(FusedPop<VM_FUSED_LOCALS>(exec, table[index], sp), 1);
    popSelf:
        VM_STACK_STEP(FusedPop<VM_FUSED_SELF>(exec, table[index], sp), 1);
    stackArith:
        if (uint8_t* next = FusedStackArith(exec, table[index], sp)) {
            sp = next;
            // The return after it takes the value just written.
            if ((table[index].op & VM_FUSED_THEN_RETURN) != 0) {
                ++index;
                goto returnWrittenValue;
            }
            to = index + 1;
            VM_NEXT_STEP();
        }
        goto general;
    // A call or return switches the code (the step brings the view up to
    // date): the loop takes the new code.
    callScript:
        VM_SWITCH_STEP(FusedCallScript(view, exec, table[index], index, sp));
    callWrittenArgument:
        VM_SWITCH_STEP(FusedCallScript(view, exec, table[index], index, sp, true));
    callValue:
        VM_SWITCH_STEP(FusedCallValue(view, exec, table[index], index, sp));
    callPushed:
        VM_SWITCH_STEP(FusedCallPushed(view, exec, table[index], index, sp));
    returnValue:
        VM_SWITCH_STEP(FusedReturnValue(view, exec, sp));
    returnWrittenValue:
        VM_SWITCH_STEP(FusedReturnValue(view, exec, sp, true));
    pushReturn:
        VM_SWITCH_STEP(FusedPushReturn(view, exec, table[index], sp));
    general:
        view.ready = false;
        if (table[index].handler == nullptr) {
            // The end of a called script's code returns the real 0.
            if (exec->callDepth <= 0) break;
            sp = VM_LeaveCall(exec, sp);
            exec->pc &= ~VM_PC_SWITCHED;
            table = exec->pHandlers;
            index = exec->nextIndex;
            continue;
        }
        {
            const VMDecoded& d = table[index];
            exec->currentOffset = d.offset;
            exec->pc = d.next;
            exec->nextIndex = index + 1;
            inOrder = d.next;
            uint8_t* next = d.handler(d.word, sp, exec->pCode + d.offset + 4, exec);
            if (next != nullptr) sp = next;
        }
    afterHandler:
        view.ready = false;
        if (exec->pc == inOrder) {
            // The common case dispatches from here, apart from the loop's
            // head, so that it is predicted by its own history.
            ++index;
            if (!g_fDoExceptionUnwind) goto* kSteps[table[index].fused];
        } else if (exec->pc < exec->codeSize) {
            index = exec->nextIndex;
        } else {
            if ((exec->pc & VM_PC_SWITCHED) == 0) {
                // A branch to the end of a called script returns from it.
                if (exec->callDepth <= 0) break;
                sp = VM_LeaveCall(exec, sp);
            }
            exec->pc &= ~VM_PC_SWITCHED;
            table = exec->pHandlers;
            index = exec->nextIndex;
            if (exec->pc >= exec->codeSize && exec->callDepth <= 0) break;
        }
        if (g_fDoExceptionUnwind) {
            uint8_t* resumed = VM_ResumeAtHandler(exec, sp, exec->pc);
            if (resumed == nullptr) break;
            sp = resumed;
            index = exec->nextIndex;
        }
    }
#undef VM_NEXT_STEP
#undef VM_VIEW
#undef VM_STEP
#undef VM_STACK_STEP
#undef VM_SWITCH_STEP
    VM_EndExec(exec, sp, result, savedCount);
}

} // namespace VM

uint8_t* VM_ResumeAtHandler(VMExec* exec, uint8_t* sp, int32_t pc) {
    if (exec != g_caughtExec || g_pExceptionSP == nullptr || g_pExceptionSP - exec->pStack < 16 ||
        g_pExceptionSP > exec->pFrameBase || pc >= exec->codeSize)
        return nullptr;
    uint8_t* top = g_pExceptionSP - 16;
    if (sp < top + 16) VM_DropMarked(exec, sp, static_cast<int>(top + 16 - sp));
    RValue copy;
    COPY_RValue(&copy, &g_exceptionVar);
    VM_WriteValue(exec, top, copy);
    g_fDoExceptionUnwind = false;
    g_caughtExec = nullptr;
    g_pExceptionSP = nullptr;
    return top;
}

// Shared by the release and the debug loop: what ends every frame.
void VM_EndExec(VMExec* exec, uint8_t* sp, RValue* result, int savedCount) {
    // A frame stopped inside script calls of its own leaves each of them.
    while (VM_InScriptCall(exec)) {
        if (sp < exec->pFrameBase) VM_DropMarked(exec, sp, static_cast<int>(exec->pFrameBase - sp));
        sp = PerformReturn(sp, exec);
    }
    VM_FreeTryRecords(exec);
    exec->pc &= ~VM_PC_SWITCHED;
    g_ArgumentCount = savedCount;
    // Where what the frame left is released from.
    uint8_t* left = sp;
    if (result != nullptr && sp < exec->pFrameBase) {
        // Field by field: the value was mostly written so just before, and
        // one 16-byte load of it would wait for those stores to land.
        RValue top;
        VM_LoadValue(sp, &top);
        if (VM_Mark(exec, sp) == MARK_VALUE) {
            VM_Mark(exec, sp) = MARK_NONE;
            FREE_RValue(result);
            *result = top;
            // A value the machine wrote has no other mark among its cells
            // (and reading back the mark just cleared would stall).
            left = sp + 16;
        } else if (VM_PlainKind(top.kind)) {
            FREE_RValue(result);
            *result = top;
        }
    }
    const uint8_t* dirty = ReleaseStack(exec, left);
    GiveBackStack(exec, sp, dirty);
    if (exec->ownsLocals && exec->localsGiven == 0 && !g_fJSGarbageCollection) FreeLocals(exec->pLocals);
    exec->pLocals = nullptr;
}

namespace VM {

namespace {

// Every field of a frame as a new run of `code` starts it, before the
// checks of the code (a malformed code's error names it). A kept frame
// holds whatever its last run left, so nothing is taken from before.
void StartFrame(VMExec* exec, CCode* code, ZQObjectBase* self, ZQObjectBase* other) {
    VMBuffer* buffer = code->m_pVM;
    exec->pChild = nullptr;
    exec->pPrev = nullptr;
    VM_SetStack(exec, nullptr, nullptr);
    exec->localsGiven = 0;
    exec->pLocals = nullptr;
    exec->pSelf = self;
    exec->pOther = other;
    exec->pArgs = nullptr;
    exec->argumentCount = 0;
    exec->pCode = buffer->m_pBuffer;
    exec->pFrameBase = nullptr;
    exec->pBuffer = buffer;
    exec->reserved = 0;
    exec->pName = code->m_pName;
    exec->pDebugInfo = code->m_pVMDebugInfo;
    exec->pScript = code->m_pText;
    exec->stackSize = 0;
    exec->pc = 0;
    exec->nextIndex = 0;
    exec->callDepth = 0;
    exec->codeSize = buffer->m_pBuffer != nullptr && buffer->m_size > 0 ? buffer->m_size : 0;
    exec->currentOffset = 0;
    exec->pHandlers = nullptr;
    exec->pOffsetMap = nullptr;
    exec->ownsLocals = false;
}

// The machine error of a code that may not run; -1.
__attribute__((noinline)) int32_t MalformedStart(VMExec& exec, CCode* code, ZQObjectBase* self,
                                                 ZQObjectBase* other) {
    StartFrame(&exec, code, self, other);
    VMError(&exec, "VM :: Malformed code in %s", exec.pName != nullptr ? exec.pName : "<unknown>");
    return -1;
}

// The start offset of `code` when it may run (its buffer pre-decoded, the
// start on an instruction), else -1 after the machine error.
inline int32_t CheckedStart(VMExec& exec, CCode* code, ZQObjectBase* self, ZQObjectBase* other) {
    const int32_t start = VM_StartOffset(code);
    return start >= 0 ? start : MalformedStart(exec, code, self, other);
}

// Exec's work on the frame record `exec`, whose fields are all set here,
// each once. `noLocals`: the caller found that the code needs no locals
// object. `checkedStart`: the code's start as VM_StartOffset gave it to the
// caller, or -1 to check it here. Inlined into each entry, where the
// constant arguments of a kept frame's plain runs leave out what they do
// not need.
__attribute__((always_inline)) inline void RunFrame(VMExec& exec, CCode* code, ZQObjectBase* self,
                                                    ZQObjectBase* other, RValue* result, ZQObjectBase* locals,
                                                    int argc, RValue* args, ZQObjectBase* argumentsObject,
                                                    bool noLocals, int32_t checkedStart = -1) {
    if (code == nullptr || code->m_pVM == nullptr) return;
    if (g_fVMTrace && dbg_csol != nullptr)
        dbg_csol->Output("script = %s\n", code->m_pName != nullptr ? code->m_pName : "<unknown>");
    VMBuffer* buffer = code->m_pVM;
    const int32_t start = checkedStart >= 0 ? checkedStart : CheckedStart(exec, code, self, other);
    if (start < 0) return;
    if (argc < 0 || args == nullptr) argc = 0;

    // The arguments end 16 bytes before the end of the block; the empty
    // call-frame record lies below them. A long argument list takes a larger
    // block rather than running off the start of it.
    const int64_t needed = static_cast<int64_t>(argc) * 16 + 16 + VM_CALL_FRAME_BYTES + 1024;
    int64_t stackSize = VM_STACK_BYTES;
    while (stackSize < needed) stackSize += VM_STACK_BYTES;
    exec.stackSize = static_cast<int32_t>(stackSize);
    if (!TakeStack(&exec, stackSize)) return;
    exec.localsGiven = 0;
    exec.pLocals = nullptr;
    exec.pSelf = self;
    exec.pOther = other;
    exec.pCode = buffer->m_pBuffer;
    exec.pBuffer = buffer;
    exec.reserved = 0;
    exec.pName = code->m_pName;
    exec.pDebugInfo = code->m_pVMDebugInfo;
    exec.pScript = code->m_pText;
    exec.nextIndex = 0;
    exec.codeSize = buffer->m_pBuffer != nullptr && buffer->m_size > 0 ? buffer->m_size : 0;
    exec.currentOffset = 0;
    exec.pHandlers = static_cast<const VMDecoded*>(buffer->m_pConvertedBuffer);
    exec.pOffsetMap = static_cast<const int32_t*>(buffer->m_pJumpBuffer);
    exec.ownsLocals = false;

    uint8_t* argBase = exec.pStack + stackSize - 16 - static_cast<int64_t>(argc) * 16;
    // The frame holds its own counted copies, released with the stack. A
    // kind the copy rule does nothing for (a number, a bool, undefined)
    // goes straight from the argument to the stack.
    for (int i = 0; i < argc; ++i) {
        uint8_t* at = argBase + static_cast<int64_t>(i) * 16;
        const RValue& arg = args[i];
        const uint32_t kind = arg.kind & MASK_KIND_RVALUE;
        RValue copy;
        if (kind == VALUE_REAL || kind == VALUE_UNDEFINED || kind == VALUE_INT32 || kind == VALUE_INT64 ||
            kind == VALUE_BOOL)
            RValue_CopyBits(&copy, &arg);
        else
            COPY_RValue(&copy, &arg);
        VM_WriteValue(&exec, at, copy);
    }
    RValue* savedArgument = Argument;
    const int savedArgumentCount = g_ArgumentCount;
    exec.pArgs = reinterpret_cast<RValue*>(argBase);
    exec.argumentCount = argc;
    Argument = exec.pArgs;
    g_ArgumentCount = argc;

    uint8_t* record = argBase - VM_CALL_FRAME_BYTES;
    LayEmptyRecord(&exec, record);
    exec.pFrameBase = record;
    exec.pc = start;
    exec.callDepth = 0;

    VMExec* previous = g_pCurrentExec;
    if (previous != nullptr) previous->pChild = &exec;
    exec.pChild = nullptr;
    exec.pPrev = previous;
    g_pCurrentExec = &exec;
    if (locals != nullptr) {
        exec.pLocals = locals;
        exec.localsGiven = 1;
    } else if (noLocals || (VM_CodeTouchesNoLocals(buffer) &&
                            (code->m_argumentFlags & CODE_FLAG_ARGUMENTS_OBJECT) == 0)) {
        exec.pLocals = nullptr;
    } else {
        const uint32_t count = code->m_localCount > 0 ? static_cast<uint32_t>(code->m_localCount) : 0;
        exec.pLocals = VM_NewLocals(count);
        exec.ownsLocals = exec.pLocals != nullptr;
    }
    if (g_fJSGarbageCollection && exec.pLocals != nullptr && exec.pLocals->m_slotCount > 0) {
        PushContextStack(exec.pLocals);
        RValue* slot = exec.pLocals->GetSlotValue(0);
        if (slot != nullptr) {
            FREE_RValue(slot);
            slot->pObj = argumentsObject;
            slot->flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE;
            slot->kind = VALUE_OBJECT;
            if (argumentsObject != nullptr) DeterminePotentialRoot(exec.pLocals, argumentsObject);
        }
        PopContextStack();
    }

    // With a debugger server the debug loop runs: it sees break words
    // written after the code was pre-decoded.
    if (g_VMDebugHooks.serverExists != nullptr && g_VMDebugHooks.serverExists())
        ExecDebug(&exec, result);
    else
        ExecRelease(&exec, result);

    if (previous != nullptr) previous->pChild = nullptr;
    g_pCurrentExec = previous;
    g_ArgumentCount = savedArgumentCount;
    Argument = savedArgument;
    if (previous == nullptr) ReleaseStrayStrings();
}

// RunFrame on a frame record of its own.
void ExecOwn(CCode* code, ZQObjectBase* self, ZQObjectBase* other, RValue* result, ZQObjectBase* locals,
             int argc, RValue* args, ZQObjectBase* argumentsObject, bool noLocals) {
    VMExec exec;
    RunFrame(exec, code, self, other, result, locals, argc, args, argumentsObject, noLocals);
}

} // namespace

void Exec(CCode* code, ZQObjectBase* self, ZQObjectBase* other, RValue* result, ZQObjectBase* locals,
          int argc, RValue* args, int /*flag*/, ZQObjectBase* argumentsObject) {
    ExecOwn(code, self, other, result, locals, argc, args, argumentsObject, false);
}

void ExecKept(VMExec* frame, CCode* code, ZQObjectBase* self, ZQObjectBase* other, RValue* result,
              ZQObjectBase* locals, int argc, RValue* args, ZQObjectBase* argumentsObject, bool noLocals) {
    // A frame still running (a run that reached its own site again) is
    // left alone: the new run gets a frame of its own.
    if (frame == nullptr || frame->pStack != nullptr)
        return ExecOwn(code, self, other, result, locals, argc, args, argumentsObject, noLocals);
    RunFrame(*frame, code, self, other, result, locals, argc, args, argumentsObject, noLocals);
}

void ExecKeptPlain(VMExec* frame, CCode* code, int32_t start, ZQObjectBase* self, RValue* result, int argc,
                   RValue* args) {
    ContextStackScope context(self);
    if (frame->pStack != nullptr)
        return ExecOwn(code, self, self, result, nullptr, argc, args, nullptr, true);
    RunFrame(*frame, code, self, self, result, nullptr, argc, args, nullptr, true, start);
}

void Init() {}

void Quit() {
    FlushStacks();
    VM_FlushLocals();
}

} // namespace VM

// ---------------------------------------------------------------------------
// The core's hooks.

namespace {

void ExecHook(CCode* code, CInstance* self, CInstance* other, RValue* result, int arg) {
    VM::Exec(code, self, other, result, nullptr, 0, nullptr, arg, nullptr);
}

bool LocationHook(ErrorBytecodeLocation* out) {
    VMExec* exec = g_pCurrentExec;
    if (exec == nullptr) return false;
    static char functionName[256];
    out->execName = exec->pName != nullptr ? exec->pName : "<unknown>";
    VMDebugInfo pair;
    out->hasDebugLines =
        exec->pScript != nullptr && VM::DebugInfo(exec->pDebugInfo, exec->currentOffset, &pair);
    out->functionName = nullptr;
    out->line = -1;
    out->lineText = "";
    if (out->hasDebugLines) {
        char* name = nullptr;
        out->line = VM::DebugLineNumber(&pair, exec->pScript, &name);
        if (name != nullptr) {
            std::snprintf(functionName, sizeof functionName, "%s", name);
            ZQ_Free(name);
            out->functionName = functionName;
        }
        out->lineText = VM::DebugLine(&pair, exec->pScript);
    }
    return true;
}

} // namespace

void VM_Init() {
    VM::Init();
}

void VM_InstallInterpreterHooks() {
    g_CodeHooks.vmExec = ExecHook;
    g_bytecodeErrorHooks.location = LocationHook;
    g_bytecodeErrorHooks.stopExecution = VM_StopFrame;
}

void VM_Quit() {
    VM::Quit();
}
