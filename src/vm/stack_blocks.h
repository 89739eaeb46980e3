// The value stack blocks of frames: taking one for a frame's start (a kept
// block when there is one), laying the empty call-frame record, and giving a
// block back at the frame's end. Inline: a short call's start and end are
// mostly this work, done once per frame in the frame's entry
// (frame_entry.cpp) and end (loops.cpp). The stack's own checks are
// in stack_blocks.cpp.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/base/memory_manager.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"

// Value stacks of ended frames, kept with their cell marks for the next
// frames: a native call of a script function (a sort's comparator) ran a
// fresh, zeroed 16 KB block and its marks through the allocator each time,
// most of such a call. Only blocks of the first size are kept (a grown one
// goes back to the allocator). A kept block's bytes, and its marks below
// where the last frame's stack ended, are whatever that frame left, which
// nothing reads before writing: every read is of an item a push of the
// frame wrote, and the write set the item's marks.
inline constexpr int VM_KEPT_STACKS_MAX = 16;
struct VMKeptStack {
    uint8_t* stack;
    uint8_t* marks;
};
struct VMKeptStacks {
    VMKeptStack blocks[VM_KEPT_STACKS_MAX];
    int count;
};
extern VMKeptStacks g_VMKeptStacks;

// Frees every kept block (the machine's reset and end).
void VM_FlushStacks();

// A block and its marks for a new frame of `size` bytes, or false.
inline bool VM_TakeStack(VMExec* exec, int64_t size) {
    if (size == VM_STACK_BYTES && g_VMKeptStacks.count > 0) {
        VMKeptStack& kept = g_VMKeptStacks.blocks[--g_VMKeptStacks.count];
        VM_SetStack(exec, kept.stack, kept.marks);
        kept = VMKeptStack{};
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
inline void VM_ClearMarksUpTo(VMExec* exec, const uint8_t* p, const uint8_t* end) {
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
// A frame kept open (VMExec::keptOpen) clears the same marks and keeps its
// block for its next run (VM_ClearEndMarks).
inline void VM_ClearEndMarks(VMExec* exec, const uint8_t* sp, const uint8_t* dirty) {
    const uint8_t* end = exec->pStack + exec->stackSize;
    if (sp < exec->pStack || sp > end) sp = exec->pStack;
    if (dirty < sp || dirty > end) dirty = end;
    VM_ClearMarksUpTo(exec, sp, dirty);
}
inline void VM_GiveBackStack(VMExec* exec, const uint8_t* sp, const uint8_t* dirty) {
    if (exec->stackSize == VM_STACK_BYTES && g_VMKeptStacks.count < VM_KEPT_STACKS_MAX) {
        VM_ClearEndMarks(exec, sp, dirty);
        g_VMKeptStacks.blocks[g_VMKeptStacks.count++] = VMKeptStack{exec->pStack, exec->pCellMarks};
    } else {
        ZQ_Free(exec->pStack);
        ZQ_Free(exec->pCellMarks);
    }
    VM_SetStack(exec, nullptr, nullptr);
}

// The empty call-frame record under a frame's arguments: all zero (no
// caller's frame base, no code), its cells and the cell above the
// arguments marked as holding nothing (a kept block may have had values
// there). Stored in six 16-byte pieces, never as one general fill of the
// record, so that the stores after it do not wait on the fill.
inline void VM_LayEmptyRecord(VMExec* exec, uint8_t* record) {
    static_assert(VM_CALL_FRAME_BYTES == 6 * 16, "six pieces below");
    alignas(16) static constexpr int32_t kZero[4] = {0, 0, 0, 0};
    // Written out: as a loop the compiler turns them back into the fill.
    std::memcpy(record, kZero, 16);
    std::memcpy(record + 16, kZero, 16);
    std::memcpy(record + 32, kZero, 16);
    std::memcpy(record + 48, kZero, 16);
    std::memcpy(record + 64, kZero, 16);
    std::memcpy(record + 80, kZero, 16);
    VM_ClearMarks(exec, record, VM_CALL_FRAME_BYTES);
    VM_ClearMarks(exec, exec->pStack + exec->stackSize - 16, 16);
}
