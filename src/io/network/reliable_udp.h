// Reliable UDP on top of a pool socket: every reliable datagram carries a
// checksum, a type and a sequence number, is kept until the peer
// acknowledges it and is sent again while it is not, within the bounds
// below (a peer that never answers is given up). Incoming datagrams pass
// the filter, which checks them, drops duplicates and collects the
// acknowledgements to send back. Main thread only.
//
// Datagram: u32 CRC (over bytes 4..end, CalcCRC), u8 type (0 unreliable,
// 1 reliable, 2 acknowledgement), three zero bytes, u32 sequence (types 1 and
// 2), payload. Acknowledgements are themselves reliable, so two peers keep
// acknowledging each other's acknowledgements about once a second.
#pragma once

#include <cstdint>

inline constexpr int kRelyHeaderSize = 12;
inline constexpr int kRelyUnreliableHeaderSize = 8;
inline constexpr int kRelyRingSize = 255;
// A peer's acknowledgement record is forgotten after this long without a
// datagram from it, so senders that appear once (spoofed or gone) cannot grow
// the list without bound.
inline constexpr int64_t kRelyAckExpiry = 60'000'000;
// A datagram the peer never acknowledges is given up after this many
// resends, or once this long has passed since its first send, whichever
// comes first; a peer that is gone thus costs nothing after half a minute.
inline constexpr int kRelyMaxResends = 8;
inline constexpr int64_t kRelyEntryLife = 30'000'000;
// Datagrams kept for one peer (address, port and socket), and for all peers
// together: at either bound the oldest kept one of its kind is given up to
// make room. The game's sends and the acknowledgements the layer owes
// senders are kept under these bounds apart, so that datagrams from other
// sources (forged ones, or forged in the peer's name) can never make room
// by giving up what the game sent to a peer.
inline constexpr int kRelyMaxEntriesPerPeer = 256;
inline constexpr int kRelyMaxEntries = 4096;

struct SRelyEntry {
    uint32_t sequence;
    int buffer;
    char* address;
    int port;
    int socket;
    int64_t sentTime;
    int64_t firstSent;
    int resends;
    bool acknowledgement; // one the layer owes a sender, not one the game sent
    SRelyEntry* next;
    SRelyEntry* prev;
};

struct SRelyAck {
    char* address;
    int port;
    int socket;
    uint32_t ring[kRelyRingSize];
    uint8_t tail;
    uint8_t head;
    SRelyAck* next;
    SRelyAck* prev;
    int64_t lastSent;
    int64_t lastHeard;
};

extern SRelyEntry* g_reliableHead;
extern SRelyEntry* g_reliableTail;
extern SRelyAck* g_ack_head;
extern SRelyAck* g_ack_tail;
extern uint32_t g_nextPacketId;
extern float g_rely_resend_time;
extern float g_ack_send_time;

int RelySendReliable(int socket, const char* address, int port, int buffer, int size);
int RelySendUnreliable(int socket, const char* address, int port, int buffer);
int RelySendAckPacket(int socket, const char* address, int port, int ackBuffer);
// The payload to deliver (length minus the header), or null when the
// datagram was consumed or refused.
uint8_t* RelyFilterIncomingPacket(int socket, uint8_t* data, int length, const char* address, int port);
bool RelyAckAdd(int socket, const char* address, int port, uint32_t sequence);
int RelyAckBuildPacket(SRelyAck* ack);
int RelyAckNumPackets(const SRelyAck* ack);
void RelyAckClearPackets(SRelyAck* ack);
void RelyAckSendToClient(SRelyAck* ack);
SRelyAck* RelyAckFindClient(const char* address, int port, int socket);
int RelySendData(int socket, const char* address, int port, int buffer, int size);
void RelyAddPacket(SRelyEntry* entry);
SRelyEntry* RelyFindPacket(uint32_t sequence);
// The entry of that sequence number sent to that peer, or null: an
// acknowledgement counts only from the peer the datagram went to.
SRelyEntry* RelyFindPacketTo(uint32_t sequence, const char* address, int port, int socket);
// Kept datagrams, all of them or those to one peer; then those of one kind
// (the acknowledgements, or the game's sends).
int RelyEntryCount();
int RelyPeerEntryCount(const char* address, int port, int socket);
int RelyKeptCount(bool acknowledgements);
int RelyPeerKeptCount(const char* address, int port, int socket, bool acknowledgements);
void RelyRemovePacket(SRelyEntry* entry);
void RelyDeletePacket(SRelyEntry* entry);
void RelyDeletePacket(uint32_t sequence);
void RelyClearList();
void RelyConfig(const char* key, const char* value);
void RelyTick();
// Both lists emptied, the counter back to 1 and the timers as at start.
void Rely_Reset();
