// HTTP requests on the asynchronous request list (see http_requests.h).
//
// An entry is made at the head of the list when the request starts and is
// found again by its id: the client's progress and completion only change
// entries, never link or unlink them, so an entry the script's events have
// long forgotten is simply delivered and deleted by the asynchronous pass.
#include "io/http_requests.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/os/load_save.h"
#include "core/values/arguments.h"
#include "core/values/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "io/http_client.h"
#include "world/step/async_events.h"

namespace {

// Requests start without a data block: the client keeps the body as it
// arrives and hands it over whole at completion, so a block made (and
// filled) ahead would only be thrown away; a thousand requests would touch
// 128 MB for nothing.
constexpr int kRequestDataSize = 0;

template <typename Visit>
void ForEachWithId(int id, Visit visit) {
    DS_AutoMutex lock;
    for (HTTP_REQ_CONTEXT* entry = g_pHttpHead; entry != nullptr; entry = entry->m_pNext)
        if (entry->m_id == id) visit(entry);
}

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c == '\0' || !IsTokenChar(c)) return false;
    return true;
}

// The header text's lines, each "name: value" ending in "\r\n". A line is
// sent only when ": " cuts it into exactly two parts, the name is a token
// and the value holds no line break (so no line can smuggle in another).
std::vector<std::string> HeaderLines(const char* text) {
    std::vector<std::string> lines;
    if (text == nullptr) return lines;
    const std::string all = text;
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find("\r\n", start);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        start = end + 2;
        const size_t cut = line.find(": ");
        if (cut == std::string::npos || line.find(": ", cut + 2) != std::string::npos) continue;
        const std::string name = line.substr(0, cut);
        const std::string value = line.substr(cut + 2);
        if (!IsToken(name) || value.find_first_of("\r\n") != std::string::npos) continue;
        lines.push_back(line);
    }
    return lines;
}

void OnProgress(int id, int64_t received, int64_t contentLength) {
    ForEachWithId(id, [&](HTTP_REQ_CONTEXT* entry) {
        if (!entry->m_active) return;
        if (entry->m_state == ASYNC_STATE_PENDING) entry->m_state = ASYNC_STATE_PROGRESS;
        entry->m_receivedSize = received;
        // The announced length is only reported: the body is kept by the
        // client and reaches the entry whole at completion.
        entry->m_totalSize = contentLength;
    });
}

void OnDone(int id, HttpClientResponse& r) {
    if (r.failed) {
        dbg_csol->Output("Download Error : %s\n", r.error.c_str());
        httpResult(r.error.c_str(), r.status, "", id, static_cast<int>(r.error.size()), r.finalUrl.c_str());
        ForEachWithId(id, [](HTTP_REQ_CONTEXT* entry) { entry->m_failed = true; });
        return;
    }
    // The body moves into the entry of that id (ids are never shared)
    // rather than being copied; the rest is as httpResult does it.
    httpResult(nullptr, r.status, r.headers.c_str(), id, 0, r.finalUrl.c_str());
    const int64_t length = static_cast<int64_t>(r.body.size());
    const HTTP_REQ_CONTEXT* first = nullptr;
    ForEachWithId(id, [&](HTTP_REQ_CONTEXT* entry) {
        if (first == nullptr)
            entry->m_data = std::move(r.body);
        else
            entry->m_data = first->m_data;
        first = entry;
        entry->m_receivedSize = length;
    });
}

int StartRequest(const char* url, const char* method, const char* headers, const char* body, bool form,
                 HttpResultFunc result, HttpCleanupFunc cleanup, void* userData) {
    HttpClientRequest request;
    request.url = url;
    const bool get = method == nullptr;
    if (!get) {
        request.method = method;
        if (!IsToken(request.method)) return -1;
    }
    request.headers = HeaderLines(headers);
    if (form) request.headers.emplace_back("Content-Type: application/x-www-form-urlencoded");
    if (body != nullptr) {
        request.hasBody = true;
        request.body = body;
    }
    auto* entry = new HTTP_REQ_CONTEXT(url, kRequestDataSize, result, cleanup, userData, false);
    const int id = entry->m_id; // the list owns the entry from here on
    HttpProgressFunc progress;
    if (get) progress = [id](int64_t received, int64_t length) { OnProgress(id, received, length); };
    HttpClient_Start(request, std::move(progress), [id](HttpClientResponse& r) { OnDone(id, r); });
    return id;
}

} // namespace

void httpResult(const char* data, int httpStatus, const char* headerText, int id, int length,
                const char* finalUrl) {
    if (length < 0) length = 0;
    ForEachWithId(id, [&](HTTP_REQ_CONTEXT* entry) {
        entry->m_state = ASYNC_STATE_COMPLETE;
        entry->m_status = httpStatus;
        if (headerText != nullptr) {
            std::string text = headerText; // cut in place
            entry->SetResponseHeaders(text.data());
        }
        if (finalUrl != nullptr) entry->m_url = finalUrl;
        if (data != nullptr) {
            entry->m_data.Assign(data, static_cast<size_t>(length));
            entry->m_receivedSize = length;
        }
    });
}

void Http_Pump() {
    HttpClient_Pump();
}

void Http_Reset() {
    HttpClient_Reset();
}

void FINALIZE_Http() {
    HttpClient_Reset();
    Async_ClearRequests();
}

void Io_InstallHttpHooks() {
    g_httpHooks.request = &StartRequest;
}
