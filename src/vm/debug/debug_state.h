// What the debugger link asks of the interpreter: the state of the running
// game written into a reply buffer (value records, variable lists, counts,
// instance records), pages of data structures and the replacement of one of
// their entries, and the call stack as scripts see it.
//
// What must stay true: every field is little-endian and of the width the
// debugger reads; every handle names a slot of its own table and is checked
// there, never taken as an address; a page never promises more entries than
// it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/values/rvalue.h"

class IBuffer;
class CInstance;
class ZQObjectBase;
struct VMExec;

// The raw little-endian writes every writer goes through. The reply grows by
// doubling (a growing buffer's own writes grow it to the exact size each
// time, which for many small writes costs quadratic copying).
void VMDbg_Bytes(IBuffer* b, const void* data, size_t n);
void VMDbg_U32(IBuffer* b, uint32_t v);
void VMDbg_U64(IBuffer* b, uint64_t v);
void VMDbg_F32(IBuffer* b, float v);
void VMDbg_F64(IBuffer* b, double v);
// u32 length of the text plus 1, the text, its NUL; a missing text as "<null>".
void VMDbg_String(IBuffer* b, const char* text);
// A counted block: Begin writes u32 0 and returns where; End writes the count there.
int VMDbg_BeginCount(IBuffer* b);
void VMDbg_EndCount(IBuffer* b, int at, uint32_t count);

namespace VM {

// u32 the kind word, then the payload its kind has (see debug_state.cpp).
void WriteRValueToBuffer(const RValue* value, IBuffer* buffer);

// u32 the sizes of the tables of lists, stacks, maps, queues, priority
// queues and grids, in that order.
void GetStructureCounts(IBuffer* buffer);
// u32 count, then {u32 id, u32 object index} per instance of the running
// room's active list (count 0 when not wanted or no room runs).
void GetAllInstanceIDs(IBuffer* buffer, bool wanted);
// u32 count, then {s32 base + slot, value record} per set local.
void GetLocalVariables(IBuffer* buffer, ZQObjectBase* locals, bool wanted, int base);
// Flag bits of the state records: 0 instance ids, 1 render state, 2 surface
// ids, 3 globals, 4 locals, 5 built-in variables of self, 6 call stack.
// The running game's globals (bit 3), structure counts, instance ids (bit 0).
void GetRuntimeStateRealtime(IBuffer* buffer, int flags);
// The stopped game's full record: the current frame's position, locals,
// self and call stack (or u64 all ones without a frame), then globals, the
// link's output, the counts, instance ids, render states, surfaces and error.
void GetRuntimeState(IBuffer* buffer, int flags);
// u32 38, the render-state dump, draw colour, draw alpha and 3D flag; or u32 0.
void WriteRenderStates(IBuffer* buffer, bool wanted);
// The frame's arguments, then one level per frame outward of it (u32
// 0xFFFFFFFF alone when not wanted).
void WriteCallStack(IBuffer* buffer, VMExec* frame, bool wanted);
// The instance's built-in variables as the debugger's 81-field record.
void WriteInstanceBuiltInVariables(IBuffer* buffer, CInstance* instance);
// u32 count, then {s32 base + slot, value record} per set variable of the
// object's slot map (count 0 for an object without one, or not wanted).
void GetInstanceVariables(IBuffer* buffer, ZQObjectBase* object, bool wanted, int base);
// u32 count, then {s32 slot, value record} per set global below the data
// file's global count.
void GetGlobalVariables(IBuffer* buffer, bool wanted);

// The registered script object whose identity is `handle`, or null.
ZQObjectBase* FindLiveObject(uint64_t handle);
// The array whose identity is `handle` among those the script objects'
// variables hold (nested arrays included, a few levels deep), or null.
RefDynamicArrayOfRValue* FindLiveArray(uint64_t handle);
// u32 count, then {text name, value record} per property name the object
// lists (internal names included); its own value, undefined when it has none.
void GetObjectBaseVariables(IBuffer* buffer, ZQObjectBase* object, bool wanted);

// ---- data-structure pages (debugger kinds: 0 list, 1 map, 2 stack, 3
// queue, 4 priority queue, 5 grid). A page is u32 size, u32 count and count
// entries; an invalid handle gives the single u32 0xFFFFFFFF.

// The header's count for a first entry `first` of a structure of `size`:
// a negative first sends everything when the size is at most 50, else
// nothing; otherwise up to 50 from the first, none past the end.
uint32_t DSPageCount(int64_t size, int64_t first);
void WriteDSSizeCount(IBuffer* buffer, int64_t size, int64_t first);
void GetDSList(IBuffer* buffer, int64_t handle, int64_t first);
void GetDSStack(IBuffer* buffer, int64_t handle, int64_t first);
void GetDSQueue(IBuffer* buffer, int64_t handle, int64_t first);
void GetDSPriority(IBuffer* buffer, int64_t handle, int64_t first);
void GetDSMap(IBuffer* buffer, int64_t handle, int64_t first);
// u32 width, u32 height, u32 columns c, then c columns of cells from row 0.
void GetDSGrid(IBuffer* buffer, int64_t handle, int64_t firstColumn);

// Replace one entry by a copy of value (the usual copy rule); false for an
// invalid handle or a position outside the structure.
bool PokeDSList(int64_t handle, int64_t position, const RValue* value);
bool PokeDSStack(int64_t handle, int64_t position, const RValue* value);
bool PokeDSQueue(int64_t handle, int64_t position, const RValue* value);
bool PokeDSPriority(int64_t handle, int64_t position, const RValue* value);
bool PokeDSMap(int64_t handle, int64_t position, const RValue* value);
bool PokeDSGrid(int64_t handle, int64_t column, int64_t row, const RValue* value);

} // namespace VM

// The fixed, empty call-stack record that script objects made while
// call-stack recording is on keep.
struct VMCallStack {
    int32_t depth = 0;
};
const VMCallStack* vmGetCallStack();
