// The socket pool behind the network built-ins: 64 slots, each free or
// holding a script socket, a script server or a client a server accepted; a
// slot's index is the script's socket id. The networking pass services every
// slot once a step and raises the network events (asynchronous subtype 68)
// directly, each with the one reused map as async_load.
#pragma once

#include <cstdint>

class zqSocket;
class zqServer;

inline constexpr int kSocketPoolSize = 64;
// Slots that servers' clients never take, all servers together: peers that
// connect can never leave the game without sockets of its own.
inline constexpr int kOwnSocketReserve = 8;
inline constexpr int kMaxServerClientSlots = kSocketPoolSize - kOwnSocketReserve;

struct SocketPoolSlot {
    bool inUse = false;
    bool serverClient = false;
    zqSocket* socket = nullptr;
    zqServer* server = nullptr;
};
extern SocketPoolSlot g_SocketPool[kSocketPoolSize];
extern int g_Network_DSMAP;

// First free slot from 0 upward, cleared and taken; -1 when all are taken.
int AllocSocket();
// Releases the slot holding the socket and destroys it; its index, or -1.
int FreeSocket(zqSocket* socket);
// Frees slot `index` (nothing for a free slot or an index outside the pool).
void FreeSocket(int index);
int GetSocketIndex(zqSocket* socket);
// Pool slots held by servers' clients, and by those of them that have not
// answered the greeting.
int Network_ServerClients();
int Network_UnansweredClients();
// The slot's socket, or for a server slot the server's own; null for an id
// outside the pool or a free slot.
zqSocket* Network_SlotSocket(int id);
void PollServersOnly();
// network_send_udp_raw as the reliable layer calls it: `size` bytes of the
// buffer (clamped to it) as one unframed datagram; -1 for a bad slot or
// buffer, else the send's status or byte count.
int Network_SendUdpRaw(int id, const char* address, int port, int buffer, int size);

void InitNetworkEvent();
void ThrowNetworkEvent(int socketId, int buffer, int size);
void ThrowConnectingSocketNetworkEvent(int serverId, int socketId, int port, const char* ip, bool connected);
void ThrowNonBlockingConnectSocketNetworkEvent(int socketId, bool succeeded);

// Script servers and bound script sockets listen on every local address;
// set, they listen on 127.0.0.1 alone (tests, which must stay on loopback).
extern bool g_networkLoopbackOnly;

// Called with the event map after it is filled and before the event is
// raised (async_load is the map then): a seam for tests and benchmarks,
// which have no objects to run events on. Null: none.
using NetworkEventObserver = void (*)(int map);
void Network_SetEventObserver(NetworkEventObserver observer);
