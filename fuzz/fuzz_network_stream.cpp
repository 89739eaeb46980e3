// Arbitrary bytes as a TCP peer's stream, cut into segments the input
// chooses, through the socket's stream collector: nothing may be read past
// what arrived, no header may make it allocate beyond its cap, and every
// delivered payload must fit in the bytes that were sent.
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

#include "core/base/console.h"
#include "io/network/network_pool.h"
#include "io/network/socket.h"
#include "io/networking.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

size_t g_delivered = 0;

void Observe(int map) {
    (void)map;
    ++g_delivered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole; // the trace lines would only slow the run
    if (size < 1) return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    Network_SetEventObserver(Observe);
    g_delivered = 0;
    const unsigned step = data[0] % 31 + 1;
    auto* s = new zqSocket(fds[0], eSocketType_TCP, true);
    size_t at = 1;
    int passes = 0;
    while (at < size) {
        const size_t n = size - at < step ? size - at : step;
        Check(send(fds[1], data + at, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n));
        at += n;
        s->ReadAndProcessDataStream(nullptr);
        ++passes;
        if (s->m_socket < 0) break; // an impossible header closed it
    }
    if (s->m_socket >= 0) s->ReadAndProcessDataStream(nullptr);
    Check(s->m_held >= 0 && static_cast<size_t>(s->m_held) <= size);
    Check(s->m_recv.size() <= kMaxMessageSize + 65536);
    // Every delivery takes at least one byte, but an empty framed payload.
    Check(g_delivered <= size + static_cast<size_t>(passes) + 1);
    delete s;
    close(fds[1]);
    Network_SetEventObserver(nullptr);
    return 0;
}
