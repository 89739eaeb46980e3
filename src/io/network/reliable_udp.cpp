// Reliable UDP: sending with a kept copy, the incoming filter, the
// acknowledgement records and the per-step timers.
//
// What must stay true: nothing is read from a datagram before its length is
// known to hold it (a datagram shorter than its header is dropped), at most
// one datagram is resent per step, and both lists are bounded, so a stream
// of forged senders cannot grow memory for ever. Acknowledgement records: a
// record whose peer has been silent for kRelyAckExpiry with nothing left to
// acknowledge is freed, and at kRelyMaxPeers the longest-silent record makes
// room; a record goes with the acknowledgements kept for its peer, never
// with the game's sends. Kept datagrams (acknowledgements among them, which
// are kept like data): given up after kRelyMaxResends resends or
// kRelyEntryLife, at most kRelyMaxEntriesPerPeer per peer and
// kRelyMaxEntries in all of each kind (sends, acknowledgements), so that
// what senders make the layer owe never evicts what the game sent, and
// removed only by an acknowledgement from the address and port they were
// sent to.
//
// [SECTION] lists
// [SECTION] sending
// [SECTION] acknowledgements
// [SECTION] filter and tick
#include "io/network/reliable_udp.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/base/console.h"
#include "core/base/crc32.h"
#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "io/network/network_pool.h"
#include "io/network/socket.h"

SRelyEntry* g_reliableHead = nullptr;
SRelyEntry* g_reliableTail = nullptr;
SRelyAck* g_ack_head = nullptr;
SRelyAck* g_ack_tail = nullptr;
uint32_t g_nextPacketId = 1;
float g_rely_resend_time = 3.0f;
float g_ack_send_time = 1.0f;

namespace {

constexpr uint8_t kTypeUnreliable = 0;
constexpr uint8_t kTypeReliable = 1;
constexpr uint8_t kTypeAck = 2;
// Peers whose acknowledgement records are kept at once.
constexpr int kRelyMaxPeers = 1024;
// Entries in the list, of each kind (index 1: acknowledgements), kept by
// RelyAddPacket and RelyRemovePacket.
int s_kept[2] = {0, 0};

float Seconds(int64_t micros) {
    return static_cast<float>(micros) * 1e-6f;
}

// A new fixed buffer holding the header (type, sequence, CRC) and `size`
// payload bytes; its index, or -1.
int BuildDatagram(uint8_t type, uint32_t sequence, const uint8_t* payload, int size) {
    const int buffer = CreateBuffer(size + kRelyHeaderSize, eBuffer_Format_Fixed, 1);
    IBuffer* b = GetIBuffer(buffer);
    if (b == nullptr) return -1;
    uint8_t* d = b->Data();
    std::memset(d, 0, kRelyHeaderSize);
    d[4] = type;
    Net_PutWord(d + 8, sequence);
    if (size > 0) std::memcpy(d + kRelyHeaderSize, payload, static_cast<size_t>(size));
    Net_PutWord(d, CalcCRC(reinterpret_cast<const char*>(d + 4), size + kRelyHeaderSize - 4));
    return buffer;
}

SRelyEntry* NewEntry(uint32_t sequence, int buffer, const char* address, int port, int socket,
                     bool acknowledgement) {
    auto* e = static_cast<SRelyEntry*>(ZQ_Alloc(sizeof(SRelyEntry)));
    if (e == nullptr) return nullptr;
    e->sequence = sequence;
    e->buffer = buffer;
    e->address = ZQStrDup(address != nullptr ? address : "");
    e->port = port;
    e->socket = socket;
    e->sentTime = Timing_Time();
    e->firstSent = e->sentTime;
    e->resends = 0;
    e->acknowledgement = acknowledgement;
    e->next = e->prev = nullptr;
    return e;
}

bool SamePeer(const SRelyEntry* e, const char* address, int port, int socket) {
    return e->port == port && e->socket == socket && e->address != nullptr && address != nullptr &&
           std::strcmp(e->address, address) == 0;
}

// Drops every acknowledgement kept for the peer (what the game sent it
// stays until acknowledged or given up).
void DropPeerAcknowledgements(const char* address, int port, int socket) {
    for (SRelyEntry* e = g_reliableHead; e != nullptr;) {
        SRelyEntry* next = e->next;
        if (e->acknowledgement && SamePeer(e, address, port, socket)) RelyDeletePacket(e);
        e = next;
    }
}

// Appends a newly sent datagram, first giving up the oldest kept one of its
// kind for its peer, or for all, where a bound is reached (the list is in
// send order, so the first found is the oldest).
void KeepEntry(SRelyEntry* entry) {
    const bool ack = entry->acknowledgement;
    if (RelyPeerKeptCount(entry->address, entry->port, entry->socket, ack) >= kRelyMaxEntriesPerPeer) {
        for (SRelyEntry* e = g_reliableHead; e != nullptr; e = e->next) {
            if (e->acknowledgement == ack && SamePeer(e, entry->address, entry->port, entry->socket)) {
                RelyDeletePacket(e);
                break;
            }
        }
    }
    if (RelyKeptCount(ack) >= kRelyMaxEntries) {
        SRelyEntry* oldest = g_reliableHead;
        while (oldest != nullptr && oldest->acknowledgement != ack) oldest = oldest->next;
        RelyDeletePacket(oldest);
    }
    RelyAddPacket(entry);
}

void FreeAck(SRelyAck* ack) {
    DropPeerAcknowledgements(ack->address, ack->port, ack->socket);
    if (ack->prev != nullptr)
        ack->prev->next = ack->next;
    else
        g_ack_head = ack->next;
    if (ack->next != nullptr)
        ack->next->prev = ack->prev;
    else
        g_ack_tail = ack->prev;
    ZQ_Free(ack->address);
    ZQ_Free(ack);
}

int AckCount() {
    int n = 0;
    for (const SRelyAck* a = g_ack_head; a != nullptr; a = a->next) ++n;
    return n;
}

} // namespace

// [SECTION] lists

void RelyAddPacket(SRelyEntry* entry) {
    ++s_kept[entry->acknowledgement ? 1 : 0];
    entry->next = nullptr;
    entry->prev = g_reliableTail;
    if (g_reliableTail != nullptr)
        g_reliableTail->next = entry;
    else
        g_reliableHead = entry;
    g_reliableTail = entry;
}

SRelyEntry* RelyFindPacket(uint32_t sequence) {
    for (SRelyEntry* e = g_reliableHead; e != nullptr; e = e->next)
        if (e->sequence == sequence) return e;
    return nullptr;
}

SRelyEntry* RelyFindPacketTo(uint32_t sequence, const char* address, int port, int socket) {
    for (SRelyEntry* e = g_reliableHead; e != nullptr; e = e->next)
        if (e->sequence == sequence && SamePeer(e, address, port, socket)) return e;
    return nullptr;
}

int RelyEntryCount() {
    return s_kept[0] + s_kept[1];
}

int RelyPeerEntryCount(const char* address, int port, int socket) {
    int n = 0;
    for (const SRelyEntry* e = g_reliableHead; e != nullptr; e = e->next)
        if (SamePeer(e, address, port, socket)) ++n;
    return n;
}

int RelyKeptCount(bool acknowledgements) {
    return s_kept[acknowledgements ? 1 : 0];
}

int RelyPeerKeptCount(const char* address, int port, int socket, bool acknowledgements) {
    int n = 0;
    for (const SRelyEntry* e = g_reliableHead; e != nullptr; e = e->next)
        if (e->acknowledgement == acknowledgements && SamePeer(e, address, port, socket)) ++n;
    return n;
}

void RelyRemovePacket(SRelyEntry* entry) {
    --s_kept[entry->acknowledgement ? 1 : 0];
    if (entry->prev != nullptr)
        entry->prev->next = entry->next;
    else
        g_reliableHead = entry->next;
    if (entry->next != nullptr)
        entry->next->prev = entry->prev;
    else
        g_reliableTail = entry->prev;
    entry->next = entry->prev = nullptr;
}

void RelyDeletePacket(SRelyEntry* entry) {
    if (entry == nullptr) return;
    RelyRemovePacket(entry);
    FreeIBuffer(entry->buffer);
    ZQ_Free(entry->address);
    ZQ_Free(entry);
}

void RelyDeletePacket(uint32_t sequence) {
    RelyDeletePacket(RelyFindPacket(sequence));
}

void RelyClearList() {
    while (g_reliableHead != nullptr) RelyDeletePacket(g_reliableHead);
}

// [SECTION] sending

// A size beyond the source buffer is clamped to it (the bytes come from the
// buffer's own memory).
int RelySendReliable(int socket, const char* address, int port, int buffer, int size) {
    IBuffer* source = GetIBuffer(buffer);
    if (source == nullptr) return -1;
    if (size < 0) size = 0;
    if (size > source->Size()) size = source->Size();
    if (size > static_cast<int>(kMaxMessageSize)) return -1;
    const uint32_t sequence = g_nextPacketId++;
    const int datagram = BuildDatagram(kTypeReliable, sequence, source->Data(), size);
    if (datagram < 0) return -1;
    const int sent = Network_SendUdpRaw(socket, address, port, datagram, size + kRelyHeaderSize);
    SRelyEntry* entry = NewEntry(sequence, datagram, address, port, socket, false);
    if (entry != nullptr)
        KeepEntry(entry);
    else
        FreeIBuffer(datagram);
    if (sent > kRelyHeaderSize) return sent - kRelyHeaderSize;
    if (sent >= 0) return -4;
    return sent - kRelyHeaderSize;
}

int RelySendUnreliable(int socket, const char* address, int port, int buffer) {
    IBuffer* source = GetIBuffer(buffer);
    if (source == nullptr) return -1;
    const int size = source->UsedSize();
    const int datagram = CreateBuffer(size + kRelyUnreliableHeaderSize, eBuffer_Format_Fixed, 1);
    IBuffer* b = GetIBuffer(datagram);
    if (b == nullptr) return -1;
    uint8_t* d = b->Data();
    std::memset(d, 0, kRelyUnreliableHeaderSize);
    d[4] = kTypeUnreliable;
    if (size > 0) std::memcpy(d + kRelyUnreliableHeaderSize, source->Data(), static_cast<size_t>(size));
    Net_PutWord(d, CalcCRC(reinterpret_cast<const char*>(d + 4), size + kRelyUnreliableHeaderSize - 4));
    const int sent = Network_SendUdpRaw(socket, address, port, datagram, size + kRelyUnreliableHeaderSize);
    FreeIBuffer(datagram);
    return sent;
}

int RelySendAckPacket(int socket, const char* address, int port, int ackBuffer) {
    IBuffer* acks = GetIBuffer(ackBuffer);
    if (acks == nullptr) return -1;
    const uint32_t sequence = g_nextPacketId++;
    const int datagram = BuildDatagram(kTypeAck, sequence, acks->Data(), acks->Size());
    if (datagram < 0) return -1;
    const int sent = Network_SendUdpRaw(socket, address, port, datagram, acks->Size() + kRelyHeaderSize);
    SRelyEntry* entry = NewEntry(sequence, datagram, address, port, socket, true);
    if (entry != nullptr)
        KeepEntry(entry);
    else
        FreeIBuffer(datagram);
    return sent;
}

int RelySendData(int socket, const char* address, int port, int buffer, int size) {
    IBuffer* source = GetIBuffer(buffer);
    if (source == nullptr) return -1;
    return Network_SendUdpRaw(socket, address, port, buffer, size == -1 ? source->UsedSize() : size);
}

// [SECTION] acknowledgements

SRelyAck* RelyAckFindClient(const char* address, int port, int socket) {
    for (SRelyAck* a = g_ack_head; a != nullptr; a = a->next)
        if (a->port == port && a->socket == socket && std::strcmp(a->address, address) == 0) return a;
    return nullptr;
}

int RelyAckNumPackets(const SRelyAck* ack) {
    return ack->head >= ack->tail ? ack->head - ack->tail : ack->head + kRelyRingSize - ack->tail;
}

void RelyAckClearPackets(SRelyAck* ack) {
    ack->tail = ack->head;
}

int RelyAckBuildPacket(SRelyAck* ack) {
    const int count = RelyAckNumPackets(ack);
    if (count == 0) return -1;
    const int buffer = CreateBuffer(4 * count, eBuffer_Format_Fixed, 1);
    IBuffer* b = GetIBuffer(buffer);
    if (b == nullptr) return -1;
    int at = ack->tail;
    for (int i = 0; i < count; ++i) {
        Net_PutWord(b->Data() + 4 * i, ack->ring[at]);
        at = (at + 1) % kRelyRingSize;
    }
    return buffer;
}

void RelyAckSendToClient(SRelyAck* ack) {
    if (RelyAckNumPackets(ack) == 0) return;
    const int buffer = RelyAckBuildPacket(ack);
    if (buffer >= 0) {
        RelySendAckPacket(ack->socket, ack->address, ack->port, buffer);
        FreeIBuffer(buffer);
    }
    ack->tail = ack->head;
    ack->lastSent = Timing_Time();
}

bool RelyAckAdd(int socket, const char* address, int port, uint32_t sequence) {
    SRelyAck* ack = RelyAckFindClient(address, port, socket);
    const int64_t now = Timing_Time();
    if (ack == nullptr) {
        if (AckCount() >= kRelyMaxPeers) {
            SRelyAck* quietest = g_ack_head;
            for (SRelyAck* a = g_ack_head; a != nullptr; a = a->next)
                if (a->lastHeard < quietest->lastHeard) quietest = a;
            RelyAckSendToClient(quietest);
            FreeAck(quietest);
        }
        ack = static_cast<SRelyAck*>(ZQ_Alloc(sizeof(SRelyAck)));
        if (ack == nullptr) return false;
        std::memset(ack, 0, sizeof *ack);
        ack->address = ZQStrDup(address != nullptr ? address : "");
        ack->port = port;
        ack->socket = socket;
        ack->lastSent = now;
        ack->prev = g_ack_tail;
        if (g_ack_tail != nullptr)
            g_ack_tail->next = ack;
        else
            g_ack_head = ack;
        g_ack_tail = ack;
    }
    ack->lastHeard = now;
    for (uint32_t seen : ack->ring) {
        if (seen == sequence) {
            dbg_csol->Output("Already received packet %u from %s:%d\n", sequence, address, port);
            return false;
        }
    }
    ack->ring[ack->head] = sequence;
    ack->head = static_cast<uint8_t>((ack->head + 1) % kRelyRingSize);
    if (RelyAckNumPackets(ack) >= kRelyRingSize - 1) RelyAckSendToClient(ack);
    return true;
}

// [SECTION] filter and tick

uint8_t* RelyFilterIncomingPacket(int socket, uint8_t* data, int length, const char* address, int port) {
    uint32_t crc = 0;
    if (data == nullptr || length < kRelyUnreliableHeaderSize || !Net_ReadWord(data, length, 0, &crc)) {
        dbg_csol->Output("RELY: short packet from %s:%d, discarding!\n", address, port);
        return nullptr;
    }
    if (CalcCRC(reinterpret_cast<const char*>(data + 4), length - 4) != crc) {
        dbg_csol->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address,
                         port);
        return nullptr;
    }
    const uint8_t type = data[4];
    if (type == kTypeUnreliable) return data + kRelyUnreliableHeaderSize;
    if (type != kTypeReliable && type != kTypeAck) {
        dbg_csol->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
        return nullptr;
    }
    uint32_t sequence = 0;
    if (!Net_ReadWord(data, length, 8, &sequence)) {
        dbg_csol->Output("RELY: short packet from %s:%d, discarding!\n", address, port);
        return nullptr;
    }
    if (!RelyAckAdd(socket, address, port, sequence)) return nullptr;
    if (type == kTypeReliable) return data + kRelyHeaderSize;
    const int count = (length - kRelyHeaderSize) / 4;
    for (int i = 0; i < count; ++i) {
        uint32_t acked = 0;
        if (Net_ReadWord(data, length, kRelyHeaderSize + 4 * static_cast<size_t>(i), &acked))
            RelyDeletePacket(RelyFindPacketTo(acked, address, port, socket));
    }
    return nullptr;
}

void RelyTick() {
    const int64_t now = Timing_Time();
    for (SRelyAck* ack = g_ack_head; ack != nullptr;) {
        SRelyAck* next = ack->next;
        if (RelyAckNumPackets(ack) > 0 && Seconds(now - ack->lastSent) > g_ack_send_time)
            RelyAckSendToClient(ack);
        else if (RelyAckNumPackets(ack) == 0 && now - ack->lastHeard > kRelyAckExpiry)
            FreeAck(ack);
        ack = next;
    }
    for (SRelyEntry* e = g_reliableHead; e != nullptr;) {
        if (Seconds(now - e->sentTime) <= g_rely_resend_time) break;
        SRelyEntry* next = e->next;
        if (e->resends >= kRelyMaxResends || now - e->firstSent > kRelyEntryLife) {
            RelyDeletePacket(e);
            e = next;
            continue;
        }
        RelyRemovePacket(e);
        IBuffer* b = GetIBuffer(e->buffer);
        const int sent =
            b != nullptr ? Network_SendUdpRaw(e->socket, e->address, e->port, e->buffer, b->UsedSize()) : -1;
        if (sent >= 0) {
            e->sentTime = now;
            ++e->resends;
            RelyAddPacket(e);
            break;
        }
        FreeIBuffer(e->buffer);
        ZQ_Free(e->address);
        ZQ_Free(e);
        e = next;
    }
}

void RelyConfig(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return;
    const float v = static_cast<float>(std::atof(value));
    if (strcasecmp(key, "resend_time") == 0 && v <= 30.0f) g_rely_resend_time = v;
    if (strcasecmp(key, "ack_send_time") == 0 && v <= 10.0f) g_ack_send_time = v;
}

void Rely_Reset() {
    RelyClearList();
    while (g_ack_head != nullptr) FreeAck(g_ack_head);
    g_nextPacketId = 1;
    g_rely_resend_time = 3.0f;
    g_ack_send_time = 1.0f;
}
