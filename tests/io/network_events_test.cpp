// The network events as instances see them: asynchronous event 68 of the
// Other type, raised on every instance whose object has it, with async_load
// the one reused map while each runs and -1 after.
#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

#include "console_capture.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "function_call.h"
#include "io/network/network_pool.h"
#include "io/networking.h"
#include "network_loopback.h"
#include "step_fixture.h"
#include "world/lifecycle/instance_variables.h"
#include "world/lifecycle/object_lists.h"
#include "world/step/async_events.h"

namespace {

// Everything one run of the event recorded. The map's contents are read while the event runs,
// because the same map is refilled for the next message.
struct Seen {
    CInstance* self;
    int subtype;
    int asyncLoad;
    DeliveredMap map;
};

class NetworkEventsTest : public StepScene {
protected:
    void SetUp() override {
        StepScene::SetUp();
        // Only object 0 has the networking event. Of the three instances, the two of object 0
        // should see each message and the one of object 1 never should.
        MakeObjects(2);
        GiveEvent(0, EVENT_OTHER, ASYNC_NETWORKING);
        Create_Object_Lists();
        m_first = Add(0, 0, 0);
        m_second = Add(0, 0, 0);
        Add(0, 0, 1); // an object without the event
        // Records the running instance, the subtype, async_load as it stands during the event, and
        // that map's contents read then.
        Action() = [this](CInstance* self, int, int subtype) {
            m_seen.push_back({self, subtype, g_HTTP_AsyncLoad, ReadDeliveredMap(g_HTTP_AsyncLoad)});
        };
        InitNetworkingFunctions();
        g_networkLoopbackOnly = true;
    }
    void TearDown() override {
        Network_Reset();
        DS_DestroyAll();
        StepScene::TearDown();
    }

    ConsoleCapture m_console;
    CInstance* m_first = nullptr;
    CInstance* m_second = nullptr;
    std::vector<Seen> m_seen;
};

// Two messages, each raised on both instances, make four records in instance order. Every record
// shows type 3, the socket's id and a size of 3, the length of "one" and of "two". async_load is
// back to -1 once the events have run.
TEST_F(NetworkEventsTest, EveryInstanceWithTheEventSeesTheMapAsAsyncLoad) {
    int port = 0;
    const int listener = Loopback_Listen(&port);
    const int socket = static_cast<int>(Num(Call("network_create_socket", {0.0})));
    ASSERT_EQ(Num(Call("network_connect_raw", {double(socket), "127.0.0.1", double(port)})), 0);
    const int peer = Loopback_Accept(listener, kArrivesMs);
    ASSERT_TRUE(Loopback_SendAll(peer, Framed("one")));
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_seen.size() == 2; }));
    ASSERT_TRUE(Loopback_SendAll(peer, Framed("two")));
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_seen.size() == 4; }));
    EXPECT_EQ(m_seen[0].self, m_first);
    EXPECT_EQ(m_seen[1].self, m_second);
    for (const Seen& s : m_seen) {
        EXPECT_EQ(s.subtype, ASYNC_NETWORKING);
        EXPECT_EQ(s.asyncLoad, g_Network_DSMAP) << "one map, reused";
        EXPECT_EQ(s.map.Num("type"), 3);
        EXPECT_EQ(s.map.Num("id"), socket);
        EXPECT_EQ(s.map.Num("size"), 3);
    }
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    close(peer);
    close(listener);
}

} // namespace
