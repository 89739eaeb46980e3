// Arbitrary bytes as a run of datagrams (each preceded by its length byte)
// through the reliable-UDP filter, with the timers ticking between them:
// each datagram is held in a block of exactly its size, so a read past its
// end is caught; what the filter returns must lie inside the datagram.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/console.h"
#include "io/network/reliable_udp.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// No pool socket: whatever the layer sends goes nowhere.
constexpr int kNoSocket = -1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole; // the trace lines would only slow the run
    size_t at = 0;
    while (at < size) {
        const size_t n = data[at] < size - at - 1 ? data[at] : size - at - 1;
        ++at;
        std::vector<uint8_t> datagram(data + at, data + at + n);
        at += n;
        uint8_t* start = datagram.empty() ? nullptr : datagram.data();
        const uint8_t* out = RelyFilterIncomingPacket(kNoSocket, start, static_cast<int>(n), "127.0.0.1",
                                                      static_cast<int>(n % 4));
        if (out != nullptr) Check(out >= start && out <= start + n);
        RelyTick();
    }
    Rely_Reset();
    return 0;
}
