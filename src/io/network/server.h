// A listening endpoint on one port: a TCP server that accepts clients,
// greets them, checks their answer and routes every message they send, or a
// UDP server that takes datagrams from anyone. Polled with `poll`, so any
// descriptor number works. A script server's clients live in the socket
// pool, which owns and frees them; the debugger's server owns its own.
#pragma once

#include <cstdint>
#include <poll.h>
#include <vector>

#include "io/network/socket.h"

// The most clients a server accepts.
inline constexpr int kMaxServerClients = 1014;
// A client that has not answered the greeting this long after it was
// accepted is dropped (a well-behaved client answers at once; its own side
// gives up waiting for the greeting after 5 s).
inline constexpr int64_t kAnswerWait = 10'000'000;
// Pool slots that clients of script servers may hold before answering, all
// servers together; a further client displaces its server's oldest
// unanswered one, or is refused, so the game's own sockets are never
// starved by connections that say nothing.
inline constexpr int kMaxUnansweredClients = 8;

class zqServer {
public:
    explicit zqServer(bool raw);
    ~zqServer();
    zqServer(const zqServer&) = delete;
    zqServer& operator=(const zqServer&) = delete;

    // 0, or a negative status (the server then stays unusable). The
    // debugger's server listens on 127.0.0.1 alone, a script's on every
    // local address.
    int Init(eSocketType kind, int port, int maxClients, bool debugger);
    void SetSocketID(int id);
    void Process();
    void ProcessTCP();
    void ProcessUDP();
    bool DeleteSocket(zqSocket* socket);
    void ProcessDataPacket(zqSocket* socket, const uint8_t* data, int length);

    zqSocket* m_pSocket = nullptr;
    int m_id = -1;
    bool m_raw = false;
    eSocketType m_type = eSocketType_TCP;
    int m_maxClients = kMaxServerClients;
    int m_clientCount = 0;

private:
    void Accept();
    void Refuse(zqSocket* client);
    // Removes, closes and releases a client whose peer went or who failed
    // the handshake; `event` raises the disconnect event for a connected
    // script client.
    void DropClient(zqSocket* client, bool event);
    // Drops the clients whose answer is overdue (no event: they never
    // connected).
    void DropOverdue();
    // Polls the live sockets once: accepts, and reads and routes what came.
    void ReadClients();
    // Drops the clients whose framed message is overdue (kMessageWait), with
    // the disconnect event of a connected client.
    void DropStalledMessages();
    // This server's client longest awaiting its answer, or null.
    zqSocket* OldestUnanswered() const;
    void Add(zqSocket* socket);
    void Remove(zqSocket* socket);

    // The live sockets (listening socket first) and the poll set rebuilt
    // from them before each poll.
    std::vector<zqSocket*> m_live;
    std::vector<zqSocket*> m_polled;
    std::vector<pollfd> m_pollSet; // kept, so a pass allocates nothing
    std::vector<uint8_t> m_datagram;
};
