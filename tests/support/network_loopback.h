// Networking tests on loopback alone: plain POSIX peers on 127.0.0.1, the
// network events recorded as the pass raises them (map and buffer read while
// the event lasts), and a pump of the networking pass. Every wait here has a
// limit; a wait for something that must come is given kArrivesMs, which
// only stops a hung test (wait_event.h), and a short one is for checking
// that nothing comes. No address but 127.0.0.1 is ever used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "http_delivery.h"
#include "wait_event.h"

// One network event: its map, and for a data event the buffer's bytes.
struct NetEvent {
    DeliveredMap map;
    int mapIndex = -1;
    std::string bytes;
    int Type() const { return static_cast<int>(map.Num("type")); }
    int Id() const { return static_cast<int>(map.Num("id")); }
};

// Records every network event while it lives (one recorder at a time).
class NetEventRecorder {
public:
    NetEventRecorder();
    ~NetEventRecorder();
    NetEventRecorder(const NetEventRecorder&) = delete;
    NetEventRecorder& operator=(const NetEventRecorder&) = delete;
    std::vector<NetEvent>& Events();
    // The data events (type 3) only.
    std::vector<NetEvent> Data() const;
    // Called after each recorded event, while async_load is its map.
    std::function<void(const NetEvent&)> onEvent;
};

// The wait for bytes, a close or a datagram that must come.
inline constexpr int kArrivesMs = kHangSeconds * 1000;

// Runs the networking pass until `done` holds, resting about 1 ms between
// passes (false only when the test hangs).
bool PumpNetworkUntil(const std::function<bool()>& done);
// Runs the pass `n` times with a short wait between.
void PumpNetwork(int n);

// Plain POSIX descriptors on 127.0.0.1 (-1 on failure).
int Loopback_Listen(int* port);                // TCP, backlog 64
int Loopback_Accept(int listener, int waitMs); // waits (bounded) for a client
int Loopback_Connect(int port);                // TCP, blocking connect
int Loopback_Udp(int* port);                   // bound datagram socket
// A port on 127.0.0.1 that nothing listened on a moment ago.
int Loopback_FreePort(bool udp);
// make(port) on a free port, tried again on another (up to eight) while it
// answers below 0 (another test program took the port meanwhile); its last
// answer, the port in *port.
int Loopback_OnFreePort(bool udp, int* port, const std::function<int(int port)>& make);
bool Loopback_SendAll(int fd, const std::string& bytes);
// The same without blocking: `between` runs (the networking pass, say)
// whenever the system takes no more for now, so a peer in this process can
// read what a blocking send would wait on.
bool Loopback_SendWhile(int fd, const std::string& bytes, const std::function<void()>& between);
// Up to `n` bytes, waiting at most `waitMs` of wall time for them all (less
// when the peer closes); what came.
std::string Loopback_Recv(int fd, size_t n, int waitMs);
// True when the peer closed (end of stream) within `waitMs`.
bool Loopback_SeesClose(int fd, int waitMs);
void Loopback_SendTo(int fd, int port, const std::string& bytes);
// One datagram within `waitMs` (empty when none); the sender's port in *from.
std::string Loopback_RecvFrom(int fd, int waitMs, int* from = nullptr, bool* got = nullptr);

// The 12-byte framing header and payload as sent on the wire.
std::string Framed(const std::string& payload);
std::string Word(uint32_t value);
