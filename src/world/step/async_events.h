// Asynchronous event delivery: the list of pending operations that complete
// outside the step (HTTP requests, buffer and audio-group loads, dialogs,
// platform events), and the step's pass that turns each completed one into
// an asynchronous event whose map scripts read as async_load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/byte_block.h"

// Pending-operation states.
inline constexpr int32_t ASYNC_STATE_PENDING = 1;
inline constexpr int32_t ASYNC_STATE_PROGRESS = 3; // data arriving: progress events
inline constexpr int32_t ASYNC_STATE_COMPLETE = 7;

// Asynchronous subtypes of the Other event.
inline constexpr int ASYNC_IMAGE_LOADED = 60;
inline constexpr int ASYNC_HTTP = 62;
inline constexpr int ASYNC_NETWORKING = 68;
inline constexpr int ASYNC_SAVE_LOAD = 72;
inline constexpr int ASYNC_SYSTEM_EVENT = 75;

// One pending operation: an HTTP request, a posted map, a file save or load,
// a dialog's answer. Created with the constructor below (which links it at
// once) or, for subclasses that fill their own fields first, default-made
// and queued with Async_QueueRequest. From then on the list owns it, and a
// producing thread changes its state and sizes only while holding the
// data-structure lock.
struct HTTP_REQ_CONTEXT {
    // Called on every pass while the entry is active (under the lock).
    using ProcessFunc = void (*)(HTTP_REQ_CONTEXT* entry);
    // Fills a map for async_load (storing its id through `mapId`) and
    // returns the subtype to raise; below 60 raises nothing.
    using ResultFunc = int (*)(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId);
    // Frees what the operation holds (its user data) once it is delivered.
    using CleanupFunc = void (*)(HTTP_REQ_CONTEXT* entry);

    HTTP_REQ_CONTEXT() = default;
    // Under "DsMutex": takes the next id from g_HTTP_ID, copies the URL (null:
    // none), makes a data block of `dataSize` 0xFF bytes (none for 0 or less)
    // and an empty header map (for every entry, with a URL or not); links the
    // entry at the tail when `appendAtTail` (and the list is not empty), else
    // at the head.
    HTTP_REQ_CONTEXT(const char* url, int dataSize, ResultFunc result, CleanupFunc cleanup, void* userData,
                     bool appendAtTail);
    // Destroys the header map (under the lock).
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Adds each "name: value" line of `text` to the header map (lines split at
    // any run of CR and LF; lines without ": " skipped; a name already present
    // keeps its first value). Cuts the text in place; null does nothing.
    void SetResponseHeaders(char* text);
    // Makes the empty header map unless the entry has one (the constructor,
    // and Async_QueueRequest for entries made without it).
    void MakeHeaderMap();

    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    bool m_active = true;
    int32_t m_state = ASYNC_STATE_PENDING;
    int32_t m_id = 0;
    std::string m_url;
    int32_t m_status = 200; // HTTP status
    // The response headers' map index (-1 for none); destroyed with the entry.
    int32_t m_headerMap = -1;
    uint32_t m_headerSerial = 0; // which map m_headerMap named when made
    int32_t m_mark = 0;          // dialog entries set 1
    int64_t m_totalSize = -1;    // the announced "Content-Length"; -1 while none
    int64_t m_receivedSize = 0;  // bytes received so far, then the body's length
    // The response body (its size is the data size); a text result may take
    // the block over, leaving it empty.
    ByteBlock m_data;
    // The request got no HTTP response, or its transfer broke off: "result"
    // holds the client's error text and "status" is -1.
    bool m_failed = false;
    void* m_pUserData = nullptr;
    ProcessFunc m_pProcess = nullptr;
    ResultFunc m_pResult = nullptr;
    CleanupFunc m_pCleanup = nullptr;
    // The pass that last visited the entry (see HandleAsyncEvents).
    uint32_t m_visitedPass = 0;
};

// The next request id: every entry takes one, from 0 upward.
extern int32_t g_HTTP_ID;

// The head of the pending-operation list (read and changed under the lock).
extern HTTP_REQ_CONTEXT* g_pHttpHead;

// Appends an operation to the list under the lock, gives it the next
// request id (returned) and its header map.
int Async_QueueRequest(std::unique_ptr<HTTP_REQ_CONTEXT> entry);
// Destroys every pending operation (clean-up callbacks run); end of the game.
void Async_ClearRequests();
// Every pending operation destroyed and the request ids counted from 0 again
// (tests, and a fresh load).
void Async_Reset();

// The step's pass: delivers every completed operation and the progress of
// those in progress, under "DsMutex".
void HandleAsyncEvents();
// Raises asynchronous event `subtype` on every instance whose object has it;
// subtypes outside 60..75, and 65, 66 and 68, are never raised here.
void HandleWebEvent(int subtype);
// The progress map of an entry: id, status 1, url, contentLength,
// sizeDownloaded. Stores the map's id through `mapId` and returns 62.
int HttpCreateUpdateMap(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId);

// ---------------------------------------------------------------------------
// Posting a prepared map as an event.
//
// The entry's user data is a PostedMap; the map (and the buffer, when there
// is one) is freed after delivery, or with the entry when it is never
// delivered. A map or buffer that the script replaced in the same slot
// meanwhile is left alone. Events posted this way arrive in posting order.
struct PostedMap {
    int map = -1;
    int subtype = 0;
    int buffer = -1;
    uint32_t mapSerial = 0;    // which map `map` named when posted
    uint64_t bufferSerial = 0; // which buffer `buffer` named when posted
};
void CreateAsynEventWithDSMap(int map, int subtype);
void CreateAsynEventWithDSMapAndBuffer(int map, int buffer, int subtype);
// An entry that is complete at once, linked at the head: its result callback
// runs in the next pass. Returns its id.
int CreateCompletedHTTPRequest(HTTP_REQ_CONTEXT::ResultFunc result, void* userData);
// The result and clean-up callbacks of posted maps.
int PB_DSMap(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId);
void PB_DSMapCleanup(HTTP_REQ_CONTEXT* entry);
