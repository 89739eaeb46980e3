// zqServer: the listening socket, accepting and greeting clients, the
// answer check and the routing of every client message.
//
// A client that has not answered the greeting has a deadline (kAnswerWait)
// and, on a script server, a share of the pool (kMaxUnansweredClients), so
// connections that never speak cannot hold slots for ever; a client's framed
// message has its own deadline (kMessageWait), judged after each pass's
// reads; and all servers' clients together hold at most
// kMaxServerClientSlots of the pool, whatever their servers' `max_client`.
//
// A client can go while its own message is being delivered (a failed
// answer, or a script that destroys it from the data event), so the router
// only closes it; the pass that read the message drops it once the read
// returns, and the pool defers deleting any socket while a pass is running.
#include "io/network/server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include "core/base/console.h"
#include "core/os/timing.h"
#include "core/values/buffer.h"
#include "io/network/network_pool.h"
#include "io/network/server_debug_hooks.h"

namespace {

// Size of m_datagram, the one buffer every UDP read of this server goes into; 65536 bytes holds
// the largest IPv4 datagram, so no datagram is cut short.
constexpr int kDatagramBuffer = 65536;
// Starting size of the growable reply buffer given to a UDP listening socket and to each debugger
// client; ProcessDataPacket rewinds it before each debugger packet.
constexpr int kDebugReplySize = 131072;
// Connections the system queues on the listening socket before Accept takes them, one per readable
// poll.
constexpr int kBacklog = 5;
// Caps the datagrams one ProcessUDP pass reads, so a steady flood cannot keep the step from
// returning.
constexpr int kDatagramsPerPass = 4096;

} // namespace

// The socket layer is started once per process; g_SocketInitDone is shared by every server. `raw`
// makes Accept skip the greeting and the answer check.
zqServer::zqServer(bool raw) : m_raw(raw), m_datagram(kDatagramBuffer) {
    if (!g_SocketInitDone) {
        zqSocket::Startup();
        g_SocketInitDone = true;
    }
}

// A script server's clients belong to the pool; the debugger's have no other
// owner, so they go with their server rather than leak.
zqServer::~zqServer() {
    for (zqSocket* s : m_live)
        if (s != m_pSocket && s->m_debugger) delete s;
    delete m_pSocket;
}

// The steps run in order: check the kind, create the socket, bind it, then either listen (TCP) or
// give the socket a reply buffer (UDP), and finally enter it first in m_live. Each failure deletes
// the socket and sets m_pSocket to null, so Process does nothing on a server whose Init failed.
int zqServer::Init(eSocketType kind, int port, int maxClients, bool debugger) {
    m_type = kind;
    m_maxClients = maxClients;
    // Rejected before anything is allocated, so m_pSocket stays null; m_type and m_maxClients are
    // set anyway.
    if (kind > eSocketType_UDPOther || kind < 0 || kind == eSocketType_Bluetooth) return -1;
    m_pSocket = new zqSocket(kind);
    m_pSocket->m_debugger = debugger;
    m_pSocket->Create();
    if (m_pSocket->m_socket < 0) {
        dbg_csol->Output("Error: Can't open main server socket\n");
        delete m_pSocket;
        m_pSocket = nullptr;
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(debugger || g_networkLoopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    int status = m_pSocket->Bind(&address, sizeof address);
    if (status < 0) {
        dbg_csol->Output("cannot bind port ");
        delete m_pSocket;
        m_pSocket = nullptr;
        return status;
    }
    if (kind == eSocketType_TCP || kind == eSocketType_TCPOther) {
        status = m_pSocket->Listen(kBacklog);
        if (status < 0) {
            dbg_csol->Output("cannot listen on selected port");
            delete m_pSocket;
            m_pSocket = nullptr;
            return status;
        }
    } else {
        // A UDP server has no clients, so the listening socket itself carries the reply buffer
        // that debugger packets use.
        m_pSocket->m_debugReply = new Buffer_Standard(kDebugReplySize, eBuffer_Format_Grow, 1);
    }
    m_pSocket->m_port = port;
    // ReadClients recognises the entry equal to m_pSocket as the listening socket and calls Accept
    // for it.
    m_live.clear();
    m_live.push_back(m_pSocket);
    return 0;
}

void zqServer::SetSocketID(int id) {
    m_id = id;
    if (m_pSocket != nullptr) m_pSocket->m_id = id;
}

void zqServer::Process() {
    if (m_pSocket == nullptr) return;
    if (m_type == eSocketType_TCP || m_type == eSocketType_TCPOther)
        ProcessTCP();
    else
        ProcessUDP();
}

void zqServer::Add(zqSocket* socket) {
    m_live.push_back(socket);
}

void zqServer::Remove(zqSocket* socket) {
    auto it = std::find(m_live.begin(), m_live.end(), socket);
    if (it != m_live.end()) m_live.erase(it);
}

// Only unlinks and counts down. It returns false for null, for the listening socket, or for a
// socket already removed, so a second call never lowers m_clientCount twice. The caller closes and
// releases the socket.
bool zqServer::DeleteSocket(zqSocket* socket) {
    if (socket == nullptr || socket == m_pSocket) return false;
    auto it = std::find(m_live.begin(), m_live.end(), socket);
    if (it == m_live.end()) return false;
    m_live.erase(it);
    --m_clientCount;
    return true;
}

// Used only before the client is counted or entered in m_live, so deleting it here leaves no
// dangling entry.
void zqServer::Refuse(zqSocket* client) {
    dbg_csol->Output("Client Refused: %s\n", client->m_address);
    if (client->Write(kRefusal, kRefusalSize) != kRefusalSize) dbg_csol->Output("send error");
    client->FlushPending();
    client->Close();
    delete client; // never entered in a table or the pool
}

void zqServer::Accept() {
    const int fd = m_pSocket->Accept();
    if (fd < 0) return;
    const int on = 1;
    // Disables Nagle's delay on the accepted connection, so short framed messages go out at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto* client = new zqSocket(fd, m_type, true);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        inet_ntop(AF_INET, &peer.sin_addr, client->m_address, sizeof client->m_address);
    int slot = -1;
    // Checked before any pool slot is taken, so a refused client never holds one.
    if (m_clientCount >= m_maxClients) {
        Refuse(client);
        return;
    }
    if (m_pSocket->m_debugger) {
        client->m_debugger = true;
        client->m_id = -1;
    } else {
        // Once the unanswered clients of all script servers reach the cap, this server's oldest
        // unanswered client is dropped to make room. If this server has none, the newcomer is
        // refused, even though other servers hold the slots.
        if (!m_raw && Network_UnansweredClients() >= kMaxUnansweredClients) {
            zqSocket* oldest = OldestUnanswered();
            if (oldest == nullptr) {
                Refuse(client);
                return;
            }
            dbg_csol->Output("Client(%d) Dropped, no answer: %s\n", oldest->m_id, oldest->m_address);
            DropClient(oldest, false);
        }
        // Two limits meet here. All servers' clients together may hold at most
        // kMaxServerClientSlots pool slots, and AllocSocket returns a negative slot when the pool
        // itself is full.
        slot = Network_ServerClients() < kMaxServerClientSlots ? AllocSocket() : -1;
        if (slot < 0) {
            Refuse(client);
            return;
        }
        g_SocketPool[slot].socket = client;
        g_SocketPool[slot].serverClient = true;
    }
    // A client is counted and entered in m_live only after its slot is secured. Every earlier
    // return deletes it through Refuse instead.
    ++m_clientCount;
    Add(client);
    dbg_csol->Output("Client(%d) Connected: %s\n", slot, client->m_address);
    client->m_port = m_pSocket->m_port;
    if (slot >= 0) client->m_id = slot;
    // State 1 and the start time feed DropOverdue and OldestUnanswered. If the greeting cannot be
    // written, DropClient finds the client in m_live and releases it like any other.
    if (!m_raw) {
        client->m_state = 1;
        client->m_handshakeStart = Timing_Time();
        static const uint8_t greeting[kGreetingSize] = {'V', 'T', ':', 'F', 'o', 'r', 'l', 'a', 'n',
                                                        '-', 'C', 'o', 'n', 'n', 'e', 'c', 't', 0};
        if (client->Write(greeting, kGreetingSize) != kGreetingSize) {
            dbg_csol->Output("send error");
            DropClient(client, false);
            return;
        }
    }
    if (client->m_debugger)
        client->m_debugReply = new Buffer_Standard(kDebugReplySize, eBuffer_Format_Grow, 1);
    // A raw server has no handshake: the client counts as connected at once and its connecting
    // event is raised here.
    if (m_raw) {
        client->m_state = 2;
        ThrowConnectingSocketNetworkEvent(m_id, client->m_id, client->m_port, client->m_address, true);
    }
}

// The debugger hooks are told first. The client is then unlinked, closed and marked state 3.
// Finally it is deleted (debugger) or handed to FreeSocket (pool).
void zqServer::DropClient(zqSocket* client, bool event) {
    if (client->m_debugger && g_serverDebugHooks.clientGone != nullptr) g_serverDebugHooks.clientGone();
    if (client->m_debugger && g_serverDebugHooks.setConnected != nullptr)
        g_serverDebugHooks.setConnected(false);
    // Read before the state is overwritten with 3. Only a client that finished the answer (state
    // 2) gets a disconnect event.
    const bool connected = client->m_state == 2;
    if (DeleteSocket(client)) {
        // counted down there
    }
    client->Close();
    client->m_state = 3;
    // Port and address are copied to locals, so the event below is raised from these copies rather
    // than from the socket after FreeSocket has taken it.
    const int port = client->m_port;
    char address[16];
    std::copy(std::begin(client->m_address), std::end(client->m_address), address);
    // Debugger clients never had a pool slot, so they are deleted here and raise no script event.
    if (client->m_debugger) {
        delete client;
        return;
    }
    const int index = FreeSocket(client);
    if (event && connected) ThrowConnectingSocketNetworkEvent(m_id, index, port, address, false);
}

// Finds the smallest m_handshakeStart among clients still in state 1. On a tie, the one earlier in
// m_live is kept.
zqSocket* zqServer::OldestUnanswered() const {
    zqSocket* oldest = nullptr;
    for (zqSocket* s : m_live)
        if (s != m_pSocket && s->m_state == 1 &&
            (oldest == nullptr || s->m_handshakeStart < oldest->m_handshakeStart))
            oldest = s;
    return oldest;
}

// Timing_Time counts microseconds, as WaitForData's ms * 1000 comparison shows, so kAnswerWait of
// 10,000,000 is 10 s. The index is not advanced after a drop because DropClient erases that entry
// and the next client shifts into position i.
void zqServer::DropOverdue() {
    const int64_t now = Timing_Time();
    for (size_t i = 0; i < m_live.size();) {
        zqSocket* s = m_live[i];
        if (s != m_pSocket && s->m_state == 1 && now - s->m_handshakeStart > kAnswerWait) {
            dbg_csol->Output("Client(%d) Dropped, no answer: %s\n", s->m_id, s->m_address);
            DropClient(s, false); // takes it out of m_live
            continue;
        }
        ++i;
    }
}

// Same walk as DropOverdue, but a connected client dropped here raises its disconnect event.
void zqServer::DropStalledMessages() {
    const int64_t now = Timing_Time();
    for (size_t i = 0; i < m_live.size();) {
        zqSocket* s = m_live[i];
        if (s != m_pSocket && s->MessageOverdue(now)) {
            dbg_csol->Output("Client(%d) Dropped, message not complete in time: %s\n", s->m_id, s->m_address);
            DropClient(s, true); // takes it out of m_live
            continue;
        }
        ++i;
    }
}

// Overdue answers are dropped before reading, so a client past its deadline cannot get in during
// this pass. Stalled messages are judged after reading, so bytes that arrived meanwhile count.
void zqServer::ProcessTCP() {
    DropOverdue();
    ReadClients();
    DropStalledMessages();
}

void zqServer::ReadClients() {
    // The snapshot keeps each pollfd aligned with its socket while Accept and DropClient change
    // m_live during the pass.
    m_polled = m_live;
    std::vector<pollfd>& fds = m_pollSet;
    fds.resize(m_polled.size());
    for (size_t i = 0; i < m_polled.size(); ++i) {
        fds[i] = pollfd{m_polled[i]->m_socket, POLLIN, 0};
        // Queued sends get another try on every pass, whether or not the peer sent anything.
        if (m_polled[i]->PendingBytes() > 0) m_polled[i]->FlushPending();
    }
    // Timeout 0: the poll only reports what is ready and never blocks the step.
    const int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), 0);
    if (ready <= 0) return;
    for (size_t i = 0; i < m_polled.size() && m_pSocket != nullptr; ++i) {
        // Hang-up and error also lead to a read, where a zero or failed recv sets m_peerGone, and
        // so to DropClient.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        zqSocket* socket = m_polled[i];
        // Earlier messages of this pass may have released it.
        if (std::find(m_live.begin(), m_live.end(), socket) == m_live.end()) continue;
        if (socket == m_pSocket) {
            Accept();
            continue;
        }
        // The result is false only when the pass read nothing and the peer is gone or the socket
        // closed.
        const bool stillThere = socket->ReadAndProcessDataStream(this);
        // A message delivered during the read (a failed answer, or a script destroying the socket)
        // may already have removed it; the router only closes, and the drop happens below.
        if (std::find(m_live.begin(), m_live.end(), socket) == m_live.end()) continue;
        if (!stillThere || socket->m_socket < 0) {
            // A client that failed the answer was closed in state 3 and
            // never counted as connected: no disconnect event.
            if (socket->m_state != 3)
                dbg_csol->Output("Client(%d) Disconnected: %s\n", socket->m_id, socket->m_address);
            DropClient(socket, true);
        }
    }
}

// One zero-timeout poll, then non-blocking reads until none is left (n < 0) or the per-pass cap is
// reached. Each datagram's sender is written into the listening socket, so its event sees the
// sender of that datagram.
void zqServer::ProcessUDP() {
    zqSocket* s = m_pSocket;
    pollfd p{s->m_socket, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    for (int i = 0; i < kDatagramsPerPass && m_pSocket != nullptr && s->m_socket >= 0; ++i) {
        char from[16] = {};
        int port = 0;
        const int n =
            s->ReadFrom(m_datagram.data(), static_cast<int>(m_datagram.size()), MSG_DONTWAIT, from, &port);
        if (n < 0) break;
        std::copy(std::begin(from), std::end(from), s->m_address);
        s->m_port = port;
        ProcessDataPacket(s, m_datagram.data(), n);
    }
}

// Net_ReadHeader is bounds-checked, so a packet shorter than three words just has no header.
// Negative lengths are read as 0.
void zqServer::ProcessDataPacket(zqSocket* socket, const uint8_t* data, int length) {
    const bool udp = m_type == eSocketType_UDP || m_type == eSocketType_UDPOther;
    uint32_t w[3] = {};
    const bool hasHeader = Net_ReadHeader(data, static_cast<size_t>(length > 0 ? length : 0), w);
    // Before the answer, only a header that exactly matches the answer words is accepted; the
    // confirmation is then sent and the client becomes state 2. Anything else closes the client in
    // state 3, and ReadClients drops it without a disconnect event.
    if (!udp && socket->m_state == 1) {
        if (hasHeader && w[0] == kAnswerWord0 && w[1] == kAnswerWord1 && w[2] == kAnswerSize) {
            uint8_t confirmation[kConfirmSize];
            Net_PutWord(confirmation, kConfirmWord0);
            Net_PutWord(confirmation + 4, kConfirmWord1);
            Net_PutWord(confirmation + 8, kConfirmSize);
            socket->Write(confirmation, kConfirmSize);
            socket->m_state = 2;
            // A debugger client reports the connection through its hook; a script client raises
            // the connecting event.
            if (socket->m_debugger) {
                if (g_serverDebugHooks.setConnected != nullptr) g_serverDebugHooks.setConnected(true);
            } else {
                ThrowConnectingSocketNetworkEvent(m_id, socket->m_id, socket->m_port, socket->m_address,
                                                  true);
            }
            return;
        }
        dbg_csol->Output("ERROR: login failed\n");
        socket->Close();
        socket->m_state = 3;
        return;
    }
    // Packets on a state-3 TCP client fall through both branches and are ignored. A debugger
    // header on a debugger socket goes to the hook with the reply buffer rewound; everything else
    // becomes a data event.
    if (udp || socket->m_state == 2) {
        if (hasHeader && w[0] == kDebugMagic && w[1] == kDebugHeaderSize && socket->m_debugger) {
            if (socket->m_debugReply != nullptr) socket->m_debugReply->Seek(eBuffer_Start, 0);
            if (g_serverDebugHooks.processDebugPacket != nullptr)
                g_serverDebugHooks.processDebugPacket(socket, socket->m_debugReply, data, length);
            return;
        }
        socket->SendDataToEvent(length, data);
    }
}
