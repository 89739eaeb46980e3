// The pending-operation list and the asynchronous pass. Everything here runs
// under the data-structure lock, which producer threads take too; the events
// raised by the pass run with the lock held (it is recursive, so their
// scripts may take it again).
#include "world/step/async_events.h"

#include <cstring>

#include "core/values/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "model/objects/event.h"
#include "world/lifecycle/instance_variables.h"
#include "world/step/event_passes.h"
#include "world/step/platform_event_hooks.h"

HTTP_REQ_CONTEXT* g_pHttpHead = nullptr;
int32_t g_HTTP_ID = 0;

namespace {

uint32_t g_AsyncPass = 0;

// The map async_load names while its event runs. A script may destroy it and
// make a map of its own that takes the same index: only the map the runtime
// made (known by its serial) is destroyed afterwards.
struct SAsyncMap {
    int32_t id = -1;
    uint32_t serial = 0;
};

SAsyncMap NoteAsyncMap() {
    const CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
    return map != nullptr ? SAsyncMap{g_HTTP_AsyncLoad, map->Serial()} : SAsyncMap{};
}

// Destroys the noted map if it still stands at its index, and forgets it.
void DropAsyncMap(SAsyncMap made) {
    const CDS_Map* map = GetDsMap(made.id);
    if (map != nullptr && map->Serial() == made.serial) DestroyDsMap(made.id);
    g_HTTP_AsyncLoad = -1;
}

void Destroy(HTTP_REQ_CONTEXT* entry) {
    if (entry->m_pCleanup != nullptr) entry->m_pCleanup(entry);
    delete entry; // the list owns its entries
}

} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int dataSize, ResultFunc result, CleanupFunc cleanup,
                                   void* userData, bool appendAtTail)
    : m_pUserData(userData), m_pResult(result), m_pCleanup(cleanup) {
    DS_AutoMutex lock;
    if (dataSize > 0) m_data.Fill(static_cast<size_t>(dataSize), 0xFF);
    if (url != nullptr) m_url = url;
    m_id = g_HTTP_ID++;
    MakeHeaderMap();
    if (appendAtTail && g_pHttpHead != nullptr) {
        HTTP_REQ_CONTEXT* last = g_pHttpHead;
        while (last->m_pNext != nullptr) last = last->m_pNext;
        last->m_pNext = this;
    } else {
        m_pNext = g_pHttpHead;
        g_pHttpHead = this;
    }
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    if (m_headerMap < 0) return;
    // A script that destroyed the map while its event ran may have made
    // another in the same slot: that one stays.
    DS_AutoMutex lock;
    const CDS_Map* map = GetDsMap(m_headerMap);
    if (map != nullptr && map->Serial() == m_headerSerial) DestroyDsMap(m_headerMap);
}

// Every entry takes a map slot while it waits, a posted map and a dialog's
// answer as much as a request, though only a request fills it: a script's
// next ds_map number depends on it, so it is made for all of them alike.
void HTTP_REQ_CONTEXT::MakeHeaderMap() {
    if (m_headerMap >= 0) return;
    m_headerMap = CreateDsMap(0);
    if (const CDS_Map* made = GetDsMap(m_headerMap)) m_headerSerial = made->Serial();
}

void HTTP_REQ_CONTEXT::SetResponseHeaders(char* text) {
    if (text == nullptr) return;
    DS_AutoMutex lock;
    char* save = nullptr;
    for (char* line = strtok_r(text, "\r\n", &save); line != nullptr;
         line = strtok_r(nullptr, "\r\n", &save)) {
        char* colon = std::strstr(line, ": ");
        if (colon == nullptr) continue;
        *colon = '\0';
        AddToDsMap(m_headerMap, line, colon + 2);
    }
}

int Async_QueueRequest(std::unique_ptr<HTTP_REQ_CONTEXT> entry) {
    if (!entry) return -1;
    DS_AutoMutex lock;
    HTTP_REQ_CONTEXT* raw = entry.release();
    raw->m_id = g_HTTP_ID++;
    raw->MakeHeaderMap();
    raw->m_pNext = nullptr;
    HTTP_REQ_CONTEXT** link = &g_pHttpHead;
    while (*link != nullptr) link = &(*link)->m_pNext;
    *link = raw;
    return raw->m_id;
}

void Async_ClearRequests() {
    DS_AutoMutex lock;
    while (g_pHttpHead != nullptr) {
        HTTP_REQ_CONTEXT* entry = g_pHttpHead;
        g_pHttpHead = entry->m_pNext;
        Destroy(entry);
    }
}

int HttpCreateUpdateMap(HTTP_REQ_CONTEXT* entry, void*, int* mapId) {
    const int map = CreateDsMap(
        5, "id", static_cast<double>(entry->m_id), static_cast<const char*>(nullptr), "status", 1.0,
        static_cast<const char*>(nullptr), "url", 0.0, entry->m_url.c_str(), "contentLength",
        static_cast<double>(entry->m_totalSize), static_cast<const char*>(nullptr), "sizeDownloaded",
        static_cast<double>(entry->m_receivedSize), static_cast<const char*>(nullptr));
    if (mapId != nullptr) *mapId = map;
    return ASYNC_HTTP;
}

// The walk starts again from the head after every event it raised, because
// the event may have changed the list (scripts start and cancel operations). Entries already visited in this
// pass are passed over on the new walk, so a process callback runs and a progress event is raised at most
// once per entry and pass however many entries complete; completed entries are delivered in list order, all
// in the same pass.
void HandleAsyncEvents() {
    Push_DispatchEvents();
    ProcessVTLCallbacks();
    DS_AutoMutex lock;
    const uint32_t pass = ++g_AsyncPass;
    HTTP_REQ_CONTEXT* previous = nullptr;
    for (HTTP_REQ_CONTEXT* entry = g_pHttpHead; entry != nullptr;) {
        if (!entry->m_active || entry->m_visitedPass == pass) {
            previous = entry;
            entry = entry->m_pNext;
            continue;
        }
        entry->m_visitedPass = pass;
        if (entry->m_pProcess != nullptr) entry->m_pProcess(entry);
        if (entry->m_state == ASYNC_STATE_COMPLETE) {
            (previous != nullptr ? previous->m_pNext : g_pHttpHead) = entry->m_pNext;
            g_HTTP_AsyncLoad = -1;
            SAsyncMap made;
            if (entry->m_pResult != nullptr) {
                const int subtype = entry->m_pResult(entry, entry->m_pUserData, &g_HTTP_AsyncLoad);
                made = NoteAsyncMap();
                if (subtype >= 60) HandleWebEvent(subtype);
            }
            DropAsyncMap(made);
            Destroy(entry);
            previous = nullptr;
            entry = g_pHttpHead;
            continue;
        }
        if (entry->m_state == ASYNC_STATE_PROGRESS) {
            g_HTTP_AsyncLoad = -1;
            if (entry->m_pResult != nullptr) {
                HttpCreateUpdateMap(entry, entry->m_pUserData, &g_HTTP_AsyncLoad);
                const SAsyncMap made = NoteAsyncMap();
                HandleWebEvent(ASYNC_HTTP);
                DropAsyncMap(made);
                previous = nullptr;
                entry = g_pHttpHead;
                continue;
            }
        }
        previous = entry;
        entry = entry->m_pNext;
    }
}

// Asynchronous events bypass the room-change suppression of ordinary events.
void HandleWebEvent(int subtype) {
    if (subtype < 60 || subtype > 75 || subtype == 65 || subtype == 66 || subtype == ASYNC_NETWORKING) return;
    Event_ForEachListed(EVENT_OTHER, subtype, [subtype](CInstance* i) {
        Perform_Event_Object_ASync(i, i, i->i_objindex, EVENT_OTHER, subtype);
    });
}

void Async_Reset() {
    Async_ClearRequests();
    DS_AutoMutex lock;
    g_HTTP_ID = 0;
    g_AsyncPass = 0;
}

// [SECTION] posted maps

int PB_DSMap(HTTP_REQ_CONTEXT*, void* userData, int* mapId) {
    const auto* posted = static_cast<const PostedMap*>(userData);
    if (posted == nullptr) return 0;
    *mapId = posted->map;
    return posted->subtype;
}

void PB_DSMapCleanup(HTTP_REQ_CONTEXT* entry) {
    auto* posted = static_cast<PostedMap*>(entry->m_pUserData);
    if (posted == nullptr) return;
    // The pass has destroyed a delivered map already; a map never delivered
    // goes here, unless its slot now holds another map.
    const CDS_Map* map = GetDsMap(posted->map);
    if (map != nullptr && map->Serial() == posted->mapSerial) DestroyDsMap(posted->map);
    // The script may have deleted the buffer and made another in its slot,
    // or a buffer sound may still play from it: only the buffer posted, and
    // only when unused, is freed.
    if (posted->buffer >= 0) {
        IBuffer* buffer = GetIBuffer(posted->buffer);
        if (buffer != nullptr && BufferTable_Serial(posted->buffer) == posted->bufferSerial &&
            buffer->UseCount() == 0)
            FreeIBuffer(posted->buffer);
    }
    delete posted;
    entry->m_pUserData = nullptr;
}

void CreateAsynEventWithDSMapAndBuffer(int map, int buffer, int subtype) {
    auto* posted = new PostedMap{map, subtype, buffer};
    if (const CDS_Map* made = GetDsMap(map)) posted->mapSerial = made->Serial();
    if (buffer >= 0) posted->bufferSerial = BufferTable_Serial(buffer);
    DS_AutoMutex lock; // the pass must not see the entry before it is complete
    auto* entry = new HTTP_REQ_CONTEXT(nullptr, 0, PB_DSMap, PB_DSMapCleanup, posted, true);
    entry->m_state = ASYNC_STATE_COMPLETE;
}

void CreateAsynEventWithDSMap(int map, int subtype) {
    CreateAsynEventWithDSMapAndBuffer(map, -1, subtype);
}

int CreateCompletedHTTPRequest(HTTP_REQ_CONTEXT::ResultFunc result, void* userData) {
    DS_AutoMutex lock;
    auto* entry = new HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, userData, false);
    entry->m_state = ASYNC_STATE_COMPLETE;
    return entry->m_id;
}
