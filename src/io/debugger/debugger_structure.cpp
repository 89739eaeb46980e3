// The game-structure packet (command 2): what the tools map names and source
// lines to code positions with. Sections in order: the version and
// platform, the code blocks, the object types with their events, scripts,
// names (built-in functions and variables, globals, instance variables,
// function locals, strings), rooms with their creation code, timelines.
//
// Code handles: a block with bytecode is named by its bytecode's address,
// the key breakpoints take; a block that runs a compiled function has no
// bytecode and is named by its index with the top bit set, a stable value
// that is never an address and that no breakpoint accepts.
#include <cstdint>

#include "core/base/console.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/buffer.h"
#include "core/values/code.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "io/debugger.h"
#include "io/network/socket.h"
#include "model/datafile/game_file.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "model/objects/timeline.h"
#include "room/room.h"
#include "room/room_table.h"
#include "vm/debug/debug_state.h"
#include "world/run/debug_info.h"

namespace {

// Builds the reply to the structure request: Debug_SendGameStructure writes a header and then one
// tagged section after another, each filled by one helper here. Most lists reserve a count slot
// with VMDbg_BeginCount and fill it with VMDbg_EndCount after the walk, because null entries are
// skipped and the total is not known in advance. The function, room and timeline lists write their
// counts first instead. Code is referred to as a code index paired with a 64-bit handle from
// CodeHandle. At the end the reply's length is patched and the reply is sent on the socket.
constexpr uint64_t kCompiledHandle = uint64_t{1} << 63;
// The string table has no address here; it is named by this constant.
constexpr uint64_t kStringTableHandle = kCompiledHandle | 0x7FFFFFFFu;
// Strings of the data file's table the section walks at most.
constexpr int kMaxStrings = 1 << 24;

// Packs four characters big-endian into one word, first character in the top byte, so "ABCD" gives
// 0x41424344.
constexpr uint32_t Tag(const char (&t)[5]) {
    return static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 |
           static_cast<uint32_t>(t[2]) << 8 | static_cast<uint32_t>(t[3]);
}

// A block counts as bytecode only when it has a VM with a buffer and a positive size; an empty
// buffer is treated like a compiled function.
bool HasBytecode(const CCode* code) {
    return code->m_pVM != nullptr && code->m_pVM->m_pBuffer != nullptr && code->m_pVM->m_size > 0;
}

// Null code gives 0. A compiled block with index 5 gives 0x8000000000000005, and since the index
// is cast to 32 bits first, -1 would give 0x80000000FFFFFFFF.
uint64_t CodeHandle(const CCode* code) {
    if (code == nullptr) return 0;
    if (HasBytecode(code)) return reinterpret_cast<uintptr_t>(code->m_pVM->m_pBuffer);
    return kCompiledHandle | static_cast<uint32_t>(code->m_codeIndex);
}

// Walks the linked list of code blocks. Each entry is its index and name, then a byte count
// followed by the bytes padded with zeros to a multiple of four. A block that sits inside a parent
// (nonzero offset) or has no bytecode sends a size of 0, so its bytes are not repeated.
void AddVMCodeBuffers(IBuffer* b) {
    const int at = VMDbg_BeginCount(b);
    uint32_t count = 0;
    for (const CCode* code = g_pFirstCode; code != nullptr; code = code->m_pNext, ++count) {
        VMDbg_U32(b, static_cast<uint32_t>(code->m_codeIndex));
        VMDbg_String(b, code->m_pName);
        if (code->m_offsetInParent != 0 || !HasBytecode(code)) {
            VMDbg_U32(b, 0);
            continue;
        }
        const auto n = static_cast<uint32_t>(code->m_pVM->m_size);
        VMDbg_U32(b, n);
        VMDbg_Bytes(b, code->m_pVM->m_pBuffer, n);
        static const uint8_t kZeros[4] = {};
        // For example, 10 bytes get 2 zero bytes and 12 bytes get none.
        if (n % 4 != 0) VMDbg_Bytes(b, kZeros, 4 - n % 4);
    }
    VMDbg_EndCount(b, at, count);
    dbg_csol->Output("%d code buffers added (%d)\n", static_cast<int>(count), b->Tell());
}

// Per object this writes the index, the low three flag bits, sprite, mask, depth, parent and name,
// then for each event kind the number of filled slots followed by those events. Slot numbers are
// kept, so a kind with events in slots 0 and 3 sends count 2 and then slots 0 and 3.
void TraverseObjects(IBuffer* b) {
    const int at = VMDbg_BeginCount(b);
    uint32_t count = 0;
    for (int index = 0; index < g_ObjectNumber; ++index) {
        const CObjectVT* type = Object_Data(index);
        if (type == nullptr) continue;
        ++count;
        VMDbg_U32(b, static_cast<uint32_t>(type->m_index));
        VMDbg_U32(b, type->m_flags & 7u);
        VMDbg_U32(b, static_cast<uint32_t>(type->m_spriteIndex));
        VMDbg_U32(b, static_cast<uint32_t>(type->m_maskIndex));
        VMDbg_U32(b, static_cast<uint32_t>(type->m_depth));
        VMDbg_U32(b, static_cast<uint32_t>(type->m_parentIndex));
        VMDbg_String(b, type->m_pName);
        for (int kind = 0; kind < EVENT_TYPE_COUNT; ++kind) {
            // A kind with no event array is sent as zero events.
            const int slots = type->m_events[kind] != nullptr ? type->m_eventCount[kind] : 0;
            uint32_t used = 0;
            for (int k = 0; k < slots; ++k)
                if (type->m_events[kind][k] != nullptr) ++used;
            VMDbg_U32(b, used);
            for (int k = 0; k < slots; ++k) {
                const CEvent* event = type->m_events[kind][k];
                if (event == nullptr) continue;
                const CCode* code = event->m_pCode;
                VMDbg_U32(b, static_cast<uint32_t>(k));
                // An event without code sends index -1 (as 0xFFFFFFFF), handle 0 and a null name.
                VMDbg_U32(b, static_cast<uint32_t>(code != nullptr ? code->m_codeIndex : -1));
                VMDbg_U64(b, CodeHandle(code));
                VMDbg_String(b, code != nullptr ? code->m_pName : nullptr);
            }
        }
    }
    VMDbg_EndCount(b, at, count);
}

// A script without code still gets handles when its own index is not negative: they are compiled
// handles built from that index. The second handle adds the script's offset in its parent block,
// giving where the script starts inside shared bytecode. A negative index sends no handles, only
// the index and the name.
void AddScripts(IBuffer* b) {
    const int at = VMDbg_BeginCount(b);
    uint32_t count = 0;
    for (int i = 0; i < Script_Main_number && Script_Main_items != nullptr; ++i) {
        const CScript* script = Script_Main_items[i];
        if (script == nullptr) continue;
        ++count;
        const CCode* code = script->GetCode();
        const int32_t index = code != nullptr ? code->m_codeIndex : script->m_codeIndex;
        VMDbg_U32(b, static_cast<uint32_t>(index));
        if (index >= 0) {
            const uint64_t handle =
                code != nullptr ? CodeHandle(code) : kCompiledHandle | static_cast<uint32_t>(index);
            VMDbg_U64(b, handle);
            VMDbg_U64(b, handle + static_cast<uint64_t>(code != nullptr ? code->m_offsetInParent : 0));
        }
        VMDbg_String(b, script->m_pName);
    }
    VMDbg_EndCount(b, at, count);
}

// Writes the slot plus base and then the name for each non-null slot. The bases keep the id ranges
// apart: instance slot 7 goes out as 100007, while globals keep their slot number.
void AddNames(IBuffer* b, const cARRAY_OF_POINTERS& names, int32_t base) {
    const int at = VMDbg_BeginCount(b);
    uint32_t count = 0;
    for (int32_t slot = 0; slot < names.m_count; ++slot) {
        const char* name = names.Get(slot);
        if (name == nullptr) continue;
        ++count;
        VMDbg_U32(b, static_cast<uint32_t>(base + slot));
        VMDbg_String(b, name);
    }
    VMDbg_EndCount(b, at, count);
}

// The function and built-in lists are a count and then names, with no ids, so an entry is known
// only by its position.
void AddFunctionNames(IBuffer* b) {
    const int32_t functions = the_functions != nullptr && the_numb > 0 ? the_numb : 0;
    VMDbg_U32(b, static_cast<uint32_t>(functions));
    for (int32_t i = 0; i < functions; ++i) VMDbg_String(b, the_functions[i].f_name);
    // When g_isNimbar is set, the built-in variable list and the string table are both left out.
    if (!g_isNimbar) {
        int32_t named = 0;
        for (int32_t i = 0; i < builtin_numb; ++i)
            if (builtin_variables[i].f_name != nullptr) ++named;
        VMDbg_U32(b, static_cast<uint32_t>(named));
        for (int32_t i = 0; i < named; ++i) VMDbg_String(b, builtin_variables[i].f_name);
    }
    AddNames(b, g_VarNamesGlobal, 0);
    AddNames(b, g_VarNamesInstance, 100000);
    const int32_t withLocals = g_localVariableNamesForFunctions != nullptr ? g_numFunctionsForLocalVars : 0;
    VMDbg_U32(b, static_cast<uint32_t>(withLocals > 0 ? withLocals : 0));
    for (int32_t f = 0; f < withLocals; ++f) {
        const SLocalNames& locals = g_localVariableNamesForFunctions[f];
        const int32_t n = locals.m_ppNames != nullptr && locals.m_count > 0 ? locals.m_count : 0;
        VMDbg_String(b, locals.m_pFunctionName);
        VMDbg_U32(b, static_cast<uint32_t>(n));
        for (int32_t j = 0; j < n; ++j) {
            // Locals are numbered from 200000 again in each function, so the same id recurs and
            // only the function name written before it tells them apart.
            VMDbg_U32(b, static_cast<uint32_t>(200000 + j));
            VMDbg_String(b, locals.m_ppNames[j]);
        }
    }
    if (!g_isNimbar) {
        VMDbg_U64(b, kStringTableHandle);
        int strings = 0;
        while (strings < kMaxStrings && GameData_String(strings) != nullptr) ++strings;
        VMDbg_U32(b, static_cast<uint32_t>(strings));
        for (int i = 0; i < strings; ++i) VMDbg_String(b, GameData_String(i));
    }
}

// Per room: the name, then the creation code's index and handle, or 0xFFFFFFFF alone when there is
// none, then a counted list of the room's instances that have creation code.
void AddCreationCode(IBuffer* b) {
    const int rooms = Room_Number() > 0 ? Room_Number() : 0;
    VMDbg_U32(b, static_cast<uint32_t>(rooms));
    int named = 0; // the debug file names instances with creation code in this order
    for (int r = 0; r < rooms; ++r) {
        const CRoom* room = Room_Data(r);
        VMDbg_String(b, room != nullptr ? room->m_pName : nullptr);
        if (room != nullptr && room->m_pCreationCode != nullptr) {
            VMDbg_U32(b, static_cast<uint32_t>(room->m_pCreationCode->m_codeIndex));
            VMDbg_U64(b, CodeHandle(room->m_pCreationCode));
        } else {
            VMDbg_U32(b, 0xFFFFFFFFu);
        }
        const int at = VMDbg_BeginCount(b);
        uint32_t count = 0;
        if (room != nullptr && room->m_pStorage != nullptr) {
            for (const RoomStoredInstance& inst : room->m_pStorage->instances) {
                // Skips instances with no object, a code number outside the code table, or an
                // empty table slot.
                if (inst.object < 0 || inst.code == -1 || inst.code < 0 || inst.code >= g_nCodeCurrEntry ||
                    g_ppCodeEntries == nullptr || g_ppCodeEntries[inst.code] == nullptr)
                    continue;
                const CCode* code = g_ppCodeEntries[inst.code];
                ++count;
                VMDbg_U32(b, static_cast<uint32_t>(code->m_codeIndex));
                VMDbg_U64(b, CodeHandle(code));
                // The counter goes up only for instances that are sent and runs across all rooms
                // without being reset per room.
                VMDbg_String(b, DebugInfo_InstanceName(named++));
                VMDbg_U32(b, static_cast<uint32_t>(inst.object));
            }
        }
        VMDbg_EndCount(b, at, count);
    }
}

// Per timeline: its name (null when the timeline is missing), its moment count, then the step,
// code index and handle for each moment.
void AddTimelineCode(IBuffer* b) {
    const int timelines = TimeLine_Number() > 0 ? TimeLine_Number() : 0;
    VMDbg_U32(b, static_cast<uint32_t>(timelines));
    for (int t = 0; t < timelines; ++t) {
        CTimeLine* line = TimeLine_Data(t);
        VMDbg_String(b, line != nullptr ? TimeLine_Name(t) : nullptr);
        const int moments = line != nullptr ? line->GetCount() : 0;
        VMDbg_U32(b, static_cast<uint32_t>(moments));
        for (int m = 0; m < moments; ++m) {
            const TimeLineEntry entry = line->GetEvent(m);
            const CCode* code = nullptr;
            // An entry that is zero or a script has no event code here, so it sends index -1 and
            // handle 0.
            if (entry != 0 && !TimeLine_EntryIsScript(entry))
                code = reinterpret_cast<const CEvent*>(entry)->m_pCode;
            VMDbg_U32(b, static_cast<uint32_t>(line->GetStep(m)));
            VMDbg_U32(b, static_cast<uint32_t>(code != nullptr ? code->m_codeIndex : -1));
            VMDbg_U64(b, CodeHandle(code));
        }
    }
}

} // namespace

void Debug_SendGameStructure(zqSocket* socket, IBuffer* reply) {
    // The header is the magic, a zero word and the command number 2; the version section that
    // follows carries 6 and the platform number.
    VMDbg_U32(reply, kDebugMagic);
    VMDbg_U32(reply, 0);
    VMDbg_U32(reply, 2);
    VMDbg_U32(reply, Tag("VER_"));
    VMDbg_U32(reply, 6);
    VMDbg_U32(reply, 1); // this platform's number
    VMDbg_U32(reply, Tag("CODE"));
    AddVMCodeBuffers(reply);
    VMDbg_U32(reply, Tag("OBJ_"));
    TraverseObjects(reply);
    VMDbg_U32(reply, Tag("SCRT"));
    AddScripts(reply);
    VMDbg_U32(reply, Tag("FUNC"));
    AddFunctionNames(reply);
    VMDbg_U32(reply, Tag("CCOD"));
    AddCreationCode(reply);
    VMDbg_U32(reply, Tag("TMLN"));
    AddTimelineCode(reply);
    // The reply's length is patched in before sending, and the size printed is the value that
    // patch returns.
    dbg_csol->Output("Debug_SendGameStructure: packet size %d\n", Debug_PatchReplyLength(reply));
    Debug_SendReply(socket, reply);
}
