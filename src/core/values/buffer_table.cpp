// The script buffer table (see buffer_table.h).
#include "core/values/buffer_table.h"

#include <memory>
#include <vector>

#include "core/base/error.h"

namespace {

// The table owns each buffer; a null entry is a free slot, and a buffer's index in this vector is
// its script handle.
std::vector<std::unique_ptr<IBuffer>> g_Buffers;
// The serial of the buffer each slot holds (0 for a free slot), from a count
// that never repeats in a run: a slot reused by a new buffer gets a new one.
std::vector<uint64_t> g_Serials;
// Pre-incremented in Store, so the first serial is 1 and 0 can mean a free slot.
uint64_t g_NextSerial = 0;

bool InTable(int index) {
    return index >= 0 && index < static_cast<int>(g_Buffers.size());
}

// Returns the lowest null slot; when none is free, grows the table (0 to 32, then 32 to 64) and
// returns the old size, the first new slot.
int FreeSlot() {
    for (size_t i = 0; i < g_Buffers.size(); ++i)
        if (!g_Buffers[i]) return static_cast<int>(i);
    const size_t old = g_Buffers.size();
    g_Buffers.resize(old == 0 ? 32 : old * 2);
    // Serials grow in step so both vectors always share indices.
    g_Serials.resize(g_Buffers.size());
    return static_cast<int>(old);
}

int Store(int slot, std::unique_ptr<IBuffer> buffer) {
    g_Buffers[slot] = std::move(buffer);
    g_Serials[slot] = ++g_NextSerial;
    return slot;
}

} // namespace

int CreateBuffer(int size, eBuffer_Format format, int alignment) {
    if (format < eBuffer_Format_Fixed || format > eBuffer_Format_VBuffer) {
        ZQError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                "buffer_vbuffer");
        return -1;
    }
    const int slot = FreeSlot();
    // The fast format has its own class; every other accepted format shares Buffer_Standard.
    if (format == eBuffer_Format_Fast) return Store(slot, std::make_unique<Buffer_Fast>(size, alignment));
    return Store(slot, std::make_unique<Buffer_Standard>(size, format, alignment));
}

int AllocateIBuffer(void* memory, int size, bool owns) {
    const int slot = FreeSlot();
    return Store(slot, std::make_unique<Buffer_Standard>(memory, size, eBuffer_Format_Fixed, 1, owns));
}

IBuffer* GetIBuffer(int index) {
    return InTable(index) ? g_Buffers[index].get() : nullptr;
}

uint64_t BufferTable_Serial(int index) {
    return InTable(index) && g_Buffers[index] ? g_Serials[index] : 0;
}

void FreeIBuffer(int index) {
    if (!InTable(index)) return;
    // Resetting deletes the buffer, and serial 0 makes BufferTable_Serial report the slot free.
    g_Buffers[index].reset();
    g_Serials[index] = 0;
}

bool DeleteBufferIfUnused(int index) {
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr || buffer->UseCount() > 0) return false;
    FreeIBuffer(index);
    return true;
}

int BufferTable_Count() {
    return static_cast<int>(g_Buffers.size());
}

void BufferTable_Reset() {
    // The serial counter is not reset, so serials stay unique across resets, and the next FreeSlot
    // starts again at 32 slots.
    g_Buffers.clear();
    g_Serials.clear();
}
