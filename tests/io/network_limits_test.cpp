// What a peer can make the program hold, probed over loopback: receive
// buffers that grow only with the bytes that arrive, a client that has not
// answered the greeting (its few KiB, its deadline on a fake clock, its
// share of the pool), the total of every socket's receive buffers and the
// servers' clients' share of it, a message's deadline, the pool slots
// servers' clients leave the game, the return of a large buffer after its
// message, and the total of queued sends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "console_capture.h"
#include "core/os/timing.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "fake_game_clock.h"
#include "function_call.h"
#include "io/network/network_pool.h"
#include "io/network/server.h"
#include "io/network/socket.h"
#include "io/networking.h"
#include "network_loopback.h"

namespace {

class NetworkLimitsTest : public QuietTest {
protected:
    void SetUp() override {
        InitNetworkingFunctions();
        g_networkLoopbackOnly = true;
    }
    void TearDown() override {
        for (int fd : m_peers) close(fd);
        Network_Reset();
    }

    int Server(bool raw, int* port, int maxClients) {
        return Loopback_OnFreePort(false, port, [&](int at) {
            return static_cast<int>(Num(Call(raw ? "network_create_server_raw" : "network_create_server",
                                             {0.0, double(at), double(maxClients)})));
        });
    }

    // A plain client, kept until the test ends.
    int Peer(int port) {
        const int fd = Loopback_Connect(port);
        if (fd >= 0) m_peers.push_back(fd);
        return fd;
    }

    // Runs the pass until the server has answered the client (the greeting,
    // or the refusal); what it sent.
    static std::string Welcome(int fd) {
        std::string got;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kArrivesMs);
             got.size() < 18 && got != "VT:BYE" && std::chrono::steady_clock::now() < until;) {
            ProcessNetworking();
            got += Loopback_Recv(fd, 18 - got.size(), 1);
        }
        return got;
    }

    // The accepted socket of the server's latest client.
    static zqSocket* LatestClient() {
        for (int i = kSocketPoolSize - 1; i >= 0; --i)
            if (g_SocketPool[i].inUse && g_SocketPool[i].serverClient) return g_SocketPool[i].socket;
        return nullptr;
    }

    static std::string Header(uint32_t payload) { return Word(0xDEADC0DE) + Word(12) + Word(payload); }

    // A script socket of the game's own, connected (raw) to a plain listener;
    // the listener's end of it in *far.
    int OwnSocket(int* far) {
        int port = 0;
        const int listener = Loopback_Listen(&port);
        if (listener < 0) return -1;
        m_peers.push_back(listener);
        const int id = static_cast<int>(Num(Call("network_create_socket", {0.0})));
        if (id < 0 || Num(Call("network_connect_raw", {double(id), "127.0.0.1", double(port)})) != 0)
            return -1;
        *far = Loopback_Accept(listener, kArrivesMs);
        if (*far >= 0) m_peers.push_back(*far);
        return *far >= 0 ? id : -1;
    }

    int Connects() {
        int n = 0;
        for (const NetEvent& e : m_events.Events()) n += e.Type() == 1;
        return n;
    }

    // Whether the server took the client as connected (a raw server's at
    // once, another's once it answered the greeting) rather than refusing it.
    bool Admitted(int fd, bool raw) {
        const int before = Connects();
        if (!raw) {
            if (Welcome(fd).size() != 18u) return false; // the refusal
            if (!Loopback_SendAll(fd, Word(0xCAFEBABE) + Word(0xDEADB00B) + Word(16) + Word(0))) return false;
        }
        std::string got;
        PumpNetworkUntil([&] {
            if (Connects() > before) return true;
            got += Loopback_Recv(fd, 6 - got.size(), 0);
            return got == "VT:BYE";
        });
        return Connects() > before;
    }

    std::vector<int> m_peers;
    FakeGameClock m_clock;
    NetEventRecorder m_events;
};

// Eight clients each announce a message of nearly 64 MiB before answering
// the greeting: none may make the server hold more than its first 4 KiB,
// and each is dropped (no message that long can be the answer).
TEST_F(NetworkLimitsTest, AClientBeforeTheHandshakeHoldsAFewKiBAtMost) {
    int port = 0;
    ASSERT_GE(Server(false, &port, 16), 0);
    const size_t before = Network_ReceiveHeld();
    std::vector<int> fds;
    for (int i = 0; i < 8; ++i) {
        fds.push_back(Peer(port));
        ASSERT_EQ(Welcome(fds.back()).size(), 18u);
    }
    const std::string header("\xde\xc0\xad\xde\x0c\x00\x00\x00\xf4\xff\xff\x03", 12);
    for (int fd : fds) ASSERT_TRUE(Loopback_SendAll(fd, header));
    // Each client is closed by the pass that reads its header, however late
    // a loaded machine hands the bytes over; what is held is checked after
    // every pass until then.
    ASSERT_TRUE(PumpNetworkUntil([&] {
        EXPECT_LE(Network_ReceiveHeld(), before + 8 * kHandshakeHold);
        return Network_UnansweredClients() == 0;
    }));
    for (int fd : fds) EXPECT_TRUE(Loopback_SeesClose(fd, kArrivesMs));
    EXPECT_EQ(Network_UnansweredClients(), 0);
    EXPECT_TRUE(m_events.Events().empty()) << "never connected, so no events";
}

// After the handshake (a raw server's client is connected at once) a long
// message is collected in a buffer that follows what came, and the buffer
// goes back to its first size once the message is delivered.
TEST_F(NetworkLimitsTest, AMessageGrowsTheBufferWithItsBytesAndGivesItBackAfter) {
    int port = 0;
    ASSERT_GE(Server(true, &port, 4), 0);
    const int fd = Peer(port);
    ASSERT_TRUE(PumpNetworkUntil([&] { return !m_events.Events().empty(); }));
    zqSocket* client = LatestClient();
    ASSERT_NE(client, nullptr);
    const size_t first = client->ReceiveCapacity();

    const uint32_t size = 3u << 20;
    std::string payload(size, '\0');
    for (uint32_t i = 0; i < size; ++i) payload[i] = static_cast<char>(i * 31 + (i >> 12));
    const std::string part = Header(size) + payload.substr(0, 100000);
    ASSERT_TRUE(Loopback_SendAll(fd, part));
    ASSERT_TRUE(PumpNetworkUntil([&] { return client->m_held == static_cast<int>(part.size()); }));
    EXPECT_LE(client->ReceiveCapacity(), 2 * part.size()) << "not the 3 MiB announced";

    ASSERT_TRUE(Loopback_SendWhile(fd, payload.substr(100000), [] { ProcessNetworking(); }));
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
    EXPECT_TRUE(m_events.Data()[0].bytes == payload);
    EXPECT_EQ(client->ReceiveCapacity(), first);
}

// All receive buffers together stay under the total: the message that
// would pass it closes its connection, and the others go on.
TEST_F(NetworkLimitsTest, ReceiveBuffersTogetherStayUnderTheTotal) {
    int port = 0;
    ASSERT_GE(Server(true, &port, 4), 0);
    const int a = Peer(port);
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Events().size() == 1; }));
    zqSocket* clientA = LatestClient();
    const int b = Peer(port);
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Events().size() == 2; }));
    zqSocket* clientB = LatestClient();
    ASSERT_NE(clientA, clientB);
    g_networkReceiveLimit = Network_ReceiveHeld() + (1536u << 10);

    const uint32_t size = 800u << 10;
    const std::string payload(size, 'm');
    ASSERT_TRUE(
        Loopback_SendWhile(a, Header(size) + payload.substr(0, 700u << 10), [] { ProcessNetworking(); }));
    ASSERT_TRUE(PumpNetworkUntil([&] { return clientA->m_held == 12 + (700 << 10); }));
    // Its connection closes part way: the send may fail.
    Loopback_SendWhile(b, Header(size) + payload.substr(0, 700u << 10), [] { ProcessNetworking(); });
    EXPECT_TRUE(PumpNetworkUntil([&] { return m_events.Events().back().Type() == 2; }))
        << "b's message found no room and its connection closed";
    EXPECT_TRUE(Loopback_SeesClose(b, kArrivesMs));
    EXPECT_LE(Network_ReceiveHeld(), g_networkReceiveLimit);

    ASSERT_TRUE(Loopback_SendWhile(a, payload.substr(700u << 10), [] { ProcessNetworking(); }));
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
    EXPECT_EQ(m_events.Data()[0].bytes.size(), size);
}

// Seventy clients connect and never answer. They share eight slots of the
// pool (each new one displaces the oldest), so the game can still make its
// own sockets and a client that answers still connects; once the answer is
// overdue on the game's clock, the silent ones are dropped.
TEST_F(NetworkLimitsTest, SilentClientsShareAFewSlotsAndAreDroppedAtTheirDeadline) {
    int port = 0;
    const int server = Server(false, &port, 100);
    ASSERT_GE(server, 0);
    std::vector<int> silent;
    for (int i = 0; i < 70; ++i) {
        silent.push_back(Peer(port));
        ASSERT_EQ(Welcome(silent.back()).size(), 18u) << "client " << i;
        m_clock.AdvanceMicros(10'000); // ten milliseconds apart
    }
    EXPECT_EQ(Network_UnansweredClients(), kMaxUnansweredClients);
    for (int i = 0; i < 70 - kMaxUnansweredClients; ++i)
        EXPECT_TRUE(Loopback_SeesClose(silent[static_cast<size_t>(i)], kArrivesMs)) << "displaced " << i;
    const int own = static_cast<int>(Num(Call("network_create_socket", {0.0})));
    EXPECT_GE(own, 0) << "the game's own socket";

    const int polite = Peer(port);
    ASSERT_EQ(Welcome(polite).size(), 18u);
    ASSERT_TRUE(Loopback_SendAll(polite, Word(0xCAFEBABE) + Word(0xDEADB00B) + Word(16) + Word(0)));
    ASSERT_TRUE(PumpNetworkUntil([&] { return !m_events.Events().empty(); }));
    EXPECT_EQ(m_events.Events()[0].Type(), 1);
    EXPECT_EQ(Loopback_Recv(polite, 12, kArrivesMs), Word(0xDEAFBEAD) + Word(0xF00DBEEB) + Word(12));

    m_clock.AdvanceMicros(kAnswerWait - 1'000'000);
    PumpNetwork(3);
    EXPECT_EQ(Network_UnansweredClients(), kMaxUnansweredClients - 1) << "not yet overdue";
    m_clock.AdvanceMicros(2'000'000);
    ASSERT_TRUE(PumpNetworkUntil([] { return Network_UnansweredClients() == 0; }));
    for (size_t i = silent.size() - kMaxUnansweredClients + 1; i < silent.size(); ++i)
        EXPECT_TRUE(Loopback_SeesClose(silent[i], kArrivesMs)) << "overdue " << i;
    EXPECT_EQ(m_events.Events().size(), 1u) << "no event for clients that never connected";
    EXPECT_FALSE(Loopback_SeesClose(polite, 1)) << "the answered client stays";
}

// A framed message not complete kMessageWait after its header (on the
// game's clock) closes its connection, and what it grew the buffer to is
// given back: a peer that announces a long message and falls silent keeps
// nothing, be it a server's client or the far end of the game's own socket.
TEST_F(NetworkLimitsTest, AMessageNotCompleteByItsDeadlineClosesItsConnection) {
    for (const bool serverClient : {true, false}) {
        SCOPED_TRACE(serverClient ? "a server's client" : "the game's own socket");
        m_events.Events().clear();
        int fd = -1;
        int id = -1;
        zqSocket* socket = nullptr;
        if (serverClient) {
            int port = 0;
            id = Server(true, &port, 4);
            ASSERT_GE(id, 0);
            fd = Peer(port);
            ASSERT_TRUE(PumpNetworkUntil([&] { return Connects() == 1; }));
            socket = LatestClient();
        } else {
            id = OwnSocket(&fd);
            ASSERT_GE(id, 0);
            socket = g_SocketPool[id].socket;
        }
        ASSERT_NE(socket, nullptr);
        const size_t before = Network_ReceiveHeld();
        const std::string part = Header(1u << 20) + std::string(100000, 'p');
        ASSERT_TRUE(Loopback_SendWhile(fd, part, [] { ProcessNetworking(); }));
        ASSERT_TRUE(PumpNetworkUntil([&] { return socket->m_held == static_cast<int>(part.size()); }));
        EXPECT_GT(Network_ReceiveHeld(), before) << "the message grew the buffer";

        m_clock.AdvanceMicros(kMessageWait - 1'000'000);
        PumpNetwork(3);
        EXPECT_FALSE(Loopback_SeesClose(fd, 1)) << "not yet overdue";
        m_clock.AdvanceMicros(2'000'000);
        PumpNetwork(3);
        EXPECT_TRUE(Loopback_SeesClose(fd, kArrivesMs));
        EXPECT_LE(Network_ReceiveHeld(), before) << "the grown buffer is given back";
        if (serverClient) {
            EXPECT_EQ(m_events.Events().back().Type(), 2) << "the client's disconnect";
        }
        EXPECT_TRUE(m_events.Data().empty());
        Call("network_destroy", {double(id)});
    }
}

// The sockets servers accepted hold at most their share of the receive
// total together: a client whose message would pass it is closed, and the
// rest of the total stays for the game's own socket, which still receives
// a message of its own while the other client keeps its half-sent one.
TEST_F(NetworkLimitsTest, ServersClientsCannotTakeTheShareOfTheGamesOwnSockets) {
    int port = 0;
    ASSERT_GE(Server(true, &port, 4), 0);
    const int a = Peer(port);
    ASSERT_TRUE(PumpNetworkUntil([&] { return Connects() == 1; }));
    zqSocket* clientA = LatestClient();
    const int b = Peer(port);
    ASSERT_TRUE(PumpNetworkUntil([&] { return Connects() == 2; }));
    zqSocket* clientB = LatestClient();
    ASSERT_NE(clientA, clientB);
    int far = -1;
    const int own = OwnSocket(&far);
    ASSERT_GE(own, 0);
    zqSocket* ownSocket = g_SocketPool[own].socket;
    g_networkReceiveLimit = Network_ReceiveHeld() + (3u << 20);
    g_networkPeerReceiveLimit = Network_PeerReceiveHeld() + (2u << 20);

    const uint32_t size = 1536u << 10;
    const std::string payload(size, 'm');
    const int sent = 1280 << 10;
    ASSERT_TRUE(Loopback_SendWhile(a, Header(size) + payload.substr(0, sent), [] { ProcessNetworking(); }));
    ASSERT_TRUE(PumpNetworkUntil([&] { return clientA->m_held == 12 + sent; }));
    // Its connection closes part way: the send may fail.
    Loopback_SendWhile(b, Header(size) + payload.substr(0, sent), [] { ProcessNetworking(); });
    // The event first: a closed client is deleted.
    ASSERT_TRUE(PumpNetworkUntil(
        [&] { return m_events.Events().back().Type() == 2 || clientB->m_held == 12 + sent; }));
    EXPECT_EQ(m_events.Events().back().Type(), 2) << "b's message passed the clients' share";
    EXPECT_TRUE(Loopback_SeesClose(b, kArrivesMs));
    EXPECT_LE(Network_PeerReceiveHeld(), g_networkPeerReceiveLimit);

    const std::string mine(1u << 20, 'o');
    ASSERT_TRUE(Loopback_SendWhile(far, Framed(mine), [] { ProcessNetworking(); }));
    ASSERT_TRUE(PumpNetworkUntil([&] { return !m_events.Data().empty() || ownSocket->m_socket < 0; }));
    ASSERT_EQ(m_events.Data().size(), 1u) << "the game's own socket found room";
    EXPECT_EQ(m_events.Data()[0].Id(), own);
    EXPECT_TRUE(m_events.Data()[0].bytes == mine);
    EXPECT_LE(Network_ReceiveHeld(), g_networkReceiveLimit);

    ASSERT_TRUE(Loopback_SendWhile(a, payload.substr(sent), [] { ProcessNetworking(); }));
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 2; }));
    EXPECT_TRUE(m_events.Data()[1].bytes == payload);
}

// Whatever the servers' `max_client`, their clients together take at most
// kMaxServerClientSlots of the pool, and no server more than its own
// `max_client`, so the game can always make sockets of its own (the server
// is one of them). The clients connect and then say nothing (a raw
// server's at once, another's once it answered the greeting).
TEST_F(NetworkLimitsTest, ServersClientsLeaveTheGameSlotsOfItsOwn) {
    const struct {
        bool raw;
        int maxClients;
        int clients;
        int admitted;
    } cases[] = {
        {true, 3, 5, 3},
        {true, 100, 70, kMaxServerClientSlots},
        {false, 100, 70, kMaxServerClientSlots},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.raw ? "raw" : "greeted") + " server, max_client " +
                     std::to_string(c.maxClients));
        m_events.Events().clear();
        int port = 0;
        const int server = Server(c.raw, &port, c.maxClients);
        ASSERT_GE(server, 0);
        int admitted = 0;
        for (int i = 0; i < c.clients; ++i) {
            const int fd = Peer(port);
            ASSERT_GE(fd, 0);
            admitted += Admitted(fd, c.raw) ? 1 : 0;
        }
        EXPECT_EQ(admitted, c.admitted);
        EXPECT_EQ(Network_ServerClients(), c.admitted);
        for (int i = 0; i < kOwnSocketReserve - 1; ++i)
            EXPECT_GE(Num(Call("network_create_socket", {0.0})), 0) << "own socket " << i;
        for (int i = 0; i < kSocketPoolSize; ++i)
            if (g_SocketPool[i].inUse) Call("network_destroy", {double(i)});
        for (int fd : m_peers) close(fd);
        m_peers.clear();
    }
}

// A peer that does not read: sends queue until the total for all sockets is
// reached, and are refused beyond it.
TEST_F(NetworkLimitsTest, QueuedSendsTogetherStayUnderTheTotal) {
    int port = 0;
    const int listener = Loopback_Listen(&port);
    ASSERT_GE(listener, 0);
    m_peers.push_back(listener);
    int sockets[2];
    for (int& s : sockets) {
        s = static_cast<int>(Num(Call("network_create_socket", {0.0})));
        ASSERT_EQ(Num(Call("network_connect_raw", {double(s), "127.0.0.1", double(port)})), 0);
        const int fd = Loopback_Accept(listener, kArrivesMs);
        ASSERT_GE(fd, 0);
        m_peers.push_back(fd); // never read
    }
    g_networkSendLimit = Network_SendQueued() + (4u << 20);
    const int chunk = 1 << 20;
    const int buffer = CreateBuffer(chunk, eBuffer_Format_Fixed, 1);
    std::memset(GetIBuffer(buffer)->Data(), 'q', chunk);
    int refused = 0;
    for (int i = 0; i < 128 && refused == 0; ++i) {
        const int s = sockets[i % 2];
        const double sent = Num(Call("network_send_raw", {double(s), double(buffer), double(chunk)}));
        if (sent < 0) ++refused;
        EXPECT_LE(Network_SendQueued(), g_networkSendLimit);
    }
    EXPECT_EQ(refused, 1) << "a send past the total is refused";
    EXPECT_LE(Network_SendQueued(), g_networkSendLimit);
}

} // namespace
