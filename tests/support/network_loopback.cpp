// Networking tests on loopback alone (see network_loopback.h).
#include "network_loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "io/network/network_pool.h"
#include "io/networking.h"
#include "wait_event.h"

namespace {

// The observer is a plain function, so it reaches the live recorder through these globals. A
// second recorder replaces the first, and either destructor clears both.
NetEventRecorder* g_recorder = nullptr;
std::vector<NetEvent> g_events;

// Reads the delivered map while its event runs. For type-3 events it also copies the bytes of the
// buffer that the map's "buffer" number names at that moment. It then passes the stored element to
// onEvent.
void Observe(int map) {
    NetEvent e;
    e.mapIndex = map;
    e.map = ReadDeliveredMap(map);
    if (e.Type() == 3) {
        const IBuffer* b = GetIBuffer(static_cast<int>(e.map.Num("buffer")));
        if (b != nullptr)
            e.bytes.assign(reinterpret_cast<const char*>(b->Data()), static_cast<size_t>(b->Size()));
    }
    g_events.push_back(e);
    if (g_recorder != nullptr && g_recorder->onEvent) g_recorder->onEvent(g_events.back());
}

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// If getsockname fails, the zeroed address gives port 0.
int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// True only when poll reports the descriptor ready; a timeout and an error both give false.
bool WaitFor(int fd, short events, int waitMs) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, waitMs) > 0;
}

} // namespace

NetEventRecorder::NetEventRecorder() {
    g_events.clear();
    g_recorder = this;
    Network_SetEventObserver(Observe);
}

NetEventRecorder::~NetEventRecorder() {
    Network_SetEventObserver(nullptr);
    g_recorder = nullptr;
    g_events.clear();
}

std::vector<NetEvent>& NetEventRecorder::Events() {
    return g_events;
}

std::vector<NetEvent> NetEventRecorder::Data() const {
    std::vector<NetEvent> out;
    for (const NetEvent& e : g_events)
        if (e.Type() == 3) out.push_back(e);
    return out;
}

bool PumpNetworkUntil(const std::function<bool()>& done) {
    // Runs ProcessNetworking as the pump between checks of `done`, under the "network event" label
    // of WaitForEvent.
    return WaitForEvent("network event", done, [] { ProcessNetworking(); });
}

// Runs n rounds, each processing the network and then sleeping about 1 ms through a poll on no
// descriptors.
void PumpNetwork(int n) {
    for (int i = 0; i < n; ++i) {
        ProcessNetworking();
        poll(nullptr, 0, 1);
    }
}

int Loopback_Listen(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || listen(fd, 64) < 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    *port = BoundPort(fd);
    return fd;
}

// Accepts only when the listener becomes readable within waitMs; otherwise it returns -1 without
// blocking.
int Loopback_Accept(int listener, int waitMs) {
    if (!WaitFor(listener, POLLIN, waitMs)) return -1;
    return accept(listener, nullptr, nullptr);
}

int Loopback_Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress(port);
    // Blocks until the connection is made or refused. TCP_NODELAY then sends small writes at once.
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

int Loopback_Udp(int* port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = LoopbackAddress(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    *port = BoundPort(fd);
    return fd;
}

// Binds to learn a port and closes it again, so the port is free only at that moment. Another
// socket may take it before the caller binds, which is why Loopback_OnFreePort retries.
int Loopback_FreePort(bool udp) {
    const int fd = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    const int port = BoundPort(fd);
    close(fd);
    return port;
}

// Makes up to 8 attempts, each on a new port. It returns the last result of `make` (-1 when all
// failed), and *port holds the port last tried.
int Loopback_OnFreePort(bool udp, int* port, const std::function<int(int port)>& make) {
    int result = -1;
    for (int attempt = 0; attempt < 8 && result < 0; ++attempt) {
        *port = Loopback_FreePort(udp);
        result = make(*port);
    }
    return result;
}

// Retries on EAGAIN, EINTR or a zero send after waiting up to 10 ms for room. It gives up after
// 100000 tries and returns true only when every byte went out.
bool Loopback_SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    for (int tries = 0; sent < bytes.size() && tries < 100000; ++tries) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            WaitFor(fd, POLLOUT, 10);
        }
    }
    return sent == bytes.size();
}

// Sends without blocking and calls `between` whenever the socket buffer is full, so the test can
// pump the receiving side. Otherwise a send larger than the buffers would stall.
bool Loopback_SendWhile(int fd, const std::string& bytes, const std::function<void()>& between) {
    size_t sent = 0;
    for (int tries = 0; sent < bytes.size() && tries < 100000; ++tries) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        } else {
            between();
            WaitFor(fd, POLLOUT, 1);
        }
    }
    return sent == bytes.size();
}

// Collects up to n bytes, at most 64 KiB per recv. The waitMs limit is checked only while nothing
// is readable, so reading goes on past it while data keeps arriving. It returns fewer bytes on
// timeout, close or error.
std::string Loopback_Recv(int fd, size_t n, int waitMs) {
    std::string out;
    char part[65536];
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (out.size() < n) {
        if (!WaitFor(fd, POLLIN, 1)) {
            if (std::chrono::steady_clock::now() >= limit) break;
            continue;
        }
        const size_t want = n - out.size() < sizeof part ? n - out.size() : sizeof part;
        const ssize_t got = recv(fd, part, want, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
        if (got > 0) out.append(part, static_cast<size_t>(got));
    }
    return out;
}

// True on end of stream or a reset; any data read meanwhile is thrown away. False when nothing
// becomes readable before waitMs passes.
bool Loopback_SeesClose(int fd, int waitMs) {
    char part[4096];
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (!WaitFor(fd, POLLIN, 1)) {
            if (std::chrono::steady_clock::now() >= limit) return false;
            continue;
        }
        const ssize_t got = recv(fd, part, sizeof part, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
    }
}

void Loopback_SendTo(int fd, int port, const std::string& bytes) {
    sockaddr_in a = LoopbackAddress(port);
    sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// Takes one datagram of up to 64 KiB. *got tells an empty datagram apart from none, and *from gets
// the sender's port.
std::string Loopback_RecvFrom(int fd, int waitMs, int* from, bool* got) {
    if (got != nullptr) *got = false;
    if (!WaitFor(fd, POLLIN, waitMs)) return {};
    char part[65536];
    sockaddr_in a{};
    socklen_t n = sizeof a;
    const ssize_t size = recvfrom(fd, part, sizeof part, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &n);
    if (size < 0) return {};
    if (got != nullptr) *got = true;
    if (from != nullptr) *from = ntohs(a.sin_port);
    return std::string(part, static_cast<size_t>(size));
}

// Little-endian: 0x01020304 gives the bytes 04 03 02 01.
std::string Word(uint32_t value) {
    std::string w(4, '\0');
    for (int i = 0; i < 4; ++i) w[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    return w;
}

// Three little-endian words, then the payload; the third word is the payload's length. "hi" gives
// 12 header bytes followed by 2.
std::string Framed(const std::string& payload) {
    return Word(0xDEADC0DE) + Word(12) + Word(static_cast<uint32_t>(payload.size())) + payload;
}
