// Arbitrary bytes as both ends of the connection handshake: as a client's
// first message to a server that awaits the answer (the router reads only
// words that are there), and as a server's greeting and confirmation to a
// client running the non-blocking handshake (which must end, one way or the
// other, without reading past what came).
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

#include "core/base/console.h"
#include "io/network/network_pool.h"
#include "io/network/server.h"
#include "io/network/socket.h"
#include "io/networking.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Observe(int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole; // the trace lines would only slow the run
    if (size < 1) return 0;
    Network_SetEventObserver(Observe);
    const size_t cut = data[0] % (size > 1 ? size : 1);
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    const size_t first = cut < restSize ? cut : restSize;
    {
        // The server's side: a client in state 1 sends its first message.
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
        zqServer server(false);
        zqSocket client(fds[0], eSocketType_TCP, true);
        client.m_state = 1;
        server.ProcessDataPacket(&client, rest, static_cast<int>(first));
        Check(client.m_state == 2 || client.m_state == 3);
        // The router leaves dropping to the pass; a connected client's next
        // message is data.
        if (client.m_state == 2)
            server.ProcessDataPacket(&client, rest + first, static_cast<int>(restSize - first));
        close(fds[1]);
    }
    {
        // The client's side: greeting and confirmation from the input.
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
        zqSocket client(fds[0], eSocketType_TCP, true);
        const int32_t keep = g_network_connect_timeout;
        g_network_connect_timeout = 0; // no waiting: each poll judges what came
        client.m_handshakeState = 0;
        if (first > 0) Check(send(fds[1], rest, first, MSG_NOSIGNAL) == static_cast<ssize_t>(first));
        int result = 1;
        for (int i = 0; i < 8 && result == 1; ++i) {
            result = client.ProcessVTSHandshake();
            // The client may have given up and closed: the send may fail.
            if (i == 2 && restSize > first) send(fds[1], rest + first, restSize - first, MSG_NOSIGNAL);
        }
        Check(result >= 0 && result <= 2);
        g_network_connect_timeout = keep;
        close(fds[1]);
    }
    Network_SetEventObserver(nullptr);
    return 0;
}
