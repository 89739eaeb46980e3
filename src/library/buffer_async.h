// Asynchronous saving and loading of buffers. Files are queued one at a time
// or in a named group (buffer_async_group_begin/end); each request is one
// entry of the asynchronous request list, whose file work runs in the step's
// asynchronous pass and ends in one event of subtype 72 with a map {id,
// status, error}. Requests name their buffers by table index, never by
// pointer, with the table's serial of the buffer they meant: a buffer deleted
// before its load runs is simply gone (whatever has taken its slot since), and
// the load reports status 0 without touching anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "world/step/async_events.h"

// One queued file. Lists are built by putting each new node in front, so a
// list runs newest first. A chain is freed iteratively: groups may be long.
struct SAsyncBuffer {
    SAsyncBuffer() = default;
    SAsyncBuffer(const SAsyncBuffer&) = delete;
    SAsyncBuffer& operator=(const SAsyncBuffer&) = delete;
    ~SAsyncBuffer() {
        while (next) next = std::move(next->next);
    }

    std::unique_ptr<SAsyncBuffer> next;
    int buffer = -1;                 // loads: the table index to load into
    uint64_t bufferSerial = 0;       // loads: which buffer that index held when the load was asked for
    std::string name;                // the file, relative to the group's folder
    std::vector<unsigned char> data; // saves: the bytes, copied when the save was asked for
    int size = 0;                    // saves: the byte count; loads: bytes of the file to take (< 0 all)
    int offset = 0;                  // saves: where the bytes came from; loads: where they go
};

// One request on the asynchronous request list. Its process callback does
// all of its file work in one call.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    std::unique_ptr<SAsyncBuffer> m_pFiles;
    std::string m_group;
    bool m_save = false;
    int32_t m_saveStatus = 1; // 0 once any file failed
    int32_t m_error = 0;
    bool m_fromGroup = false; // started by buffer_async_group_end

    static void Process(HTTP_REQ_CONTEXT* entry);
};

// Pending files of the open group (at most one of the two lists is non-empty)
// and the open group's name (null when none is open).
extern std::unique_ptr<SAsyncBuffer> g_pAsyncSaveBuffers;
extern std::unique_ptr<SAsyncBuffer> g_pAsyncLoadBuffers;
extern std::unique_ptr<std::string> g_pAsyncGroup;

// The group options: stored by buffer_async_group_option, read by nothing
// else on this platform.
extern std::string g_SaveSubTitle;
extern std::string g_SaveSlotTitle;
extern bool g_ShowSaveDialogs;
extern int g_PadSaveIndex;
extern int g_SaveSlotSize;
extern int g_PSNOutofspaceMessage;

// Starts a request over `files` (the caller's pending list, taken over) in
// group folder `group`; its request id. A load whose newest file is not in
// the bundle while an older one is (a group read partly from each place) is a
// fatal error: -1, nothing started.
int KickAsyncBuffer(bool save, std::unique_ptr<SAsyncBuffer> files, const char* group, bool fromGroup);

// The result callback: a map {"id", "status", "error"}; subtype 72.
int AsyncSaveLoadCreateUpdateMap(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId);

// The asynchronous built-ins (registered with the others by
// InitBufferFunctions): buffer_save_async, buffer_load_async,
// buffer_async_group_begin, buffer_async_group_end and
// buffer_async_group_option.
BUILTIN(F_BUFFER_Save_Async);
BUILTIN(F_BUFFER_Load_Async);
BUILTIN(F_BUFFER_Async_Group_Begin);
BUILTIN(F_BUFFER_Async_Group_End);
BUILTIN(F_BUFFER_Async_Group_Option);

// No pending file, no open group, the options as at start (tests, and a fresh
// load).
void BufferAsync_Reset();
