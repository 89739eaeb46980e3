// The debugger link: the development tools attach over TCP to a server the
// runtime opens on 127.0.0.1 when asked ("-debugserver"), then stop, resume
// and single-step the game, set breakpoints and collect its output, tags and
// profile. The link is serviced once per frame (TickDebugger), in a loop of
// its own while the game stands stopped (DebuggerMessageLoop), and by a
// background thread while a modal dialog blocks the main thread.
//
// What must stay true: every packet is hostile (read through the checked
// reader, counts bounded by the packet's length, nothing applied from a
// packet that fails); a reply goes out whole even when the socket takes it
// in parts; a debugger that goes never leaves the game stopped or with
// breakpoints set.
#pragma once

#include <cstdint>

class IBuffer;
class zqServer;
class zqSocket;

// The one debugger server: a non-raw TCP server with room for one client.
class DbgServer {
public:
    explicit DbgServer(bool flag);
    ~DbgServer();
    DbgServer(const DbgServer&) = delete;
    DbgServer& operator=(const DbgServer&) = delete;
    // Opens the server on g_DebuggerServerPort, or on one of the next four
    // (the port used is left there); false when none could be opened.
    bool Init();
    void Process();
    int GetBufferSize() const;

    zqServer* m_pServer = nullptr;
    bool m_alive = false;
};
extern DbgServer* g_pServer;

extern bool g_bKillDebugServer;
extern bool g_bWaitForDebuggerConnect;
extern int64_t g_DbgLastTickTime;

// The debug output kept for the next ping, and its size once made.
inline constexpr int kDebugOutputSize = 32768;
// Tags kept between two pings, and the characters a tag keeps.
inline constexpr int kMaxDebugTags = 4096;
inline constexpr int kMaxDebugTagChars = 511;
enum eTagNameType : uint32_t {
    eTagName_Message = 1,  // messages, user events, modal dialogs
    eTagName_GameFlow = 2, // room switch, save, load, restart
    eTagName_Graphics = 4, // surfaces and texture flushes
};

// The start sequence's step for the link: opens the server when asked.
void Debug_InitRemoteInterface();
// Services the link once per frame.
void TickDebugger();
// True when the run waits for the debugger before entering its first room.
bool Debugger_WaitsForConnection();
bool DebuggerIsConnected();
void DebuggerSetConnected(bool connected);
// The stopped loop: 1 when a step was asked for, 0 when the game was let go.
int DebuggerMessageLoop();
void DebuggerMessageLoopTick();
// Around a modal dialog shown while a debugger is connected.
void DebuggerRunBackgroundMessageLoop();
void DebuggerStopBackgroundMessageLoop();

// Steering.
void Debug_StartStopTarget(bool stop);
void Debug_DoSingleStep(int type);
void Debug_DeleteALLBreakPoints();

// Output and tags.
void Debug_BufferOutput(const char* text);
void Debug_AddTag(uint32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Debug_FreeTags();
// Drops the output buffer.
void Debug_ResetOutput();
// Appends the output as a string and empties it.
void Debug_WriteOutput(IBuffer* reply);
// Appends the tags (u16 count, then u16 kind and text each), frees them
// and clears the warning.
void Debug_WriteTags(IBuffer* reply);
int Debug_TagCount();
// The pending error report as a string (empty without one), then forgotten.
void Debug_WriteErrorMessage(IBuffer* reply);
// Without surfaces u32 0; with: s32 the texture count and, when above 0,
// s32 the application surface and u32 count with one u32 id per surface.
void Debug_WriteSurfaceIds(IBuffer* reply, bool withSurfaces);

// The command switch for one packet from the debugger's client; `reply` is
// the client's reply buffer (rewound).
void ProcessDebugPacket(zqSocket* socket, IBuffer* reply, const uint8_t* packet, int length);
// Command 2: the game's structure (code blocks, objects, scripts, names,
// rooms' creation code, timelines), built in the reply buffer and sent whole.
void Debug_SendGameStructure(zqSocket* socket, IBuffer* reply);
// Writes the reply's length (its position) into its second word; returns it.
int Debug_PatchReplyLength(IBuffer* reply);
// Sends the reply's first `length` bytes through the socket, queueing what the
// system does not take now (the tools expect every byte the reply announces).
void Debug_SendReply(zqSocket* socket, IBuffer* reply);
// Makes room for `bytes` more at the reply's position, growing it by
// doubling: a growing buffer's own writes grow it to the exact size each
// time, which for a reply of many small writes costs quadratic copying.
void Debug_ReserveReply(IBuffer* reply, int64_t bytes);

// The ping to the development tools ("VTS:Ping"), when an address is set.
extern char* g_pszDebuggerIP;
extern int32_t g_DebuggerIPPort;
void DebuggerCreateIPSocket();
void DebuggerDestroyIPSocket();
void DebuggerPingIP();

// Fills the hooks that lower layers call (console, error window, server,
// machine) and back to a fresh program's state.
void Debugger_InstallHooks();
void Debugger_Reset();
