// The file service's HTTP entry points: each hands its request to the HTTP
// client through g_httpHooks (see http_hooks.h).
#include "core/os/http_hooks.h"

#include "core/os/load_save.h"

// Start answers -1 while this object's request hook is null, so every entry point below fails
// until the hook is set.
HttpHooks g_httpHooks;

namespace {

// Shared by the three entry points: -1 without a call when there is no hook or no url, else the
// hook's own result, with callbacks and userData passed through.
int Start(const char* url, const char* method, const char* headers, const char* body, bool form,
          HttpResultFunc result, HttpCleanupFunc cleanup, void* userData) {
    if (g_httpHooks.request == nullptr || url == nullptr) return -1;
    return g_httpHooks.request(url, method, headers, body, form, result, cleanup, userData);
}

} // namespace

int LoadSave::HTTP_Get(const char* url, HttpResultFunc result, HttpCleanupFunc cleanup, void* userData) {
    // Null method, headers and body; HTTP_Get alone passes a null method.
    return Start(url, nullptr, nullptr, nullptr, false, result, cleanup, userData);
}

int LoadSave::HTTP_Post(const char* url, const char* body, HttpResultFunc result, HttpCleanupFunc cleanup,
                        void* userData) {
    // A null body is sent as the empty text; this is the only call with form set.
    return Start(url, "POST", nullptr, body != nullptr ? body : "", true, result, cleanup, userData);
}

int LoadSave::HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                           HttpResultFunc result, HttpCleanupFunc cleanup, void* userData) {
    // Only this entry point refuses a null method, which Start itself accepts.
    if (method == nullptr) return -1;
    return Start(url, method, headers, body, false, result, cleanup, userData);
}
