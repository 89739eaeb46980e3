// A TCP stream fed to the socket's stream collector in pieces whose sizes
// the input chooses (one byte up to many KiB, header cuts included), a pass
// after each piece. Input: a mode byte, a count of piece sizes and the
// sizes (used in turn), then the body.
//   Framed mode (mode bit 0): the body is a list of payloads, each after its
//   length byte, sent as framed messages: whatever the cuts, exactly those
//   payloads must be delivered, in order, once each.
//   Raw mode: the body is the stream as it stands; nothing may be read past
//   what arrived.
// Either way the receive buffer may never be more than twice what the peer
// has sent of the message being collected (or the size a buffer keeps
// after its message), and the total of held bytes must come back when the
// socket goes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "core/base/console.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "data/ds_map.h"
#include "io/network/network_pool.h"
#include "io/network/socket.h"
#include "io/networking.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::vector<std::string> g_payloads;

// The data event's buffer, read while the event lasts.
void Observe(int index) {
    const CDS_Map* map = GetDsMap(index);
    if (map == nullptr) return;
    double buffer = -1, size = -1;
    for (const DsMapEntry* e = map->First(); e != nullptr; e = e->next) {
        if (e->key.Kind() != VALUE_STRING || e->key.pRefString == nullptr) continue;
        const std::string key = e->key.pRefString->Get();
        if (key == "buffer") buffer = e->value.val;
        if (key == "size") size = e->value.val;
    }
    const IBuffer* b = GetIBuffer(static_cast<int>(buffer));
    Check(b != nullptr && size >= 0 && size <= b->Size());
    g_payloads.emplace_back(reinterpret_cast<const char*>(b->Data()), static_cast<size_t>(size));
}

std::string Word(uint32_t v) {
    std::string w(4, '\0');
    for (int i = 0; i < 4; ++i) w[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return w;
}

size_t PieceSize(uint8_t code) {
    return code < 0xF0 ? code + 1u : (code - 0xEFu) * 4096u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole; // the trace lines would only slow the run
    if (size < 2) return 0;
    const bool framed = (data[0] & 1) != 0;
    const size_t sizeCount = data[1] < size - 2 ? data[1] : size - 2;
    const uint8_t* codes = data + 2;
    const uint8_t* body = codes + sizeCount;
    const size_t bodySize = size - 2 - sizeCount;

    std::string stream;
    std::vector<std::string> expected;
    if (framed) {
        for (size_t at = 0; at < bodySize;) {
            const size_t n = body[at] < bodySize - at - 1 ? body[at] : bodySize - at - 1;
            expected.emplace_back(reinterpret_cast<const char*>(body + at + 1), n);
            stream += Word(0xDEADC0DE) + Word(12) + Word(static_cast<uint32_t>(n)) + expected.back();
            at += n + 1;
        }
    } else {
        stream.assign(reinterpret_cast<const char*>(body), bodySize);
    }

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    const size_t heldBefore = Network_ReceiveHeld();
    Network_SetEventObserver(Observe);
    g_payloads.clear();
    auto* s = new zqSocket(fds[0], eSocketType_TCP, true);
    const size_t kept = s->ReceiveCapacity() > kKeptReceive ? s->ReceiveCapacity() : kKeptReceive;
    size_t at = 0, piece = 0;
    while (at < stream.size() && s->m_socket >= 0) {
        size_t n = sizeCount > 0 ? PieceSize(codes[piece++ % sizeCount]) : stream.size();
        if (n > stream.size() - at) n = stream.size() - at;
        // Within the pair's buffer, so the send never waits.
        if (n > 65536) n = 65536;
        Check(send(fds[1], stream.data() + at, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n));
        at += n;
        s->ReadAndProcessDataStream(nullptr);
        const size_t held = s->m_held > 0 ? static_cast<size_t>(s->m_held) : 0;
        Check(s->ReceiveCapacity() <= (2 * held > kept ? 2 * held : kept) || s->m_socket < 0);
        Check(held <= at);
    }
    // A pass takes a bounded number of messages: the rest wait for more.
    for (int pass = 0; pass < 10000 && s->m_socket >= 0 && s->Peek() > 0; ++pass)
        s->ReadAndProcessDataStream(nullptr);
    if (framed) Check(g_payloads == expected);
    delete s;
    Check(Network_ReceiveHeld() == heldBefore);
    close(fds[1]);
    Network_SetEventObserver(nullptr);
    return 0;
}
