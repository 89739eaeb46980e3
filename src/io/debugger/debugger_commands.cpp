// The debugger link's packets: the command switch, the request/reply frame
// of the query commands, the ping reply, the breakpoint command, and the
// debug output and tags the ping carries.
//
// What must stay true: every request is read through the checked reader, so
// no read leaves the packet and no count promises more entries than the
// packet's bytes can hold; a request that fails anywhere sends nothing and
// changes nothing (the breakpoint command reads every entry before it sets
// one); a reply is sent whole with its length word patched in.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/os/mutex.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "core/values/ref_string.h"
#include "io/debugger.h"
#include "io/debugger/debugger_expression.h"
#include "io/network/socket.h"
#include "io/profiler.h"
#include "model/instances/instance.h"
#include "render/gl_layer.h"
#include "render/read_back.h"
#include "render/surface.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "vm/breakpoints.h"
#include "vm/debug/debug_state.h"
#include "world/builtins/room_control.h"
#include "world/run/debug_info.h"
#include "world/run/frame_settings.h"

extern float g_DebugFpsSum;
extern int32_t g_DebugFpsCount;
extern char* g_pszDebuggerErrorMsg;

namespace {

enum eDebugCommand : uint32_t {
    eDbg_Ping = 1,
    eDbg_GameStructure = 2,
    eDbg_Stop = 3,
    eDbg_Resume = 4,
    eDbg_Step = 6,
    eDbg_Instances = 7,
    eDbg_ScriptObjects = 8,
    eDbg_Breakpoints = 9,
    eDbg_Watches = 10,
    eDbg_Update = 11,
    eDbg_Arrays = 12,
    eDbg_DataStructures = 13,
    eDbg_Restart = 14,
    eDbg_SelectedInstance = 15,
    eDbg_Buffers = 16,
    eDbg_ChangeEntry = 17,
    eDbg_Textures = 18,
    eDbg_Batch = 19,
    eDbg_Quit = 20,
    eDbg_DebugFile = 21,
};

// The output and tags may be added to by the background thread's server
// (its console lines) while the main thread waits in a dialog.
Mutex& OutputMutex() {
    static Mutex mutex("DebugOutput");
    return mutex;
}

std::vector<char> s_output; // empty until first use, then kDebugOutputSize
int s_outputPos = 0;

struct Tag {
    uint32_t kind;
    std::string text;
};
std::vector<Tag> s_tags;
bool s_tagWarning = false;

void PutU32(IBuffer* b, uint32_t v) {
    uint8_t bytes[4];
    Net_PutWord(bytes, v);
    b->Write(bytes, 1, 4);
}

void PutU16(IBuffer* b, uint16_t v) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    b->Write(bytes, 1, 2);
}

void PutU64(IBuffer* b, uint64_t v) {
    PutU32(b, static_cast<uint32_t>(v));
    PutU32(b, static_cast<uint32_t>(v >> 32));
}

// A string: u32 length (the characters and the NUL), the characters, the NUL.
void PutString(IBuffer* b, const char* text, size_t length) {
    PutU32(b, static_cast<uint32_t>(length + 1));
    if (length > 0) b->Write(text, 1, length);
    const char nul = 0;
    b->Write(&nul, 1, 1);
}

// The heap's bytes in use less the link's own buffers.
uint32_t MemoryFigure(IBuffer* reply) {
    const struct mallinfo2 info = mallinfo2();
    int64_t used = static_cast<int64_t>(info.uordblks) + static_cast<int64_t>(info.hblkhd);
    used -= reply->Size();
    if (g_pServer != nullptr) used -= g_pServer->GetBufferSize();
    used -= static_cast<int64_t>(s_output.size());
    return used > 0 ? static_cast<uint32_t>(used) : 0;
}

// A string from the request: u32 length (the characters and the NUL), then
// that many bytes, all inside the packet. The characters are taken up to the
// first NUL, so a string never reads past its own length.
std::string ReadWireString(ImageReader& request) {
    const uint32_t length = request.U32();
    const auto* bytes = reinterpret_cast<const char*>(request.Bytes(length));
    return std::string(bytes, strnlen(bytes, length));
}

// One entry of a query that asks about several things.
struct QueryItem {
    uint32_t kind;   // command 13's structure kind
    uint32_t id;     // instance, structure or buffer id
    int32_t first;   // first entry, row or page
    uint64_t handle; // object or array identity
};

// Command 17: which entry becomes which value.
struct ChangeRequest {
    uint32_t kind = 0;
    uint32_t id = 0;
    uint32_t index = 0;
    uint32_t second = 0;
    bool isString = false;
    std::string text;
    double number = 0.0;
};

// One query of a reply frame with the arguments it read. Every query of a
// request is read before any is answered, so a request that fails part-way
// consumes no output, tags or profile and changes no entry.
struct Query {
    uint32_t command;
    uint32_t pingWord;
    int32_t flags;
    std::vector<QueryItem> items;
    ChangeRequest change;
    std::vector<DebugExpression> watches; // item i's expression
};

Query ReadQuery(uint32_t command, ImageReader& request) {
    Query q{command, 0, 0, {}, {}, {}};
    switch (command) {
        case eDbg_Ping:
            q.pingWord = request.U32();
            q.flags = request.S32();
            break;
        case eDbg_Update: q.flags = request.S32(); break;
        case eDbg_ScriptObjects: {
            const uint32_t n = request.Count(8);
            q.items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) q.items.push_back(QueryItem{0, 0, 0, request.U64()});
            break;
        }
        case eDbg_Arrays: {
            const uint32_t n = request.Count(12);
            q.items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                QueryItem item{};
                item.handle = request.U64();
                item.first = request.S32();
                q.items.push_back(item);
            }
            break;
        }
        case eDbg_Watches: {
            // Each watch is at least its id and six words of an empty expression.
            const uint32_t n = request.Count(28);
            q.items.reserve(n);
            q.watches.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                q.items.push_back(QueryItem{0, request.U32(), 0, 0});
                q.watches.push_back(Debug_ReadExpression(request));
            }
            break;
        }
        case eDbg_Instances: {
            const uint32_t n = request.Count(4);
            q.items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) q.items.push_back(QueryItem{0, request.U32(), 0, 0});
            break;
        }
        case eDbg_DataStructures: {
            const uint32_t n = request.Count(12);
            q.items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                QueryItem item{};
                item.kind = request.U32();
                item.id = request.U32();
                item.first = request.S32();
                q.items.push_back(item);
            }
            break;
        }
        case eDbg_Textures:
        case eDbg_Buffers: {
            const uint32_t n = request.Count(8); // a negative count is refused here
            q.items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                QueryItem item{};
                item.id = request.U32();
                item.first = request.S32();
                q.items.push_back(item);
            }
            break;
        }
        case eDbg_ChangeEntry: {
            ChangeRequest& c = q.change;
            c.kind = request.U32();
            c.id = request.U32();
            c.index = request.U32();
            c.second = request.U32();
            c.isString = request.U32() == 1;
            if (c.isString)
                c.text = ReadWireString(request);
            else
                c.number = request.F64();
            break;
        }
        default: break;
    }
    return q;
}

// Command 10: each watch's id and the value its expression gives.
void WriteWatches(IBuffer* reply, Query& q) {
    VMDbg_U32(reply, static_cast<uint32_t>(q.items.size()));
    for (size_t i = 0; i < q.items.size(); ++i) {
        RValue value{};
        value.kind = VALUE_UNDEFINED;
        ExecuteDebugScript(q.watches[i], &value);
        VMDbg_U32(reply, q.items[i].id);
        VM::WriteRValueToBuffer(&value, reply);
        FREE_RValue(&value);
    }
}

// Command 8: each live object's own properties, or u32 0.
void WriteScriptObjects(IBuffer* reply, const Query& q) {
    VMDbg_U32(reply, static_cast<uint32_t>(q.items.size()));
    for (const QueryItem& item : q.items) {
        VMDbg_U64(reply, item.handle);
        ZQObjectBase* object = VM::FindLiveObject(item.handle);
        VMDbg_U32(reply, object != nullptr ? 1 : 0);
        if (object != nullptr) VM::GetObjectBaseVariables(reply, object, true);
    }
}

// Command 12: up to 10 rows of each array from the first row asked for. An
// array the runtime does not hold has no rows.
void WriteArrays(IBuffer* reply, const Query& q) {
    constexpr int32_t kRows = 10;
    VMDbg_U32(reply, static_cast<uint32_t>(q.items.size()));
    for (const QueryItem& item : q.items) {
        const RefDynamicArrayOfRValue* array = VM::FindLiveArray(item.handle);
        const int32_t rows = array != nullptr && array->m_Array != nullptr ? array->m_length : 0;
        const int32_t first = item.first < 0 ? 0 : item.first;
        const int32_t sent = first < rows ? (rows - first < kRows ? rows - first : kRows) : 0;
        VMDbg_U64(reply, item.handle);
        VMDbg_U32(reply, static_cast<uint32_t>(rows));
        VMDbg_U32(reply, static_cast<uint32_t>(first));
        VMDbg_U32(reply, static_cast<uint32_t>(sent));
        for (int32_t r = first; r < first + sent; ++r) {
            const DynamicArrayOfRValue& row = array->m_Array[r];
            const int32_t length = row.arr != nullptr && row.length > 0 ? row.length : 0;
            VMDbg_U32(reply, static_cast<uint32_t>(length));
            for (int32_t i = 0; i < length; ++i) VM::WriteRValueToBuffer(&row.arr[i], reply);
        }
    }
}

// Command 11: the running game's real-time state, or the stopped game's
// memory figure and full state.
void WriteUpdate(IBuffer* reply, const Query& q) {
    VMDbg_U32(reply, Run_Paused ? 1 : 0);
    if (!Run_Paused) {
        VM::GetRuntimeStateRealtime(reply, q.flags);
        return;
    }
    VMDbg_U32(reply, MemoryFigure(reply));
    VMDbg_U64(reply, 0);
    VM::GetRuntimeState(reply, q.flags);
}

// Command 7: each instance's record, or u32 0 for an id no live instance has.
void WriteInstances(IBuffer* reply, const Query& q) {
    VMDbg_U32(reply, static_cast<uint32_t>(q.items.size()));
    for (const QueryItem& item : q.items) {
        VMDbg_U32(reply, item.id);
        CInstance* instance = item.id <= INT32_MAX ? CInstance::Find(static_cast<int>(item.id)) : nullptr;
        if (instance == nullptr || instance->i_marked) {
            VMDbg_U32(reply, 0);
            continue;
        }
        VMDbg_U32(reply, 1);
        VM::WriteInstanceBuiltInVariables(reply, instance);
    }
}

// Command 13: each structure's page after its kind, id and first entry.
void WriteDataStructures(IBuffer* reply, const Query& q) {
    VMDbg_U32(reply, static_cast<uint32_t>(q.items.size()));
    for (const QueryItem& item : q.items) {
        VMDbg_U32(reply, item.kind);
        VMDbg_U32(reply, item.id);
        VMDbg_U32(reply, item.first < 0 ? 0u : static_cast<uint32_t>(item.first) & 0x7FFFFFFFu);
        const int64_t id = item.id;
        switch (item.kind) {
            case 0: VM::GetDSList(reply, id, item.first); break;
            case 1: VM::GetDSMap(reply, id, item.first); break;
            case 2: VM::GetDSStack(reply, id, item.first); break;
            case 3: VM::GetDSQueue(reply, id, item.first); break;
            case 4: VM::GetDSPriority(reply, id, item.first); break;
            case 5: VM::GetDSGrid(reply, id, item.first); break;
            default: break;
        }
    }
}

// Command 16: up to 1,024 bytes of each script buffer from the page asked
// for, or from the last page when that lies past the end. An empty buffer
// sends offset 0 and no bytes.
void WriteBuffers(IBuffer* reply, const Query& q) {
    constexpr int64_t kPage = 1024;
    VMDbg_U32(reply, static_cast<uint32_t>(q.items.size()));
    for (const QueryItem& item : q.items) {
        VMDbg_U32(reply, item.id);
        IBuffer* buffer = item.id <= INT32_MAX ? GetIBuffer(static_cast<int>(item.id)) : nullptr;
        if (buffer == nullptr || buffer == reply) {
            VMDbg_U32(reply, 0xFFFFFFFFu);
            continue;
        }
        const int64_t size = buffer->Size() > 0 ? buffer->Size() : 0;
        int64_t offset = static_cast<int64_t>(static_cast<uint32_t>(item.first)) * kPage;
        if (offset >= size) offset = size > 0 ? ((size - 1) / kPage) * kPage : 0;
        const int64_t count = size - offset < kPage ? size - offset : kPage;
        VMDbg_U32(reply, static_cast<uint32_t>(size));
        VMDbg_U32(reply, static_cast<uint32_t>(buffer->Type()));
        VMDbg_U32(reply, static_cast<uint32_t>(buffer->Alignment()));
        VMDbg_U32(reply, static_cast<uint32_t>(buffer->Tell()));
        VMDbg_U32(reply, static_cast<uint32_t>(offset));
        VMDbg_U32(reply, static_cast<uint32_t>(count));
        if (count > 0) VMDbg_Bytes(reply, buffer->Data() + offset, static_cast<size_t>(count));
    }
}

// Command 18: each texture's or surface's pixels as read back, or s32 -1
// when there are no graphics or nothing can be read.
void WriteTextures(IBuffer* reply, const Query& q) {
    VMDbg_U32(reply, static_cast<uint32_t>(q.items.size()));
    for (const QueryItem& item : q.items) {
        const bool isTexture = item.first != 0;
        const int id = item.id <= INT32_MAX ? static_cast<int>(item.id) : -1;
        int textureId = id;
        if (!isTexture)
            textureId = Graphics_Ready() && GR_Surface_Exists(id) ? GR_Surface_Get_Texture(id) : -1;
        const TextureEntry* entry =
            Graphics_Ready() && textureId >= 0 ? GR_Texture_Entry(textureId) : nullptr;
        Texture* texture = entry != nullptr && entry->inUse ? entry->texture : nullptr;
        const int w = texture != nullptr ? texture->width : 0;
        const int h = texture != nullptr ? texture->height : 0;
        uint32_t* pixels = nullptr;
        if (texture != nullptr && w > 0 && h > 0)
            pixels = isTexture ? Graphics::Texture_GrabRect(texture, 0, 0, w, h)
                               : Graphics::Surface_GrabRect(texture, 0, 0, w, h);
        if (pixels == nullptr) {
            VMDbg_U32(reply, 0xFFFFFFFFu);
            continue;
        }
        const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        VMDbg_U32(reply, static_cast<uint32_t>(textureId));
        VMDbg_U32(reply, isTexture ? 0xFFFFFFFFu : static_cast<uint32_t>(id));
        VMDbg_U32(reply, static_cast<uint32_t>(w));
        VMDbg_U32(reply, static_cast<uint32_t>(h));
        VMDbg_U32(reply, static_cast<uint32_t>(bytes));
        VMDbg_Bytes(reply, pixels, bytes);
        ZQ_Free(pixels);
    }
}

// Command 17: 1 when the entry was changed.
void WriteChangeEntry(IBuffer* reply, const Query& q) {
    const ChangeRequest& c = q.change;
    RValue value{};
    if (c.isString) {
        ZQCreateString(&value, c.text.c_str());
    } else {
        value.kind = VALUE_REAL;
        value.val = c.number;
    }
    const int64_t id = c.id;
    bool changed = false;
    switch (c.kind) {
        case 0: changed = VM::PokeDSList(id, c.index, &value); break;
        case 1: changed = VM::PokeDSMap(id, c.index, &value); break;
        case 2: changed = VM::PokeDSStack(id, c.index, &value); break;
        case 3: changed = VM::PokeDSQueue(id, c.index, &value); break;
        case 4: changed = VM::PokeDSPriority(id, c.index, &value); break;
        case 5: changed = VM::PokeDSGrid(id, c.index, c.second, &value); break;
        default: break;
    }
    FREE_RValue(&value);
    VMDbg_U32(reply, changed ? 1u : 0u);
}

void WritePing(IBuffer* reply, const Query& q) {
    PutU32(reply, Run_Paused ? 1 : 0);
    PutU32(reply, q.pingWord);
    // No frame since the last ping: 0.
    PutU32(reply, static_cast<uint32_t>(
                      g_DebugFpsCount > 0 ? static_cast<int32_t>(g_DebugFpsSum / g_DebugFpsCount) : 0));
    g_DebugFpsSum = 0;
    g_DebugFpsCount = 0;
    if (g_isNimbar) PutU32(reply, static_cast<uint32_t>(Fps));
    PutU32(reply, MemoryFigure(reply));
    PutU64(reply, 0);
    if (g_isNimbar) Debug_WriteTags(reply);
    Debug_WriteOutput(reply);
    g_Profiler.Enable((q.flags & 1) != 0);
    g_bRoomSpeedSync = (q.flags & 2) == 0;
    g_Profiler.WriteProfileData(reply);
}

// Answers one query; a number this link does not serve adds nothing.
void WriteQuery(IBuffer* reply, Query& q) {
    switch (q.command) {
        case eDbg_Ping: WritePing(reply, q); break;
        case eDbg_Instances: WriteInstances(reply, q); break;
        case eDbg_Update: WriteUpdate(reply, q); break;
        case eDbg_ScriptObjects: WriteScriptObjects(reply, q); break;
        case eDbg_Arrays: WriteArrays(reply, q); break;
        case eDbg_Watches: WriteWatches(reply, q); break;
        case eDbg_DataStructures: WriteDataStructures(reply, q); break;
        case eDbg_Buffers: WriteBuffers(reply, q); break;
        case eDbg_ChangeEntry: WriteChangeEntry(reply, q); break;
        case eDbg_Textures: WriteTextures(reply, q); break;
        case eDbg_SelectedInstance:
            PutU32(reply, 0xFFFFFFFFu); // no instance is ever selected
            break;
        default:
            dbg_csol->Output("Debug_ReadCommand: unknown command %d\n", static_cast<int>(q.command));
            break;
    }
}

// The request/reply frame: the command word (or a batch of them), each
// query's data after its own word, the length patched in, one send.
void GetData(uint32_t command, zqSocket* socket, IBuffer* reply, ImageReader& request) {
    std::vector<Query> queries;
    if (command == eDbg_Batch) {
        const uint32_t count = request.Count(4); // each entry is at least its word
        queries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) queries.push_back(ReadQuery(request.U32(), request));
    } else {
        queries.push_back(ReadQuery(command, request));
    }
    PutU32(reply, kDebugMagic);
    PutU32(reply, 0);
    PutU32(reply, command);
    if (command == eDbg_Batch) PutU32(reply, static_cast<uint32_t>(queries.size()));
    for (Query& q : queries) {
        if (command == eDbg_Batch) PutU32(reply, q.command);
        WriteQuery(reply, q);
    }
    Debug_PatchReplyLength(reply);
    Debug_SendReply(socket, reply);
}

struct BreakpointRequest {
    uint64_t position;
    bool set;
    const uint8_t* condition;
    uint32_t conditionLength;
};

void SetBreakpoints(ImageReader& request) {
    const uint32_t count = request.Count(12);
    std::vector<BreakpointRequest> wanted;
    wanted.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        BreakpointRequest r{};
        r.position = request.U64();
        r.set = request.U32() != 0;
        if (g_isNimbar) {
            r.conditionLength = request.U32();
            r.condition = request.Bytes(r.conditionLength);
        }
        wanted.push_back(r);
    }
    for (const BreakpointRequest& r : wanted) {
        if (r.set) {
            if (!VM::SetBreakpoint(r.position, static_cast<int>(r.conditionLength), r.condition))
                dbg_csol->Output("Debugger: no breakpoint at %llx\n",
                                 static_cast<unsigned long long>(r.position));
        } else {
            VM::ClearBreakpoint(r.position);
        }
    }
}

// Command 21: the debug-information file as loaded, or u32 0 without one.
void SendDebugFile(zqSocket* socket, IBuffer* reply) {
    VMDbg_U32(reply, kDebugMagic);
    VMDbg_U32(reply, 0);
    if (g_pDebugFile != nullptr && g_DebugFileSize > 0)
        VMDbg_Bytes(reply, g_pDebugFile, static_cast<size_t>(g_DebugFileSize));
    else
        VMDbg_U32(reply, 0);
    dbg_csol->Output("Debug_SendZQDebug: packet size %d\n", Debug_PatchReplyLength(reply));
    Debug_SendReply(socket, reply);
}

} // namespace

void Debug_ReserveReply(IBuffer* reply, int64_t bytes) {
    const int64_t need = static_cast<int64_t>(reply->Tell()) + bytes;
    if (need <= reply->Size() || need > INT32_MAX) return;
    int64_t size = reply->Size() > 0 ? reply->Size() : 256;
    while (size < need) size *= 2;
    reply->Resize(static_cast<int>(size < INT32_MAX ? size : INT32_MAX));
}

int Debug_PatchReplyLength(IBuffer* reply) {
    const int length = reply->Tell();
    reply->Seek(eBuffer_Start, 4);
    VMDbg_U32(reply, static_cast<uint32_t>(length));
    reply->Seek(eBuffer_Start, length);
    return length;
}

void Debug_SendReply(zqSocket* socket, IBuffer* reply) {
    const int length = reply->Tell();
    if (socket == nullptr || length <= 0) return;
    // The socket queues whatever the system does not take now and sends it
    // on the next polls, so the tools always get the whole reply.
    if (socket->Write(reply->Data(), length) != length) dbg_csol->Output("Debugger: reply not sent\n");
}

void ProcessDebugPacket(zqSocket* socket, IBuffer* reply, const uint8_t* packet, int length) {
    if (reply == nullptr || packet == nullptr || length < 16) return;
    reply->Seek(eBuffer_Start, 0);
    ImageReader request(const_cast<uint8_t*>(packet), static_cast<size_t>(length), 0,
                        static_cast<size_t>(length), "debugger packet");
    try {
        request.Skip(12);
        const uint32_t command = request.U32();
        switch (command) {
            case eDbg_Ping:
            case eDbg_Instances:
            case eDbg_ScriptObjects:
            case eDbg_Watches:
            case eDbg_Update:
            case eDbg_Arrays:
            case eDbg_DataStructures:
            case eDbg_Buffers:
            case eDbg_ChangeEntry:
            case eDbg_Textures:
            case eDbg_Batch: GetData(command, socket, reply, request); break;
            case eDbg_Stop:
            case eDbg_Resume: Debug_StartStopTarget(command == eDbg_Stop); break;
            case eDbg_Step: Debug_DoSingleStep(request.S32()); break;
            case eDbg_Breakpoints: SetBreakpoints(request); break;
            case eDbg_Restart: Command_RestartGame(); break;
            case eDbg_SelectedInstance: {
                PutU32(reply, kDebugMagic);
                PutU32(reply, 16);
                PutU32(reply, eDbg_SelectedInstance);
                PutU32(reply, 0xFFFFFFFFu);
                Debug_SendReply(socket, reply);
                break;
            }
            case eDbg_GameStructure: Debug_SendGameStructure(socket, reply); break;
            case eDbg_DebugFile: SendDebugFile(socket, reply); break;
            case eDbg_Quit:
                g_bKillDebugServer = true;
                dbg_csol->Output("Got Debugger quit command\n");
                break;
            default:
                dbg_csol->Output("ProcessDebugPacket called with unknown command %d\n",
                                 static_cast<int>(command));
                break;
        }
    } catch (const GameDataError& e) {
        // Nothing of a request that fails is sent.
        dbg_csol->Output("ProcessDebugPacket: %s\n", e.what());
    }
    reply->Seek(eBuffer_Start, 0);
}

// ---------------------------------------------------------------------------
// Output and tags.

void Debug_BufferOutput(const char* text) {
    // Only a link that exists collects output for its pings.
    if (g_pServer == nullptr || text == nullptr) return;
    MutexLock lock(OutputMutex());
    if (s_output.empty()) s_output.assign(kDebugOutputSize, '\0');
    const size_t length = std::strlen(text);
    if (static_cast<size_t>(s_outputPos) + length > static_cast<size_t>(kDebugOutputSize - 2)) return;
    std::memcpy(s_output.data() + s_outputPos, text, length);
    s_outputPos += static_cast<int>(length);
    s_output[static_cast<size_t>(s_outputPos)] = '\0';
}

void Debug_WriteOutput(IBuffer* reply) {
    MutexLock lock(OutputMutex());
    Debug_ReserveReply(reply, 4 + s_outputPos + 1);
    PutString(reply, s_output.empty() ? "" : s_output.data(), static_cast<size_t>(s_outputPos));
    s_outputPos = 0;
    if (!s_output.empty()) s_output[0] = '\0';
}

void Debug_ResetOutput() {
    MutexLock lock(OutputMutex());
    s_output.clear();
    s_output.shrink_to_fit();
    s_outputPos = 0;
}

void Debug_AddTag(uint32_t kind, const char* format, ...) {
    // Only a link that exists collects tags for its pings.
    if (g_pServer == nullptr || format == nullptr) return;
    MutexLock lock(OutputMutex());
    if (s_tags.size() >= static_cast<size_t>(kMaxDebugTags)) {
        if (!s_tagWarning) {
            s_tagWarning = true;
            dbg_csol->Output(
                "Tag name array exceeds max length of %i per frame (reduce calls to debug_event)\n",
                kMaxDebugTags);
        }
        return;
    }
    char text[kMaxDebugTagChars + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (s_tags.capacity() == 0) s_tags.reserve(64);
    s_tags.push_back(Tag{kind, text});
}

void Debug_WriteTags(IBuffer* reply) {
    MutexLock lock(OutputMutex());
    int64_t bytes = 2;
    for (const Tag& t : s_tags) bytes += 2 + 4 + static_cast<int64_t>(t.text.size()) + 1;
    Debug_ReserveReply(reply, bytes);
    PutU16(reply, static_cast<uint16_t>(s_tags.size()));
    for (const Tag& t : s_tags) {
        PutU16(reply, static_cast<uint16_t>(t.kind));
        PutString(reply, t.text.c_str(), t.text.size());
    }
    s_tags.clear();
    s_tagWarning = false;
}

void Debug_WriteErrorMessage(IBuffer* reply) {
    const char* text = g_pszDebuggerErrorMsg != nullptr ? g_pszDebuggerErrorMsg : "";
    VMDbg_String(reply, text);
    ZQ_Free(g_pszDebuggerErrorMsg);
    g_pszDebuggerErrorMsg = nullptr;
}

void Debug_WriteSurfaceIds(IBuffer* reply, bool withSurfaces) {
    if (!withSurfaces) {
        VMDbg_U32(reply, 0);
        return;
    }
    VMDbg_U32(reply, static_cast<uint32_t>(tex_numb));
    if (tex_numb <= 0) return;
    VMDbg_U32(reply, static_cast<uint32_t>(g_ApplicationSurface));
    const int at = VMDbg_BeginCount(reply);
    uint32_t count = 0;
    g_surfaces.ForEach([&](int id, RSurface*) {
        VMDbg_U32(reply, static_cast<uint32_t>(id));
        ++count;
    });
    VMDbg_EndCount(reply, at, count);
}

int Debug_TagCount() {
    MutexLock lock(OutputMutex());
    return static_cast<int>(s_tags.size());
}

void Debug_FreeTags() {
    MutexLock lock(OutputMutex());
    s_tags.clear();
    s_tags.shrink_to_fit();
    s_tagWarning = false;
}
