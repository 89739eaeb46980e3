// What the file service's HTTP entry points ask of the HTTP client (src/io).
// The client fills these at start-up (Io_InstallHttpHooks); unset, no request
// can start and each entry point answers -1.
#pragma once

struct HTTP_REQ_CONTEXT;

// The callbacks of an entry of the asynchronous request list.
using HttpResultFunc = int (*)(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId);
using HttpCleanupFunc = void (*)(HTTP_REQ_CONTEXT* entry);

struct HttpHooks {
    // Starts a request and returns its id; -1 when none was made, in which
    // case the caller keeps its user data. `method` null means GET, `headers`
    // is "name: value\r\n" lines or null, `body` is text or null.
    int (*request)(const char* url, const char* method, const char* headers, const char* body, bool form,
                   HttpResultFunc result, HttpCleanupFunc cleanup, void* userData) = nullptr;
};
extern HttpHooks g_httpHooks;

// True when requests can start.
inline bool Http_Available() {
    return g_httpHooks.request != nullptr;
}
