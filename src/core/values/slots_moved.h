// A count raised whenever an object's slot array moves or is freed (the
// slots grow into a new block, the variables are released, the object is
// deleted): whoever keeps a pointer into an object's slots across code that
// may add or drop variables (the bytecode machine's fused steps across a
// built-in call) reads it again when the count changed. Atomic: the
// collector's thread frees swept objects' variables. Kept apart from
// object_base.h, which nearly every file includes.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> g_objectSlotsMoved;

inline void Object_NoteSlotsMoved() {
    g_objectSlotsMoved.fetch_add(1, std::memory_order_relaxed);
}
inline uint32_t Object_SlotsMoved() {
    return g_objectSlotsMoved.load(std::memory_order_relaxed);
}
