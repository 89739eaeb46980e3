// Handlers of the commonest forms, chosen when the code is pre-decoded:
// pushing a double, reading and writing a user variable of the locals or of
// self, reading an argument, adding, subtracting and comparing reals held in values, converting a
// double into a value. Each does what the general handler does for its
// form, checks what it relies on at run time, and hands every other case to
// the general handler, so the two can never disagree.
#include <cstring>

#include "core/base/real_to_int.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "core/values/zq_rvalue.h"
#include "vm/arithmetic.h"
#include "vm/bytecode.h"
#include "vm/compare_kind.h"
#include "vm/handlers.h"
#include "vm/machine_stack.h"

namespace {

// The slot array's value of a user id, when the object has a slot array
// reaching it; else null.
inline RValue* DirectSlot(ZQObjectBase* object, uint32_t id) {
    const uint32_t slot = id - static_cast<uint32_t>(VARIABLE_ID_BASE);
    if (object == nullptr || object->m_slots == nullptr || slot >= static_cast<uint32_t>(object->m_slotCount))
        return nullptr;
    return &object->m_slots[slot];
}

// A user variable of a plain object that keeps its variables by name (a
// script object of the object runtime): the cell the general read or
// store reaches, made on demand as they make it, whatever the object's slot
// count; null where they decide otherwise (a slot past the limit).
inline RValue* NamedCell(ZQObjectBase* object, uint32_t id, bool forStore) {
    const uint32_t slot = id - static_cast<uint32_t>(VARIABLE_ID_BASE);
    if (object == nullptr || object->m_slots != nullptr || object->m_kind != OBJECT_KIND_PLAIN ||
        slot >= static_cast<uint32_t>(Variable_SlotLimit(object)))
        return nullptr;
    return forStore ? object->GetSlotValue(static_cast<int>(slot))
                    : object->InternalGetZQVarRef(static_cast<int>(slot));
}

// The object of the scope in the word: the locals (-7) or self (-1).
inline ZQObjectBase* ScopeObject(VMExec* exec, uint32_t word) {
    return (word & 0xFFFF) == 0xFFF9 ? exec->pLocals : exec->pSelf;
}

inline uint32_t KindAt(const uint8_t* p) {
    uint32_t kind;
    std::memcpy(&kind, p + 12, 4);
    return kind & MASK_KIND_RVALUE;
}

} // namespace

namespace {

// One push of a double or of a set slot value, or null when the fast form
// does not serve it.
inline uint8_t* PushDoubleOnce(VMExec* exec, uint8_t* sp, const uint8_t* operand) {
    if (sp - exec->pStack < 8) return nullptr;
    VM_WriteF64(exec, sp - 8, VM_ReadF64(operand));
    return sp - 8;
}

inline uint8_t* PushSlotOnce(VMExec* exec, uint32_t word, uint8_t* sp, const uint8_t* operand) {
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(operand));
    ZQObjectBase* object = ScopeObject(exec, word);
    RValue* cell = DirectSlot(object, ref & VM_REF_ID_MASK);
    if (cell == nullptr) cell = NamedCell(object, ref & VM_REF_ID_MASK, false);
    if (cell == nullptr || cell->kind == VALUE_UNSET || sp - exec->pStack < 16) return nullptr;
    RValue v;
    COPY_RValue(&v, cell);
    VM_WriteValue(exec, sp - 16, v);
    return sp - 16;
}

// An argument of this call (depth 0), set, as the argument read finds it.
inline uint8_t* PushArgumentOnce(VMExec* exec, uint8_t* sp, const uint8_t* operand) {
    const uint32_t index = static_cast<uint32_t>(VM_ReadI32(operand)) & 0xFF;
    if (Argument == nullptr || static_cast<int64_t>(index) >= g_ArgumentCount || sp - exec->pStack < 16)
        return nullptr;
    const RValue* cell = &Argument[index];
    if (cell->kind == VALUE_UNSET) return nullptr;
    RValue v;
    COPY_RValue(&v, cell);
    VM_WriteValue(exec, sp - 16, v);
    return sp - 16;
}

// Pushes come in runs (the operands of the next operation): the pushes that
// follow are done here while the fast forms serve them, each moving the
// frame past its instruction as the loop would. The first that is not
// served is left to the loop.
uint8_t* MorePushes(VMExec* exec, uint8_t* sp) {
    for (;;) {
        const VMDecoded& e = exec->Handlers()[exec->nextIndex];
        const uint8_t* operand = exec->Code() + e.offset + 4;
        uint8_t* next;
        if (e.handler == DoPushDouble)
            next = PushDoubleOnce(exec, sp, operand);
        else if (e.handler == DoPushSlot)
            next = PushSlotOnce(exec, e.word, sp, operand);
        else if (e.handler == DoPushArgument)
            next = PushArgumentOnce(exec, sp, operand);
        else
            return sp;
        if (next == nullptr) return sp;
        sp = next;
        exec->currentOffset = e.offset;
        exec->pc = e.next;
        exec->nextIndex += 1;
    }
}

// The same, seen first here: most runs are one or two pushes.
inline uint8_t* FollowingPushes(VMExec* exec, uint8_t* sp) {
    const VMHandler next = exec->Handlers()[exec->nextIndex].handler;
    if (next != DoPushDouble && next != DoPushSlot && next != DoPushArgument) return sp;
    return MorePushes(exec, sp);
}

} // namespace

VM_HANDLER(DoPushDouble) {
    uint8_t* next = PushDoubleOnce(exec, sp, operand);
    if (next == nullptr) return DoPush(word, sp, operand, exec);
    return FollowingPushes(exec, next);
}

VM_HANDLER(DoPushSlot) {
    uint8_t* next = PushSlotOnce(exec, word, sp, operand);
    if (next == nullptr) return DoPush(word, sp, operand, exec);
    return FollowingPushes(exec, next);
}

VM_HANDLER(DoPushArgument) {
    uint8_t* next = PushArgumentOnce(exec, sp, operand);
    if (next == nullptr) return DoPush(word, sp, operand, exec);
    return FollowingPushes(exec, next);
}

VM_HANDLER(DoPopSlot) {
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(operand));
    // A value the machine wrote, of a kind without references (or a
    // string), moving into a slot that holds none either.
    if (VM_Depth(exec, sp) < 16 || VM_Mark(exec, sp) != MARK_VALUE) return DoPop(word, sp, operand, exec);
    const uint32_t kind = KindAt(sp);
    if (kind == VALUE_UNSET || (!VM_PlainKind(kind) && kind != VALUE_STRING))
        return DoPop(word, sp, operand, exec);
    ZQObjectBase* object = ScopeObject(exec, word);
    RValue* cell = DirectSlot(object, ref & VM_REF_ID_MASK);
    if (cell == nullptr) cell = NamedCell(object, ref & VM_REF_ID_MASK, true);
    if (cell == nullptr || RValue_NeedsRelease(cell) || (cell->kind & MASK_KIND_RVALUE) == VALUE_OBJECT)
        return DoPop(word, sp, operand, exec);
    VM_LoadValue(sp, cell);
    VM_Mark(exec, sp) = MARK_NONE;
    return sp + 16;
}

namespace {

// The reals of a (value, value) or (value, double) pair, or false.
inline bool RealPair(VMExec* exec, uint32_t word, uint8_t* sp, double* left, double* right, int* bytes) {
    if (VM_Type1(word) == eVMT_Variable) {
        if (VM_Depth(exec, sp) < 32 || KindAt(sp) != VALUE_REAL || KindAt(sp + 16) != VALUE_REAL)
            return false;
        *right = VM_ReadF64(sp);
        *left = VM_ReadF64(sp + 16);
        VM_ConsumeValueCells(exec, sp);
        VM_ConsumeValueCells(exec, sp + 16);
        *bytes = 32;
        return true;
    }
    if (VM_Depth(exec, sp) < 24 || KindAt(sp + 8) != VALUE_REAL) return false;
    *right = VM_ReadF64(sp);
    *left = VM_ReadF64(sp + 8);
    VM_Drop(exec, sp, 8);
    VM_ConsumeValueCells(exec, sp + 8);
    *bytes = 24;
    return true;
}

} // namespace

VM_HANDLER(DoAddReal) {
    double a, b;
    int bytes;
    if (!RealPair(exec, word, sp, &a, &b, &bytes)) return DoAdd(word, sp, operand, exec);
    uint8_t* base = sp + bytes - 16;
    VM_WriteValue(exec, base, RValue_Real(VMArith::Add(a, b)));
    return base;
}

VM_HANDLER(DoSubReal) {
    double a, b;
    int bytes;
    if (!RealPair(exec, word, sp, &a, &b, &bytes)) return DoSub(word, sp, operand, exec);
    uint8_t* base = sp + bytes - 16;
    VM_WriteValue(exec, base, RValue_Real(VMArith::Sub(a, b)));
    return base;
}

VM_HANDLER(DoSetReal) {
    double a, b;
    int bytes;
    if (!RealPair(exec, word, sp, &a, &b, &bytes)) return DoSet(word, sp, operand, exec);
    const bool result = VM_TypedKind(VM_Variant(word), VMArith::Sub(a, b), g_VTLMathEpsilon);
    uint8_t* base = sp + bytes - 4;
    VM_WriteI32(exec, base, result ? 1 : 0);
    return base;
}

VM_HANDLER(DoConvDoubleToValue) {
    if (VM_Depth(exec, sp) < 8 || sp + 8 - exec->pStack < 16) return DoConv(word, sp, operand, exec);
    const double d = VM_ReadF64(sp);
    VM_Drop(exec, sp, 8);
    VM_WriteValue(exec, sp - 8, RValue_Real(d));
    return sp - 8;
}

// A comparison of reals directly followed by a conditional branch (the head
// of every loop): the branch is taken here, without pushing the boolean.
// The branch word's own entry stays as it is for code that jumps to it; a
// branch onto itself is never fused.
VM_HANDLER(DoSetRealBranch) {
    double a, b;
    int bytes;
    if (!RealPair(exec, word, sp, &a, &b, &bytes)) return DoSet(word, sp, operand, exec);
    const bool result = VM_TypedKind(VM_Variant(word), VMArith::Sub(a, b), g_VTLMathEpsilon);
    const VMDecoded& branch = exec->Handlers()[exec->nextIndex];
    const bool jump = (VM_Opcode(branch.word) == eVM_BranchTrue) == result;
    exec->currentOffset = branch.offset;
    exec->pc = branch.next;
    exec->nextIndex += 1;
    if (jump) return DoBranch(branch.word, sp + bytes, nullptr, exec);
    return sp + bytes;
}

namespace {

// Stores a real result straight into the local that the store instruction
// after this one names, when the slot holds nothing to release; else the
// result is pushed and the store instruction runs as usual.
inline uint8_t* StoreRealOrPush(VMExec* exec, uint8_t* base, double result) {
    const VMDecoded& store = exec->Handlers()[exec->nextIndex];
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(exec->Code() + store.offset + 4));
    ZQObjectBase* locals = exec->pLocals;
    RValue* cell =
        locals != nullptr && locals->m_slotCount > 0 ? DirectSlot(locals, ref & VM_REF_ID_MASK) : nullptr;
    if (cell != nullptr && !RValue_NeedsRelease(cell) && (cell->kind & MASK_KIND_RVALUE) != VALUE_OBJECT) {
        *cell = RValue_Real(result);
        exec->currentOffset = store.offset;
        exec->pc = store.next;
        exec->nextIndex += 1;
        return base + 16;
    }
    VM_WriteValue(exec, base, RValue_Real(result));
    return base;
}

} // namespace

// Adding or subtracting reals whose result the next instruction stores into
// a local ("x = a + b"): the store is done here. The store's own entry stays
// for code that jumps to it.
VM_HANDLER(DoAddRealStore) {
    double a, b;
    int bytes;
    if (!RealPair(exec, word, sp, &a, &b, &bytes)) return DoAdd(word, sp, operand, exec);
    return StoreRealOrPush(exec, sp + bytes - 16, VMArith::Add(a, b));
}

VM_HANDLER(DoSubRealStore) {
    double a, b;
    int bytes;
    if (!RealPair(exec, word, sp, &a, &b, &bytes)) return DoSub(word, sp, operand, exec);
    return StoreRealOrPush(exec, sp + bytes - 16, VMArith::Sub(a, b));
}

// Elements of an array in a user variable of the locals or of self, the
// index popped from the stack: read when the element exists and is set,
// written (index 0 and up) when the value holds no reference.
VM_HANDLER(DoPushElement) {
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(operand));
    RValue* cell = DirectSlot(ScopeObject(exec, word), ref & VM_REF_ID_MASK);
    if (cell == nullptr || (cell->kind & MASK_KIND_RVALUE) != VALUE_ARRAY || VM_Depth(exec, sp) < 4 ||
        VM_Mark(exec, sp) != MARK_NONE || sp + 4 - exec->pStack < 16)
        return DoPush(word, sp, operand, exec);
    const RValue* element = ARRAY_RVAL_RValue(cell, VM_ReadI32(sp));
    if (element == nullptr || element->kind == VALUE_UNSET) return DoPush(word, sp, operand, exec);
    RValue v;
    COPY_RValue(&v, element);
    VM_WriteValue(exec, sp + 4 - 16, v);
    return sp + 4 - 16;
}

VM_HANDLER(DoPopElement) {
    const uint32_t ref = static_cast<uint32_t>(VM_ReadI32(operand));
    ZQObjectBase* object = ScopeObject(exec, word);
    RValue* cell = DirectSlot(object, ref & VM_REF_ID_MASK);
    if (cell == nullptr || VM_Depth(exec, sp) < 20 || VM_Mark(exec, sp) != MARK_NONE ||
        VM_Mark(exec, sp + 4) != MARK_VALUE || VM_ReadI32(sp) < 0 ||
        (g_fJSGarbageCollection && object == exec->pSelf))
        return DoPop(word, sp, operand, exec);
    const uint32_t kind = KindAt(sp + 4);
    if (kind == VALUE_UNSET || !VM_PlainKind(kind)) return DoPop(word, sp, operand, exec);
    RValue value;
    VM_LoadValue(sp + 4, &value);
    VM_Mark(exec, sp + 4) = MARK_NONE;
    SET_RValue(cell, &value, VM_ReadI32(sp));
    return sp + 20;
}

// A real value converted to a 32-bit integer (truncated toward zero).
VM_HANDLER(DoConvValueToInt) {
    if (VM_Depth(exec, sp) < 16 || KindAt(sp) != VALUE_REAL) return DoConv(word, sp, operand, exec);
    const int32_t n = RealToInt32(VM_ReadF64(sp));
    VM_ConsumeValueCells(exec, sp);
    VM_WriteI32(exec, sp + 12, n);
    return sp + 12;
}
