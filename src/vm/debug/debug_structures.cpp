// The debugger's view of data structures: pages of at most 50 entries of a
// list, stack, queue, priority queue, map or grid, and the replacement of one
// entry (a poke); and the call stack as "debug_get_callstack" gives it.
//
// What must stay true: a handle is only ever an index into its own table; a
// page's header never counts an entry the page does not write (a first entry
// past the end gives count 0, not a negative count a peer would read as four
// billion entries); maps are read and poked under the data-structure lock,
// since asynchronous events fill them from other threads.
#include <cstdio>
#include <span>

#include "core/base/console.h"
#include "core/base/stack_trace.h"
#include "core/registries/function_table.h"
#include "core/values/ref_string.h"
#include "core/values/result_builders.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "data/ds_tables.h"
#include "vm/debug/debug_state.h"
#include "vm/interpreter.h"

namespace {

constexpr int64_t kPageEntries = 50;
constexpr int64_t kGridPageCells = 400;
constexpr uint32_t kInvalidPage = 0xFFFFFFFFu;

using Function_Data_Structures::thegrids;
using Function_Data_Structures::theprio;
using Function_Data_Structures::thequeues;
using Function_Data_Structures::thestacks;

int64_t FirstOrZero(int64_t first) {
    return first < 0 ? 0 : first;
}

} // namespace

uint32_t VM::DSPageCount(int64_t size, int64_t first) {
    if (first < 0) return size <= kPageEntries ? static_cast<uint32_t>(size) : 0;
    if (first >= size) return 0;
    const int64_t left = size - first;
    return static_cast<uint32_t>(left <= kPageEntries ? left : kPageEntries);
}

void VM::WriteDSSizeCount(IBuffer* buffer, int64_t size, int64_t first) {
    VMDbg_U32(buffer, static_cast<uint32_t>(size));
    VMDbg_U32(buffer, DSPageCount(size, first));
}

void VM::GetDSList(IBuffer* buffer, int64_t handle, int64_t first) {
    const CDS_List* list = thelists.Get(handle);
    if (list == nullptr) return VMDbg_U32(buffer, kInvalidPage);
    WriteDSSizeCount(buffer, list->Size(), first);
    const uint32_t count = DSPageCount(list->Size(), first);
    first = FirstOrZero(first);
    for (uint32_t i = 0; i < count; ++i) WriteRValueToBuffer(list->GetValue(first + i), buffer);
}

void VM::GetDSStack(IBuffer* buffer, int64_t handle, int64_t first) {
    CDS_Stack* stack = thestacks.Get(handle);
    if (stack == nullptr) return VMDbg_U32(buffer, kInvalidPage);
    WriteDSSizeCount(buffer, stack->Size(), first);
    const uint32_t count = DSPageCount(stack->Size(), first);
    first = FirstOrZero(first);
    // Elements lie bottom first, so the entry k below the top is Top() - k.
    for (uint32_t i = 0; i < count; ++i) WriteRValueToBuffer(stack->Top() - (first + i), buffer);
}

void VM::GetDSQueue(IBuffer* buffer, int64_t handle, int64_t first) {
    const CDS_Queue* queue = thequeues.Get(handle);
    if (queue == nullptr) return VMDbg_U32(buffer, kInvalidPage);
    WriteDSSizeCount(buffer, queue->Size(), first);
    const uint32_t count = DSPageCount(queue->Size(), first);
    first = FirstOrZero(first);
    for (uint32_t i = 0; i < count; ++i)
        WriteRValueToBuffer(queue->Slot(static_cast<int>(queue->HeadIndex() + first + i)), buffer);
}

void VM::GetDSPriority(IBuffer* buffer, int64_t handle, int64_t first) {
    CDS_Priority* priority = theprio.Get(handle);
    if (priority == nullptr) return VMDbg_U32(buffer, kInvalidPage);
    WriteDSSizeCount(buffer, priority->Size(), first);
    const uint32_t count = DSPageCount(priority->Size(), first);
    first = FirstOrZero(first);
    for (uint32_t i = 0; i < count; ++i) {
        WriteRValueToBuffer(priority->ValueAt(first + i), buffer);
        VMDbg_F64(buffer, REAL_RValue(priority->PriorityAt(first + i)));
    }
}

void VM::GetDSMap(IBuffer* buffer, int64_t handle, int64_t first) {
    DS_AutoMutex lock;
    const CDS_Map* map = themaps.Get(handle);
    if (map == nullptr) return VMDbg_U32(buffer, kInvalidPage);
    WriteDSSizeCount(buffer, map->Size(), first);
    const uint32_t count = DSPageCount(map->Size(), first);
    first = FirstOrZero(first);
    const DsMapEntry* entry = map->First();
    for (int64_t skip = 0; skip < first && entry != nullptr; ++skip) entry = entry->next;
    for (uint32_t i = 0; i < count; ++i) {
        // The count comes from the size, so a map whose walk is shorter (it
        // never is while the lock is held) says so rather than writing junk.
        if (entry == nullptr) {
            dbg_csol->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(),
                             static_cast<int>(first), static_cast<int>(count));
            continue;
        }
        WriteRValueToBuffer(&entry->key, buffer);
        WriteRValueToBuffer(&entry->value, buffer);
        entry = entry->next;
    }
}

void VM::GetDSGrid(IBuffer* buffer, int64_t handle, int64_t firstColumn) {
    CDS_Grid* grid = thegrids.Get(handle);
    if (grid == nullptr) return VMDbg_U32(buffer, kInvalidPage);
    const int64_t width = grid->Width();
    const int64_t height = grid->Height();
    int64_t columns = 0;
    if (firstColumn < 0) {
        firstColumn = 0;
        columns = width * height <= kGridPageCells ? width : 0;
    } else {
        columns = firstColumn < width ? 1 : 0;
    }
    VMDbg_U32(buffer, static_cast<uint32_t>(width));
    VMDbg_U32(buffer, static_cast<uint32_t>(height));
    VMDbg_U32(buffer, static_cast<uint32_t>(columns));
    for (int64_t x = firstColumn; x < firstColumn + columns; ++x)
        for (int64_t y = 0; y < height; ++y)
            WriteRValueToBuffer(grid->Cell(static_cast<int>(x), static_cast<int>(y)), buffer);
}

bool VM::PokeDSList(int64_t handle, int64_t position, const RValue* value) {
    CDS_List* list = thelists.Get(handle);
    RValue* slot = list != nullptr ? list->GetValue(position) : nullptr;
    if (slot == nullptr) return false;
    DS_StoreCopy(slot, value);
    return true;
}

bool VM::PokeDSStack(int64_t handle, int64_t position, const RValue* value) {
    CDS_Stack* stack = thestacks.Get(handle);
    if (stack == nullptr || position < 0 || position >= stack->Size()) return false;
    DS_StoreCopy(stack->Top() - position, value);
    return true;
}

bool VM::PokeDSQueue(int64_t handle, int64_t position, const RValue* value) {
    CDS_Queue* queue = thequeues.Get(handle);
    if (queue == nullptr || position < 0 || position >= queue->Size()) return false;
    DS_StoreCopy(const_cast<RValue*>(queue->Slot(static_cast<int>(queue->HeadIndex() + position))), value);
    return true;
}

bool VM::PokeDSPriority(int64_t handle, int64_t position, const RValue* value) {
    CDS_Priority* priority = theprio.Get(handle);
    RValue* slot = priority != nullptr ? priority->ValueAt(position) : nullptr;
    if (slot == nullptr) return false;
    DS_StoreCopy(slot, value);
    return true;
}

bool VM::PokeDSMap(int64_t handle, int64_t position, const RValue* value) {
    DS_AutoMutex lock;
    CDS_Map* map = themaps.Get(handle);
    if (map == nullptr || position < 0 || position >= map->Size()) return false;
    DsMapEntry* entry = map->First();
    for (int64_t i = 0; i < position && entry != nullptr; ++i) entry = entry->next;
    if (entry == nullptr) return false;
    DS_StoreCopy(&entry->value, value);
    return true;
}

bool VM::PokeDSGrid(int64_t handle, int64_t column, int64_t row, const RValue* value) {
    CDS_Grid* grid = thegrids.Get(handle);
    return grid != nullptr && grid->Set(column, row, value);
}

const VMCallStack* vmGetCallStack() {
    static const VMCallStack s_empty;
    return &s_empty;
}

// ---------------------------------------------------------------------------
// debug_get_callstack: one row with an element per node of the compiled
// stack trace; the head (the innermost node, the caller's own) is left out,
// each further node gives "name" or "name:line+1", and the last element
// stays the real 0.

namespace {

BUILTIN(F_DebugGetCallstack) {
    int nodes = 0;
    const SZQStackTrace* head = g_ppZQStackTrace != nullptr ? *g_ppZQStackTrace : nullptr;
    for (const SZQStackTrace* node = head; node != nullptr; node = node->pPrev) ++nodes;
    FREE_RValue(&result);
    RValue* row = CreateArrayRow(&result, nodes > 0 ? nodes : 1);
    if (row == nullptr) return;
    int i = 0;
    for (const SZQStackTrace* node = head != nullptr ? head->pPrev : nullptr; node != nullptr;
         node = node->pPrev, ++i) {
        const char* name = node->pName != nullptr ? node->pName : "";
        if (node->line < 0) {
            ZQCreateString(&row[i], name);
        } else {
            char text[1024];
            std::snprintf(text, sizeof text, "%s:%d", name, node->line + 1);
            ZQCreateString(&row[i], text);
        }
    }
    row[i].kind = VALUE_REAL;
    row[i].val = 0.0;
}

const BuiltinRow kVM[] = {
    {"debug_get_callstack", 0, F_DebugGetCallstack},
};

} // namespace

std::span<const BuiltinRow> VM_CallStackBuiltins() {
    return kVM;
}
