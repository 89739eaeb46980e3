// Stacks, their built-ins and compiled code's direct entries.
#include "data/ds_stack.h"

#include <iterator>

#include "core/values/ref_string.h"
#include "core/values/zq_rvalue.h"

namespace FDS = Function_Data_Structures;

CDS_Stack::~CDS_Stack() {
    // Destroy releases every slot of the block, not only the first m_count, so values popped but
    // not yet overwritten are released too.
    m_storage.Destroy();
}

bool CDS_Stack::Push(const RValue* v) {
    if (m_count >= m_storage.capacity) {
        // Grows in fixed steps of 16, capped at the limit: a full stack of 32 asks for capacity
        // 48, though Reserve may allocate more (here 64, by doubling).
        int64_t wanted = int64_t{m_count} + 16;
        if (wanted > DS_MAX_ELEMENTS) wanted = DS_MAX_ELEMENTS;
        // A count already at the limit is refused even though `wanted` was capped, since one more
        // value would pass DS_MAX_ELEMENTS.
        if (int64_t{m_count} + 1 > DS_MAX_ELEMENTS || !m_storage.SetCapacity(wanted)) {
            DS_ReportTooLarge(int64_t{m_count} + 1);
            return false;
        }
    }
    // The slot may still hold a popped value: the store releases it.
    DS_StoreCopy(&m_storage.values[m_count], v);
    ++m_count;
    return true;
}

RValue* CDS_Stack::Pop() {
    if (m_count == 0) return nullptr;
    // The slot is not released: the value stays there, and the pointer stays usable, until the
    // next push stores over it.
    return &m_storage.values[--m_count];
}

void CDS_Stack::Clear() {
    // Count goes to zero before Destroy, which releases all slots and resets capacity and the
    // block to nothing.
    m_count = 0;
    m_storage.Destroy();
}

// ---------------------------------------------------------------------------
// Compiled code's entries.

int ZQVTL_ds_stack_create() {
    CDS_Stack* stack = new CDS_Stack;
    int index = FDS::thestacks.Add(stack);
    // A table that cannot grow returns -1, and the unstored stack is deleted here, so -1 reaches
    // the caller with nothing leaked.
    if (index < 0) delete stack;
    return index;
}

void ZQVTL_ds_stack_push(int argc, ZQRValue** args) {
    // At least one value must follow the index: with argc 1, no lookup is made and a missing
    // structure is reported.
    CDS_Stack* stack = argc > 1 ? FDS::thestacks.Get(ZQGetInt32(args[0], 0)) : nullptr;
    if (stack == nullptr) {
        DS_ReportNoSuchStructure();
        return;
    }
    for (int i = 1; i < argc; ++i) {
        // Stops at the first refused push, and earlier values stay pushed: pushing three values
        // where the second fails leaves the first on the stack.
        if (!stack->Push(args[i])) return;
    }
}

RValue* ZQVTL_ds_stack_pop(int index) {
    CDS_Stack* stack = FDS::thestacks.Get(index);
    if (stack == nullptr) {
        DS_ReportNoSuchStructure();
        return nullptr;
    }
    return stack->Pop();
}

// ---------------------------------------------------------------------------
// Built-ins.

namespace {

CDS_Stack* CheckedStack(const RValue* args) {
    return DS_Checked(FDS::thestacks, args);
}

BUILTIN(F_DsStackCreate) {
    DS_ResultReal(result, ZQVTL_ds_stack_create());
}

BUILTIN(F_DsStackDestroy) {
    // Detach frees the index for reuse before the delete releases the stack's values.
    if (CheckedStack(args) != nullptr) delete FDS::thestacks.Detach(ZQGetInt32(args, 0));
}

BUILTIN(F_DsStackClear) {
    if (CDS_Stack* stack = CheckedStack(args)) stack->Clear();
}

BUILTIN(F_DsStackCopy) {
    CDS_Stack* destination = CheckedStack(args);
    if (destination == nullptr) return;
    // The source is looked up only after the destination is found, so a bad destination reports
    // once.
    if (CDS_Stack* source = DS_Checked(FDS::thestacks, args, 1)) destination->Assign(source);
}

BUILTIN(F_DsStackSize) {
    if (CDS_Stack* stack = CheckedStack(args)) DS_ResultReal(result, stack->Size());
}

BUILTIN(F_DsStackEmpty) {
    if (CDS_Stack* stack = CheckedStack(args)) DS_ResultReal(result, stack->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsStackPush) {
    CDS_Stack* stack = FDS::thestacks.Get(ZQGetInt32(args, 0));
    // Too few arguments is reported as a missing structure too.
    if (stack == nullptr || argc < 2) {
        DS_ReportNoSuchStructure();
        return;
    }
    for (int i = 1; i < argc; ++i) {
        if (!stack->Push(&args[i])) return;
    }
}

BUILTIN(F_DsStackPop) {
    CDS_Stack* stack = CheckedStack(args);
    if (stack == nullptr) return;
    // An empty stack leaves the result as it was; otherwise the result gets its own copy while the
    // slot keeps the popped value.
    if (const RValue* top = stack->Pop()) DS_ResultCopy(result, *top);
}

BUILTIN(F_DsStackTop) {
    CDS_Stack* stack = CheckedStack(args);
    if (stack == nullptr) return;
    if (const RValue* top = stack->Top()) DS_ResultCopy(result, *top);
}

BUILTIN(F_DsStackWrite) {
    CDS_Stack* stack = CheckedStack(args);
    if (stack == nullptr) return;
    DS_ResultTextForm(result, stack, "ds_stack_write");
}

BUILTIN(F_DsStackRead) {
    CDS_Stack* stack = CheckedStack(args);
    if (stack == nullptr) return;
    const char* text = ZQGetString(args, 1);
    if (text == nullptr) return;
    // The legacy read layout is used only when a third argument is given and is positive.
    stack->ReadFromString(text, argc > 2 && ZQGetInt32(args, 2) > 0);
}

// The second column is the argument count; push's -1 matches its handler's loop over any argc.
const BuiltinRow kStackBuiltins[] = {
    {"ds_stack_create", 0, F_DsStackCreate, true}, {"ds_stack_destroy", 1, F_DsStackDestroy, true},
    {"ds_stack_clear", 1, F_DsStackClear, true},   {"ds_stack_copy", 2, F_DsStackCopy, true},
    {"ds_stack_size", 1, F_DsStackSize, true},     {"ds_stack_empty", 1, F_DsStackEmpty, true},
    {"ds_stack_push", -1, F_DsStackPush, true},    {"ds_stack_pop", 1, F_DsStackPop, true},
    {"ds_stack_top", 1, F_DsStackTop, true},       {"ds_stack_write", 1, F_DsStackWrite, true},
    {"ds_stack_read", 2, F_DsStackRead, true},
};

} // namespace

std::span<const BuiltinRow> DsStack_Builtins() {
    return kStackBuiltins;
}
