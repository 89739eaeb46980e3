// Driving HTTP requests in tests (see http_delivery.h).
#include "http_delivery.h"

#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "io/http_client.h"
#include "io/http_requests.h"
#include "wait_event.h"
#include "world/step/async_events.h"

namespace {

// Only string keys are read. String values go to text, with a null string as "". Other values go
// to num, and are skipped when num is null. An unknown index leaves both untouched.
void ReadMap(int index, std::map<std::string, std::string>* text, std::map<std::string, double>* num) {
    const CDS_Map* map = GetDsMap(index);
    if (map == nullptr) return;
    for (const DsMapEntry* e = map->First(); e != nullptr; e = e->next) {
        if (e->key.Kind() != VALUE_STRING || e->key.pRefString == nullptr) continue;
        const std::string key = e->key.pRefString->Get();
        if (e->value.Kind() == VALUE_STRING)
            (*text)[key] = e->value.pRefString != nullptr ? e->value.pRefString->Get() : "";
        else if (num != nullptr)
            (*num)[key] = e->value.val;
    }
}

} // namespace

DeliveredMap ReadDeliveredMap(int index) {
    DeliveredMap d;
    ReadMap(index, &d.text, &d.num);
    return d;
}

std::string DeliveredMap::Text(const std::string& key) const {
    auto it = text.find(key);
    return it != text.end() ? it->second : "<none>";
}

double DeliveredMap::Num(const std::string& key) const {
    auto it = num.find(key);
    return it != num.end() ? it->second : -999;
}

// Runs under the ds mutex and walks the list through a pointer to each link, so an entry can be
// unlinked in place. A complete entry is unlinked, its result callback builds the map and gives
// the subtype, and then it is cleaned up and deleted. An entry in progress gets an update map and
// stays in the list. Any other entry is skipped.
std::vector<DeliveredMap> DeliverRequests() {
    std::vector<DeliveredMap> out;
    DS_AutoMutex lock;
    for (HTTP_REQ_CONTEXT** link = &g_pHttpHead; *link != nullptr;) {
        HTTP_REQ_CONTEXT* entry = *link;
        int map = -1;
        DeliveredMap d;
        if (entry->m_state == ASYNC_STATE_COMPLETE && entry->m_pResult != nullptr) {
            *link = entry->m_pNext;
            d.subtype = entry->m_pResult(entry, entry->m_pUserData, &map);
        } else if (entry->m_state == ASYNC_STATE_PROGRESS && entry->m_pResult != nullptr) {
            d.subtype = HttpCreateUpdateMap(entry, entry->m_pUserData, &map);
            // Setting entry to null keeps the entry, which is still linked, from being deleted
            // below.
            link = &entry->m_pNext;
            entry = nullptr;
        } else {
            link = &entry->m_pNext;
            continue;
        }
        ReadMap(map, &d.text, &d.num);
        // The value stored under "response_headers" is the index of a second map, whose string
        // entries become the headers.
        if (d.num.count("response_headers") != 0)
            ReadMap(static_cast<int>(d.num["response_headers"]), &d.headers, nullptr);
        DestroyDsMap(map);
        out.push_back(d);
        if (entry != nullptr) {
            if (entry->m_pCleanup != nullptr) entry->m_pCleanup(entry);
            delete entry;
        }
    }
    return out;
}

// Each round pumps the client and then calls HttpClient_Wait(10); the result is whatever
// WaitForEvent returns.
bool PumpUntil(const std::function<bool()>& done) {
    return WaitForEvent("HTTP request to get on", done, [] {
        Http_Pump();
        HttpClient_Wait(10);
    });
}

// Gives false both for an unknown id and for a request that is not complete, including one that
// DeliverRequests has already removed.
bool RequestCompleted(int id) {
    DS_AutoMutex lock;
    for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext)
        if (e->m_id == id) return e->m_state == ASYNC_STATE_COMPLETE;
    return false;
}
