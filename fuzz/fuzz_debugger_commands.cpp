// Hostile packets through the debugger link's command switch, as a connected
// debugger's client would send them: each input is a run of packets (a
// 16-bit length, then the packet after its three envelope words, starting
// with the command), replies read back from the other end of a socket pair.
// Nothing may be read past a packet, no count may promise more than the
// packet holds, every reply must carry its own length exactly, and no
// breakpoint may land outside loaded code.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "core/base/console.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/values/buffer.h"
#include "io/debugger.h"
#include "io/network/socket.h"
#include "io/profiler.h"
#include "vm/breakpoints.h"
#include "vm/debug_hooks.h"
#include "vm/machine.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

uint32_t WordAt(const std::string& s, size_t at) {
    uint32_t w;
    std::memcpy(&w, s.data() + at, 4);
    return w;
}

// Every byte the link sent, as whole replies: magic, then a length that
// covers the reply exactly.
void CheckReplies(int fd) {
    std::string got;
    char chunk[65536];
    for (;;) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n <= 0) break;
        got.append(chunk, static_cast<size_t>(n));
    }
    size_t at = 0;
    while (at < got.size()) {
        Check(got.size() - at >= 8);
        Check(WordAt(got, at) == kDebugMagic);
        const uint32_t length = WordAt(got, at + 4);
        Check(length >= 12 && length <= got.size() - at);
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole; // the unknown-command lines would only slow the run
    if (size < 1) return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    g_isNimbar = (data[0] & 1) != 0;
    g_VMBranchBudget = 4096; // watches run the packet's code, which may loop
    auto* client = new zqSocket(fds[0], eSocketType_TCP, true);
    Buffer_Standard reply(256, eBuffer_Format_Grow, 1);
    std::string packet;
    size_t at = 1;
    while (at + 2 <= size) {
        size_t length = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        if (length > size - at) length = size - at;
        packet.assign(12, '\0');
        Net_PutWord(reinterpret_cast<uint8_t*>(packet.data()), kDebugMagic);
        Net_PutWord(reinterpret_cast<uint8_t*>(packet.data()) + 4, kDebugHeaderSize);
        Net_PutWord(reinterpret_cast<uint8_t*>(packet.data()) + 8, static_cast<uint32_t>(12 + length));
        packet.append(reinterpret_cast<const char*>(data + at), length);
        at += length;
        ProcessDebugPacket(client, &reply, reinterpret_cast<const uint8_t*>(packet.data()),
                           static_cast<int>(packet.size()));
        client->FlushPending();
        CheckReplies(fds[1]);
        // No code is loaded: no address a packet names may take a breakpoint.
        Check(VM::BreakpointCount() == 0);
    }
    delete client;
    close(fds[1]);
    // Back to a game that runs, with no step and nothing collected.
    Run_Paused = false;
    g_VMStep = VMStepState{};
    g_bKillDebugServer = false;
    g_VMBranchBudget = -1;
    g_Profiler.Clean();
    Debug_FreeTags();
    return 0;
}
