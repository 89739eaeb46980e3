// The value stack as the handlers see it: checked reservation and popping,
// memcpy reads and writes, the cell marks and the string handles.
//
// Cell marks: one byte per 4-byte cell of the stack block. A cell where the
// machine wrote a 16-byte value holds MARK_VALUE, one where it wrote a string
// handle MARK_STRING, every other written cell MARK_NONE. Reading a value
// whose first cell is not marked accepts it only when its kind carries no
// reference (a real, integer, bool, undefined, null or unset); reading a
// string item whose cell is not marked gives no string. So hostile code that
// pushes numbers and reads them back as references gets a machine error or a
// missing string, never a forged pointer; and the frame's end releases
// exactly the values and strings the machine left on the stack.
//
// String handles: a table of string records; handle 0 is the missing
// string. Each live handle owns one reference of its record.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "vm/machine.h"

enum : uint8_t { MARK_NONE = 0, MARK_VALUE = 1, MARK_STRING = 2 };

// ---------------------------------------------------------------------------
// String handles.

uint32_t VMString_New(RefString* record);  // takes the record's reference; 0 for null
RefString* VMString_Take(uint32_t handle); // the record and its reference; the handle is freed
RefString* VMString_Peek(uint32_t handle); // the record, still held by the handle
void VMString_Release(uint32_t handle);
// Releases every string a handle still holds; only while no frame runs
// (no stack can hold a handle then).
void VM_ReleaseStrayStrings();

// ---------------------------------------------------------------------------
// Stack checks.

inline uint8_t& VM_Mark(const VMExec* exec, const uint8_t* p) {
    return *reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) >> 2) + exec->markBias);
}

// Bytes on the stack above the frame base.
inline int64_t VM_Depth(const VMExec* exec, const uint8_t* sp) {
    return exec->pFrameBase - sp;
}

// The stack pointer after pushing `bytes`, or null (after a machine error)
// when the block cannot hold them.
uint8_t* VM_StackOverflow(VMExec* exec);
inline uint8_t* VM_Push(VMExec* exec, uint8_t* sp, int bytes) {
    if (sp - exec->pStack < bytes) return VM_StackOverflow(exec);
    return sp - bytes;
}
// True when `bytes` are on the stack; otherwise a machine error.
bool VM_StackUnderflow(VMExec* exec);
inline bool VM_Has(VMExec* exec, const uint8_t* sp, int64_t bytes) {
    if (exec->pFrameBase - sp >= bytes) return true;
    return VM_StackUnderflow(exec);
}

// Kinds whose payload is no reference.
inline bool VM_PlainKind(uint32_t kind) {
    kind &= MASK_KIND_RVALUE;
    // A real, the commonest, by one test before the others.
    if (kind == VALUE_REAL) return true;
    // The small kinds by a bit each: one test where a chain of compares
    // stood on the hot paths.
    constexpr uint32_t kPlain = 1u << VALUE_REAL | 1u << VALUE_INT32 | 1u << VALUE_INT64 | 1u << VALUE_BOOL |
                                1u << VALUE_UNDEFINED | 1u << VALUE_NULL;
    return kind < 32 ? ((kPlain >> kind) & 1) != 0 : kind == VALUE_UNSET;
}

// ---------------------------------------------------------------------------
// Writes: each sets the marks of the cells it covers.

inline void VM_ClearMarks(VMExec* exec, uint8_t* p, int bytes) {
    std::memset(&VM_Mark(exec, p), MARK_NONE, static_cast<size_t>(bytes) >> 2);
}
inline void VM_WriteI32(VMExec* exec, uint8_t* p, int32_t v) {
    std::memcpy(p, &v, 4);
    VM_Mark(exec, p) = MARK_NONE;
}
inline void VM_WriteF32(VMExec* exec, uint8_t* p, float v) {
    std::memcpy(p, &v, 4);
    VM_Mark(exec, p) = MARK_NONE;
}
inline void VM_WriteI64(VMExec* exec, uint8_t* p, int64_t v) {
    std::memcpy(p, &v, 8);
    uint8_t* m = &VM_Mark(exec, p);
    m[0] = m[1] = MARK_NONE;
}
inline void VM_WriteF64(VMExec* exec, uint8_t* p, double v) {
    std::memcpy(p, &v, 8);
    uint8_t* m = &VM_Mark(exec, p);
    m[0] = m[1] = MARK_NONE;
}
// Stores a value the stack now owns (its references move in). Values move
// about the stack as bytes, so a stack item is never an array's owner: an
// array whose owner was the temporary being stored loses its owner.
inline void VM_WriteValue(VMExec* exec, uint8_t* p, const RValue& v) {
    if ((v.kind & MASK_KIND_RVALUE) == VALUE_ARRAY && v.pRefArray != nullptr && v.pRefArray->m_Owner == &v)
        v.pRefArray->m_Owner = nullptr;
    // Field by field: a value is mostly built field by field just before,
    // and one 16-byte load of it could not be forwarded from those stores.
    std::memcpy(p, &v.v64, 8);
    std::memcpy(p + 8, &v.flags, 4);
    std::memcpy(p + 12, &v.kind, 4);
    // The four marks in one store: a value moved on whole (a return) reads
    // them in one piece, which a store of single bytes could not feed.
    static constexpr uint8_t kValueMarks[4] = {MARK_VALUE, MARK_NONE, MARK_NONE, MARK_NONE};
    std::memcpy(&VM_Mark(exec, p), kValueMarks, 4);
}
inline void VM_WriteString(VMExec* exec, uint8_t* p, RefString* record) {
    uint32_t handle = VMString_New(record);
    std::memcpy(p, &handle, 4);
    VM_Mark(exec, p) = MARK_STRING;
}

// Pops `bytes` that are read as plain data: a value or string the machine
// wrote there is released rather than left without an owner.
void VM_DropMarked(VMExec* exec, uint8_t* p, int bytes);
inline void VM_Drop(VMExec* exec, uint8_t* p, int bytes) {
    uint8_t* m = &VM_Mark(exec, p);
    // The commonest: one value without references (an argument or result),
    // its four marks read as one word (the first in its low byte).
    static_assert(MARK_NONE == 0 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "the first mark is the low byte");
    uint32_t marks;
    std::memcpy(&marks, m, 4);
    if (bytes == 16 && marks == MARK_VALUE) {
        uint32_t kind;
        std::memcpy(&kind, p + 12, 4);
        if (VM_PlainKind(kind)) {
            m[0] = MARK_NONE;
            return;
        }
    }
    for (int i = 0; i < (bytes >> 2); ++i)
        if (m[i] != MARK_NONE) return VM_DropMarked(exec, p, bytes);
}

// A block of the live stack moves as bytes only when no value straddles the
// edges of its pieces: `cuts` are offsets from p (ascending, the last the
// block's end) at which the pieces are cut. False after a machine error.
bool VM_CheckCuts(VMExec* exec, const uint8_t* p, const int* cuts, int count);
// Moves `bytes` from `from` to `to` with their marks.
void VM_MoveCells(VMExec* exec, uint8_t* to, const uint8_t* from, int bytes);

// ---------------------------------------------------------------------------
// Reads.

inline int32_t VM_ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float VM_ReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline int64_t VM_ReadI64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline double VM_ReadF64(const uint8_t* p) {
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

// Reads the value at p without taking it. False (after a machine error,
// naming `what`) for bytes the machine did not write as a value whose kind
// would carry a reference.
bool VM_BadValue(VMExec* exec, const char* what);
// Values on the stack are read field by field, for the same reason as they
// are written so.
inline void VM_LoadValue(const uint8_t* p, RValue* out) {
    std::memcpy(&out->v64, p, 8);
    std::memcpy(&out->flags, p + 8, 4);
    std::memcpy(&out->kind, p + 12, 4);
}
inline bool VM_PeekValue(VMExec* exec, const uint8_t* p, RValue* out, const char* what) {
    VM_LoadValue(p, out);
    if (VM_Mark(exec, p) == MARK_VALUE || VM_PlainKind(out->kind)) return true;
    return VM_BadValue(exec, what);
}
// Consuming 16 bytes at p as a value: a value the machine wrote there has
// no other mark among its cells, so clearing its own is enough; any other
// bytes may overlap what the machine wrote, which is released first.
inline void VM_ConsumeValueCells(VMExec* exec, uint8_t* p) {
    uint8_t& mark = VM_Mark(exec, p);
    if (mark == MARK_VALUE)
        mark = MARK_NONE;
    else
        VM_Drop(exec, p, 16);
}
// The same as VM_PeekValue, taking the value (its references move to `out`).
inline bool VM_TakeValue(VMExec* exec, uint8_t* p, RValue* out, const char* what) {
    if (!VM_PeekValue(exec, p, out, what)) return false;
    VM_ConsumeValueCells(exec, p);
    return true;
}
// The string record of the item at p, taking its reference (null for a
// missing string or bytes that were not written as one).
inline RefString* VM_TakeString(VMExec* exec, uint8_t* p) {
    uint8_t& mark = VM_Mark(exec, p);
    if (mark != MARK_STRING) {
        VM_Drop(exec, p, 4);
        return nullptr;
    }
    mark = MARK_NONE;
    return VMString_Take(static_cast<uint32_t>(VM_ReadI32(p)));
}
inline RefString* VM_PeekString(VMExec* exec, const uint8_t* p) {
    if (VM_Mark(exec, p) != MARK_STRING) return nullptr;
    return VMString_Peek(static_cast<uint32_t>(VM_ReadI32(p)));
}
inline void VM_ReleaseString(VMExec* exec, uint8_t* p) {
    uint8_t& mark = VM_Mark(exec, p);
    if (mark != MARK_STRING) {
        VM_Drop(exec, p, 4);
        return;
    }
    mark = MARK_NONE;
    VMString_Release(static_cast<uint32_t>(VM_ReadI32(p)));
}
// Releases a value item of 16 bytes at p (consumed as a value).
inline void VM_ReleaseValue(VMExec* exec, uint8_t* p) {
    uint8_t& mark = VM_Mark(exec, p);
    if (mark == MARK_VALUE) {
        RValue v;
        std::memcpy(&v, p, 16);
        mark = MARK_NONE;
        FREE_RValue(&v);
    } else {
        VM_Drop(exec, p, 16);
    }
}
// The text of a string record ("" when missing).
inline const char* VM_Text(const RefString* record) {
    return record != nullptr && record->m_thing != nullptr ? record->m_thing : "";
}
