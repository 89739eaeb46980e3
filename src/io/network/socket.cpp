// zqSocket: descriptors, name resolution, connects and the client handshake,
// the stream collector and the datagram reader, framed and raw sends.
//
// [SECTION] checked words and the trace
// [SECTION] descriptors
// [SECTION] resolution and connects
// [SECTION] handshake
// [SECTION] sending
// [SECTION] receiving
#include "io/network/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "core/settings/run_settings.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "io/network/network_pool.h"
#include "io/network/reliable_udp.h"
#include "io/network/server.h"

// Read as milliseconds: Connect passes it to poll, while Process and ProcessVTSHandshake multiply
// it by 1000 to compare with Timing_Time. So 50000 is 50 s.
int32_t g_network_connect_timeout = 50000;
// Caps on the process-wide totals: GrowReceive checks the receive totals and Write checks the send
// queue total.
size_t g_networkReceiveLimit = kDefaultReceiveLimit;
size_t g_networkPeerReceiveLimit = kDefaultPeerReceiveLimit;
size_t g_networkSendLimit = kDefaultSendLimit;
bool g_network_async_connect = false;
bool g_SocketInitDone = false;
// Shared by every socket: holds the last resolve or connect failure code, which Connect and SendTo
// return.
int zqSocket::m_LastError = 0;

namespace {

// First receive buffer size for accepted clients, and the fallback size whenever a buffer is empty
// or too small for a header.
constexpr int kClientBufferSize = 4096;
// The largest datagram IPv4 carries; the datagram reader keeps this much room
// so that no datagram is cut, whatever the pending-size query says.
constexpr int kMaxDatagram = 65536;
// Datagrams one pass takes from a socket, so a flood cannot hold the step.
constexpr int kDatagramsPerPass = 4096;
// Microseconds: 5 s, the limit CollectHandshake gives each blocking handshake step.
constexpr int64_t kHandshakeWait = 5'000'000;

// The totals behind Network_ReceiveHeld, Network_PeerReceiveHeld and
// Network_SendQueued, kept by SetReceiveSize and by every change of a
// pending queue.
size_t s_receiveHeld = 0;
// Counts only sockets with m_serverPeer set (accepted clients), so peers can be capped apart from
// the game's own sockets.
size_t s_peerReceiveHeld = 0;
size_t s_sendQueued = 0;

// Whether `length` held bytes may still be the start of a framed or a
// debugger header: its first two words are fixed, so once a byte differs
// from both the stream cannot become framed.
bool MayBeginHeader(const uint8_t* data, size_t length) {
    static const uint8_t kFramed[8] = {0xDE, 0xC0, 0xAD, 0xDE, 0x0C, 0, 0, 0};
    static const uint8_t kDebug[8] = {0xDE, 0xC0, 0x11, 0xBE, 0x2C, 0, 0, 0};
    // Only the first min(length, 8) bytes are compared. A three-byte prefix that equals the first
    // three bytes of either table keeps the stream waiting for the rest.
    const size_t n = length < sizeof kFramed ? length : sizeof kFramed;
    return std::memcmp(data, kFramed, n) == 0 || std::memcmp(data, kDebug, n) == 0;
}

// Writes the four words of the answer; the caller's buffer must be kAnswerSize bytes, and the
// fourth word is always 0.
void MakeAnswer(uint8_t* at) {
    Net_PutWord(at, kAnswerWord0);
    Net_PutWord(at + 4, kAnswerWord1);
    Net_PutWord(at + 8, kAnswerSize);
    Net_PutWord(at + 12, 0);
}

// The third word is the payload length alone; the header size is added by readers
// (ReadMessageHeader) to get the full message length.
void FrameHeader(uint8_t* at, uint32_t payload) {
    Net_PutWord(at, kFrameMagic);
    Net_PutWord(at + 4, kFrameHeaderSize);
    Net_PutWord(at + 8, payload);
}

// Returns false for fewer than three words, so a short read is never taken as a confirmation.
bool IsConfirmation(const uint8_t* data, size_t length) {
    uint32_t w[3];
    return Net_ReadHeader(data, length, w) && w[0] == kConfirmWord0 && w[1] == kConfirmWord1 &&
           w[2] == kConfirmSize;
}

// Requires exactly the greeting's length, so a greeting followed by more bytes in the same read
// fails.
bool IsGreeting(const uint8_t* data, size_t length) {
    return length == kGreetingSize && std::memcmp(data, kGreeting, kGreetingSize) == 0;
}

// Waits up to `ms` for the descriptor to become readable; a short sleep that
// ends early when data come.
void WaitReadable(int fd, int ms) {
    // A closed socket returns at once instead of sleeping.
    if (fd < 0) return;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, ms);
}

} // namespace

size_t Network_ReceiveHeld() {
    return s_receiveHeld;
}

size_t Network_PeerReceiveHeld() {
    return s_peerReceiveHeld;
}

size_t Network_SendQueued() {
    return s_sendQueued;
}

// [SECTION] checked words and the trace

bool Net_ReadWord(const uint8_t* data, size_t length, size_t offset, uint32_t* out) {
    // `offset > length` is tested first, so `length - offset` cannot wrap around. The bytes are
    // assembled little-endian: 01 02 03 04 gives 0x04030201.
    if (data == nullptr || offset > length || length - offset < 4) return false;
    const uint8_t* p = data + offset;
    *out = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return true;
}

bool Net_ReadHeader(const uint8_t* data, size_t length, uint32_t words[3]) {
    return Net_ReadWord(data, length, 0, &words[0]) && Net_ReadWord(data, length, 4, &words[1]) &&
           Net_ReadWord(data, length, 8, &words[2]);
}

void debug_display_buffer(const uint8_t* data, int length) {
    // Each row prints a hex offset, up to 16 hex bytes, then the same bytes with digits and
    // letters shown and anything else as '.'. A 20-byte buffer gives two rows, the second with 4
    // bytes.
    for (int row = 0; row < length; row += 16) {
        const int n = length - row < 16 ? length - row : 16;
        char line[16 * 3 + 16 * 2 + 32];
        int at = std::snprintf(line, sizeof line, "%08x :: ", row);
        for (int i = 0; i < n; ++i) at += std::snprintf(line + at, sizeof line - at, " %02x", data[row + i]);
        at += std::snprintf(line + at, sizeof line - at, "\t");
        for (int i = 0; i < n; ++i) {
            const int c = data[row + i];
            const bool shown = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            at += std::snprintf(line + at, sizeof line - at, " %c", shown ? c : '.');
        }
        dbg_csol->Output("%s\n", line);
    }
}

void zqSocket::Trace(const char* label, const uint8_t* data, int length) const {
    // Costs nothing unless network tracing is switched on.
    if (!g_DebugNetworkOutput) return;
    dbg_csol->Output("%s", label);
    debug_display_buffer(data, length);
}

// [SECTION] descriptors

zqSocket::zqSocket(eSocketType kind) : m_type(kind) {}

// m_serverPeer is set in the initializer, before the body's SetReceiveSize runs, so the first
// buffer is also counted in the peer total.
zqSocket::zqSocket(int descriptor, eSocketType kind, bool makeBuffer)
    : m_socket(descriptor), m_type(kind), m_serverPeer(true) {
    if (makeBuffer) {
        SetReceiveSize(kClientBufferSize);
        m_firstReceive = kClientBufferSize;
    }
}

// Releasing the queue and the receive buffer takes this socket's share out of the process-wide
// totals, so they do not keep counting freed memory.
zqSocket::~zqSocket() {
    Close();
    ClearPending();
    SetReceiveSize(0);
    if (m_broadcastSocket >= 0) close(m_broadcastSocket);
    delete m_debugReply;
}

void zqSocket::AllocateBuffer(int size) {
    // Shrinking to 0 first makes the new capacity exactly `size`. The size is remembered in
    // m_firstReceive as the size GiveBackReceive returns to, and any partly collected message is
    // discarded.
    SetReceiveSize(0);
    SetReceiveSize(static_cast<size_t>(size > 0 ? size : 0));
    m_firstReceive = m_recv.size();
    m_expected = 0;
    m_held = 0;
}

// The capacity is made exact (reserve before resize), so that what the total
// counts is what the system gave.
void zqSocket::SetReceiveSize(size_t size) {
    // The totals move by the change in capacity. Growing from 4096 to 8192 adds 4096. Shrinking
    // builds a new vector and swaps, because resize alone would keep the old capacity counted.
    const size_t before = m_recv.capacity();
    if (size > before) {
        m_recv.reserve(size);
        m_recv.resize(size);
    } else if (size < before) {
        std::vector<uint8_t> smaller;
        smaller.reserve(size);
        const size_t kept = size < m_recv.size() ? size : m_recv.size();
        smaller.assign(m_recv.begin(), m_recv.begin() + static_cast<std::ptrdiff_t>(kept));
        smaller.resize(size);
        m_recv.swap(smaller);
    } else {
        m_recv.resize(size);
    }
    s_receiveHeld = s_receiveHeld - before + m_recv.capacity();
    if (m_serverPeer) s_peerReceiveHeld = s_peerReceiveHeld - before + m_recv.capacity();
}

// The checks run in order: already big enough, the absolute message limit, the handshake limit,
// then both totals. Only capacity beyond the current one counts as extra. A false result leaves
// the buffer unchanged.
bool zqSocket::GrowReceive(size_t size) {
    if (size <= m_recv.size()) return true;
    if (size > kMaxMessageSize + static_cast<size_t>(kMaxDatagram)) return false;
    // Before the answer (state 1), the buffer may not grow past kHandshakeHold.
    if (m_state == 1 && size > kHandshakeHold) return false;
    const size_t extra = size > m_recv.capacity() ? size - m_recv.capacity() : 0;
    if (s_receiveHeld + extra > g_networkReceiveLimit) return false;
    if (m_serverPeer && s_peerReceiveHeld + extra > g_networkPeerReceiveLimit) return false;
    SetReceiveSize(size);
    return true;
}

// Called with the message delivered (nothing held), so no byte is lost.
void zqSocket::GiveBackReceive() {
    // A missing first size falls back to kClientBufferSize. The buffer shrinks only when nothing
    // is held and it exceeds both kKeptReceive and the first size, so a small buffer is not
    // reallocated after every message.
    const size_t first = m_firstReceive > 0 ? m_firstReceive : static_cast<size_t>(kClientBufferSize);
    if (m_held == 0 && m_recv.capacity() > kKeptReceive && m_recv.capacity() > first) SetReceiveSize(first);
    if (m_eventCopy.capacity() > kKeptReceive) std::vector<uint8_t>().swap(m_eventCopy);
}

void zqSocket::ClearPending() {
    // The total loses only the unsent part (PendingBytes), since FlushPending already subtracted
    // what went out.
    s_sendQueued -= PendingBytes();
    m_pending.clear();
    m_pendingStart = 0;
}

int zqSocket::Create() {
    // Only the plain TCP and UDP kinds get a descriptor here; any other kind returns -1 with
    // m_socket unchanged.
    if (m_type != eSocketType_TCP && m_type != eSocketType_UDP) return -1;
    m_socket = socket(AF_INET, m_type == eSocketType_UDP ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (m_socket < 0) return m_socket;
    // A datagram socket refuses the first option and so keeps the system's
    // defaults: blocking, read only after a check that data wait.
    const int on = 1;
    int status = setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (status < 0) return status;
    // The debugger's socket lingers on with 0 s, so closing it resets the connection at once and
    // drops unsent data. Other sockets keep the normal graceful close.
    const linger l{m_debugger ? 1 : 0, 0};
    status = setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    if (status < 0) return status;
    // A failure to go non-blocking is only logged. Read, Write and FlushPending pass MSG_DONTWAIT
    // anyway.
    const int flags = fcntl(m_socket, F_GETFL, 0);
    if (flags < 0 || fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) < 0)
        dbg_csol->Output("Error: Can't put sopcket into ASYNC mode\n");
    // Create's result is SetTimeout's, so a socket that got a descriptor can still report failure
    // here.
    return SetTimeout(m_timeouts[0], m_timeouts[1]);
}

// A bare descriptor with none of Create's options, not even non-blocking mode.
int zqSocket::CreateSocket() {
    m_socket = socket(AF_INET, m_type == eSocketType_UDP ? SOCK_DGRAM : SOCK_STREAM, 0);
    return m_socket;
}

int zqSocket::Bind(const void* address, int length) {
    const int status = bind(m_socket, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length));
    if (status < 0) {
        sockaddr_in in{};
        // Only up to sizeof(sockaddr_in) bytes are copied, to print the port of the address that
        // failed.
        std::memcpy(&in, address, sizeof in < static_cast<size_t>(length) ? sizeof in : length);
        dbg_csol->Output("Error: Socket %d Can't bind port %d -- %d\n", m_socket, ntohs(in.sin_port), errno);
    }
    return status;
}

int zqSocket::Listen(int backlog) {
    const int status = listen(m_socket, backlog);
    if (status < 0) dbg_csol->Output("Error: Can't listen to socket\n");
    return status;
}

int zqSocket::Accept() {
    socklen_t length = sizeof m_acceptAddress;
    // The peer's address goes to the listening socket's m_acceptAddress; Accept in the server asks
    // getpeername again for the text form.
    const int fd = accept(m_socket, reinterpret_cast<sockaddr*>(m_acceptAddress), &length);
    m_acceptLength = length;
    return fd;
}

int zqSocket::Read(void* buffer, int size, int flags) {
    if (m_socket < 0 || size <= 0) return -1;
    const ssize_t n =
        recv(m_socket, buffer, static_cast<size_t>(size), flags | m_transferFlags | MSG_DONTWAIT);
    // Zero bytes means the peer closed. Would-block and interrupted calls are not failures. Any
    // other error also marks the peer gone, which WaitForData and ReadAndProcessDataStream act on.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) m_peerGone = true;
    return static_cast<int>(n);
}

// Sends from m_pendingStart onward. On would-block it returns true and keeps the rest for the next
// pass. A hard error discards the whole queue and returns false. A complete flush empties the
// queue and resets the start.
bool zqSocket::FlushPending() {
    while (m_pendingStart < m_pending.size()) {
        const ssize_t n = send(m_socket, m_pending.data() + m_pendingStart, m_pending.size() - m_pendingStart,
                               MSG_NOSIGNAL | MSG_DONTWAIT | m_transferFlags);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            ClearPending();
            return false;
        }
        m_pendingStart += static_cast<size_t>(n);
        s_sendQueued -= static_cast<size_t>(n);
    }
    ClearPending();
    return true;
}

// A datagram goes whole or not at all, so only streams queue a remainder.
int zqSocket::Write(const void* data, int length) {
    // Bytes already queued go first: with a queue, nothing is sent directly, the queue is flushed
    // and the new bytes are appended after it, so order is kept. For example, a 100-byte stream
    // write where 60 bytes go out queues 40 and still returns 100.
    if (m_socket < 0 || length < 0) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    if (PendingBytes() == 0) {
        while (sent < static_cast<size_t>(length)) {
            const ssize_t n = send(m_socket, bytes + sent, static_cast<size_t>(length) - sent,
                                   MSG_NOSIGNAL | MSG_DONTWAIT | m_transferFlags);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return -1;
            }
            sent += static_cast<size_t>(n);
            if (m_type == eSocketType_UDP || m_type == eSocketType_UDPOther) break;
        }
        if (sent == static_cast<size_t>(length)) return length;
        if (m_type == eSocketType_UDP || m_type == eSocketType_UDPOther) return static_cast<int>(sent);
    } else if (!FlushPending()) {
        return -1;
    }
    const size_t rest = static_cast<size_t>(length) - sent;
    // Both the per-socket cap and the process-wide total must allow the remainder. A write that is
    // refused before any of its bytes went out leaves the stream intact.
    if (PendingBytes() + rest > kMaxPendingSend || s_sendQueued + rest > g_networkSendLimit) {
        // Part of the packet may be out already: the stream is broken for the
        // peer, so it is closed rather than continued with a hole.
        if (sent > 0) Close();
        return -1;
    }
    if (m_pendingStart > 0 && m_pendingStart == m_pending.size()) ClearPending();
    m_pending.insert(m_pending.end(), bytes + sent, bytes + length);
    s_sendQueued += rest;
    return length;
}

// The address text buffer must hold 16 bytes, enough for any dotted IPv4 address. Unlike Read,
// this call waits on a blocking socket unless the caller passes MSG_DONTWAIT.
int zqSocket::ReadFrom(void* buffer, int size, int flags, char* addressText, int* port) {
    if (m_socket < 0 || size < 0) return -1;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(m_socket, buffer, static_cast<size_t>(size), flags | m_transferFlags,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n >= 0) {
        if (addressText != nullptr) inet_ntop(AF_INET, &from.sin_addr, addressText, 16);
        if (port != nullptr) *port = ntohs(from.sin_port);
    }
    return static_cast<int>(n);
}

// The count of bytes the system holds for reading; 0 for a closed socket or a failed query.
int zqSocket::Peek() const {
    if (m_socket < 0) return 0;
    int waiting = 0;
    if (ioctl(m_socket, FIONREAD, &waiting) < 0) return 0;
    return waiting;
}

void zqSocket::Close() {
    // Safe to call twice: a closed socket returns at once. Closing also discards and uncounts any
    // queued send.
    if (m_socket < 0) return;
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
    m_socket = -1;
    ClearPending();
}

// The pair is taken as milliseconds: 120 ms bounds a blocking call on the
// datagram sockets, which stay blocking, without letting it hold the step.
int zqSocket::SetTimeout(int, int) {
    if (m_socket < 0) return -1;
    // Millisecond values are split into seconds and microseconds: 120 gives 0 s and 120000 µs.
    const timeval readTime{m_timeouts[0] / 1000, (m_timeouts[0] % 1000) * 1000};
    const timeval writeTime{m_timeouts[1] / 1000, (m_timeouts[1] % 1000) * 1000};
    int status = setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &readTime, sizeof readTime);
    if (status < 0) return status;
    status = setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &writeTime, sizeof writeTime);
    return status < 0 ? status : 0;
}

int zqSocket::AvoidTimeWait() {
    if (m_socket < 0) return -1;
    const linger l{0, 0};
    return setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

// [SECTION] resolution and connects

void* zqSocket::Resolve(const char* host) {
    // Returns a ZQ_Alloc'd sockaddr_in with port 0, which the caller fills in and frees with
    // ZQ_Free. A numeric address is taken directly; otherwise the first IPv4 result of getaddrinfo
    // is used. On failure m_LastError holds getaddrinfo's code, or -1.
    if (host == nullptr) return nullptr;
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    auto* address = static_cast<sockaddr_in*>(ZQ_Alloc(sizeof(sockaddr_in)));
    if (address == nullptr) return nullptr;
    address->sin_family = AF_INET;
    address->sin_port = 0;
    if (inet_pton(AF_INET, host, &address->sin_addr) == 1) return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host, nullptr, &hints, &found);
    if (status != 0 || found == nullptr || found->ai_addr == nullptr) {
        m_LastError = status != 0 ? status : -1;
        if (found != nullptr) freeaddrinfo(found);
        ZQ_Free(address);
        return nullptr;
    }
    address->sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

// The returned text is the caller's to free with ZQ_Free; null when the host does not resolve or
// the allocation fails.
char* zqSocket::ResolveToString(const char* host) {
    auto* address = static_cast<sockaddr_in*>(Resolve(host));
    if (address == nullptr) return nullptr;
    auto* text = static_cast<char*>(ZQ_Alloc(INET_ADDRSTRLEN));
    if (text != nullptr) inet_ntop(AF_INET, &address->sin_addr, text, INET_ADDRSTRLEN);
    ZQ_Free(address);
    return text;
}

// The connect is started non-blocking. In async mode it returns 0 at once and Process finishes the
// connect. Otherwise it waits up to g_network_connect_timeout ms for writability and reads
// SO_ERROR. Failures close the socket and return -1 (refused or error), -5 (timeout) or -6 (poll
// error).
int zqSocket::Connect(const char* host, int port) {
    auto* address = static_cast<sockaddr_in*>(Resolve(host));
    if (address == nullptr) return m_LastError;
    address->sin_port = htons(static_cast<uint16_t>(port));
    inet_ntop(AF_INET, &address->sin_addr, m_address, sizeof m_address);
    m_port = port;
    // The stream state is reset, so bytes held from an earlier connection are not parsed as part
    // of this one.
    m_peerGone = false;
    m_expected = 0;
    m_held = 0;
    if (m_socket < 0) m_socket = socket(AF_INET, SOCK_STREAM, 0);
    m_savedFlags = m_socket >= 0 ? fcntl(m_socket, F_GETFL, 0) : -1;
    // The flags from before are saved so that a synchronous connect can restore them once it
    // succeeds.
    if (m_savedFlags >= 0) fcntl(m_socket, F_SETFL, m_savedFlags | O_NONBLOCK);
    const int status =
        m_socket >= 0 ? connect(m_socket, reinterpret_cast<sockaddr*>(address), sizeof *address) : -1;
    ZQ_Free(address);
    if (status < 0 && errno != EINPROGRESS) {
        dbg_csol->Output("socket error connecting %d\n", errno);
        Close();
        m_LastError = -1;
        return m_LastError;
    }
    m_LastError = 0;
    if (g_network_async_connect) {
        m_connectPending = true;
        m_connectStart = Timing_Time();
        return 0;
    }
    if (status == 0) return 0;
    pollfd p{m_socket, POLLOUT, 0};
    const int ready = poll(&p, 1, g_network_connect_timeout > 0 ? g_network_connect_timeout : 0);
    if (ready > 0) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
        if (error == 0) {
            fcntl(m_socket, F_SETFL, m_savedFlags);
            return 0;
        }
        dbg_csol->Output("socket error connecting %d\n", error);
        Close();
        m_LastError = -1;
    } else if (ready == 0) {
        dbg_csol->Output("Socket timeout connecting\n");
        Close();
        m_LastError = -5;
    } else {
        dbg_csol->Output("Socket error selecting %d\n", errno);
        Close();
        m_LastError = -6;
    }
    return m_LastError;
}

// [SECTION] handshake

int zqSocket::WaitForData(int milliseconds, int count) {
    // Tries until ReadDataStream returns bytes, the wait (milliseconds turned to microseconds)
    // runs out, the socket closes, or the peer goes. Between tries it keeps the servers polled and
    // sleeps at most 1 ms.
    const int64_t start = Timing_Time();
    for (;;) {
        const int n = ReadDataStream(count);
        if (n > 0) return n;
        if (Timing_Time() - start >= static_cast<int64_t>(milliseconds) * 1000 || m_socket < 0 || m_peerGone)
            return 0;
        PollServersOnly();
        WaitReadable(m_socket, 1);
    }
}

// Collects exactly `count` bytes at the start of the receive buffer within
// the handshake's wait: a message that TCP hands over in pieces is still
// the one message. Returns the bytes collected.
static int CollectHandshake(zqSocket* s, int count) {
    // `count` must not exceed kGreetingSize, the size of `part`. Read never blocks: a negative
    // result means wait and retry, while 0 means the peer closed and ends the collection. A
    // greeting that arrives as 10 then 8 bytes is copied to offsets 0 and 10.
    const int64_t start = Timing_Time();
    int got = 0;
    uint8_t part[kGreetingSize];
    while (got < count) {
        const int n = s->Read(part, count - got, 0);
        if (n > 0) {
            std::memcpy(s->m_recv.data() + got, part, static_cast<size_t>(n));
            got += n;
            continue;
        }
        if (n == 0 || s->m_socket < 0 || Timing_Time() - start >= kHandshakeWait) break;
        PollServersOnly();
        pollfd p{s->m_socket, POLLIN, 0};
        poll(&p, 1, 1);
    }
    return got;
}

// The synchronous handshake runs greeting, answer, confirmation; any failed step closes the socket
// and returns -1. In async mode it only asks Process to run the handshake once the connect
// completes.
int zqSocket::ConnectVTS(const char* host, int port) {
    const int status = Connect(host, port);
    if (status != 0) return status;
    if (g_network_async_connect) {
        m_handshakeWanted = true;
        return 0;
    }
    // Makes sure the receive buffer can hold the greeting that CollectHandshake writes into it.
    if (m_recv.size() < kGreetingSize) SetReceiveSize(kClientBufferSize);
    // The socket may block again after the connect: reads here never wait.
    if (CollectHandshake(this, kGreetingSize) != kGreetingSize || !IsGreeting(m_recv.data(), kGreetingSize)) {
        Close();
        return -1;
    }
    uint8_t answer[kAnswerSize];
    MakeAnswer(answer);
    // The answer counts as sent only if Write accepted all of it and the flush raised no error.
    if (Write(answer, sizeof answer) != static_cast<int>(sizeof answer) || !FlushPending()) {
        Close();
        return -1;
    }
    const int got = CollectHandshake(this, kConfirmSize);
    // `got` may be short; IsConfirmation rejects fewer than three words.
    if (!IsConfirmation(m_recv.data(), static_cast<size_t>(got))) {
        Close();
        return -1;
    }
    dbg_csol->Output("Socket Connected.\n");
    // State 2 marks the socket connected, as the server marks its accepted clients.
    m_state = 2;
    return 0;
}

// Runs each step for outgoing sockets: flushes queued sends, finishes an async connect, then
// advances the handshake. Each outcome raises the non-blocking connect event with success or
// failure.
void zqSocket::Process() {
    if (PendingBytes() > 0) FlushPending();
    if (m_connectPending) {
        pollfd p{m_socket, POLLOUT, 0};
        bool failed = false;
        if (m_socket >= 0 && poll(&p, 1, 0) > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
            if (error == 0) {
                m_connectPending = false;
                m_connectStart = 0;
                // When a handshake was asked for, the success event waits for the handshake to end
                // instead of firing now.
                if (m_handshakeWanted) {
                    m_handshakeState = 0;
                    m_handshakeRunning = true;
                } else {
                    ThrowNonBlockingConnectSocketNetworkEvent(m_id, true);
                }
            } else {
                failed = true;
            }
        } else if (m_socket < 0 ||
                   Timing_Time() - m_connectStart > static_cast<int64_t>(g_network_connect_timeout) * 1000) {
            failed = true;
        }
        if (failed) {
            m_connectPending = false;
            m_connectStart = 0;
            m_handshakeWanted = false;
            Close();
            ThrowNonBlockingConnectSocketNetworkEvent(m_id, false);
        }
    }
    if (m_handshakeRunning) {
        const int result = ProcessVTSHandshake();
        // 1 means still running; 0 means failed with the socket closed; 2 means connected.
        if (result != 1) {
            m_handshakeRunning = false;
            m_handshakeWanted = false;
            if (result == 2) m_state = 2;
            ThrowNonBlockingConnectSocketNetworkEvent(m_id, result == 2);
        }
    }
}

// A state machine stepped once per Process call. State 0 starts the timer, state 1 waits for the
// greeting and sends the answer, and state 3 waits for the confirmation. Each wait uses the
// connect timeout.
int zqSocket::ProcessVTSHandshake() {
    const int64_t now = Timing_Time();
    const bool expired = now - m_handshakeStart > static_cast<int64_t>(g_network_connect_timeout) * 1000;
    if (m_recv.size() < kGreetingSize) SetReceiveSize(kClientBufferSize);
    switch (m_handshakeState) {
        case 0:
            m_handshakeStart = now;
            dbg_csol->Output("handshake start %lld\n", static_cast<long long>(now));
            m_handshakeState = 1;
            return 1;
        case 1: {
            const int n = Peek();
            dbg_csol->Output("handshake wait1 peek %d\n", n);
            if (n == 0 && expired) {
                dbg_csol->Output("handshake wait1 time_expired %lld %lld\n",
                                 static_cast<long long>(m_handshakeStart), static_cast<long long>(now));
                Close();
                return 0;
            }
            // Fewer bytes than the greeting keep waiting until the deadline. More bytes than the
            // greeting fail at once: with 20 waiting and a greeting of 18, `n != kGreetingSize`
            // closes the socket.
            if (n < kGreetingSize && !expired) {
                dbg_csol->Output("handshake wait1 %d < %d\n", n, kGreetingSize);
                return 1;
            }
            if (n != kGreetingSize) {
                Close();
                return 0;
            }
            const int got = Read(m_recv.data(), kGreetingSize, 0);
            dbg_csol->Output("handshake wait1 read %d\n", got);
            if (got != kGreetingSize || !IsGreeting(m_recv.data(), kGreetingSize)) {
                Close();
                return 0;
            }
            uint8_t answer[kAnswerSize];
            MakeAnswer(answer);
            if (Write(answer, sizeof answer) < 0) {
                Close();
                return 0;
            }
            // The timer restarts, so the confirmation gets a full timeout of its own.
            m_handshakeStart = now;
            m_handshakeState = 3;
            return 1;
        }
        case 3: {
            const int n = Peek();
            dbg_csol->Output("handshake wait2 peek %d\n", n);
            if (n == 0 && expired) {
                Close();
                return 0;
            }
            // Only an exact confirmation-sized backlog is read; any other count keeps waiting.
            if (n != static_cast<int>(kConfirmSize)) return 1;
            const int got = Read(m_recv.data(), kConfirmSize, 0);
            if (got == static_cast<int>(kConfirmSize) && IsConfirmation(m_recv.data(), kConfirmSize)) {
                dbg_csol->Output("Socket Connected.\n");
                return 2;
            }
            Close();
            return 0;
        }
        default: return 1;
    }
}

// [SECTION] sending

int zqSocket::SendPacket(const void* data, int length) {
    // The payload is limited so that header plus payload fits kMaxMessageSize. m_send is reused
    // and only grows. The result is Write's, which counts the header: a 100-byte payload returns
    // 100 + kFrameHeaderSize.
    if (length < 0 || static_cast<uint32_t>(length) > kMaxMessageSize - kFrameHeaderSize) return -1;
    Trace("WRI : ", static_cast<const uint8_t*>(data), length);
    const size_t total = static_cast<size_t>(length) + kFrameHeaderSize;
    if (m_send.size() < total) m_send.resize(total);
    FrameHeader(m_send.data(), static_cast<uint32_t>(length));
    if (length > 0) std::memcpy(m_send.data() + kFrameHeaderSize, data, static_cast<size_t>(length));
    return Write(m_send.data(), static_cast<int>(total));
}

// Resolves on every call. A failed resolve returns m_LastError, a failed send returns -2, and a
// short send returns -3.
int zqSocket::SendTo(const char* host, int port, const void* data, int length) {
    auto* address = static_cast<sockaddr_in*>(Resolve(host));
    if (address == nullptr) return m_LastError;
    address->sin_port = htons(static_cast<uint16_t>(port));
    const ssize_t n =
        sendto(m_socket, data, static_cast<size_t>(length > 0 ? length : 0), MSG_NOSIGNAL | m_transferFlags,
               reinterpret_cast<sockaddr*>(address), sizeof *address);
    ZQ_Free(address);
    if (n < 0) return -2;
    return n < length ? -3 : 0;
}

// On success the result is the bytes sent, header included when framed; failures pass on SendTo's
// negative codes.
int zqSocket::SendUDPPacket(const char* host, int port, const void* data, int length, bool framed) {
    if (length < 0) return -1;
    const void* out = data;
    int total = length;
    if (framed) {
        if (static_cast<uint32_t>(length) > kMaxMessageSize - kFrameHeaderSize) return -1;
        total = length + static_cast<int>(kFrameHeaderSize);
        if (m_send.size() < static_cast<size_t>(total)) m_send.resize(static_cast<size_t>(total));
        FrameHeader(m_send.data(), static_cast<uint32_t>(length));
        if (length > 0) std::memcpy(m_send.data() + kFrameHeaderSize, data, static_cast<size_t>(length));
        out = m_send.data();
    }
    const int status = SendTo(host, port, out, total);
    return status < 0 ? status : total;
}

int zqSocket::Broadcast(int port, const void* data, int length) {
    // The broadcast descriptor is made on first use and kept until the destructor. A refused
    // SO_BROADCAST is only logged, and sendto then reports the failure.
    if (m_broadcastSocket < 0) {
        m_broadcastSocket = socket(AF_INET, SOCK_DGRAM, 0);
        if (m_broadcastSocket < 0) return -1;
        const int on = 1;
        if (setsockopt(m_broadcastSocket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0)
            dbg_csol->Output("Error setting SO_BROADCAST\n");
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const ssize_t n = sendto(m_broadcastSocket, data, static_cast<size_t>(length > 0 ? length : 0),
                             MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (n < 0) return -3;
    return n < length ? -4 : 0;
}

// [SECTION] receiving

int zqSocket::ReadDataStream(int count) {
    // Reads from the start of the buffer each call, for up to 64 rounds. When more bytes wait than
    // there is room, the buffer grows to hold them plus 16384. Each read takes at most `count`,
    // and a read that returns exactly `count` ends the call.
    if (m_recv.empty() || count <= 0) return 0;
    int total = 0;
    for (int rounds = 0; rounds < 64; ++rounds) {
        const int waiting = Peek();
        if (waiting <= 0) break;
        const int room = RecvCapacity() - total;
        if (waiting > room && !GrowReceive(static_cast<size_t>(total) + waiting + 16384)) break;
        const int want = count < RecvCapacity() - total ? count : RecvCapacity() - total;
        const int n = Read(m_recv.data() + total, want, 0);
        if (n <= 0) break;
        total += n;
        if (n == count) break;
    }
    return total;
}

// Marks the peer gone, so ReadAndProcessDataStream reports the socket as finished and the server
// drops it.
void zqSocket::DropStream(const char* why) {
    dbg_csol->Output("Socket %d: %s; closing the connection\n", m_id, why);
    Close();
    m_expected = 0;
    m_held = 0;
    m_peerGone = true;
    GiveBackReceive(); // what the broken message grew the buffer to
}

// Returns true once a message has begun: m_expected is then the full framed or debugger length, or
// -1 for an unframed run. Returns false to wait for more, or after the stream was dropped.
bool zqSocket::ReadMessageHeader() {
    if (m_recv.size() < kFrameHeaderSize) SetReceiveSize(kClientBufferSize);
    // A header TCP cut in two: what an earlier pass held stays at the start.
    const int n = Read(m_recv.data() + m_held, static_cast<int>(kFrameHeaderSize) - m_held, 0);
    if (n <= 0) return false;
    m_held += n;
    if (m_held < static_cast<int>(kFrameHeaderSize)) {
        // A partial header that can still match either header waits for the next pass. Any other
        // bytes make the stream unframed.
        if (MayBeginHeader(m_recv.data(), static_cast<size_t>(m_held))) return false;
        m_expected = -1;
        return true;
    }
    uint32_t w[3];
    Net_ReadHeader(m_recv.data(), kFrameHeaderSize, w);
    uint32_t total = 0;
    if (w[0] == kFrameMagic && w[1] == kFrameHeaderSize) {
        if (w[2] > kMaxMessageSize - kFrameHeaderSize) {
            DropStream("framed message too long");
            return false;
        }
        // A framed header's third word is the payload alone, so the header is added. A debugger
        // header's third word is the whole packet and must at least cover a header.
        total = w[2] + kFrameHeaderSize;
    } else if (w[0] == kDebugMagic && w[1] == kDebugHeaderSize) {
        if (w[2] < kFrameHeaderSize || w[2] > kMaxMessageSize) {
            DropStream("debugger packet of impossible length");
            return false;
        }
        total = w[2];
    } else {
        m_expected = -1;
        return true;
    }
    // Before the handshake only the 16-byte answer is awaited: a longer
    // message cannot be it, and is not collected.
    if (m_state == 1 && total > kHandshakeHold) {
        DropStream("message before the handshake too long");
        return false;
    }
    m_expected = static_cast<int>(total);
    // The kMessageWait deadline starts once the header is complete.
    m_messageStart = Timing_Time();
    return true;
}

bool zqSocket::MessageOverdue(int64_t now) const {
    // True only while the socket is open and a framed message is started but short.
    return m_socket >= 0 && m_expected > 0 && m_held < m_expected && now - m_messageStart > kMessageWait;
}

void zqSocket::Deliver(zqServer* server) {
    // The counters are cleared before delivery, so a delivery that closes the socket or reads
    // again sees an empty stream. Nothing is lost, since framed reads never go past m_expected.
    const int held = m_held;
    m_expected = 0;
    m_held = 0;
    if (server != nullptr)
        server->ProcessDataPacket(this, m_recv.data(), held);
    else
        SendDataToEvent(held, m_recv.data());
    GiveBackReceive();
}

void zqSocket::HandleMessage(zqServer* server) {
    Deliver(server);
}

// The socket may be closed by what a delivered message runs (a script
// destroying it, a server dropping a client), so after every delivery the
// loop checks the descriptor before reading on. The buffer grows only when
// it is full of bytes that came, so it is never more than twice what the
// peer has sent of the message (or its first size).
bool zqSocket::ReadAndProcessDataStream(zqServer* server) {
    // Each round reads a header when no message is in progress, delivers a complete message, grows
    // a full buffer, then reads more. After the loop, unframed bytes are flushed and the message
    // deadline is judged.
    bool readSomething = false;
    m_peerGone = false;
    if (m_socket < 0) return false;
    if (m_recv.empty()) SetReceiveSize(kClientBufferSize);
    // Bounded so that one peer streaming without pause cannot hold the step
    // forever; the rest waits in the system for the next pass.
    for (int rounds = 0; m_socket >= 0 && rounds <= 1024; ++rounds) {
        if (m_expected == 0) {
            const int before = m_held;
            const bool begun = ReadMessageHeader();
            if (m_held > before) readSomething = true;
            if (!begun) break;
        }
        if (m_expected > 0 && m_held >= m_expected) {
            Deliver(server);
            continue;
        }
        // A full buffer doubles, capped at the framed length. Expecting 10000 bytes with a
        // 4096-byte buffer, it grows to 8192 and then to 10000.
        if (m_held >= RecvCapacity()) {
            size_t next = m_recv.size() * 2;
            if (m_expected > 0 && next > static_cast<size_t>(m_expected))
                next = static_cast<size_t>(m_expected);
            if (!GrowReceive(next)) {
                // A framed message that cannot fit ends the connection. An unframed run is
                // delivered in pieces of the current size instead.
                if (m_expected > 0) {
                    DropStream("no room for the message");
                    break;
                }
                // An unframed run this long is delivered as it stands.
                Deliver(server);
                continue;
            }
        }
        // Framed reads stop at the message's end, so the next header is always read on its own at
        // offset 0.
        const int target = m_expected > 0 ? m_expected : RecvCapacity();
        const int want = (target < RecvCapacity() ? target : RecvCapacity()) - m_held;
        const int n = Read(m_recv.data() + m_held, want, 0);
        // Framed and still short, the end of the stream, or (not framed)
        // dry: an unframed run is flushed below.
        if (n <= 0) break;
        m_held += n;
        readSomething = true;
        if (m_expected > 0 && m_held >= m_expected) Deliver(server);
    }
    // After the loop, an unframed run is delivered. Bytes that looked like a header but ended with
    // the stream are delivered raw rather than kept.
    if (m_socket >= 0 && m_held > 0) {
        // Bytes that might have begun a header but the stream ended there
        // are delivered as they stand.
        if (m_expected == 0 && m_peerGone) m_expected = -1;
        if (m_expected < 0) Deliver(server);
    }
    // Judged after reading, so that bytes which came while the game was busy
    // still count.
    if (m_expected > 0 && MessageOverdue(Timing_Time())) DropStream("message not complete in time");
    // True if this pass read anything, or if the socket is open and the peer has not gone; the
    // server drops a client on false.
    return readSomething || (!m_peerGone && m_socket >= 0);
}

// The buffer is kept at 64 KiB at least, so no datagram is cut. A reliable socket's filter returns
// where the payload starts, or null to swallow the datagram. The sender is stored before each
// event.
void zqSocket::ProcessUDP() {
    if (m_socket < 0) return;
    if (m_recv.size() < static_cast<size_t>(kMaxDatagram)) {
        SetReceiveSize(kMaxDatagram);
        m_firstReceive = kMaxDatagram;
    }
    for (int i = 0; i < kDatagramsPerPass && m_socket >= 0; ++i) {
        char from[16] = {};
        int fromPort = 0;
        const int n = ReadFrom(m_recv.data(), RecvCapacity(), MSG_DONTWAIT, from, &fromPort);
        if (n < 0) break;
        std::memcpy(m_address, from, sizeof m_address);
        m_port = fromPort;
        uint8_t* start = m_recv.data();
        int length = n;
        if (m_reliable) {
            start = RelyFilterIncomingPacket(m_id, m_recv.data(), n, m_address, m_port);
            if (start == nullptr) continue;
            length = n - static_cast<int>(start - m_recv.data());
        }
        SendDataToEvent(length, start);
    }
}

void zqSocket::SendDataToEvent(int length, const uint8_t* data) {
    // Null data means the receive buffer, and a negative length is read as 0.
    if (data == nullptr) data = m_recv.data();
    if (length < 0) length = 0;
    Trace("RCV : ", data, length);
    // The bytes are copied to m_eventCopy, which only grows until GiveBackReceive frees it when
    // large.
    if (m_eventCopy.size() < static_cast<size_t>(length)) m_eventCopy.resize(static_cast<size_t>(length));
    if (length > 0) std::memcpy(m_eventCopy.data(), data, static_cast<size_t>(length));
    const uint8_t* payload = m_eventCopy.data();
    int size = length;
    uint32_t w[3];
    if (Net_ReadHeader(m_eventCopy.data(), static_cast<size_t>(length), w) && w[0] == kFrameMagic &&
        w[1] == kFrameHeaderSize) {
        // Net_ReadHeader succeeded, so length is at least a header and this cannot wrap. The
        // payload is clipped to what arrived: a header claiming 100 with 60 bytes after it gives
        // 60.
        const uint32_t after = static_cast<uint32_t>(length) - kFrameHeaderSize;
        payload += kFrameHeaderSize;
        size = static_cast<int>(w[2] < after ? w[2] : after);
    }
    // The event gets its own fixed buffer holding only the payload; it is freed right after the
    // event returns.
    const int buffer = CreateBuffer(size, eBuffer_Format_Fixed, 1);
    IBuffer* target = GetIBuffer(buffer);
    if (target == nullptr) return;
    if (size > 0) std::memcpy(target->Data(), payload, static_cast<size_t>(size));
    ThrowNetworkEvent(m_id, buffer, size);
    FreeIBuffer(buffer);
}
