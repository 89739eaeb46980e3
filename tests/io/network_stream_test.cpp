// The socket's stream collector and sends, against a plain POSIX peer on
// loopback: framed messages split and merged across reads, empty payloads,
// a header cut across reads, a first read under 12 bytes that cannot begin
// a header, unframed streams, hostile headers, large messages, a send the
// peer is slow to take, and name resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "core/settings/run_settings.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "function_call.h"
#include "io/network/network_pool.h"
#include "io/network/socket.h"
#include "io/networking.h"
#include "network_loopback.h"
#include "test_values.h"
#include "wait_event.h"

namespace {

class NetworkStreamTest : public QuietTest {
protected:
    void SetUp() override {
        InitNetworkingFunctions();
        g_networkLoopbackOnly = true;
        m_listener = Loopback_Listen(&m_port);
        ASSERT_GE(m_listener, 0);
        m_socket = static_cast<int>(Num(Call("network_create_socket", {0.0})));
        ASSERT_GE(m_socket, 0);
        ASSERT_EQ(Num(Call("network_connect_raw", {double(m_socket), "127.0.0.1", double(m_port)})), 0);
        m_peer = Loopback_Accept(m_listener, kArrivesMs);
        ASSERT_GE(m_peer, 0);
    }
    void TearDown() override {
        if (m_peer >= 0) close(m_peer);
        if (m_listener >= 0) close(m_listener);
    }

    // Sends the pieces one by one, running the pass after each.
    void SendInPieces(const std::vector<std::string>& pieces) {
        for (const std::string& p : pieces) {
            ASSERT_TRUE(Loopback_SendAll(m_peer, p));
            PumpNetwork(3);
        }
    }

    std::vector<std::string> Payloads() const {
        std::vector<std::string> out;
        for (const NetEvent& e : m_events.Data()) out.push_back(e.bytes);
        return out;
    }

    NetEventRecorder m_events;
    int m_listener = -1;
    int m_port = 0;
    int m_socket = -1;
    int m_peer = -1;
};

TEST_F(NetworkStreamTest, FramedMessagesAreDeliveredWholeWhateverTheSegments) {
    const std::string a = Framed("first message, cut in three");
    const std::string bc = Framed("second") + Framed("third");
    SendInPieces({a.substr(0, 14), a.substr(14, 5)});
    EXPECT_TRUE(m_events.Data().empty()) << "nothing before the last byte";
    SendInPieces({a.substr(19), bc});
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 3; }));
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"first message, cut in three", "second", "third"}));
    const NetEvent e = m_events.Data()[0];
    EXPECT_EQ(e.Id(), m_socket);
    EXPECT_EQ(e.map.Num("size"), 27);
    EXPECT_EQ(e.map.Text("ip"), "127.0.0.1");
    EXPECT_EQ(e.map.Num("port"), m_port);
}

// TCP may cut a message anywhere, its header included: bytes that can still
// begin a header are held until the twelve are there.
TEST_F(NetworkStreamTest, AHeaderCutAnywhereStillFramesItsMessage) {
    const std::string message = Framed("hello-world");
    for (size_t cut = 1; cut < message.size(); ++cut) {
        SCOPED_TRACE(cut);
        m_events.Events().clear();
        SendInPieces({message.substr(0, cut)});
        EXPECT_TRUE(m_events.Data().empty());
        SendInPieces({message.substr(cut)});
        ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
        PumpNetwork(2);
        EXPECT_EQ(Payloads(), (std::vector<std::string>{"hello-world"}));
    }
}

// The stream ends before the held bytes could decide: they are the peer's
// last bytes, delivered as they stand.
TEST_F(NetworkStreamTest, APartialHeaderAtTheEndOfTheStreamIsDeliveredAsItStands) {
    SendInPieces({std::string("\xde\xc0\xad", 3)});
    EXPECT_TRUE(m_events.Data().empty());
    close(m_peer);
    m_peer = -1;
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
    EXPECT_EQ(Payloads(), (std::vector<std::string>{std::string("\xde\xc0\xad", 3)}));
}

TEST_F(NetworkStreamTest, AnEmptyPayloadIsAMessageAndTheNextIsReadAfresh) {
    SendInPieces({Framed("") + Framed("after")});
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 2; }));
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"", "after"}));
    EXPECT_EQ(m_events.Data()[0].map.Num("size"), 0);
}

TEST_F(NetworkStreamTest, AFirstReadUnderTwelveBytesIsUnframedAndTheNextMessageIsExaminedAnew) {
    SendInPieces({"hello"});
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
    SendInPieces({Framed("framed")});
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 2; }));
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"hello", "framed"}));
}

TEST_F(NetworkStreamTest, AnUnframedStreamComesInThePiecesItArrivesIn) {
    SendInPieces({"this is not a header at all"});
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
    SendInPieces({"more of it"});
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 2; }));
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"this is not a header at all", "more of it"}));
}

TEST_F(NetworkStreamTest, AMessageLargerThanTheBufferGrowsIt) {
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(Loopback_SendAll(m_peer, Framed(big)));
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
    EXPECT_TRUE(m_events.Data()[0].bytes == big);
}

// A header no honest peer sends: the stream cannot be resynchronised, so the
// connection closes without reading on or allocating for the claim.
TEST_F(NetworkStreamTest, ImpossibleHeadersCloseTheConnection) {
    struct Case {
        const char* name;
        std::string header;
    };
    const Case cases[] = {
        {"framed length that wraps", Word(0xDEADC0DE) + Word(12) + Word(0xFFFFFFF8)},
        {"framed length above the cap", Word(0xDEADC0DE) + Word(12) + Word(kMaxMessageSize)},
        {"debugger total under 12", Word(0xBE11C0DE) + Word(44) + Word(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Loopback_SendAll(m_peer, c.header + "trailing bytes"));
        // The close comes from the pass that reads the header, however late
        // a loaded machine hands it the bytes: the peer sees it only after.
        ASSERT_TRUE(PumpNetworkUntil([&] { return Network_SlotSocket(m_socket)->m_socket < 0; }));
        EXPECT_TRUE(m_events.Data().empty());
        EXPECT_TRUE(Loopback_SeesClose(m_peer, kArrivesMs));
        // Next case on a fresh connection.
        close(m_peer);
        ASSERT_EQ(Num(Call("network_connect_raw", {double(m_socket), "127.0.0.1", double(m_port)})), 0);
        m_peer = Loopback_Accept(m_listener, kArrivesMs);
        ASSERT_GE(m_peer, 0);
    }
}

// The peer does not read while 8 MiB go out: what the system does not take
// at once is queued and follows in order, every byte.
TEST_F(NetworkStreamTest, ASendThePeerIsSlowToTakeIsFinishedNotDropped) {
    const int size = 8 << 20;
    const int buffer = CreateBuffer(size, eBuffer_Format_Fixed, 1);
    uint8_t* data = GetIBuffer(buffer)->Data();
    for (int i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 13 + (i >> 16));
    EXPECT_EQ(Num(Call("network_send_packet", {double(m_socket), double(buffer), double(size)})), size + 12);
    EXPECT_EQ(Num(Call("network_send_raw", {double(m_socket), double(buffer), 3.0})), 3);
    std::string got;
    WaitForEvent(
        "every byte sent", [&] { return got.size() >= size + 15u; },
        [&] {
            ProcessNetworking();
            got += Loopback_Recv(m_peer, size + 15u - got.size(), 2);
        });
    ASSERT_EQ(got.size(), size + 15u);
    EXPECT_EQ(got.substr(0, 12), Word(0xDEADC0DE) + Word(12) + Word(size));
    EXPECT_TRUE(got.compare(12, size, reinterpret_cast<const char*>(data), size) == 0);
    EXPECT_EQ(got.substr(12 + size), std::string(reinterpret_cast<const char*>(data), 3));
}

// A size beyond the buffer is cut to the buffer.
TEST_F(NetworkStreamTest, SendsClampTheirSizeToTheBuffer) {
    const int buffer = CreateBuffer(10, eBuffer_Format_Fixed, 1);
    std::memcpy(GetIBuffer(buffer)->Data(), "0123456789", 10);
    EXPECT_EQ(Num(Call("network_send_packet", {double(m_socket), double(buffer), 100000.0})), 22);
    EXPECT_EQ(Loopback_Recv(m_peer, 22, kArrivesMs), Framed("0123456789"));
    EXPECT_EQ(Num(Call("network_send_packet", {double(m_socket), 99.0, 4.0})), -1) << "no such buffer";
    EXPECT_EQ(Num(Call("network_send_packet", {64.0, double(buffer), 4.0})), -1) << "outside the pool";
}

TEST_F(NetworkStreamTest, NetworkDebugDumpsWhatIsWrittenAndReceived) {
    g_DebugNetworkOutput = true;
    const int buffer = CreateBuffer(7, eBuffer_Format_Fixed, 1);
    std::memcpy(GetIBuffer(buffer)->Data(), "Hi, you", 7);
    Call("network_send_packet", {double(m_socket), double(buffer), 7.0});
    SendInPieces({Framed("0123456789abcdefXY")});
    ASSERT_TRUE(PumpNetworkUntil([&] { return m_events.Data().size() == 1; }));
    g_DebugNetworkOutput = false;
    const std::string text = console.Text();
    EXPECT_NE(text.find("WRI : 00000000 ::  48 69 2c 20 79 6f 75\t H i . . y o u\n"), std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            "RCV : 00000000 ::  de c0 ad de 0c 00 00 00 12 00 00 00 30 31 32 33\t . . . . . . . . . . . . 0 "
            "1 "
            "2 3\n00000010 ::  34 35 36 37 38 39 61 62 63 64 65 66 58 59\t 4 5 6 7 8 9 a b c d e f X Y\n"),
        std::string::npos)
        << text;
}

TEST(NetworkResolve, LocalhostAndDottedTextResolveWithoutTheSystemResolver) {
    InitNetworkingFunctions();
    EXPECT_EQ(Text(Call("network_resolve", {"localhost"})), "127.0.0.1");
    EXPECT_EQ(Text(Call("network_resolve", {"127.0.0.1"})), "127.0.0.1");
    char* text = zqSocket::ResolveToString("localhost");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "127.0.0.1");
    ZQ_Free(text);
}

} // namespace
