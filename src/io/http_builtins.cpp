// The HTTP built-ins and the result maps their events carry (see
// http_requests.h). Every request's user data is freed by its clean-up
// callback, so a request still pending at shut-down leaks nothing.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/values/arguments.h"
#include "core/values/buffer_table.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "io/http_requests.h"
#include "world/step/async_events.h"

namespace {

constexpr const char* kNoText = nullptr;
constexpr int kSavePathSize = 1024;

// Which buffer a buffer-receiving request writes into: the index and the
// buffer it named when the request started (a buffer made in the slot
// since is left alone).
struct BufferTarget {
    int index = -1;
    uint64_t serial = 0;
};

// "status": -1 for a failure or an empty body.
double StatusOf(const HTTP_REQ_CONTEXT* entry, bool ok = true) {
    return !entry->m_failed && ok && entry->m_receivedSize > 0 ? 0.0 : -1.0;
}

size_t ReceivedBytes(const HTTP_REQ_CONTEXT* entry) {
    return std::min(static_cast<size_t>(std::max<int64_t>(entry->m_receivedSize, 0)), entry->m_data.size());
}

// The received bytes as text: a zero byte ends it.
std::string BodyText(const HTTP_REQ_CONTEXT* entry) {
    const size_t length = std::min(ReceivedBytes(entry), entry->m_data.TextLength());
    return length == 0 ? std::string()
                       : std::string(reinterpret_cast<const char*>(entry->m_data.data()), length);
}

// The same text as a string value (released by the caller). When the whole
// body was received, the value takes the body's block over instead of a
// copy (a large download is not held twice); the entry's data is empty
// afterwards.
RValue BodyTextValue(HTTP_REQ_CONTEXT* entry) {
    RValue value{};
    if (!entry->m_data.empty() && ReceivedBytes(entry) == entry->m_data.size()) {
        size_t length = 0;
        if (char* block = entry->m_data.ReleaseText(&length)) {
            value.pRefString = RefString::Adopt(block, length);
            value.flags = 0;
            value.kind = VALUE_STRING;
            return value;
        }
    }
    ZQSetString(&value, BodyText(entry).c_str());
    return value;
}

void FreePath(HTTP_REQ_CONTEXT* entry) {
    delete static_cast<std::string*>(entry->m_pUserData);
    entry->m_pUserData = nullptr;
}

void FreeBufferTarget(HTTP_REQ_CONTEXT* entry) {
    delete static_cast<BufferTarget*>(entry->m_pUserData);
    entry->m_pUserData = nullptr;
}

bool IsHttpUrl(const char* url) {
    return url != nullptr && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// The header map's string pairs as "name: value\r\n" lines, in the map's
// order; an entry whose key or value is not a string is skipped, and an
// argument that names no map gives no headers.
std::string HeaderText(const RValue& arg) {
    std::string text;
    const uint32_t kind = arg.Kind();
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64) return text;
    DS_AutoMutex lock;
    const CDS_Map* map = GetDsMap(ZQGetInt32(&arg, 0));
    if (map == nullptr) return text;
    for (const DsMapEntry* e = map->First(); e != nullptr; e = e->next) {
        if (e->key.Kind() != VALUE_STRING || e->value.Kind() != VALUE_STRING) continue;
        if (e->key.pRefString == nullptr || e->value.pRefString == nullptr) continue;
        text += e->key.pRefString->Get();
        text += ": ";
        text += e->value.pRefString->Get();
        text += "\r\n";
    }
    return text;
}

} // namespace

int Http_TextResult(HTTP_REQ_CONTEXT* entry, void*, int* mapId) {
    // Made in the map's order: id, url, result, http_status,
    // response_headers, status.
    *mapId =
        CreateDsMap(2, "id", static_cast<double>(entry->m_id), kNoText, "url", 0.0, entry->m_url.c_str());
    if (*mapId < 0) return ASYNC_HTTP;
    RValue text = BodyTextValue(entry);
    dsMapAddRValue(*mapId, "result", &text);
    FREE_RValue(&text);
    AddToDsMap(*mapId, "http_status", static_cast<double>(entry->m_status));
    AddToDsMap(*mapId, "response_headers", static_cast<double>(entry->m_headerMap));
    AddToDsMap(*mapId, "status", StatusOf(entry));
    return ASYNC_HTTP;
}

// A failure leaves the buffer alone and reports its error text as "result".
int Http_BufferResult(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId) {
    const auto* target = static_cast<const BufferTarget*>(userData);
    IBuffer* buffer = target != nullptr && BufferTable_Serial(target->index) == target->serial
                          ? GetIBuffer(target->index)
                          : nullptr;
    const int received = static_cast<int>(std::min<int64_t>(entry->m_receivedSize, entry->m_data.size()));
    double cursor = 0;
    if (buffer != nullptr && !entry->m_failed) {
        if (received > 0) {
            const int end =
                IBuffer::CopyMemoryToBuffer(buffer, const_cast<uint8_t*>(entry->m_data.data()), received, 0,
                                            received, buffer->Tell(), true, false, false);
            buffer->Seek(eBuffer_Start, end >= 0 ? end : buffer->Tell());
        } else {
            buffer->Seek(eBuffer_Start, 0);
        }
        cursor = buffer->Tell();
    }
    const std::string error = entry->m_failed ? BodyText(entry) : std::string();
    *mapId =
        CreateDsMap(8, "id", static_cast<double>(entry->m_id), kNoText, "url", 0.0, entry->m_url.c_str(),
                    "result", cursor, entry->m_failed ? error.c_str() : kNoText, "http_status",
                    static_cast<double>(entry->m_status), kNoText, "response_headers",
                    static_cast<double>(entry->m_headerMap), kNoText, "contentLength",
                    static_cast<double>(entry->m_receivedSize), kNoText, "sizeDownloaded",
                    static_cast<double>(entry->m_receivedSize), kNoText, "status", StatusOf(entry), kNoText);
    return ASYNC_HTTP;
}

// The file is written (atomically) only for an answer that arrived; a
// failure leaves it as it was and reports its error text as "result".
int Http_FileResult(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId) {
    const auto* path = static_cast<const std::string*>(userData);
    bool written = false;
    std::string result = path != nullptr ? *path : std::string();
    if (entry->m_failed) {
        result = BodyText(entry);
    } else if (path != nullptr) {
        const int received = static_cast<int>(std::min<int64_t>(entry->m_receivedSize, entry->m_data.size()));
        written = LoadSave::_WriteFile(path->c_str(), entry->m_data.data(), std::max(received, 0));
    }
    *mapId = CreateDsMap(6, "id", static_cast<double>(entry->m_id), kNoText, "url", 0.0, entry->m_url.c_str(),
                         "result", 0.0, result.c_str(), "http_status", static_cast<double>(entry->m_status),
                         kNoText, "response_headers", static_cast<double>(entry->m_headerMap), kNoText,
                         "status", !entry->m_failed && written ? 0.0 : -1.0, kNoText);
    return ASYNC_HTTP;
}

BUILTIN(F_Http_Get) {
    ZQSetResultReal(result, -1);
    const char* url = ZQGetString(args, 0);
    if (!IsHttpUrl(url)) return;
    ZQSetResultReal(result, LoadSave::HTTP_Get(url, &Http_TextResult, nullptr, nullptr));
}

BUILTIN(F_Http_Post_String) {
    ZQSetResultReal(result, -1);
    const char* url = ZQGetString(args, 0);
    if (!IsHttpUrl(url)) return;
    const std::string url_copy = url; // the next getter may reuse the scratch text
    const char* body = ZQGetString(args, 1);
    ZQSetResultReal(result, LoadSave::HTTP_Post(url_copy.c_str(), body != nullptr ? body : "",
                                                &Http_TextResult, nullptr, nullptr));
}

BUILTIN(F_Http_Get_File) {
    ZQSetResultReal(result, -1);
    const char* url = ZQGetString(args, 0);
    if (!IsHttpUrl(url)) return;
    const std::string url_copy = url;
    const char* name = ZQGetString(args, 1);
    char path[kSavePathSize];
    if (name == nullptr || !LoadSave::_GetSaveFileName(path, sizeof path, name)) return;
    EnsureDirectoryIsCreated(path);
    auto* owned = new std::string(path);
    const int id = LoadSave::HTTP_Get(url_copy.c_str(), &Http_FileResult, &FreePath, owned);
    if (id < 0) delete owned;
    ZQSetResultReal(result, id);
}

BUILTIN(F_Http_Request) {
    ZQSetResultReal(result, -1);
    const char* url = ZQGetString(args, 0);
    if (!IsHttpUrl(url)) return;
    const std::string urlText = url;
    const char* methodArg = ZQGetString(args, 1);
    const std::string method = methodArg != nullptr ? methodArg : "";
    const std::string headers = HeaderText(args[2]);
    int id = -1;
    if (args[3].Kind() == VALUE_STRING) {
        const char* body = ZQGetString(args, 3);
        id = LoadSave::HTTP_Request(urlText.c_str(), method.c_str(), headers.c_str(),
                                    body != nullptr ? body : "", &Http_TextResult, nullptr, nullptr);
    } else {
        const int index = ZQGetInt32(args, 3);
        const IBuffer* buffer = GetIBuffer(index);
        if (buffer != nullptr && buffer->Tell() != 0) {
            // The buffer's contents up to the first zero byte are the text body.
            const int used = std::min(buffer->UsedSize(), buffer->Size());
            const char* bytes = reinterpret_cast<const char*>(buffer->Data());
            const std::string body(bytes, used > 0 ? strnlen(bytes, static_cast<size_t>(used)) : 0);
            id = LoadSave::HTTP_Request(urlText.c_str(), method.c_str(), headers.c_str(), body.c_str(),
                                        &Http_TextResult, nullptr, nullptr);
        } else {
            auto* target = new BufferTarget{index, BufferTable_Serial(index)};
            id = LoadSave::HTTP_Request(urlText.c_str(), method.c_str(), headers.c_str(), nullptr,
                                        &Http_BufferResult, &FreeBufferTarget, target);
            if (id < 0) delete target;
        }
    }
    ZQSetResultReal(result, id);
}
