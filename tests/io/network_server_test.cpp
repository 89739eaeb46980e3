// Servers, the handshake and the pool, through the network built-ins on
// loopback: connect, data and disconnect events in order with the one reused
// map, raw servers, answers that fail, refusals, UDP both ways, non-blocking
// connects, and the pool's and configuration's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "console_capture.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "error_capture.h"
#include "function_call.h"
#include "io/network/network_pool.h"
#include "io/network/server.h"
#include "io/network/socket.h"
#include "io/networking.h"
#include "network_loopback.h"
#include "wait_event.h"
#include "world/lifecycle/instance_variables.h"

namespace {

// Each test starts with the networking built-ins installed and g_networkLoopbackOnly set. It then
// drives script calls through Call and runs network passes until the recorder shows the expected
// events.
class NetworkServerTest : public QuietTest {
protected:
    // Runs before every test, so each Call below finds the built-ins registered and the loopback
    // flag already set when servers and sockets are created.
    void SetUp() override {
        InitNetworkingFunctions();
        g_networkLoopbackOnly = true;
    }

    // Creates a framed or raw server of the given type and returns its script id. Type 1 is the
    // UDP case here, so a UDP free port is chosen. A valid client count goes through
    // Loopback_OnFreePort, which fills p with the port that worked. For example, maxClients 1015
    // is above kMaxServerClients, so it gets a single try on a free port and p stays 0.
    int Server(bool raw, int type = 0, int* port = nullptr, int maxClients = 8) {
        int p = 0;
        // Script calls take numbers, so type, port and count go in as doubles, and the numeric
        // result is cast back to an int id.
        auto make = [&](int at) {
            return static_cast<int>(Num(Call(raw ? "network_create_server_raw" : "network_create_server",
                                             {double(type), double(at), double(maxClients)})));
        };
        // Refused counts are refused on any port: one try.
        const int id = maxClients < 1 || maxClients > kMaxServerClients
                           ? make(Loopback_FreePort(type == 1))
                           : Loopback_OnFreePort(type == 1, &p, make);
        // The port is written only when asked for; after a refused count it is 0.
        if (port != nullptr) *port = p;
        return id;
    }

    // Returns the id of a fixed buffer exactly as long as bytes, holding those bytes.
    static int BufferWith(const std::string& bytes) {
        const int b = CreateBuffer(static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1);
        // An empty string copies nothing, so a zero-length buffer's Data() is never written.
        if (!bytes.empty()) std::memcpy(GetIBuffer(b)->Data(), bytes.data(), bytes.size());
        return b;
    }

    // The POSIX side of the handshake: greeting read, answer sent.
    static void Answer(int fd) {
        ASSERT_EQ(Loopback_Recv(fd, 18, kArrivesMs), std::string("VT:Forlan-Connect\0", 18));
        ASSERT_TRUE(Loopback_SendAll(fd, Word(0xCAFEBABE) + Word(0xDEADB00B) + Word(16) + Word(0)));
    }

    // Events() lists every event in order with its Type (1 connect, 2 disconnect, 3 data, 4
    // non-blocking result, as these tests use them). Data() holds the data events with their
    // bytes, and onEvent runs as each one is raised.
    NetEventRecorder m_events;
};

// The whole life of a connection between a script socket and a script
// server of the same program: the blocking handshake serves the server while
// it waits.
TEST_F(NetworkServerTest, ConnectDataAndDisconnectEventsComeInOrderThroughOneMap) {
    int seenOutside = 0;
    // Counts events whose mapIndex differs from g_HTTP_AsyncLoad at the moment the callback runs;
    // a final zero shows async_load held each event's own map.
    m_events.onEvent = [&](const NetEvent& e) { seenOutside += g_HTTP_AsyncLoad == e.mapIndex ? 0 : 1; };
    int port = 0;
    const int server = Server(false, 0, &port);
    ASSERT_GE(server, 0);
    const int client = static_cast<int>(Num(Call("network_create_socket", {0.0})));
    // The blocking connect serves the server while it waits. That is why exactly one connect event
    // is already recorded before any pump.
    ASSERT_EQ(Num(Call("network_connect", {double(client), "127.0.0.1", double(port)})), 0);
    ASSERT_EQ(m_events.Events().size(), 1u);
    const NetEvent connected = m_events.Events()[0];
    EXPECT_EQ(connected.Type(), 1);
    EXPECT_EQ(connected.Id(), server);
    // The connect event's map names the server-side socket it accepted, which is a different id
    // from the client's.
    const int accepted = static_cast<int>(connected.map.Num("socket"));
    EXPECT_NE(accepted, client);
    EXPECT_EQ(connected.map.Text("ip"), "127.0.0.1");
    EXPECT_EQ(connected.map.Num("port"), port);

    const int b = BufferWith("ping");
    // A framed send returns the payload plus its 12-byte header: 4 gives 16, 2 gives 14, and 3
    // gives 15 below.
    ASSERT_EQ(Num(Call("network_send_packet", {double(client), double(b), 4.0})), 16);
    ASSERT_EQ(Num(Call("network_send_packet", {double(client), double(b), 2.0})), 14);
    // The two packets arrive as two separate data events with their own payloads, not merged.
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 2; }));
    EXPECT_EQ(m_events.Data()[0].bytes, "ping");
    EXPECT_EQ(m_events.Data()[0].Id(), accepted);
    EXPECT_EQ(m_events.Data()[1].bytes, "pi");
    EXPECT_EQ(g_HTTP_AsyncLoad, -1) << "async_load is back to -1 after the pass";

    // And back: the server's side answers through the accepted socket.
    ASSERT_EQ(Num(Call("network_send_packet", {double(accepted), double(b), 3.0})), 15);
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 3; }));
    EXPECT_EQ(m_events.Data()[2].bytes, "pin");
    EXPECT_EQ(m_events.Data()[2].Id(), client);

    Call("network_destroy", {double(client)});
    // Destroying the client ends the connection, and the server notices it on a later pass as a
    // type 2 event.
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Events().back().Type() == 2; }));
    const NetEvent gone = m_events.Events().back();
    EXPECT_EQ(gone.Id(), server);
    EXPECT_EQ(gone.map.Num("socket"), accepted);
    // Once the disconnect is raised, the accepted socket's pool slot is no longer in use.
    EXPECT_FALSE(g_SocketPool[accepted].inUse) << "the server released its client's slot";
    for (const NetEvent& e : m_events.Events()) EXPECT_EQ(e.mapIndex, connected.mapIndex) << "one reused map";
    EXPECT_EQ(seenOutside, 0) << "async_load is the map while each event runs";
}

// A raw server needs no handshake. A plain POSIX connect raises the connect event on a pass, and
// bytes arrive exactly as sent, with no header.
TEST_F(NetworkServerTest, ARawServerConnectsAtOnceAndPassesBytesUnframed) {
    int port = 0;
    const int server = Server(true, 0, &port);
    ASSERT_GE(server, 0);
    const int fd = Loopback_Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(PumpNetworkUntil([&] { return !m_events.Events().empty(); }));
    EXPECT_EQ(m_events.Events()[0].Type(), 1);
    ASSERT_TRUE(Loopback_SendAll(fd, "raw bytes"));
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
    EXPECT_EQ(m_events.Data()[0].bytes, "raw bytes");
    // A plain close of the descriptor is enough for the server to raise its disconnect.
    close(fd);
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Events().back().Type() == 2; }));
}

// Anything but the answer first drops the client, with no event at all; a
// message shorter than the answer's three words is never read past its end.
TEST_F(NetworkServerTest, AWrongOrShortAnswerDropsTheClientWithoutEvents) {
    int port = 0;
    ASSERT_GE(Server(false, 0, &port), 0);
    // Each bad answer is tried on a fresh connection: free text, five bytes, and twelve bytes that
    // make three words.
    for (const std::string& answer : {std::string("hello there, server"), std::string("abcde"),
                                      Word(0xCAFEBABE) + Word(0xDEADB00B) + Word(12)}) {
        const int fd = Loopback_Connect(port);
        ASSERT_GE(fd, 0);
        // The greeting goes out from the pass that accepts the client, which
        // may be many passes on when the machine is loaded.
        std::string greeting;
        // The greeting is gathered across passes, each reading only the bytes still missing with a
        // 1 ms wait, until all 18 have come.
        ASSERT_TRUE(WaitForEvent(
            "the greeting", [&] { return greeting.size() >= 18; },
            [&] {
                ProcessNetworking();
                greeting += Loopback_Recv(fd, 18 - greeting.size(), 1);
            }));
        // The length-taking constructor keeps the trailing NUL, so all 18 bytes are compared.
        ASSERT_EQ(greeting, std::string("VT:Forlan-Connect\0", 18));
        ASSERT_TRUE(Loopback_SendAll(fd, answer));
        EXPECT_TRUE(WaitForEvent(
            "client dropped", [fd] { return Loopback_SeesClose(fd, 1); }, [] { ProcessNetworking(); }));
        close(fd);
    }
    EXPECT_TRUE(m_events.Events().empty());
    EXPECT_NE(std::strstr(console.Text(), "ERROR: login failed\n"), nullptr);
    int used = 0;
    // Only the server's own slot is in use, so no dropped client kept a pool slot.
    for (const SocketPoolSlot& s : g_SocketPool) used += s.inUse ? 1 : 0;
    EXPECT_EQ(used, 1) << "only the server's slot";
}

TEST_F(NetworkServerTest, AClientGoneBeforeItsAnswerRaisesNoDisconnect) {
    int port = 0;
    ASSERT_GE(Server(false, 0, &port), 0);
    const int fd = Loopback_Connect(port);
    // Three passes let the server accept the client before it closes. The ten passes after the
    // close raise nothing, because no connect event was ever raised for this client.
    PumpNetwork(3);
    close(fd);
    PumpNetwork(10);
    EXPECT_TRUE(m_events.Events().empty());
}

// The blocking handshake against a plain peer on a thread of its own (the
// handshake waits on the main thread): a refusal fails the greeting test, a
// wrong confirmation fails the connect, and the socket ends closed.
TEST_F(NetworkServerTest, ConnectFailsOnARefusalAndOnAWrongConfirmation) {
    const std::string greeting("VT:Forlan-Connect\0", 18);
    // k 0 answers with "VT:BYE" instead of the greeting. k 1 sends the right greeting and then a
    // wrong three-word confirmation.
    const std::string replies[] = {"VT:BYE", greeting};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        int port = 0;
        const int listener = Loopback_Listen(&port);
        ASSERT_GE(listener, 0);
        // network_connect blocks the main thread, so the peer has to run on its own thread.
        std::thread peer([&] {
            const int fd = Loopback_Accept(listener, kArrivesMs);
            // If the accept times out, the thread returns, so the join below cannot hang.
            if (fd < 0) return;
            Loopback_SendAll(fd, replies[k]);
            if (k == 1) {
                // Takes the client's 16-byte message before answering it.
                Loopback_Recv(fd, 16, kArrivesMs);
                Loopback_SendAll(fd, Word(0xDEAFBEAD) + Word(0xF00DBEEB) + Word(13));
            }
            // With k 1, the peer waits for the client to close first, so the close the client sees
            // is its own.
            if (k == 1) Loopback_SeesClose(fd, kArrivesMs);
            close(fd); // a refusing server closes at once
        });
        const int client = static_cast<int>(Num(Call("network_create_socket", {0.0})));
        EXPECT_EQ(Num(Call("network_connect", {double(client), "127.0.0.1", double(port)})), -1);
        // After the failed connect, the slot's socket descriptor is below 0, meaning it is closed.
        EXPECT_LT(Network_SlotSocket(client)->m_socket, 0);
        Call("network_destroy", {double(client)});
        // The peer is joined before the listener is closed, so its accept never runs on a closed
        // descriptor.
        peer.join();
        close(listener);
    }
}

TEST_F(NetworkServerTest, UdpWorksBothWaysFramedAndRaw) {
    // Creates a UDP socket bound to the port given, so each side has a known port to send to.
    auto bound = [](int at) {
        return static_cast<int>(Num(Call("network_create_socket_ext", {1.0, double(at)})));
    };
    int portA = 0, portB = 0;
    const int a = Loopback_OnFreePort(true, &portA, bound);
    const int b = Loopback_OnFreePort(true, &portB, bound);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const int buffer = BufferWith("datagram");
    // A framed datagram returns 8 + 12 = 20. The raw sends return just their sizes: 4, 0 and 2.
    EXPECT_EQ(Num(Call("network_send_udp", {double(a), "127.0.0.1", double(portB), double(buffer), 8.0})),
              20);
    EXPECT_EQ(Num(Call("network_send_udp_raw", {double(b), "localhost", double(portA), double(buffer), 4.0})),
              4);
    EXPECT_EQ(Num(Call("network_send_udp_raw", {double(b), "127.0.0.1", double(portA), double(buffer), 0.0})),
              0);
    EXPECT_EQ(Num(Call("network_send_udp_raw", {double(b), "127.0.0.1", double(portA), double(buffer), 2.0})),
              2);
    // One datagram reaches b and three reach a, the empty one among them.
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 4; }));
    std::vector<std::string> atA, atB;
    for (const NetEvent& e : m_events.Data()) {
        (e.Id() == a ? atA : atB).push_back(e.bytes);
        EXPECT_EQ(e.map.Text("ip"), "127.0.0.1");
        // The map's port is the sender's bound port, not the receiver's.
        EXPECT_EQ(e.map.Num("port"), e.Id() == a ? portB : portA) << "the sender's port";
    }
    EXPECT_EQ(atB, (std::vector<std::string>{"datagram"})) << "the framing header stripped";
    EXPECT_EQ(atA, (std::vector<std::string>{"data", "", "da"}))
        << "an empty datagram does not stall the reader";
}

TEST_F(NetworkServerTest, AUdpServerReportsEachSender) {
    int port = 0;
    const int server = Server(false, 1, &port);
    ASSERT_GE(server, 0);
    int fromPort = 0;
    const int fd = Loopback_Udp(&fromPort);
    // Framed adds the 12-byte header, which the UDP server strips before the data event.
    Loopback_SendTo(fd, port, Framed("to the server"));
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
    EXPECT_EQ(m_events.Data()[0].bytes, "to the server");
    EXPECT_EQ(m_events.Data()[0].Id(), server);
    EXPECT_EQ(m_events.Data()[0].map.Num("port"), fromPort);
    close(fd);
}

TEST_F(NetworkServerTest, NonBlockingConnectsReportOnceEach) {
    // Parameter 1 is set to 1 before any connect. From then on, both connect calls return 0 at
    // once and report through a type 4 event.
    Call("network_set_config", {1.0, 1.0});
    // Nobody listens: one event, not succeeded.
    const int lonely = static_cast<int>(Num(Call("network_create_socket", {0.0})));
    EXPECT_EQ(
        Num(Call("network_connect_raw", {double(lonely), "127.0.0.1", double(Loopback_FreePort(false))})), 0);
    ASSERT_TRUE(PumpNetworkUntil([&] { return !m_events.Events().empty(); }));
    // Five more passes show the failure is reported once, not repeated.
    PumpNetwork(5);
    ASSERT_EQ(m_events.Events().size(), 1u);
    EXPECT_EQ(m_events.Events()[0].Type(), 4);
    EXPECT_EQ(m_events.Events()[0].map.Num("succeeded"), 0);
    // With the handshake, against a script server.
    int port = 0;
    const int server = Server(false, 0, &port);
    const int client = static_cast<int>(Num(Call("network_create_socket", {0.0})));
    EXPECT_EQ(Num(Call("network_connect", {double(client), "127.0.0.1", double(port)})), 0);
    // Finds the first type 4 event for an id, looked up afresh on each call as events keep
    // arriving.
    auto resultFor = [&](int id) -> const NetEvent* {
        for (const NetEvent& e : m_events.Events())
            if (e.Type() == 4 && e.Id() == id) return &e;
        return nullptr;
    };
    ASSERT_TRUE(PumpNetworkUntil([&] { return resultFor(client) != nullptr; }));
    EXPECT_EQ(resultFor(client)->map.Num("succeeded"), 1);
    bool serverSaw = false;
    // The script server still raised its connect event for the non-blocking client.
    for (const NetEvent& e : m_events.Events()) serverSaw |= e.Type() == 1 && e.Id() == server;
    EXPECT_TRUE(serverSaw);
}

// Scripts destroy sockets from inside the events those sockets raise: the
// socket whose message is being read, and a server from its client's connect
// event. Nothing may be used after it is freed (the sanitiser watches), and
// the slots are free once the pass is over.
TEST_F(NetworkServerTest, DestroyingFromInsideItsOwnEventIsSafe) {
    int port = 0;
    const int listener = Loopback_Listen(&port);
    const int socket = static_cast<int>(Num(Call("network_create_socket", {0.0})));
    ASSERT_EQ(Num(Call("network_connect_raw", {double(socket), "127.0.0.1", double(port)})), 0);
    const int peer = Loopback_Accept(listener, kArrivesMs);
    // The socket is destroyed from inside its own data event.
    m_events.onEvent = [&](const NetEvent& e) {
        if (e.Type() == 3) Call("network_destroy", {double(e.Id())});
    };
    // Both messages go in one send, so the second is already read when the first's event destroys
    // the socket.
    ASSERT_TRUE(Loopback_SendAll(peer, Framed("first") + Framed("second")));
    // The pass stops once the socket's slot is freed.
    ASSERT_TRUE(PumpNetworkUntil([&] { return !g_SocketPool[socket].inUse; }));
    // Extra passes confirm that no event follows for the freed socket.
    PumpNetwork(3);
    EXPECT_EQ(m_events.Data().size(), 1u) << "the second message went with its socket";
    close(peer);
    close(listener);

    int serverPort = 0;
    const int server = Server(true, 0, &serverPort);
    m_events.onEvent = [&](const NetEvent& e) {
        // For a connect event, e.Id() is the server, so the raw server destroys itself from inside
        // its client's event.
        if (e.Type() == 1) Call("network_destroy", {double(e.Id())});
    };
    const int fd = Loopback_Connect(serverPort);
    ASSERT_TRUE(PumpNetworkUntil([&] { return !g_SocketPool[server].inUse; }));
    PumpNetwork(3);
    close(fd);
    // The client closes after the server is gone, and further passes must raise nothing about it.
    PumpNetwork(3);
}

TEST_F(NetworkServerTest, ThePoolRefusesTheSixtyFifthAndReusesAFreedSlot) {
    ErrorCapture errors;
    // The ids come out 0, 1, 2 and so on in order until the pool is full.
    for (int i = 0; i < kSocketPoolSize; ++i) ASSERT_EQ(Num(Call("network_create_socket", {0.0})), i);
    EXPECT_EQ(Num(Call("network_create_socket", {0.0})), -1);
    EXPECT_TRUE(errors.ShownContains("Cannot allocate any more sockets"));
    Call("network_destroy", {5.0});
    // The one freed slot, 5, is handed out again.
    EXPECT_EQ(Num(Call("network_create_socket", {0.0})), 5);
}

TEST_F(NetworkServerTest, ServerClientLimitsAndConfigurationAreChecked) {
    ErrorCapture errors;
    // The accepted client counts run from 1 to 1014: 1015 and 0 are refused with their errors, and
    // 1014 is accepted.
    EXPECT_EQ(Server(false, 0, nullptr, 1015), -1);
    EXPECT_TRUE(
        errors.ShownContains("Maximum number of clients for server must be less than 1014 on this platform"));
    EXPECT_EQ(Server(false, 0, nullptr, 0), -1);
    EXPECT_TRUE(errors.ShownContains("Maximum number of clients for server cannot be less than 1"));
    EXPECT_GE(Server(false, 0, nullptr, 1014), 0);

    // Parameter 7 is refused. 0 sets g_network_connect_timeout, 2 sets m_reliable, 3 clears it,
    // and 4 returns 0.
    EXPECT_EQ(Num(Call("network_set_config", {7.0, 0.0})), -1);
    EXPECT_TRUE(errors.ShownContains("network_set_config : unknown parameter"));
    EXPECT_EQ(Num(Call("network_set_config", {0.0, 1234.0})), 0);
    EXPECT_EQ(g_network_connect_timeout, 1234);
    const int s = static_cast<int>(Num(Call("network_create_socket", {1.0})));
    EXPECT_EQ(Num(Call("network_set_config", {2.0, double(s)})), 0);
    EXPECT_TRUE(Network_SlotSocket(s)->m_reliable);
    EXPECT_EQ(Num(Call("network_set_config", {3.0, double(s)})), 0);
    EXPECT_FALSE(Network_SlotSocket(s)->m_reliable);
    EXPECT_EQ(Num(Call("network_set_config", {4.0, double(s)})), 0);
    // Ids outside the pool, or a free slot, do nothing.
    for (double id : {-1.0, 64.0, 40.0}) {
        EXPECT_EQ(Num(Call("network_set_config", {4.0, id})), 0);
        EXPECT_EQ(Num(Call("network_set_timeout", {id, 1.0, 1.0})), 0);
        // Cleared so that the error checked below comes from the connect calls alone.
        errors.Clear();
        EXPECT_EQ(Num(Call("network_connect", {id, "127.0.0.1", 1.0})), 0);
        EXPECT_EQ(Num(Call("network_connect_raw", {id, "127.0.0.1", 1.0})), 0);
        EXPECT_TRUE(errors.ShownContains("Illegal socket index"));
    }
    // There is no buffer 77, so the broadcast returns -1 with a buffer error.
    EXPECT_EQ(Num(Call("network_send_broadcast", {double(s), 9.0, 77.0, 1.0})), -1);
    EXPECT_TRUE(errors.ShownContains("Illegal Buffer ID"));
}

// A server whose clients take no pool slot (the debugger's) accepts 1,014
// and refuses the next with "VT:BYE"; with that many descriptors open some
// are above 1023, which the server's poll serves as any other.
TEST_F(NetworkServerTest, TheThousandAndFifteenthClientIsRefused) {
    // A zqServer driven directly, with no script calls; Init returns 0 when it has bound.
    zqServer server(true);
    int port = 0;
    ASSERT_EQ(
        Loopback_OnFreePort(
            false, &port, [&](int at) { return server.Init(eSocketType_TCP, at, kMaxServerClients, true); }),
        0);
    std::vector<int> clients;
    for (int i = 0; i < kMaxServerClients; ++i) {
        const int fd = Loopback_Connect(port);
        ASSERT_GE(fd, 0) << i;
        clients.push_back(fd);
        // Process runs until the server takes each new client, and the assert shows exactly one is
        // taken per connect.
        WaitForEvent(
            "client taken", [&] { return server.m_clientCount > i; }, [&] { server.Process(); });
        ASSERT_EQ(server.m_clientCount, i + 1);
    }
    // Over 1,014 client descriptors are open, so the last one is at least 1024.
    EXPECT_GE(clients.back(), 1024);
    const int extra = Loopback_Connect(port);
    ASSERT_GE(extra, 0);
    std::string refusal;
    // Passes run until the six-byte refusal has been read.
    WaitForEvent(
        "refusal", [&] { return refusal.size() >= 6; },
        [&] {
            server.Process();
            refusal += Loopback_Recv(extra, 6 - refusal.size(), 1);
        });
    EXPECT_EQ(refusal, "VT:BYE");
    EXPECT_TRUE(Loopback_SeesClose(extra, kArrivesMs));
    // The refused connection is closed without ever counting as a client.
    EXPECT_EQ(server.m_clientCount, kMaxServerClients);
    // The newest client, above descriptor 1023, is seen to go as any other.
    close(extra);
    close(clients.back());
    clients.pop_back();
    WaitForEvent(
        "client gone", [&] { return server.m_clientCount != kMaxServerClients; }, [&] { server.Process(); });
    // Closing the newest descriptor, above 1023, drops the count by exactly one.
    EXPECT_EQ(server.m_clientCount, kMaxServerClients - 1);
    for (int fd : clients) close(fd);
    WaitForEvent(
        "every client gone", [&] { return server.m_clientCount == 0; }, [&] { server.Process(); });
    // Once every descriptor is closed, the server's count returns to zero.
    EXPECT_EQ(server.m_clientCount, 0);
}

} // namespace
