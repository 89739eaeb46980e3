// The reliable-UDP layer against forged senders: a run of operations, each
// an opcode byte and its operands, on a fake clock. Datagrams come from one
// of 64 senders (four addresses, sixteen ports) the input picks, with a
// checksum made valid when the opcode asks, so that acknowledgements for
// another peer's sequence numbers are tried; the layer sends reliable
// datagrams to the senders (through no socket, so nothing leaves) and ticks.
//   op % 4 == 0: a datagram: sender byte, length byte, bytes (bit 2: fix the checksum)
//   op % 4 == 1: a reliable send to a sender: sender byte
//   op % 4 == 2: the clock moves on (byte × 100 ms) and the layer ticks
//   op % 4 == 3: the layer ticks
// What must hold: the filter's payload lies inside its datagram; a datagram
// removes no send kept for another peer, and (below the bound) no
// acknowledgement kept for one; the kept datagrams of each kind stay within
// their bounds, per peer and in all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/crc32.h"
#include "core/os/timing.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "io/network/reliable_udp.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// No pool socket: whatever the layer sends goes nowhere.
constexpr int kNoSocket = -1;
const char* const kAddresses[4] = {"127.0.0.1", "127.0.0.2", "127.0.0.10", "127.0.0.100"};

int64_t g_fakeMicros = 0;
int64_t FakeNow() {
    return timing_start + g_fakeMicros;
}

struct Kept {
    uint32_t sequence;
    std::string address;
    int port;
    bool acknowledgement;
};

// Everything kept for peers other than (address, port).
std::vector<Kept> KeptForOthers(const char* address, int port) {
    std::vector<Kept> out;
    for (const SRelyEntry* e = g_reliableHead; e != nullptr; e = e->next)
        if (e->port != port || std::strcmp(e->address, address) != 0)
            out.push_back(Kept{e->sequence, e->address, e->port, e->acknowledgement});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole; // the trace lines would only slow the run
    g_fakeMicros = 0;
    Timing_SetClock(&FakeNow, nullptr);
    const int payload = CreateBuffer(16, eBuffer_Format_Fixed, 1);
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const uint8_t op = next();
        const uint8_t who = next();
        const char* address = kAddresses[(who >> 4) & 3];
        const int port = 1 + (who & 15);
        switch (op % 4) {
            case 0: {
                const size_t n = next();
                const size_t take = n < size - at ? n : size - at;
                std::vector<uint8_t> datagram(data + at, data + at + take);
                at += take;
                if ((op & 4) != 0 && datagram.size() >= 4) {
                    const uint32_t crc = CalcCRC(reinterpret_cast<const char*>(datagram.data() + 4),
                                                 static_cast<int>(take - 4));
                    for (int i = 0; i < 4; ++i)
                        datagram[static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
                }
                // A bound reached while acknowledging may give up the oldest
                // acknowledgement of all; only below it must others'
                // acknowledgements stay. Others' sends stay whatever comes.
                const bool roomy = RelyKeptCount(true) < kRelyMaxEntries - 1;
                const std::vector<Kept> others = KeptForOthers(address, port);
                uint8_t* start = datagram.empty() ? nullptr : datagram.data();
                const uint8_t* out =
                    RelyFilterIncomingPacket(kNoSocket, start, static_cast<int>(take), address, port);
                if (out != nullptr) Check(out >= start && out <= start + take);
                for (const Kept& k : others)
                    if (roomy || !k.acknowledgement)
                        Check(RelyFindPacketTo(k.sequence, k.address.c_str(), k.port, kNoSocket) != nullptr);
                break;
            }
            case 1: RelySendReliable(kNoSocket, address, port, payload, who & 15); break;
            case 2:
                g_fakeMicros += static_cast<int64_t>(who) * 100'000;
                RelyTick();
                break;
            default: RelyTick(); break;
        }
        for (const bool acknowledgements : {false, true}) {
            Check(RelyKeptCount(acknowledgements) <= kRelyMaxEntries);
            Check(RelyPeerKeptCount(address, port, kNoSocket, acknowledgements) <= kRelyMaxEntriesPerPeer);
        }
    }
    FreeIBuffer(payload);
    Rely_Reset();
    Timing_SetClock(nullptr, nullptr);
    return 0;
}
