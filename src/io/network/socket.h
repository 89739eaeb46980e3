// The runtime's one socket: a thin owner of a BSD socket descriptor (IPv4)
// that script sockets, servers and their clients all use. It cuts a TCP byte
// stream back into framed messages, puts the framing header before packets it
// sends and runs the client side of the connection handshake. Main thread
// only, polled once a step by the networking pass; nothing here waits except
// the blocking connect and ConnectVTS.
//
// What must stay true: every received byte is hostile. A framed length is
// capped before anything is allocated for it, a short answer is never read
// past its end, and a stream that cannot be resynchronised closes the socket
// instead of being guessed at. A send that the system takes only in part is
// finished later from the pending queue, never dropped mid-stream.
//
// Memory a peer can make the program hold is bounded: a message is collected
// in a buffer that grows with the bytes that arrive (at most doubling, and
// only once it is full), never to what a header announces; a server's client
// whose handshake is not done holds at most kHandshakeHold; every socket's
// receive buffer counts towards one total, g_networkReceiveLimit, of which
// the sockets that servers accepted may hold g_networkPeerReceiveLimit
// together (the rest stays for the game's own sockets), and every queued
// send towards g_networkSendLimit; a framed message not complete kMessageWait
// after its header closes its connection; and a buffer that one message grew
// past kKeptReceive goes back to its first size once that message is
// delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class zqServer;
class IBuffer;

enum eSocketType : int32_t {
    eSocketType_TCP = 0,
    eSocketType_UDP = 1,
    eSocketType_Bluetooth = 2,
    eSocketType_TCPOther = 3, // read as a TCP stream, never created
    eSocketType_UDPOther = 4, // read as datagrams, never created
};

// Wire words (little-endian).
inline constexpr uint32_t kFrameMagic = 0xDEADC0DE;
inline constexpr uint32_t kFrameHeaderSize = 12;
inline constexpr uint32_t kDebugMagic = 0xBE11C0DE;
inline constexpr uint32_t kDebugHeaderSize = 44;
inline constexpr uint32_t kAnswerWord0 = 0xCAFEBABE;
inline constexpr uint32_t kAnswerWord1 = 0xDEADB00B;
inline constexpr uint32_t kAnswerSize = 16;
inline constexpr uint32_t kConfirmWord0 = 0xDEAFBEAD;
inline constexpr uint32_t kConfirmWord1 = 0xF00DBEEB;
inline constexpr uint32_t kConfirmSize = 12;
inline constexpr char kGreeting[] = "VT:Forlan-Connect"; // sent with its NUL: 18 bytes
inline constexpr int kGreetingSize = 18;
inline constexpr char kRefusal[] = "VT:BYE"; // sent without NUL: 6 bytes
inline constexpr int kRefusalSize = 6;

// The largest message, header included, that a stream may announce. Far
// above any honest game packet, far below where payload + 12 could wrap 32
// bits; a larger announcement closes the connection (the stream cannot be
// resynchronised after it).
inline constexpr uint32_t kMaxMessageSize = 64u << 20;
// Bytes a socket keeps queued for a peer that does not read; beyond this a
// send is refused rather than memory grown without bound.
inline constexpr size_t kMaxPendingSend = 64u << 20;
// The receive buffer of a server's client that has not answered the
// greeting: the answer is 16 bytes, so nothing longer can be it.
inline constexpr size_t kHandshakeHold = 4096;
// A receive buffer larger than this is given back after its message.
inline constexpr size_t kKeptReceive = 65536;
// A framed message whose bytes have not all come this long after its header
// closes its connection: a peer that announces a long message and then
// trickles or falls silent cannot keep what it made the buffer grow to.
inline constexpr int64_t kMessageWait = 30'000'000;
// What all sockets together may hold in receive buffers and in queued sends,
// and what the sockets servers accepted (peers that chose to connect) may
// hold of the receive total together, so that the rest always stays for the
// game's own sockets (settings, so that tests can lower them; Network_Reset
// restores these).
inline constexpr size_t kDefaultReceiveLimit = 128u << 20;
inline constexpr size_t kDefaultPeerReceiveLimit = 96u << 20;
inline constexpr size_t kDefaultSendLimit = 128u << 20;
extern size_t g_networkReceiveLimit;
extern size_t g_networkPeerReceiveLimit;
extern size_t g_networkSendLimit;
// Bytes all live sockets hold now in receive buffers, those of the sockets
// servers accepted, and queued sends.
size_t Network_ReceiveHeld();
size_t Network_PeerReceiveHeld();
size_t Network_SendQueued();

// The little-endian word at `offset` of `length` bytes; false (and *out
// untouched) when the word does not lie wholly inside. The one way this
// module reads words from received bytes.
bool Net_ReadWord(const uint8_t* data, size_t length, size_t offset, uint32_t* out);
// Writes a little-endian word (into the module's own outgoing blocks).
inline void Net_PutWord(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
// The first three words of a message, when it has them.
bool Net_ReadHeader(const uint8_t* data, size_t length, uint32_t words[3]);

// Settings shared with the network built-ins.
extern int32_t g_network_connect_timeout; // milliseconds, 50000 at start
extern bool g_network_async_connect;      // connects do not block
extern bool g_SocketInitDone;

class zqSocket {
public:
    explicit zqSocket(eSocketType kind);
    // Around a descriptor a server accepted, whose receive buffer counts in
    // the peers' share; `makeBuffer` gives a 4096-byte receive buffer.
    zqSocket(int descriptor, eSocketType kind, bool makeBuffer);
    ~zqSocket();
    zqSocket(const zqSocket&) = delete;
    zqSocket& operator=(const zqSocket&) = delete;

    // The last connect, resolve or send status, shared by all sockets.
    static int m_LastError;

    static int Startup() { return 0; }
    static int Init() { return 0; }

    // Kinds 0 and 1 only: a non-blocking descriptor with no-delay (TCP),
    // linger as the debugger flag says, and the time-out pair. Callers judge
    // success by the descriptor.
    int Create();
    // A bare descriptor: datagram for kind 1, stream otherwise.
    int CreateSocket();
    int Bind(const void* address, int length);
    int Listen(int backlog);
    int Accept();
    // One non-blocking recv; its result unchanged.
    int Read(void* buffer, int size, int flags);
    // Sends all of `data`, queueing what the system does not take now
    // behind anything already queued; `length` when taken whole or queued,
    // -1 when the connection failed or the queue is full.
    int Write(const void* data, int length);
    // Sends what is queued, as far as the system takes it; false when the
    // connection failed.
    bool FlushPending();
    size_t PendingBytes() const { return m_pending.size() - m_pendingStart; }
    // The receive buffer's size, as counted in Network_ReceiveHeld.
    size_t ReceiveCapacity() const { return m_recv.capacity(); }
    // A framed message begun and not complete kMessageWait after its header.
    bool MessageOverdue(int64_t now) const;
    int ReadFrom(void* buffer, int size, int flags, char* addressText, int* port);
    // Bytes waiting (FIONREAD); 0 when none or on error.
    int Peek() const;
    void Close();
    int SetTimeout(int read, int write);
    int AvoidTimeWait();

    // A new 16-byte IPv4 address record (port 0) or null; the caller frees
    // it with ZQ_Free. "localhost" never reaches the system resolver.
    static void* Resolve(const char* host);
    // The dotted text of the resolved address (ZQ_Free it), or null.
    static char* ResolveToString(const char* host);

    int Connect(const char* host, int port);
    int ConnectVTS(const char* host, int port);
    void Process();
    int ProcessVTSHandshake();

    int SendPacket(const void* data, int length);
    int SendTo(const char* host, int port, const void* data, int length);
    int SendUDPPacket(const char* host, int port, const void* data, int length, bool framed);
    int Broadcast(int port, const void* data, int length);

    int ReadDataStream(int count);
    // Reads towards the 12 bytes that decide a message; true once they have
    // decided it (m_expected set). Bytes that may still begin a known header
    // are held across calls until 12 are there; bytes that cannot make the
    // stream unframed at once.
    bool ReadMessageHeader();
    bool ReadAndProcessDataStream(zqServer* server);
    void ProcessUDP();
    void SendDataToEvent(int length, const uint8_t* data);
    void HandleMessage(zqServer* server);
    int WaitForData(int milliseconds, int count);

    void AllocateBuffer(int size);

    // Fields, in the order the design lists them.
    int m_socket = -1;
    int m_broadcastSocket = -1;
    eSocketType m_type = eSocketType_TCP;
    int m_transferFlags = 0;
    uint32_t m_acceptLength = 16;
    uint8_t m_acceptAddress[16] = {};
    int m_state = 0; // 0 new, 1 answer awaited, 2 connected, 3 closed
    bool m_debugger = false;
    bool m_connectPending = false;
    bool m_handshakeWanted = false;
    bool m_handshakeRunning = false;
    bool m_reliable = false;
    int m_handshakeState = 0; // 0 not started, 1 greeting awaited, 3 confirmation awaited
    int64_t m_handshakeStart = 0;
    int64_t m_connectStart = 0;
    IBuffer* m_debugReply = nullptr;
    // Its size is the receive capacity; resized only through SetReceiveSize,
    // which keeps the total of every socket's receive buffers.
    std::vector<uint8_t> m_recv;
    std::vector<uint8_t> m_send;
    std::vector<uint8_t> m_eventCopy;
    int m_id = -1;
    char m_address[16] = {};
    int m_port = 0;
    int m_timeouts[2] = {120, 120};
    // 0 none begun (m_held bytes of a header may be waiting for the rest), -1
    // not framed, else the total with header.
    int m_expected = 0;
    int m_held = 0;
    int64_t m_messageStart = 0; // when the header of the message being collected came

private:
    void Trace(const char* label, const uint8_t* data, int length) const;
    void Deliver(zqServer* server);
    // The stream broke beyond repair (an impossible header): closed, state 3.
    void DropStream(const char* why);
    int RecvCapacity() const { return static_cast<int>(m_recv.size()); }
    // Grows the receive buffer to `size` (contents kept); false when that
    // would pass the message cap, the handshake's hold or the total.
    bool GrowReceive(size_t size);
    // The receive buffer made exactly `size` bytes, the first bytes kept.
    void SetReceiveSize(size_t size);
    // A buffer one message grew is given back once it is delivered.
    void GiveBackReceive();
    void ClearPending();

    std::vector<uint8_t> m_pending; // queued outgoing bytes from m_pendingStart
    size_t m_pendingStart = 0;
    bool m_peerGone = false;   // the last read met the end of the stream or an error
    size_t m_firstReceive = 0; // the size a buffer goes back to
    bool m_serverPeer = false; // accepted by a server: its buffer counts in the peers' share
    int m_savedFlags = 0;
};

// The "-networkdebug" dump: per 16 bytes the offset, the bytes in hex, a tab
// and the bytes as characters (letters and digits, '.' for the rest).
void debug_display_buffer(const uint8_t* data, int length);
