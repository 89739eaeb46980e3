// Asynchronous delivery: completed entries raise their event with their map
// as async_load and are destroyed with it, progress maps, the subtypes that
// are never raised here, list order, and a producer thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/values/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "step_fixture.h"
#include "world/lifecycle/instance_variables.h"
#include "world/lifecycle/object_lists.h"
#include "world/step/async_events.h"

namespace {

struct SeenEvent {
    int subtype;
    int asyncLoad;
    std::string url; // the "url" key of the map, when present
    double status = 0;
};

class AsyncTest : public StepScene {
protected:
    void SetUp() override {
        StepScene::SetUp();
        MakeObjects(1);
        // The object gets Other events for every subtype the tests use, including 65, 66 and 68,
        // so a subtype that goes unraised is not simply missing from the object; the lists are
        // built only after the events are given.
        for (int s : {60, 62, 65, 66, 68, 72, 75}) GiveEvent(0, EVENT_OTHER, s);
        Create_Object_Lists();
        m_instance = Add(0, 0, 0);
        // The list is a function-local static that outlives each test, so it is emptied before
        // every one.
        SeenList().clear();
        // The action has no captures, so it records into the static list, reading the map that
        // async_load names at the moment the event runs; each lookup key is created and freed in
        // turn, and "url" is kept only when its value is a string.
        Action() = [](CInstance*, int, int subtype) {
            SeenEvent entry{subtype, g_HTTP_AsyncLoad, {}};
            if (CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad)) {
                RValue key = RValue_Undefined();
                ZQCreateString(&key, "url");
                if (DsMapEntry* e = map->Find(key); e != nullptr && e->value.Kind() == VALUE_STRING)
                    entry.url = e->value.pRefString->Get();
                FREE_RValue(&key);
                ZQCreateString(&key, "status");
                if (DsMapEntry* e = map->Find(key)) entry.status = e->value.val;
                FREE_RValue(&key);
            }
            SeenList().push_back(entry);
        };
    }
    // Undelivered entries are cleared before all ds structures are destroyed, so neither entries
    // nor their maps carry over into the next test.
    void TearDown() override {
        Async_ClearRequests();
        DS_DestroyAll();
        StepScene::TearDown();
    }
    static std::vector<SeenEvent>& SeenList() {
        static std::vector<SeenEvent> seen;
        return seen;
    }

    // An entry whose result callback makes a map {"url": url} and returns `subtype`.
    static std::unique_ptr<HTTP_REQ_CONTEXT> Entry(int state, const char* url, int subtype,
                                                   bool makeMap = true) {
        // Each entry carries its subtype in m_status for the result callback to return, and its
        // cleanup only counts calls, so a test can check that an entry was finished exactly once.
        auto e = std::make_unique<HTTP_REQ_CONTEXT>();
        e->m_state = state;
        e->m_url = std::string(url);
        e->m_status = subtype; // carried to the callback
        e->m_pResult = makeMap ? &MapResult : &NoMapResult;
        e->m_pCleanup = [](HTTP_REQ_CONTEXT*) { ++s_cleanups; };
        return e;
    }
    // Records the index of the map it made in s_lastMap, so a test can later check that this index
    // was freed after delivery.
    static int MapResult(HTTP_REQ_CONTEXT* e, void*, int* map) {
        *map = CreateDsMap(1, "url", 0.0, e->m_url.c_str());
        s_lastMap = *map;
        return e->m_status;
    }
    static int NoMapResult(HTTP_REQ_CONTEXT* e, void*, int*) { return e->m_status; }

    // Walks the list under the ds mutex, because a producer thread may change it at the same time.
    static int Count() {
        DS_AutoMutex lock;
        int n = 0;
        for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext) ++n;
        return n;
    }

    CInstance* m_instance = nullptr;
    static inline int s_cleanups = 0;
    static inline int s_lastMap = -1;
};

TEST_F(AsyncTest, CompletedEntryRaisesItsEventWithItsMapThenGoes) {
    // The counter is a shared static, so each test that reads it resets it first.
    s_cleanups = 0;
    Async_QueueRequest(Entry(ASYNC_STATE_COMPLETE, "a", ASYNC_SAVE_LOAD));
    HandleAsyncEvents();
    ASSERT_EQ(SeenList().size(), 1u);
    EXPECT_EQ(SeenList()[0].subtype, ASYNC_SAVE_LOAD);
    EXPECT_EQ(SeenList()[0].asyncLoad, s_lastMap);
    EXPECT_EQ(SeenList()[0].url, "a");
    // After the event the map is destroyed, async_load is back at -1, the cleanup has run once and
    // the entry has left the list.
    EXPECT_EQ(GetDsMap(s_lastMap), nullptr); // destroyed after delivery
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    EXPECT_EQ(s_cleanups, 1);
    EXPECT_EQ(Count(), 0);
}

// An event that destroys async_load and makes a map of its own, which takes
// the freed index, keeps that map: only the runtime's map is destroyed.
TEST_F(AsyncTest, AMapTheEventMakesInTheFreedIndexSurvives) {
    // A static is used because a captureless action cannot reach a local.
    static int made = -1;
    Action() = [](CInstance*, int, int) {
        DestroyDsMap(g_HTTP_AsyncLoad);
        // The new map takes the index just freed, so the runtime must not destroy that index again
        // after the event returns.
        made = CreateDsMap(1, "kept", 1.0, static_cast<const char*>(nullptr));
    };
    Async_QueueRequest(Entry(ASYNC_STATE_COMPLETE, "a", ASYNC_SAVE_LOAD));
    HandleAsyncEvents();
    ASSERT_EQ(made, s_lastMap) << "the freed index is reused";
    EXPECT_NE(GetDsMap(made), nullptr);
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
}

TEST_F(AsyncTest, SubtypeBelowSixtyRaisesNothingButTheMapGoes) {
    // Subtype 59 lies below the first delivered subtype 60, so no event is raised, yet the
    // callback's map is still destroyed and the entry is removed.
    Async_QueueRequest(Entry(ASYNC_STATE_COMPLETE, "a", 59));
    HandleAsyncEvents();
    EXPECT_TRUE(SeenList().empty());
    EXPECT_EQ(GetDsMap(s_lastMap), nullptr);
    EXPECT_EQ(Count(), 0);
}

TEST_F(AsyncTest, CallbackWithoutAMapRaisesTheEventWithAsyncLoadMinusOne) {
    Async_QueueRequest(Entry(ASYNC_STATE_COMPLETE, "a", ASYNC_IMAGE_LOADED, false));
    HandleAsyncEvents();
    ASSERT_EQ(SeenList().size(), 1u);
    EXPECT_EQ(SeenList()[0].asyncLoad, -1);
}

TEST_F(AsyncTest, SubtypesOutsideTheDeliveredSetAreNeverRaised) {
    // HandleWebEvent raises nothing for 65, 66 or 68 although the object defines them, nor for 59,
    // 76 or -1; ASYNC_SYSTEM_EVENT is the control case that is raised.
    for (int s : {59, 65, 66, 68, 76, -1}) HandleWebEvent(s);
    EXPECT_TRUE(SeenList().empty());
    HandleWebEvent(ASYNC_SYSTEM_EVENT);
    EXPECT_EQ(SeenList().size(), 1u);
}

TEST_F(AsyncTest, ProgressEntriesReportOncePerPassAndStay) {
    auto progress = Entry(ASYNC_STATE_PROGRESS, "http://x/file", 0);
    progress->m_totalSize = 100;
    progress->m_receivedSize = 40;
    const int id = Async_QueueRequest(std::move(progress));
    auto silent = Entry(ASYNC_STATE_PROGRESS, "quiet", 0);
    // With no result callback there is no map to build, so this progress entry stays silent and
    // stays listed.
    silent->m_pResult = nullptr; // no result callback: no progress events
    Async_QueueRequest(std::move(silent));
    Async_QueueRequest(Entry(ASYNC_STATE_COMPLETE, "done1", ASYNC_SAVE_LOAD));
    Async_QueueRequest(Entry(ASYNC_STATE_COMPLETE, "done2", ASYNC_SAVE_LOAD));
    HandleAsyncEvents();
    // The progress entry stands before both completed ones; the walk restarts
    // after each, yet the progress event comes once.
    ASSERT_EQ(SeenList().size(), 3u);
    EXPECT_EQ(SeenList()[0].subtype, ASYNC_HTTP);
    EXPECT_EQ(SeenList()[0].url, "http://x/file");
    // The progress map carries status 1, which the action reads from its "status" key.
    EXPECT_EQ(SeenList()[0].status, 1.0);
    EXPECT_EQ(SeenList()[1].url, "done1");
    EXPECT_EQ(SeenList()[2].url, "done2");
    // Both progress entries remain; only the two completed ones were removed.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(GetDsMap(SeenList()[0].asyncLoad), nullptr);

    int map = -1;
    // The lock is held while calling HttpCreateUpdateMap on the head entry, which is the progress
    // entry because queued entries keep their queue order.
    DS_AutoMutex lock;
    EXPECT_EQ(HttpCreateUpdateMap(g_pHttpHead, nullptr, &map), ASYNC_HTTP);
    CDS_Map* m = GetDsMap(map);
    ASSERT_NE(m, nullptr);
    // The map has five keys; the three checked here are the entry's id and its received and total
    // sizes, 40 and 100.
    EXPECT_EQ(m->Size(), 5);
    RValue key = RValue_Undefined();
    ZQCreateString(&key, "id");
    EXPECT_EQ(m->Find(key)->value.val, id);
    ZQCreateString(&key, "sizeDownloaded");
    EXPECT_EQ(m->Find(key)->value.val, 40.0);
    ZQCreateString(&key, "contentLength");
    EXPECT_EQ(m->Find(key)->value.val, 100.0);
    FREE_RValue(&key);
    DestroyDsMap(map);
}

TEST_F(AsyncTest, EventThatQueuesACompletedEntryHasItDeliveredInTheSamePass) {
    Action() = [](CInstance*, int, int) {
        SeenList().push_back({0, 0, {}});
        // Only the first raising queues a second entry, and that entry is raised in the same pass,
        // giving two events and an empty list.
        if (SeenList().size() == 1) Async_QueueRequest(Entry(ASYNC_STATE_COMPLETE, "later", ASYNC_SAVE_LOAD));
    };
    Async_QueueRequest(Entry(ASYNC_STATE_COMPLETE, "first", ASYNC_SAVE_LOAD));
    HandleAsyncEvents();
    EXPECT_EQ(SeenList().size(), 2u);
    EXPECT_EQ(Count(), 0);
}

// A producer thread completes entries under the lock while the main thread
// runs passes: each entry is delivered exactly once.
TEST_F(AsyncTest, EntriesCompletedByAnotherThreadAreDeliveredOnce) {
    Action() = [](CInstance*, int, int) { SeenList().push_back({0, 0, {}}); };
    constexpr int kEntries = 200;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int k = 0; k < kEntries; ++k) {
            auto e = Entry(ASYNC_STATE_PENDING, "t", ASYNC_SAVE_LOAD, false);
            HTTP_REQ_CONTEXT* raw = e.get();
            Async_QueueRequest(std::move(e));
            DS_AutoMutex lock;
            // The state changes under the lock after queueing, so a pass sees each entry either
            // pending or complete and never half updated.
            raw->m_state = ASYNC_STATE_COMPLETE; // still listed: only the pass removes entries
        }
        done = true;
    });
    while (!done) HandleAsyncEvents();
    producer.join();
    HandleAsyncEvents();
    EXPECT_EQ(SeenList().size(), static_cast<size_t>(kEntries));
    EXPECT_EQ(Count(), 0);
}

} // namespace

namespace {

// The list's own rules: posted maps in order, requests at the head, the
// buffer freed with its event, async_load outside events, response headers.
class RequestListTest : public AsyncTest {};

TEST_F(RequestListTest, PostedMapsArriveInOrderAndARequestIsLinkedAtTheHead) {
    CreateAsynEventWithDSMap(CreateDsMap(1, "url", 0.0, "first"), ASYNC_SAVE_LOAD);
    CreateAsynEventWithDSMap(CreateDsMap(1, "url", 0.0, "second"), ASYNC_SYSTEM_EVENT);
    // This constructor links the request at the head, ahead of the two posted maps; it is never
    // deleted here, since the pass removes it once it is complete.
    auto* request = new HTTP_REQ_CONTEXT("http://h/x", 16, &MapResult, nullptr, nullptr, false);
    request->m_status = ASYNC_HTTP;
    {
        DS_AutoMutex lock;
        EXPECT_EQ(g_pHttpHead, request);
        // The two posts took ids 0 and 1, so the request gets 2.
        EXPECT_EQ(request->m_id, 2) << "ids count every entry";
        // A new request starts with m_data filled with 0xFF bytes, its total size at -1 and a
        // header map already made.
        EXPECT_EQ(
            std::vector<uint8_t>(request->m_data.data(), request->m_data.data() + request->m_data.size()),
            std::vector<uint8_t>(16, 0xFF));
        EXPECT_EQ(request->m_totalSize, -1);
        ASSERT_NE(GetDsMap(request->m_headerMap), nullptr);
    }
    const int headers = request->m_headerMap;
    // The pending request is skipped while both posts are delivered in the order they were posted.
    HandleAsyncEvents(); // the request stays pending
    ASSERT_EQ(SeenList().size(), 2u);
    EXPECT_EQ(SeenList()[0].url, "first");
    EXPECT_EQ(SeenList()[0].subtype, ASYNC_SAVE_LOAD);
    EXPECT_EQ(SeenList()[1].url, "second");
    EXPECT_EQ(SeenList()[1].subtype, ASYNC_SYSTEM_EVENT);
    EXPECT_EQ(GetDsMap(SeenList()[0].asyncLoad), nullptr);
    EXPECT_EQ(Count(), 1);
    request->m_state = ASYNC_STATE_COMPLETE;
    HandleAsyncEvents();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(GetDsMap(headers), nullptr) << "the header map goes with its entry";
}

// Every entry holds a header map slot while it waits, whether it has a URL
// or not (a posted map, a completed request, a queued operation): the maps
// a script makes meanwhile are numbered after them, and the slots come
// free when the entries are delivered.
TEST_F(RequestListTest, EveryEntryHoldsAHeaderMapWhileItWaits) {
    const int posted = CreateDsMap(0);
    // Suppose posted is 3: the three entries take header maps 4, 5 and 6, so the script's map gets
    // 7, which is posted + 4.
    CreateAsynEventWithDSMap(posted, ASYNC_SAVE_LOAD);               // its header map: posted + 1
    CreateCompletedHTTPRequest(&NoMapResult, nullptr);               // posted + 2
    // Subtype 59 raises nothing but still delivers and removes the entry.
    Async_QueueRequest(Entry(ASYNC_STATE_COMPLETE, "q", 59, false)); // posted + 3
    const int scripts = CreateDsMap(0);
    EXPECT_EQ(scripts, posted + 4);
    {
        DS_AutoMutex lock;
        for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext)
            EXPECT_NE(GetDsMap(e->m_headerMap), nullptr) << "entry " << e->m_id;
    }
    HandleAsyncEvents();
    EXPECT_EQ(Count(), 0);
    for (int slot = posted; slot < scripts; ++slot) EXPECT_EQ(GetDsMap(slot), nullptr) << slot;
    EXPECT_NE(GetDsMap(scripts), nullptr);
    // Once every slot is free, the lowest index, posted, is handed out first again.
    EXPECT_EQ(CreateDsMap(0), posted);
}

TEST_F(RequestListTest, ABufferPostedWithItsMapIsFreedAfterTheEvent) {
    // Statics again, because the action has no captures.
    static int buffer = -1;
    static bool aliveInEvent = false;
    buffer = CreateBuffer(8, eBuffer_Format_Grow, 1);
    aliveInEvent = false;
    Action() = [](CInstance*, int, int) { aliveInEvent = GetIBuffer(buffer) != nullptr; };
    CreateAsynEventWithDSMapAndBuffer(CreateDsMap(0), buffer, ASYNC_SAVE_LOAD);
    HandleAsyncEvents();
    EXPECT_TRUE(aliveInEvent);
    EXPECT_EQ(GetIBuffer(buffer), nullptr);
}

TEST_F(RequestListTest, AnUndeliveredPostLeavesAMapTheScriptMadeInItsSlot) {
    // The script destroys the posted map and gets the same index back for its own map; clearing
    // the undelivered post must not destroy that new map.
    const int map = CreateDsMap(0);
    CreateAsynEventWithDSMap(map, ASYNC_SAVE_LOAD);
    DestroyDsMap(map);
    ASSERT_EQ(CreateDsMap(0), map);
    Async_ClearRequests();
    EXPECT_NE(GetDsMap(map), nullptr);
}

TEST_F(RequestListTest, AsyncLoadNamesAMapOnlyWhileItsEventRuns) {
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    const int map = CreateDsMap(1, "url", 0.0, "x");
    CreateAsynEventWithDSMap(map, ASYNC_SAVE_LOAD);
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    HandleAsyncEvents();
    ASSERT_EQ(SeenList().size(), 1u);
    EXPECT_EQ(SeenList()[0].asyncLoad, map);
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
}

TEST_F(RequestListTest, CompletedRequestRunsItsCallbackInTheNextPass) {
    const int id = CreateCompletedHTTPRequest(&NoMapResult, nullptr);
    // The first entry made in a test gets id 0.
    EXPECT_EQ(id, 0);
    {
        DS_AutoMutex lock;
        // Set under the lock, because NoMapResult returns m_status as the subtype.
        g_pHttpHead->m_status = ASYNC_IMAGE_LOADED; // the subtype NoMapResult returns
    }
    HandleAsyncEvents();
    ASSERT_EQ(SeenList().size(), 1u);
    EXPECT_EQ(SeenList()[0].subtype, ASYNC_IMAGE_LOADED);
}

std::string HeaderValue(int map, const char* key) {
    CDS_Map* m = GetDsMap(map);
    RValue k = RValue_Undefined();
    ZQCreateString(&k, key);
    DsMapEntry* e = m != nullptr ? m->Find(k) : nullptr;
    FREE_RValue(&k);
    return e != nullptr && e->value.Kind() == VALUE_STRING ? e->value.pRefString->Get() : "<none>";
}

TEST_F(RequestListTest, ResponseHeadersTakeEveryNameColonSpaceLine) {
    struct Case {
        const char* text;
        int size;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        // Three lines, CR LF, an empty line between: the line without a colon goes.
        {"Content-Type: text/plain\r\n\r\nno colon here\r\nX-Token: a: b", 2, "X-Token", "a: b"},
        {"Content-Type: one\nContent-Type: two\n", 1, "Content-Type", "one"}, // the first value stays
        {"Name:no-space\r\nKey: v", 1, "Name", "<none>"},
        {"Case-Kept: yes", 1, "Case-Kept", "yes"},
        {"", 0, "x", "<none>"},
    };
    for (const Case& c : cases) {
        // The request has no result callback; its header map is created by the constructor and
        // filled from the text.
        auto* entry = new HTTP_REQ_CONTEXT("http://h/", 0, nullptr, nullptr, nullptr, true);
        std::string text = c.text;
        entry->SetResponseHeaders(text.data());
        // A second call with null leaves the map as the first call built it.
        entry->SetResponseHeaders(nullptr);
        EXPECT_EQ(GetDsMap(entry->m_headerMap)->Size(), c.size) << c.text;
        EXPECT_EQ(HeaderValue(entry->m_headerMap, c.key), c.value) << c.text;
        // Clearing the requests frees the entry and its header map before the next case.
        Async_ClearRequests();
    }
}

} // namespace
