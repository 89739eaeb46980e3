// Pre-decoding and fusion: the handler each instruction dispatches through,
// chosen once per code buffer, and the fused steps noted on the first entry
// of each common run (machine.h).
//
// Pre-decoding checks the whole code once, before any of it runs: every
// word and operand lies inside the code, and every branch lands on an
// instruction word or the end. After that the loop trusts the offset map:
// the program counter only ever names an instruction start, so the handler
// fetched by the next index is the one for the word at the counter.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/code.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "vm/bytecode.h"
#include "vm/handlers.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"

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

namespace {

// Read once, at start-up: a test run with fusion off sets it for the whole
// process and for the programs it starts.
const bool kFuseAtStart = [] {
    const char* unfused = std::getenv("ZQ_VM_UNFUSED");
    return unfused == nullptr || unfused[0] == '\0' || std::strcmp(unfused, "0") == 0;
}();

} // namespace

bool g_VMFuseRuns = kFuseAtStart;

void VM_ResetFusion() {
    g_VMFuseRuns = kFuseAtStart;
}

namespace {

bool IsBranch(uint32_t word) {
    if (VM_IsBreakWord(word)) return false;
    uint32_t op = VM_Opcode(word);
    // DoPopEnv's exit form (bits 16-23 0xF0) carries no branch distance.
    return op == eVM_Branch || op == eVM_BranchTrue || op == eVM_BranchFalse || op == eVM_PushEnv ||
           (op == eVM_PopEnv && ((word >> 16) & 0xFF) != 0xF0);
}

// Why no handler can run the instruction `word` (its operand, when it has
// one, lies whole at `operand`), or null when its handler may run it. Each
// refusal here is one a handler makes from the word and operand alone,
// whatever the stack holds (ops_variables.cpp, ops_arithmetic.cpp,
// calls.cpp): such an instruction can only stop its frame, so the code is
// refused before any of it runs. A form whose handler does nothing, or
// raises a script exception a handler may catch, is not refused.
const char* RefusedForm(uint32_t word, const uint8_t* operand) {
    if (VM_IsBreakWord(word)) return nullptr;
    const uint32_t op = VM_Opcode(word);
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const bool withOperand = (word & VM_OPERAND_FLAG) != 0;
    // The types an item of the value stack can have (codes 0 to 6).
    auto stackType = [](uint32_t t) { return t <= eVMT_String; };
    switch (op) {
        case eVM_Push:
            if (t1 <= eVMT_DebugString && t1 != eVMT_Variable && !withOperand)
                return "a push of a constant without its operand";
            return nullptr;
        case eVM_PushLocal:
        case eVM_PushGlobal:
        case eVM_PushBuiltin:
            // The handlers read a 32-bit reference whatever the type says.
            if (!withOperand || g_paramSize[t1] < 4) return "a push of a variable without its reference";
            return nullptr;
        case eVM_Pop: {
            if (t1 == eVMT_Immediate) {
                const int n = ParamSizeOnStack(static_cast<int>(t2));
                const int k = static_cast<int8_t>(word & 0xFF);
                const int m = static_cast<int8_t>((word >> 8) & 0xFF);
                if (n == 0 || k < 0 || m < 0 || 4 * k != n) return "a swap whose sizes do not match";
                return nullptr;
            }
            if ((t1 != eVMT_Int && t1 != eVMT_Variable) || !withOperand)
                return "a store without a variable reference";
            const bool deleteOrUnset = t1 == eVMT_Variable && (t2 == eVMT_Delete || t2 == eVMT_Undefined);
            if (!deleteOrUnset && (!stackType(t2) || t2 == eVMT_Float))
                return "a store of a type no store takes";
            if (t2 != eVMT_Delete) return nullptr;
            uint32_t ref;
            std::memcpy(&ref, operand, 4);
            if ((ref & VM_REF_SCOPE_IN_WORD) == 0) return nullptr;
            int32_t scope = VM_Immediate(word);
            if ((ref & VM_REF_INSTANCE_SCOPE) != 0)
                scope = static_cast<int32_t>(static_cast<uint32_t>(scope) + TARGET_FIRST_INSTANCE_ID);
            const bool deletable = scope == VM_SCOPE_LOCAL || scope == VM_SCOPE_PROPERTY ||
                                   scope == VM_SCOPE_KEYED || scope == VM_SCOPE_VARIABLE_SCOPE ||
                                   scope == VM_SCOPE_CLOSURE || scope == VM_SCOPE_ARGUMENT;
            return deletable ? nullptr : "a delete of a variable of a scope that has none to delete";
        }
        case eVM_Dup: {
            const uint32_t typeByte = (word >> 16) & 0xFF;
            const uint32_t swap = (word >> 8) & 0xFF;
            if (swap != 0 && swap != 0x80 && typeByte != eVMT_Variable &&
                (typeByte <= eVMT_Bool || typeByte == eVMT_String))
                return "a swap of items that are not values";
            return nullptr;
        }
        case eVM_Conv:
            if ((VM_Variant(word) & 3) == 0 && (!stackType(t1) || !stackType(t2)))
                return "a conversion from or to a type no stack item has";
            return nullptr;
        case eVM_Mul:
        case eVM_Div:
        case eVM_Rem:
        case eVM_Mod:
        case eVM_Add:
        case eVM_Sub:
        case eVM_And:
        case eVM_Or:
        case eVM_Xor:
        case eVM_Shl:
        case eVM_Shr: {
            // The typed form (variant 0; the remainder has no other).
            const bool typed = VM_Variant(word) == 0 || op == eVM_Rem;
            if (typed && (!stackType(t1) || !stackType(t2)))
                return "an operation on a type no stack item has";
            return nullptr;
        }
        case eVM_Call:
            if ((t1 == eVMT_Int && withOperand) || t1 == eVMT_Variable) return nullptr;
            return "a call of neither a function id nor a function value";
        default: return nullptr;
    }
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
    if (run.handler == DoCallLibrary) {
        run.fused = VM_FUSED_CALL_BUILTIN;
        run.count = 1;
        run.slot[0] = static_cast<uint32_t>(VM_ReadI32(code + run.offset + 4));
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

// The release loop's arm for an entry (VMDecoded::step).
uint8_t LoopStep(const VMDecoded& e) {
    const bool constant = (e.op & VM_FUSED_SECOND_SLOT) == 0;
    const bool argument = (e.scopes & 3) == VM_FUSED_ARGUMENTS;
    if (constant && e.fused == VM_FUSED_COMPARE_BRANCH)
        return argument ? VM_STEP_COMPARE_ARGUMENT : VM_STEP_COMPARE_CONSTANT;
    if (constant && e.fused == VM_FUSED_ARITH_STORE) return VM_STEP_ARITH_STORE_CONSTANT;
    if (constant && e.fused == VM_FUSED_ARITH_PUSH)
        return argument ? VM_STEP_ARITH_PUSH_ARGUMENT : VM_STEP_ARITH_PUSH_CONSTANT;
    if (argument && e.fused == VM_FUSED_PUSH_RETURN) return VM_STEP_PUSH_RETURN_ARGUMENT;
    return e.fused;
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

// Notes the fused steps and the loop's arms on the table of `count` entries.
void FuseRuns(VMDecoded* handlers, int32_t count, const uint8_t* code, const int32_t* map) {
    for (int32_t k = 0; k < count; ++k) {
        FuseRun(handlers, count, k, code, map);
        FuseSingle(handlers[k], code);
        handlers[k].step = LoopStep(handlers[k]);
        for (int n = 0; n < 4; ++n)
            handlers[k].objects[n] = static_cast<uint8_t>((handlers[k].scopes >> (2 * n)) & 3);
    }
    // A local's push into the call after it: the call's run (this, the
    // function, call.v) is fused by now, and its call takes one argument.
    for (int32_t k = 0; k + 3 < count; ++k) {
        if (handlers[k].step == VM_FUSED_PUSH && handlers[k + 1].fused == VM_FUSED_CALL_PUSHED &&
            handlers[k + 3].slot[1] == 1)
            handlers[k].step = VM_STEP_PUSH_THEN_CALL;
    }
}

} // namespace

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
    auto refuse = [this](int32_t at, const char* what) {
        m_fault = what;
        m_faultAt = at;
        return false;
    };
    int32_t count = 0;
    for (int32_t o = 0; o < size;) {
        if (size - o < 4) return refuse(o, "an instruction word runs past the end of the code");
        uint32_t word;
        std::memcpy(&word, m_pBuffer + o, 4);
        uint32_t length = VM_InstructionLength(word);
        if (static_cast<uint32_t>(size - o) < length)
            return refuse(o, "an instruction's operand runs past the end of the code");
        if (const char* what = RefusedForm(word, m_pBuffer + o + 4)) return refuse(o, what);
        o += static_cast<int32_t>(length);
        ++count;
    }
    auto* handlers = static_cast<VMDecoded*>(ZQ_Alloc(sizeof(VMDecoded) * static_cast<size_t>(count + 1)));
    auto* map = static_cast<int32_t*>(ZQ_Alloc(static_cast<size_t>(size / 4) * 4 + 4));
    if (handlers == nullptr || map == nullptr) {
        ZQ_Free(handlers);
        ZQ_Free(map);
        return refuse(0, "no memory to pre-decode the code");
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
                return refuse(o, target < 0 || target > size ? "a branch leaves the code"
                                                             : "a branch lands inside an operand");
            }
        }
        o += static_cast<int32_t>(VM_InstructionLength(word));
    }
    // The end of the code maps to the closing entry.
    map[size / 4] = endIndex;
    m_touchesNoLocals = TouchesNoLocals(handlers, count, m_pBuffer);
    // Without fusion every entry dispatches through its handler.
    if (g_VMFuseRuns) FuseRuns(handlers, count, m_pBuffer, map);
    m_pConvertedBuffer = handlers;
    m_pJumpBuffer = map;
    m_convertedSize = size;
    m_fault = nullptr;
    return true;
}
