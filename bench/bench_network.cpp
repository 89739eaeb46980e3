// A TCP echo on 127.0.0.1 through the runtime's sockets against a plain
// POSIX blocking-socket echo in the same program. Ours: a pool socket
// connected (with the handshake) to a pool server; each message is a framed
// network_send_packet, the server's data event sends it straight back, and
// the networking pass runs in a tight loop until the echo's event arrives.
// The peer: a blocking socket to a thread that echoes with recv and send.
// Both run 10,000 round trips of 64 bytes (median and 99th-percentile
// latency, the two alternating message by message) and 256 MiB in 64 KiB
// messages, one message in flight (MB/s of payload echoed, the two taking
// turns); counters give each figure and ours/peer ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_map.h"
#include "io/network/network_pool.h"
#include "io/networking.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each latency run makes 10,000 round trips of 64 bytes. The bulk run sends 64 << 10 = 65,536-byte
// messages until 256 << 20 = 268,435,456 bytes have gone each way, which is 4,096 messages.
constexpr int kRoundTrips = 10000;
constexpr int kSmall = 64;
constexpr int kLarge = 64 << 10;
constexpr int64_t kBulkBytes = int64_t{256} << 20;

// Looks the builtin up by name and calls its routine directly with the given arguments, returning
// the numeric part of the result. A name that is not registered gives -1. The ZQBuiltinCall is
// built over the same entry and arguments and lives for the length of the call.
double Call(const char* name, std::vector<ZQRValue> args) {
    ZQRValue result;
    const int index = Function_Find(name);
    if (index < 0) return -1;
    ZQBuiltinCall call(&the_functions[index], args.data(), static_cast<int>(args.size()));
    the_functions[index].f_routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result.val;
}

// Walks the map's entries in order and compares only string keys with strcmp, returning the first
// match's number. For example, a data event's "type" key gives 3. A missing map or a missing key
// gives -1.
double MapNumber(int map, const char* key) {
    const CDS_Map* m = GetDsMap(map);
    for (const DsMapEntry* e = m != nullptr ? m->First() : nullptr; e != nullptr; e = e->next)
        if (e->key.Kind() == VALUE_STRING && e->key.pRefString != nullptr &&
            std::strcmp(e->key.pRefString->Get(), key) == 0)
            return e->value.val;
    return -1;
}

// ---- ours

struct Ours {
    // These are runtime handles and stay at -1 until set up. For example, accepted is only filled
    // in by OnEvent.
    int server = -1;
    int client = -1;
    int accepted = -1;
    int64_t echoed = 0; // bytes back at the client
    bool ready = false;
};
// Holds the shared state between the event observer and the round trips; the runtime's calls reach
// it only through OnEvent.
Ours g_ours;

// Called for each networking event map. Type 1 records the server-side socket from "socket". Type
// 3 carries "buffer" and "size". When it comes from the accepted socket, the same buffer is sent
// straight back. When it comes from the client, its size is added to echoed. Every other type is
// ignored.
void OnEvent(int map) {
    const int type = static_cast<int>(MapNumber(map, "type"));
    const int id = static_cast<int>(MapNumber(map, "id"));
    if (type == 1) g_ours.accepted = static_cast<int>(MapNumber(map, "socket"));
    if (type != 3) return;
    const int buffer = static_cast<int>(MapNumber(map, "buffer"));
    const int size = static_cast<int>(MapNumber(map, "size"));
    if (id == g_ours.accepted)
        Call("network_send_packet", {double(id), double(buffer), double(size)});
    else if (id == g_ours.client)
        g_ours.echoed += size;
}

// Runs its setup once and is skipped on later calls when ready is set. The observer is installed
// before any server exists, so the accept event is not missed. The result is ready only if
// accepted was set by an event seen before this returns, because no networking pass runs here.
bool SetUpOurs() {
    if (g_ours.ready) return true;
    MemoryManager::Init();
    dbg_csol = &g_dummyConsole;
    InitNetworkingFunctions();
    g_networkLoopbackOnly = true;
    Network_SetEventObserver(OnEvent);
    // The loop stops at the first port where a server is created, so at most one server and one
    // client exist. If all 100 ports fail, accepted stays -1 and setup reports failure.
    for (int port = 47000; port < 47100 && g_ours.server < 0; ++port) {
        g_ours.server = static_cast<int>(Call("network_create_server", {0.0, double(port), 4.0}));
        if (g_ours.server < 0) continue;
        g_ours.client = static_cast<int>(Call("network_create_socket", {0.0}));
        if (Call("network_connect", {double(g_ours.client), "127.0.0.1", double(port)}) != 0) return false;
    }
    g_ours.ready = g_ours.accepted >= 0;
    return g_ours.ready;
}

// One message out and its echo back, the pass spinning meanwhile.
void OursRoundTrip(int buffer, int size) {
    // The target is taken before sending, so an echo counted during the send still ends the wait.
    // For example, with echoed at 640 and size 64, the pass spins until 704.
    const int64_t want = g_ours.echoed + size;
    Call("network_send_packet", {double(g_ours.client), double(buffer), double(size)});
    while (g_ours.echoed < want) ProcessNetworking();
}

// ---- the plain peer

struct Plain {
    int client = -1;
    std::thread echo;
};

// Keeps sending until all n bytes are out, and stops quietly on an error or a zero return.
// MSG_NOSIGNAL stops a closed peer from raising SIGPIPE.
void SendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t sent = send(fd, data, n, MSG_NOSIGNAL);
        if (sent <= 0) return;
        data += sent;
        n -= static_cast<size_t>(sent);
    }
}

// Returns false on an error or when the peer closes (recv returns 0). Otherwise it fills exactly n
// bytes.
bool RecvAll(int fd, char* data, size_t n) {
    while (n > 0) {
        const ssize_t got = recv(fd, data, n, 0);
        if (got <= 0) return false;
        data += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// The function-local static runs this setup once, on first use; the Plain it creates lives for the
// whole program. Binding to port 0 lets the system pick a free loopback port, and getsockname
// reads that port back for connect. Connect completes against the listen backlog before accept is
// called. TCP_NODELAY on both ends stops the 4-byte header and small payloads from being held
// back.
Plain& ThePlain() {
    static Plain* plain = [] {
        auto* p = new Plain;
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
        p->client = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(p->client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        connect(p->client, reinterpret_cast<sockaddr*>(&a), sizeof a);
        const int peer = accept(listener, nullptr, nullptr);
        close(listener);
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Echoes whole messages: a 4-byte length, then the bytes.
        p->echo = std::thread([peer] {
            // The buffer has room for the largest message. A length above kLarge ends the loop, as
            // does a closed connection. The length header is sent back unchanged, in host byte
            // order.
            std::vector<char> data(kLarge + 4);
            for (;;) {
                uint32_t n = 0;
                if (!RecvAll(peer, reinterpret_cast<char*>(&n), 4) || n > static_cast<uint32_t>(kLarge))
                    break;
                if (!RecvAll(peer, data.data(), n)) break;
                SendAll(peer, reinterpret_cast<const char*>(&n), 4);
                SendAll(peer, data.data(), n);
            }
            close(peer);
        });
        // The thread is detached, so nothing joins it. It ends when the connection closes.
        p->echo.detach();
        return p;
    }();
    return *plain;
}

// Sends a 4-byte length and then the bytes, and reads the echo the same way into back, which must
// hold n bytes. Both callers size back at kLarge.
void PlainRoundTrip(const char* data, uint32_t size, std::vector<char>& back) {
    Plain& p = ThePlain();
    SendAll(p.client, reinterpret_cast<const char*>(&size), 4);
    SendAll(p.client, data, size);
    uint32_t n = 0;
    RecvAll(p.client, reinterpret_cast<char*>(&n), 4);
    RecvAll(p.client, back.data(), n);
}

// Sorts a copy and takes index floor(p × (size − 1)). For 10,000 samples, the median is index
// 4,999 and p = 0.99 is index 9,899. An empty vector gives 0.
double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_Network_Echo64Bytes(benchmark::State& state) {
    if (!SetUpOurs()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const int buffer = CreateBuffer(kSmall, eBuffer_Format_Fixed, 1);
    std::memset(GetIBuffer(buffer)->Data(), 'e', kSmall);
    std::vector<char> data(kSmall, 'e'), back(kLarge);
    std::vector<double> ours, plain;
    // Only the samples from the last iteration survive the clears. Iterations(1) makes that the
    // only one.
    for (auto _ : state) {
        ours.clear();
        plain.clear();
        for (int i = 0; i < kRoundTrips; ++i) {
            const auto t0 = Clock::now();
            OursRoundTrip(buffer, kSmall);
            const auto t1 = Clock::now();
            PlainRoundTrip(data.data(), kSmall, back);
            const auto t2 = Clock::now();
            ours.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            plain.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        }
    }
    FreeIBuffer(buffer);
    state.counters["ours_median_us"] = Percentile(ours, 0.5);
    state.counters["ours_p99_us"] = Percentile(ours, 0.99);
    state.counters["plain_median_us"] = Percentile(plain, 0.5);
    state.counters["plain_p99_us"] = Percentile(plain, 0.99);
    // A median_ratio above 1 means ours is slower than the plain echo.
    state.counters["median_ratio"] = Percentile(ours, 0.5) / Percentile(plain, 0.5);
}

void BM_Network_Echo256MiB(benchmark::State& state) {
    if (!SetUpOurs()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const int buffer = CreateBuffer(kLarge, eBuffer_Format_Fixed, 1);
    std::memset(GetIBuffer(buffer)->Data(), 'b', kLarge);
    std::vector<char> data(kLarge, 'b'), back(kLarge);
    double oursSeconds = 0, plainSeconds = 0;
    // The two take turns, 16 MiB at a time, so that what else the machine
    // is doing weighs on both alike.
    constexpr int64_t kTurn = int64_t{16} << 20;
    for (auto _ : state) {
        // There are 256 MiB / 16 MiB = 16 turns. Each turn is 16 MiB / 64 KiB = 256 round trips
        // per side.
        for (int64_t done = 0; done < kBulkBytes; done += kTurn) {
            const auto t0 = Clock::now();
            for (int64_t sent = 0; sent < kTurn; sent += kLarge) OursRoundTrip(buffer, kLarge);
            const auto t1 = Clock::now();
            for (int64_t sent = 0; sent < kTurn; sent += kLarge) PlainRoundTrip(data.data(), kLarge, back);
            const auto t2 = Clock::now();
            oursSeconds += std::chrono::duration<double>(t1 - t0).count();
            plainSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    FreeIBuffer(buffer);
    // Counts the payload in one direction only: 268.4 MB for each iteration.
    const double mb = static_cast<double>(kBulkBytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["ours_MBps"] = mb / oursSeconds;
    state.counters["plain_MBps"] = mb / plainSeconds;
    // This is the inverse of the time ratio, so a value above 1 means ours moves data faster, the
    // opposite sense from median_ratio.
    state.counters["throughput_ratio"] = plainSeconds / oursSeconds;
}

} // namespace

// Real time is used because most of a round trip is spent waiting on sockets and the echo thread,
// not on this thread's processor.
BENCHMARK(BM_Network_Echo64Bytes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Network_Echo256MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
