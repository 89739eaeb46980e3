// With-blocks: DoPushEnv selects the instances of a target and runs the
// block's body once for each as self (the saved self as other); DoPopEnv at
// the block's end moves to the next one and jumps back, or restores self
// and other and goes on. The selection is the compiled code's with-gathering
// (world/lifecycle/with_iterator.h), fixed when the block starts.
//
// The block's state lies on the value stack, top first:
//   one instance (or none):  0, other, self
//   two instances:           pending id, 0, other, self
//   three or more:           -1, cursor, count, ids[count], other, self
// where other and self are 16-byte object values the machine wrote (so a
// program cannot forge the pointers it gets back), and the instances are
// kept as ids, never as pointers: ids[0] is a 0 sentinel, then the first
// count - 1 instances; the last one runs first and the cursor walks back
// through the ids. Each id is looked up again when its turn comes, so an
// instance destroyed (or removed) while the block runs is skipped without
// being touched; an id the program forged at worst names another live
// instance.
#include <cstdint>

#include "model/instances/instance.h"
#include "vm/bytecode.h"
#include "vm/calls.h"
#include "vm/handlers.h"
#include "vm/machine_stack.h"
#include "world/lifecycle/with_iterator.h"

namespace {

// Bit 23 of DoPushEnv: the target is an object value, not a number.
constexpr uint32_t kObjectForm = 1u << 23;
// Bits 16-23 of DoPopEnv's exit form, which leaves the block early.
constexpr uint32_t kExitForm = 0xF0;
constexpr int kSavedBytes = 32; // saved other and self

bool Visitable(const CInstance* instance) {
    return instance != nullptr && !instance->i_marked && !instance->i_deactivated;
}

// The live instance with that id, or null.
CInstance* Live(int32_t id) {
    if (id < 100000) return nullptr;
    CInstance* instance = CInstance::Find(id);
    return instance != nullptr && !instance->i_marked ? instance : nullptr;
}

RValue ObjectOf(ZQObjectBase* object) {
    RValue v;
    v.pObj = object;
    v.flags = 0;
    v.kind = object != nullptr ? VALUE_OBJECT : VALUE_UNDEFINED;
    if (object == nullptr) v.v64 = 0;
    return v;
}

// Pushes other and self (self deepest) and a marker; null after a machine error.
uint8_t* PushSaved(VMExec* exec, uint8_t* sp, ZQObjectBase* self, ZQObjectBase* other) {
    uint8_t* p = VM_Push(exec, sp, kSavedBytes + 4);
    if (p == nullptr) return nullptr;
    VM_WriteValue(exec, p + 20, ObjectOf(self));
    VM_WriteValue(exec, p + 4, ObjectOf(other));
    VM_WriteI32(exec, p, 0);
    return p;
}

// Reads the saved other and self at p (other first); false after a machine
// error when they are not what DoPushEnv wrote.
bool ReadSaved(VMExec* exec, uint8_t* p, ZQObjectBase** self, ZQObjectBase** other) {
    if (!VM_Has(exec, p, kSavedBytes)) return false;
    ZQObjectBase* found[2] = {};
    for (int i = 0; i < 2; ++i) {
        uint8_t* at = p + 16 * i;
        RValue v;
        VM_LoadValue(at, &v);
        const bool written = VM_Mark(exec, at) == MARK_VALUE;
        if (!written || (v.Kind() != VALUE_OBJECT && v.Kind() != VALUE_UNDEFINED)) {
            VM_Error(exec, "VM :: With-block state damaged in %s",
                     exec->Name() != nullptr ? exec->Name() : "<unknown>");
            return false;
        }
        found[i] = v.Kind() == VALUE_OBJECT ? v.pObj : nullptr;
    }
    *other = found[0];
    *self = found[1];
    return true;
}

// Restores self and other from the saved pair at p and pops it; returns the
// stack pointer above it (the argument when the pair is damaged).
uint8_t* Restore(VMExec* exec, uint8_t* p) {
    ZQObjectBase *self = nullptr, *other = nullptr;
    if (!ReadSaved(exec, p, &self, &other)) return p;
    VM_ReleaseValue(exec, p);
    VM_ReleaseValue(exec, p + 16);
    exec->pSelf = self;
    exec->pOther = other;
    return p + kSavedBytes;
}

bool Jump(uint32_t word, VMExec* exec) {
    if (!VM_TakeBudgetStep()) {
        VM_StopFrame(exec);
        return false;
    }
    const int32_t target = exec->currentOffset + 4 * VM_BranchDistance(word);
    exec->pc = target;
    exec->nextIndex = exec->OffsetMap()[target / 4];
    return true;
}

// The instances of all (-3) or an object type, gathered by the compiled
// code's with-iteration: instance i in gathering order is At(i).
struct Selection {
    Selection(ZQObjectBase* self, ZQObjectBase* other, int32_t target) : m_self(self), m_other(other) {
        m_count = ZQVTL_NewWithIterator(&m_it, &m_self, &m_other, target);
        if (m_count < 0) m_count = 0;
    }
    ~Selection() { ZQVTL_DeleteWithIterator(&m_it, &m_self, &m_other); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    // The iterator keeps the first count - 1 after its null entry and makes
    // the last one self.
    CInstance* At(int i) const {
        return i + 1 < m_count ? m_it.m_pInstances[i + 1] : static_cast<CInstance*>(m_self);
    }

    SWithIterator m_it;
    ZQObjectBase* m_self;
    ZQObjectBase* m_other;
    int m_count = 0;
};

} // namespace

VM_HANDLER(DoPushEnv) {
    (void)operand;
    ZQObjectBase* self = exec->pSelf;
    ZQObjectBase* other = exec->pOther;
    if ((word & kObjectForm) != 0) {
        RValue target;
        if (!VM_Has(exec, sp, 16) || !VM_TakeValue(exec, sp, &target, "FOo")) return sp;
        sp += 16;
        if (target.Kind() != VALUE_OBJECT || target.pObj == nullptr) {
            FREE_RValue(&target);
            VM_Error(exec, "FOo");
            return sp;
        }
        uint8_t* p = PushSaved(exec, sp, self, other);
        if (p == nullptr) return sp;
        exec->pOther = self;
        exec->pSelf = target.pObj;
        return p;
    }
    if (!VM_Has(exec, sp, 4)) return sp;
    const int32_t target = VM_ReadI32(sp);
    VM_Drop(exec, sp, 4);
    sp += 4;
    if (target == VM_SCOPE_LOCAL) {
        VM_Error(exec, "Cannot use local in with statement");
        return sp;
    }
    if (target == VM_SCOPE_GLOBAL) {
        VM_Error(exec, "Cannot use global in with statement");
        return sp;
    }
    if (target == VM_SCOPE_SELF || target == VM_SCOPE_BUILTIN || target == VM_SCOPE_OTHER) {
        uint8_t* p = PushSaved(exec, sp, self, other);
        if (p == nullptr) return sp;
        if (target == VM_SCOPE_OTHER) exec->pSelf = other;
        exec->pOther = self;
        return p;
    }
    if (target >= 100000 || target == VM_SCOPE_NOONE || target < VM_SCOPE_LOCAL) {
        uint8_t* p = PushSaved(exec, sp, self, other);
        if (p == nullptr) return sp;
        CInstance* instance = target >= 100000 ? CInstance::Find(target) : nullptr;
        if (!Visitable(instance)) {
            Jump(word, exec);
            return p;
        }
        exec->pOther = self;
        exec->pSelf = instance;
        return p;
    }

    // All instances, or an object type's.
    const Selection selected(self, other, target);
    const int32_t count = selected.m_count;
    if (count <= 2) {
        uint8_t* p = PushSaved(exec, sp, self, other);
        if (p == nullptr) return sp;
        if (count == 0) {
            Jump(word, exec);
            return p;
        }
        if (count == 2) {
            p = VM_Push(exec, p, 4);
            if (p == nullptr) return sp;
            VM_WriteI32(exec, p, selected.At(1)->i_id);
        }
        exec->pOther = self;
        exec->pSelf = selected.At(0);
        return p;
    }
    // Three or more: the ids lie on the stack, which grows to hold them.
    const int64_t bytes = 12 + 4 * static_cast<int64_t>(count) + kSavedBytes;
    while (sp - exec->pStack < bytes + 1024)
        if (!VM_GrowStack(exec, &sp)) return sp;
    uint8_t* p = PushSaved(exec, sp, self, other);
    if (p == nullptr) return sp;
    p += 4; // no marker in this form
    p = VM_Push(exec, p, 12 + 4 * count);
    if (p == nullptr) return sp;
    VM_WriteI32(exec, p, -1);
    VM_WriteI32(exec, p + 4, count); // the cursor: one past the next id
    VM_WriteI32(exec, p + 8, count);
    VM_WriteI32(exec, p + 12, 0);
    for (int32_t i = 0; i + 1 < count; ++i) VM_WriteI32(exec, p + 16 + 4 * i, selected.At(i)->i_id);
    exec->pOther = self;
    exec->pSelf = selected.At(count - 1);
    return p;
}

VM_HANDLER(DoPopEnv) {
    (void)operand;
    if (!VM_Has(exec, sp, 4)) return sp;
    const int32_t top = VM_ReadI32(sp);
    if (((word >> 16) & 0xFF) == kExitForm) {
        // Leaving early: drop the block's state whatever its form.
        uint8_t* p = sp;
        if (top == -1) {
            if (!VM_Has(exec, sp, 12)) return sp;
            const int32_t count = VM_ReadI32(sp + 8);
            if (count < 0 || !VM_Has(exec, sp, 12 + 4 * static_cast<int64_t>(count) + kSavedBytes)) {
                VM_Error(exec, "VM :: With-block state damaged in %s",
                         exec->Name() != nullptr ? exec->Name() : "<unknown>");
                return sp;
            }
            p = sp + 12 + 4 * count;
        } else {
            for (;; p += 4) {
                if (!VM_Has(exec, p, 4)) return sp;
                if (VM_ReadI32(p) == 0) break;
            }
            p += 4;
        }
        uint8_t* restored = Restore(exec, p);
        if (restored == p) return sp;
        VM_Drop(exec, sp, static_cast<int>(p - sp));
        return restored;
    }
    if (top == 0) {
        uint8_t* restored = Restore(exec, sp + 4);
        if (restored == sp + 4) return sp;
        VM_Drop(exec, sp, 4);
        return restored;
    }
    if (top == -1) {
        if (!VM_Has(exec, sp, 12)) return sp;
        int32_t cursor = VM_ReadI32(sp + 4);
        const int32_t count = VM_ReadI32(sp + 8);
        if (count < 1 || cursor < 0 || cursor > count ||
            !VM_Has(exec, sp, 12 + 4 * static_cast<int64_t>(count) + kSavedBytes)) {
            VM_Error(exec, "VM :: With-block state damaged in %s",
                     exec->Name() != nullptr ? exec->Name() : "<unknown>");
            return sp;
        }
        // Back through the ids to the next that still lives; the 0
        // sentinel ends the block.
        while (cursor > 0) {
            --cursor;
            const int32_t id = VM_ReadI32(sp + 12 + 4 * cursor);
            if (id == 0) break;
            if (CInstance* instance = Live(id)) {
                VM_WriteI32(exec, sp + 4, cursor);
                exec->pSelf = instance;
                Jump(word, exec);
                return sp;
            }
        }
        uint8_t* saved = sp + 12 + 4 * count;
        uint8_t* restored = Restore(exec, saved);
        if (restored == saved) return sp;
        VM_Drop(exec, sp, static_cast<int>(saved - sp));
        return restored;
    }
    // Two instances: the pending one, then the marker.
    VM_Drop(exec, sp, 4);
    sp += 4;
    if (CInstance* instance = Live(top)) {
        if (!VM_Has(exec, sp, 4)) return sp;
        exec->pSelf = instance;
        Jump(word, exec);
        return sp;
    }
    // Gone meanwhile: the block ends as after it.
    if (!VM_Has(exec, sp, 4) || VM_ReadI32(sp) != 0) {
        VM_Error(exec, "VM :: With-block state damaged in %s",
                 exec->Name() != nullptr ? exec->Name() : "<unknown>");
        return sp;
    }
    uint8_t* restored = Restore(exec, sp + 4);
    if (restored == sp + 4) return sp;
    VM_Drop(exec, sp, 4);
    return restored;
}
