// Reliable UDP: the checksum, the incoming filter against damaged, short and
// repeated datagrams, the resend and acknowledgement timers on a fake clock,
// delivery through a loopback relay that drops and duplicates, and the
// bounds: acknowledgement records, resends, kept datagrams per peer and in
// all, and acknowledgements that count only from their own peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "console_capture.h"
#include "core/base/crc32.h"
#include "core/os/timing.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "fake_game_clock.h"
#include "function_call.h"
#include "io/network/network_pool.h"
#include "io/network/reliable_udp.h"
#include "io/networking.h"
#include "network_loopback.h"
#include "wait_event.h"

namespace {

// A free pool slot: what the layer sends through it goes nowhere, so tests
// that feed the filter directly send nothing to the addresses they name.
constexpr int kNowhere = 60;

uint32_t ReadWord(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// A datagram as a peer of the layer builds it.
std::string Datagram(uint8_t type, uint32_t sequence, const std::string& payload) {
    std::string body(4, '\0');
    body[0] = static_cast<char>(type);
    if (type != 0) body += Word(sequence);
    body += payload;
    return Word(CalcCRC(body.data(), static_cast<int>(body.size()))) + body;
}

class ReliableUdpTest : public QuietTest {
protected:
    void SetUp() override {
        InitNetworkingFunctions();
        g_networkLoopbackOnly = true;
    }
    void TearDown() override { Network_Reset(); }

    void Advance(double seconds) { m_clock.AdvanceSeconds(seconds); }

    FakeGameClock m_clock;

    // A reliable UDP pool socket bound on loopback; its port in *port.
    int ReliableSocket(int* port) {
        const int id = Loopback_OnFreePort(true, port, [](int at) {
            return static_cast<int>(Num(Call("network_create_socket_ext", {1.0, double(at)})));
        });
        Call("network_set_config", {2.0, double(id)});
        return id;
    }

    static int BufferWith(const std::string& bytes) {
        const int b = CreateBuffer(static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1);
        if (!bytes.empty()) std::memcpy(GetIBuffer(b)->Data(), bytes.data(), bytes.size());
        return b;
    }

    static int Entries() {
        int n = 0;
        for (SRelyEntry* e = g_reliableHead; e != nullptr; e = e->next) ++n;
        return n;
    }

    NetEventRecorder m_events;
};

TEST(ReliableUdpCrc, IsTheCrc32RegisterWithoutTheFinalInversion) {
    EXPECT_EQ(CalcCRC("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(CalcCRC("123456789", 9), ~0xCBF43926u);
    EXPECT_EQ(CalcCRC("", 0), 0xFFFFFFFFu);
}

// Each datagram is exactly as long as its bytes, so a read past its end
// shows under the address sanitiser.
TEST_F(ReliableUdpTest, TheFilterDropsDamagedShortRepeatedAndUnknownDatagrams) {
    auto filter = [&](const std::string& d, std::string* payload) {
        std::vector<uint8_t> bytes(d.begin(), d.end());
        uint8_t* data = bytes.empty() ? nullptr : bytes.data();
        const uint8_t* out =
            RelyFilterIncomingPacket(kNowhere, data, static_cast<int>(bytes.size()), "127.0.0.1", 9);
        if (out != nullptr && payload != nullptr)
            *payload = std::string(reinterpret_cast<const char*>(out), bytes.size() - (out - bytes.data()));
        return out != nullptr;
    };
    std::string payload;
    ASSERT_TRUE(filter(Datagram(1, 7, "hello"), &payload));
    EXPECT_EQ(payload, "hello");
    EXPECT_FALSE(filter(Datagram(1, 7, "hello"), nullptr)) << "a duplicate";
    EXPECT_NE(std::strstr(console.Text(), "Already received packet 7 from 127.0.0.1:9\n"), nullptr);
    std::string flipped = Datagram(1, 8, "hello");
    flipped[13] ^= 0x10;
    EXPECT_FALSE(filter(flipped, nullptr));
    EXPECT_NE(std::strstr(console.Text(),
                          "RELY: crc on incoming packet from 127.0.0.1:9 does not match, discarding!\n"),
              nullptr);
    EXPECT_FALSE(filter(Datagram(5, 9, "x"), nullptr));
    EXPECT_NE(
        std::strstr(console.Text(), "RELY: malformed packet from 127.0.0.1:9 (unknown type).  discarding!\n"),
        nullptr);
    ASSERT_TRUE(filter(Datagram(0, 0, "loose"), &payload)) << "unreliable data pass with an 8-byte header";
    EXPECT_EQ(payload, "loose");
    // Shorter than its header: a valid checksum over what there is.
    const std::string whole = Datagram(1, 10, "");
    for (size_t n = 0; n < whole.size(); ++n) {
        std::string cut = whole.substr(0, n);
        if (n >= 4) cut = Word(CalcCRC(cut.data() + 4, static_cast<int>(n - 4))) + cut.substr(4);
        EXPECT_FALSE(filter(cut, nullptr)) << n << " bytes";
    }
}

// 100 bytes go out with a 12-byte header, seq 1, and stay listed until the
// peer acknowledges them; the peer's acknowledgement is itself acknowledged
// within a second.
TEST_F(ReliableUdpTest, ASendIsKeptUntilAcknowledgedAndAcknowledgementsAreAcknowledged) {
    int port = 0;
    const int s = ReliableSocket(&port);
    int peerPort = 0;
    const int peer = Loopback_Udp(&peerPort);
    const std::string data(100, 'r');
    EXPECT_EQ(Num(Call("network_send_udp",
                       {double(s), "127.0.0.1", double(peerPort), double(BufferWith(data)), 100.0})),
              100);
    EXPECT_EQ(Entries(), 1);
    const std::string sent = Loopback_RecvFrom(peer, kArrivesMs);
    ASSERT_EQ(sent.size(), 112u);
    EXPECT_EQ(ReadWord(sent, 0), CalcCRC(sent.data() + 4, 108));
    EXPECT_EQ(sent[4], 1);
    EXPECT_EQ(ReadWord(sent, 8), 1u);
    EXPECT_EQ(sent.substr(12), data);

    Loopback_SendTo(peer, port, Datagram(2, 500, Word(1)));
    ASSERT_TRUE(PumpNetworkUntil([&] { return Entries() == 0; }));
    EXPECT_TRUE(m_events.Data().empty()) << "acknowledgements are not delivered";

    Advance(1.1);
    ProcessNetworking();
    const std::string ack = Loopback_RecvFrom(peer, kArrivesMs);
    ASSERT_EQ(ack.size(), 16u);
    EXPECT_EQ(ack[4], 2);
    EXPECT_EQ(ReadWord(ack, 12), 500u);
    close(peer);
}

TEST_F(ReliableUdpTest, UnacknowledgedDatagramsAreResentOnePerStepOldestFirst) {
    int port = 0;
    const int s = ReliableSocket(&port);
    int peerPort = 0;
    const int peer = Loopback_Udp(&peerPort);
    const int b = BufferWith("abc");
    Call("network_send_udp", {double(s), "127.0.0.1", double(peerPort), double(b), 3.0});
    Call("network_send_udp", {double(s), "127.0.0.1", double(peerPort), double(b), 2.0});
    Loopback_RecvFrom(peer, kArrivesMs);
    Loopback_RecvFrom(peer, kArrivesMs);
    // A resend that is due is waited for however long a loaded machine
    // takes to hand it over; one that is not is given a moment to show.
    auto resent = [&](int waitMs) {
        ProcessNetworking();
        bool got = false;
        const std::string d = Loopback_RecvFrom(peer, waitMs, nullptr, &got);
        return got ? static_cast<int>(ReadWord(d, 8)) : 0;
    };
    Advance(2.9);
    EXPECT_EQ(resent(20), 0);
    Advance(0.2);
    EXPECT_EQ(resent(kArrivesMs), 1);
    EXPECT_EQ(resent(kArrivesMs), 2) << "the second in the next step";
    EXPECT_EQ(resent(20), 0);
    Advance(3.1);
    EXPECT_EQ(resent(kArrivesMs), 1) << "and again every 3 s";
    close(peer);
}

// A relay between two reliable sockets drops every third datagram and
// sends every fourth twice, both ways; each message is sent once the one
// before has arrived, and each arrives exactly once, in order.
TEST_F(ReliableUdpTest, DeliveryThroughALossyRelayIsCompleteOnceEachAndInOrder) {
    int portA = 0, portB = 0, relayPort = 0;
    const int a = ReliableSocket(&portA);
    const int b = ReliableSocket(&portB);
    const int relay = Loopback_Udp(&relayPort);
    int forwarded = 0;
    auto relayPass = [&] {
        for (int i = 0; i < 64; ++i) {
            int from = 0;
            bool got = false;
            const std::string d = Loopback_RecvFrom(relay, 0, &from, &got);
            if (!got) break;
            ++forwarded;
            if (forwarded % 3 == 0) continue;
            const int to = from == portA ? portB : portA;
            Loopback_SendTo(relay, to, d);
            if (forwarded % 4 == 0) Loopback_SendTo(relay, to, d);
        }
    };
    std::vector<std::string> sent;
    for (int m = 0; m < 20; ++m) {
        sent.push_back("message " + std::to_string(m));
        Call("network_send_udp", {double(a), "127.0.0.1", double(relayPort), double(BufferWith(sent.back())),
                                  double(sent.back().size())});
        // Steps go on until the message is there: a fixed count of them
        // could run out before a loaded machine hands the datagrams over.
        ASSERT_TRUE(WaitForEvent(
            "a message through the relay", [&] { return m_events.Data().size() >= sent.size(); },
            [&] {
                relayPass();
                ProcessNetworking();
                Advance(0.25);
            }))
            << sent.back();
    }
    for (int step = 0; step < 200; ++step) {
        relayPass();
        ProcessNetworking();
        Advance(0.25);
    }
    std::vector<std::string> got;
    for (const NetEvent& e : m_events.Data()) {
        EXPECT_EQ(e.Id(), b);
        got.push_back(e.bytes);
    }
    EXPECT_EQ(got, sent);
    EXPECT_NE(std::strstr(console.Text(), "Already received packet"), nullptr)
        << "the relay's copies were seen";
    for (uint32_t seq = 1; seq < g_nextPacketId; ++seq) {
        const SRelyEntry* e = RelyFindPacket(seq);
        if (e == nullptr) continue;
        const IBuffer* d = GetIBuffer(e->buffer);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Data()[4], 2) << "only acknowledgements may still wait, seq " << seq;
    }
    close(relay);
}

// A peer that never acknowledges gets a bounded number of resends, and then
// the datagram is given up.
TEST_F(ReliableUdpTest, AnUnacknowledgedDatagramIsGivenUpAfterItsResends) {
    int port = 0;
    const int s = ReliableSocket(&port);
    int peerPort = 0;
    const int peer = Loopback_Udp(&peerPort);
    Call("network_send_udp", {double(s), "127.0.0.1", double(peerPort), double(BufferWith("lost")), 4.0});
    ASSERT_EQ(Loopback_RecvFrom(peer, kArrivesMs).size(), 16u);
    int resends = 0;
    for (int step = 0; step < 40 && Entries() > 0; ++step) {
        Advance(3.1);
        ProcessNetworking();
        // A step that kept the datagram has resent it, and that one is
        // waited for; a step that gave it up sent nothing.
        bool got = false;
        Loopback_RecvFrom(peer, Entries() > 0 ? kArrivesMs : 20, nullptr, &got);
        resends += got ? 1 : 0;
    }
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(resends, kRelyMaxResends);
    close(peer);
}

// Sequence numbers are public: an acknowledgement from anyone but the peer a
// datagram went to leaves it kept.
TEST_F(ReliableUdpTest, AnAcknowledgementCountsOnlyFromThePeerItWasSentTo) {
    int port = 0;
    const int s = ReliableSocket(&port);
    int portA = 0, portB = 0;
    const int a = Loopback_Udp(&portA);
    const int b = Loopback_Udp(&portB);
    Call("network_send_udp", {double(s), "127.0.0.1", double(portA), double(BufferWith("for a")), 5.0});
    const std::string sent = Loopback_RecvFrom(a, kArrivesMs);
    ASSERT_EQ(sent.size(), 17u);
    const uint32_t sequence = ReadWord(sent, 8);
    Loopback_SendTo(b, port, Datagram(2, 900, Word(sequence)));
    ASSERT_TRUE(PumpNetworkUntil([] { return g_ack_head != nullptr; })) << "b's datagram was read";
    EXPECT_EQ(Entries(), 1) << "b cannot cancel what went to a";
    Loopback_SendTo(a, port, Datagram(2, 901, Word(sequence)));
    ASSERT_TRUE(PumpNetworkUntil([&] { return Entries() == 0; }));
    close(a);
    close(b);
}

// Fifty senders, each sending one reliable datagram a second for three
// minutes, and then silent: every acknowledgement sent to them is kept like
// data, so without bounds the list grows by 3,000 a minute. It stays near
// what half a minute brings, never passes a peer's share, and empties once
// they are silent.
TEST_F(ReliableUdpTest, ManySendersCannotGrowTheListsWithoutBound) {
    int port = 0;
    const int s = ReliableSocket(&port);
    std::vector<int> ports;
    for (int i = 0; i < 50; ++i) ports.push_back(Loopback_FreePort(true));
    uint32_t sequence = 1;
    int most = 0;
    for (int second = 0; second < 180; ++second) {
        for (int p : ports) {
            const std::string text = Datagram(1, sequence++, "x");
            std::vector<uint8_t> d(text.begin(), text.end());
            ASSERT_NE(RelyFilterIncomingPacket(s, d.data(), static_cast<int>(d.size()), "127.0.0.1", p),
                      nullptr);
        }
        for (int step = 0; step < 10; ++step) {
            Advance(0.1);
            RelyTick();
        }
        most = std::max(most, Entries());
        EXPECT_LE(RelyPeerEntryCount("127.0.0.1", ports[0], s), kRelyMaxEntriesPerPeer);
    }
    EXPECT_LE(most, 50 * 40) << "about half a minute of acknowledgements, not three";
    for (int step = 0; step < 100; ++step) {
        Advance(1.0);
        RelyTick();
    }
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(g_ack_head, nullptr) << "silent peers' records expired";
}

// A record that makes room for new senders takes the acknowledgements kept
// for its peer with it; what the game sent that peer, and what was kept for
// others, stays.
TEST_F(ReliableUdpTest, AForgottenPeersAcknowledgementsGoWithItsRecord) {
    auto hear = [](int port, uint32_t sequence) {
        const std::string text = Datagram(1, sequence, "x");
        std::vector<uint8_t> d(text.begin(), text.end());
        RelyFilterIncomingPacket(kNowhere, d.data(), static_cast<int>(d.size()), "127.0.0.1", port);
    };
    hear(7, 1);
    const int b = BufferWith("kept");
    RelySendReliable(kNowhere, "127.0.0.1", 7, b, 4);
    RelySendReliable(kNowhere, "127.0.0.2", 7, b, 4); // a peer without a record
    Advance(1.1);
    RelyTick(); // acknowledges sequence 1
    ASSERT_EQ(RelyPeerKeptCount("127.0.0.1", 7, kNowhere, true), 1);
    ASSERT_EQ(RelyPeerKeptCount("127.0.0.1", 7, kNowhere, false), 1);
    Advance(0.5);
    for (int i = 0; i < 1024; ++i) hear(1000 + i, 10 + static_cast<uint32_t>(i));
    EXPECT_EQ(RelyAckFindClient("127.0.0.1", 7, kNowhere), nullptr) << "the quietest record made room";
    EXPECT_EQ(RelyPeerKeptCount("127.0.0.1", 7, kNowhere, true), 0);
    EXPECT_EQ(RelyPeerKeptCount("127.0.0.1", 7, kNowhere, false), 1) << "the game's send stays";
    EXPECT_EQ(RelyPeerEntryCount("127.0.0.2", 7, kNowhere), 1);
}

// Rounds of 2,000 datagrams from forged senders, each a record the layer
// then owes acknowledgements (up to their bound of 4,096), a few hundred in
// the real peer's own name: every datagram the game sent the real peer
// stays kept and is resent to it, since only the game's own sends, to that
// peer, can make room among them.
TEST_F(ReliableUdpTest, ForgedSendersCannotEvictWhatTheGameSentAPeer) {
    int port = 0;
    const int s = ReliableSocket(&port);
    int peerPort = 0;
    const int peer = Loopback_Udp(&peerPort);
    auto hear = [](int socket, int from, uint32_t sequence) {
        const std::string text = Datagram(1, sequence, "x");
        std::vector<uint8_t> d(text.begin(), text.end());
        RelyFilterIncomingPacket(socket, d.data(), static_cast<int>(d.size()), "127.0.0.1", from);
    };
    const int b = BufferWith("real");
    constexpr int kSends = 18;
    for (int i = 0; i < kSends; ++i)
        Call("network_send_udp", {double(s), "127.0.0.1", double(peerPort), double(b), 4.0});
    for (int i = 0; i < kSends; ++i) ASSERT_EQ(Loopback_RecvFrom(peer, kArrivesMs).size(), 16u);
    hear(s, peerPort, 1); // the real peer has a record
    Advance(0.5);
    uint32_t sequence = 100;
    int resent = 0;
    for (int round = 0; round < 8; ++round) {
        // Forged senders' acknowledgements go through a free slot, nowhere;
        // those in the peer's name reach the test's own peer. The first
        // round's 2,000 senders push the peer's record out; later rounds'
        // thousand stay, and what they are owed piles up.
        for (int i = 0; i < 2000; ++i) hear(kNowhere, 20000 + (round == 0 ? i : i % 1000), sequence++);
        for (int i = 0; i < 300; ++i) hear(s, peerPort, sequence++);
        Advance(1.1);
        RelyTick();
        for (int i = 0; i < 64; ++i) {
            bool got = false;
            const std::string d = Loopback_RecvFrom(peer, 0, nullptr, &got);
            if (!got) break;
            resent += d.size() > 4 && d[4] == 1 ? 1 : 0;
        }
    }
    // Every round from the third resent one of the game's datagrams; those
    // a loaded machine has not handed over yet are waited for.
    for (bool got = true; resent == 0 && got;) {
        const std::string d = Loopback_RecvFrom(peer, kArrivesMs, nullptr, &got);
        resent += d.size() > 4 && d[4] == 1 ? 1 : 0;
    }
    EXPECT_GT(RelyKeptCount(true), kRelyMaxEntries / 2) << "the acknowledgements owed reached their bound";
    EXPECT_LE(RelyKeptCount(true), kRelyMaxEntries);
    EXPECT_EQ(RelyPeerKeptCount("127.0.0.1", peerPort, s, false), kSends);
    EXPECT_GT(resent, 0) << "and they are still resent to the peer";
    close(peer);
}

// One peer's kept datagrams are capped: the oldest make room.
TEST_F(ReliableUdpTest, APeersKeptDatagramsAreCappedOldestFirst) {
    int port = 0;
    const int s = ReliableSocket(&port);
    const int peerPort = Loopback_FreePort(true);
    const int b = BufferWith("many");
    for (int i = 0; i < kRelyMaxEntriesPerPeer + 44; ++i)
        Call("network_send_udp", {double(s), "127.0.0.1", double(peerPort), double(b), 4.0});
    EXPECT_EQ(Entries(), kRelyMaxEntriesPerPeer);
    EXPECT_EQ(RelyFindPacket(1), nullptr);
    EXPECT_EQ(RelyFindPacket(44), nullptr);
    EXPECT_NE(RelyFindPacket(45), nullptr);
    EXPECT_NE(RelyFindPacket(kRelyMaxEntriesPerPeer + 44), nullptr);
}

// Senders that appear once (forged addresses) cannot grow the records
// without bound: they are capped, and a silent peer's record expires once
// nothing is left to acknowledge.
TEST_F(ReliableUdpTest, AcknowledgementRecordsAreBoundedAndExpire) {
    auto records = [] {
        int n = 0;
        for (SRelyAck* r = g_ack_head; r != nullptr; r = r->next) ++n;
        return n;
    };
    // Slot 60 is free, so the acknowledgements these records send go nowhere.
    for (int i = 0; i < 1100; ++i) {
        const std::string text = Datagram(1, static_cast<uint32_t>(i + 1), "x");
        std::vector<uint8_t> d(text.begin(), text.end());
        RelyFilterIncomingPacket(kNowhere, d.data(), static_cast<int>(d.size()), "127.0.0.1", 1 + i);
    }
    EXPECT_LE(records(), 1024);
    Advance(1.5);
    RelyTick();
    Advance(61);
    RelyTick();
    EXPECT_EQ(records(), 0);
    Rely_Reset();
}

} // namespace
