// The script buffer table: buffers are named by the index of their slot.
// Scripts, the sound system (buffer sounds, recording) and other subsystems
// create, find and free buffers through it. The table owns its buffers; a
// freed slot is reused by the next buffer, lowest first.
#pragma once

#include <cstdint>

#include "core/values/buffer.h"

// A new buffer in the lowest free slot (the table starts at 32 slots and
// doubles); its index. An unknown format is a fatal script error and stores
// nothing.
int CreateBuffer(int size, eBuffer_Format format, int alignment);
// A new fixed buffer (alignment 1) over the caller's memory in the lowest
// free slot, freeing the memory with the buffer when `owns`; its index.
int AllocateIBuffer(void* memory, int size, bool owns);
// The buffer in that slot; null for an index outside the table or a free slot.
IBuffer* GetIBuffer(int index);
// Which buffer the slot holds: a number that no other buffer of the run had,
// or 0 for a free slot or an index outside the table. Work that names a
// buffer by index and runs later (an asynchronous load) keeps it, so that a
// buffer made in the slot meanwhile is not taken for the one it named.
uint64_t BufferTable_Serial(int index);
// Deletes the buffer in that slot (if any) and frees the slot, whatever its
// use count: callers that honour outside users ask DeleteBufferIfUnused.
void FreeIBuffer(int index);
// The script's delete: false (and the buffer kept) while outside users hold
// it, or when the index names no buffer.
bool DeleteBufferIfUnused(int index);
// Slots in the table (free ones included).
int BufferTable_Count();
// Every buffer deleted and the table emptied (tests, and a fresh load).
void BufferTable_Reset();
