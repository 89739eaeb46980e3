// The kept value stack blocks, and the checks and moves every handler's
// stack work goes through: overflow and underflow, dropping marked cells,
// refusing a cut through a value, moving cells with their marks.
#include "vm/stack_blocks.h"

#include "core/base/memory_manager.h"
#include "core/values/rvalue.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"

// The blocks kept for reuse; `count` starts at zero, so the first frames allocate.
VMKeptStacks g_VMKeptStacks = {};

void VM_FlushStacks() {
    // Pops from the top and zeroes each emptied entry, so no freed pointer stays in the table.
    while (g_VMKeptStacks.count > 0) {
        VMKeptStack& kept = g_VMKeptStacks.blocks[--g_VMKeptStacks.count];
        ZQ_Free(kept.stack);
        ZQ_Free(kept.marks);
        kept = VMKeptStack{};
    }
}

uint8_t* VM_StackOverflow(VMExec* exec) {
    VM_Error(exec, "VM :: Stack overflow in %s at %d", exec->Name() != nullptr ? exec->Name() : "<unknown>",
             exec->currentOffset);
    // The null lets the calling handler pass the failure on once the error is reported.
    return nullptr;
}

bool VM_StackUnderflow(VMExec* exec) {
    VM_Error(exec, "VM :: Stack underflow in %s at %d", exec->Name() != nullptr ? exec->Name() : "<unknown>",
             exec->currentOffset);
    return false;
}

void VM_DropMarked(VMExec* exec, uint8_t* p, int bytes) {
    // One mark per 4-byte cell; a marked value is a 16-byte RValue starting at its cell, and a
    // marked string cell holds the string's 32-bit id.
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

// `cuts` are ascending byte offsets; each cell is checked once. Example: a value marked at 8 with
// a cut at 16 ends at 24, past the cut, so it fails.
bool VM_CheckCuts(VMExec* exec, const uint8_t* p, const int* cuts, int count) {
    int start = 0;
    for (int c = 0; c < count; ++c) {
        for (int off = start; off < cuts[c]; off += 4)
            if (VM_Mark(exec, p + off) == MARK_VALUE && off + 16 > cuts[c]) {
                VM_Error(exec, "VM :: Stack items split in %s at %d",
                         exec->Name() != nullptr ? exec->Name() : "<unknown>", exec->currentOffset);
                return false;
            }
        start = cuts[c];
    }
    return true;
}

void VM_MoveCells(VMExec* exec, uint8_t* to, const uint8_t* from, int bytes) {
    std::memmove(to, from, static_cast<size_t>(bytes));
    // One mark byte per 4-byte cell, hence `bytes >> 2`.
    std::memmove(&VM_Mark(exec, to), &VM_Mark(exec, from), static_cast<size_t>(bytes) >> 2);
}
