// What a script server (io/network/server.h) asks of the debugger link above
// it.
#pragma once

#include <cstdint>

class IBuffer;
class zqSocket;

// What the debugger link (io/debugger.h) takes from its server: packets that
// carry the debugger's header, and news of its client. Unset, debugger
// packets are dropped and the news goes nowhere.
struct ServerDebugHooks {
    void (*processDebugPacket)(zqSocket* socket, IBuffer* reply, const uint8_t* data, int length) = nullptr;
    void (*setConnected)(bool connected) = nullptr;
    void (*clientGone)() = nullptr; // breakpoints cleared and the game let run
};
extern ServerDebugHooks g_serverDebugHooks;
