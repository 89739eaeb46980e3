// The debugger link's connection and service: the server (127.0.0.1 only,
// the header's port or one of the next four), the connection state, the
// per-frame tick, the stopped loop, the background thread during modal
// dialogs, stopping, resuming and single steps, and the ping to the tools.
//
// What must stay true: the breakpoints are out of the code while the server
// is polled on the main thread (the commands read and patch code); a
// debugger that goes resumes the game and clears its breakpoints; the stopped
// loop sleeps between polls rather than spinning a core; the background
// thread polls only while the main thread waits inside a modal dialog.
#include <cstdlib>
#include <cstring>

#include "core/base/console.h"
#include "core/base/debugger_hooks.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/os/timing.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_settings.h"
#include "core/values/code.h"
#include "core/values/ref_string.h"
#include "io/debugger.h"
#include "io/debugger/debugger_expression.h"
#include "io/network/network_pool.h"
#include "io/network/server.h"
#include "io/network/server_debug_hooks.h"
#include "io/network/socket.h"
#include "io/profiler.h"
#include "room/room.h"
#include "vm/breakpoints.h"
#include "vm/debug_hooks.h"
#include "world/run/frame_settings.h"
#include "world/run/platform_specific.h"

// Holds the debug server and the link's state in globals and steers the game from them.
// TickDebugger runs once per frame: it takes breakpoints out of the code, polls the server, writes
// them back, sends the ping when one is due, adds to the frame-rate sum while running, and deletes
// the server when asked to while no debugger is connected. DebuggerMessageLoop polls while the
// game is stopped until a step is set or the pause ends, and the background loop does the same
// polling on its own thread. Debugger_InstallHooks wires the server, the VM and the console to
// these functions, and Debugger_Reset sets the link's state back to its start values.
DbgServer* g_pServer = nullptr;
// A request for the server to go; TickDebugger acts on it only once no debugger is connected, and
// then clears it.
bool g_bKillDebugServer = false;
// While set, the game waits for a debugger; TickDebugger clears it on the first tick that finds
// the game not paused.
bool g_bWaitForDebuggerConnect = false;
// Stamped by TickDebugger and by each pass of the stopped loop.
int64_t g_DbgLastTickTime = 0;
// Where the UDP ping goes. It is freed with ZQ_Free in Debugger_Reset, and when it is null or
// empty no ping socket is made.
char* g_pszDebuggerIP = nullptr;
int32_t g_DebuggerIPPort = 0;

// Shared with the command switch (debugger_commands.cpp).
float g_DebugFpsSum = 0;
// Counts the running frames whose rate went into g_DebugFpsSum, so the sum divided by this count
// is their mean; paused ticks add to neither.
int32_t g_DebugFpsCount = 0;
// The latest error text for the debugger, replaced by ShowErrorToDebugger and freed by
// Debugger_Reset.
char* g_pszDebuggerErrorMsg = nullptr;

namespace {

// With port P in the header, Init tries P through P+4 and leaves g_DebuggerServerPort at the last
// port it tried.
constexpr int kPortAttempts = 5;
// The least gap between pings, in Timing_Time's units; DebuggerPingIP returns early on calls that
// come sooner.
constexpr int64_t kPingInterval = 500000;
constexpr int kBackgroundPollMs = 16;
// How long the stopped loop sleeps between polls.
constexpr int64_t kStoppedLoopSleep = 1000;

// Changed only by DebuggerSetConnected and Debugger_Reset; while it is set, TickDebugger will not
// kill the server.
bool s_bConnected = false;
// The ping socket's slot in the network socket pool, or -1 when there is none.
int g_IPSocket = -1;
// Set by a successful DebuggerCreateIPSocket and cleared by DebuggerDestroyIPSocket; while set,
// TickDebugger pings.
bool g_bDoPing = false;
// Zero means no ping has been sent yet, so the first call sends at once.
int64_t s_lastPing = 0;

// The background service thread while a modal dialog blocks the main thread.
struct BackgroundLoop {
    CThread thread;
    // Guards stop, which both threads touch only while holding this lock.
    Mutex mutex{"DebuggerBackground"};
    bool stop = false;
};
// Non-null only while the thread runs, which also stops a second thread from being started.
BackgroundLoop* s_background = nullptr;

// The server can exist with m_alive false, because the destructor clears the flag first, so both
// are checked.
bool ServerAlive() {
    return g_pServer != nullptr && g_pServer->m_alive;
}

// Polls, checks stop under the lock, then sleeps, so after stop is set the thread does at most one
// more poll before it exits.
void* BackgroundMain(CThread* thread) {
    auto* loop = static_cast<BackgroundLoop*>(thread->GetUserData());
    for (;;) {
        if (ServerAlive()) g_pServer->Process();
        {
            MutexLock lock(loop->mutex);
            if (loop->stop) break;
        }
        CThread::Sleep(kBackgroundPollMs);
    }
    return nullptr;
}

// Called when the client drops: it removes every breakpoint and resumes the game.
void ClientGone() {
    Debug_DeleteALLBreakPoints();
    Debug_StartStopTarget(false);
}

// Copies an empty string for null text, then enters the stopped loop, so the game waits while the
// debugger has the message.
void ShowErrorToDebugger(const char* text) {
    ZQ_Free(g_pszDebuggerErrorMsg);
    g_pszDebuggerErrorMsg = ZQStrDup(text != nullptr ? text : "");
    DebuggerMessageLoop();
}

} // namespace

// ---------------------------------------------------------------------------
// The server.

DbgServer::DbgServer(bool /*flag*/) : m_pServer(new zqServer(false)), m_alive(true) {}

DbgServer::~DbgServer() {
    // Cleared before the inner server is deleted, so ServerAlive already reports false during
    // teardown.
    m_alive = false;
    delete m_pServer;
}

bool DbgServer::Init() {
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        // Each later try moves the global itself up by one, so the port that worked is the one the
        // global holds and the one reported.
        if (attempt > 0) ++g_DebuggerServerPort;
        dbg_csol->Output("Creating Debugger server port:%d\n", g_DebuggerServerPort);
        if (m_pServer->Init(eSocketType_TCP, g_DebuggerServerPort, 1, true) == 0) {
            dbg_csol->Output("[DbgServer]%d\n", g_DebuggerServerPort);
            return true;
        }
    }
    return false;
}

void DbgServer::Process() {
    m_pServer->Process();
}

int DbgServer::GetBufferSize() const {
    return 65536; // the server's datagram buffer
}

// Does nothing unless a server is wanted and none exists yet. A server that fails to open is
// deleted, so g_pServer stays null and TickDebugger stays idle.
void Debug_InitRemoteInterface() {
    if (!g_bDebuggerServerWanted || g_pServer != nullptr) return;
    auto* server = new DbgServer(true);
    if (!server->Init()) {
        dbg_csol->Output("Debugger server could not be opened\n");
        delete server;
        return;
    }
    g_pServer = server;
}

bool Debugger_WaitsForConnection() {
    return g_bWaitForDebuggerConnect;
}

// ---------------------------------------------------------------------------
// Connection state.

bool DebuggerIsConnected() {
    return s_bConnected;
}

void DebuggerSetConnected(bool connected) {
    // Connecting destroys the ping socket, which stops the pings. Disconnecting turns room speed
    // sync back on and turns the profiler off, and the message prints only if a connection was up.
    if (connected) {
        DebuggerDestroyIPSocket();
        dbg_csol->Output("Debugger connected\n");
        s_bConnected = true;
        return;
    }
    if (s_bConnected) dbg_csol->Output("Debugger disconnected\n");
    s_bConnected = false;
    g_bRoomSpeedSync = true;
    g_Profiler.Enable(false);
}

// ---------------------------------------------------------------------------
// Steering.

void Debug_StartStopTarget(bool stop) {
    // Whether stopping or resuming, any pending step is cancelled by setting the step state back
    // to none (type -1).
    g_Profiler.Pause(stop);
    Run_Paused = stop;
    g_VMStep.type = -1;
    g_VMStep.line = -1;
    g_VMStep.script = nullptr;
    g_VMStep.stopNow = false;
}

void Debug_DoSingleStep(int type) {
    const char* script = nullptr;
    int32_t line = -1, depth = 0;
    // If the VM reports no position, the step starts from null, -1 and depth 0.
    if (!VM_DebugPosition(&script, &line, &depth)) {
        script = nullptr;
        line = -1;
        depth = 0;
    }
    g_VMStep.script = script;
    g_VMStep.line = line;
    g_VMStep.depth = depth;
    Run_Paused = false;
    // The type is set last, after the start position is recorded.
    g_VMStep.type = type;
}

void Debug_DeleteALLBreakPoints() {
    // The breakpoints are taken out of the code before the list is reset, so no patched
    // instruction is left behind once the list forgets it.
    VM::ClearBreakpointsFromMemory();
    VM::ResetBreakpoints();
}

// ---------------------------------------------------------------------------
// Service.

void DebuggerMessageLoopTick() {
    // Pumps the platform's messages as well as the server, so the window keeps being serviced
    // while the game is stopped.
    ProcessMessages();
    if (ServerAlive()) g_pServer->Process();
}

int DebuggerMessageLoop() {
    // Returns 1 when a single step was asked for, and 0 when the pause ended, the server died, or
    // the game stopped running while a room exists. Without a live server it returns 0 at once.
    if (!ServerAlive()) return 0;
    // Marks the game paused on entry, so the loop holds until a command resumes it or asks for a
    // step.
    Run_Paused = true;
    for (;;) {
        g_DbgLastTickTime = Timing_Time();
        DebuggerMessageLoopTick();
        if (g_VMStep.type >= 0) return 1;
        if (!ServerAlive() || !Run_Paused || (!Run_Running && Run_Room != nullptr)) return 0;
        Timing_Doze(kStoppedLoopSleep);
    }
}

void TickDebugger() {
    if (g_pServer == nullptr) return;
    ProfileRegion region(eProfile_Engine, eProfileRegion_TickDebugger);
    g_DbgLastTickTime = Timing_Time();
    VM::ClearBreakpointsFromMemory();
    if (g_pServer->m_alive) g_pServer->Process();
    // Writing the breakpoints back after the poll also installs any that this poll's commands set.
    VM::WriteBreakpointsToMemory();
    if (g_bWaitForDebuggerConnect && !Run_Paused) {
        g_bWaitForDebuggerConnect = false;
        Run_Paused = false;
    }
    if (g_bDoPing) DebuggerPingIP();
    // Only running frames add to the average.
    if (!Run_Paused) {
        g_DebugFpsSum += g_curRoomFPS;
        ++g_DebugFpsCount;
    }
    // While a debugger is connected the request waits for a later tick.
    if (!s_bConnected && g_bKillDebugServer) {
        dbg_csol->Output("Killing debug server\n");
        g_bKillDebugServer = false;
        Debug_DeleteALLBreakPoints();
        delete g_pServer;
        g_pServer = nullptr;
    }
}

// The profiler is paused even when no thread is started, and the stop function resumes it whether
// or not a thread ran, so the two calls come in pairs. A second start while a thread runs starts
// nothing.
void DebuggerRunBackgroundMessageLoop() {
    g_Profiler.Pause(true);
    if (s_background != nullptr || !ServerAlive()) return;
    auto* loop = new BackgroundLoop;
    loop->thread.SetMutex(&loop->mutex);
    // If the thread cannot start, the loop object is freed and s_background stays null.
    if (!loop->thread.Start(BackgroundMain, loop, CThread::ePriority_High)) {
        delete loop;
        return;
    }
    s_background = loop;
}

void DebuggerStopBackgroundMessageLoop() {
    g_Profiler.Pause(false);
    if (s_background == nullptr) return;
    {
        // The stop flag is set under the lock and the thread is joined before the loop is freed,
        // so the thread is gone before its memory is.
        MutexLock lock(s_background->mutex);
        s_background->stop = true;
    }
    s_background->thread.WaitForExit();
    delete s_background;
    s_background = nullptr;
}

// ---------------------------------------------------------------------------
// The ping to the development tools.

void DebuggerCreateIPSocket() {
    // With no address there is no socket.
    if (g_pszDebuggerIP == nullptr || g_pszDebuggerIP[0] == '\0') return;
    dbg_csol->Output("DebuggerCreateIPSocket\n");
    const int slot = AllocSocket();
    // The pool slot is taken first and is handed back if the UDP socket cannot be created.
    if (slot < 0) return;
    auto* socket = new zqSocket(eSocketType_UDP);
    socket->Create();
    if (socket->m_socket < 0) {
        delete socket;
        FreeSocket(slot);
        return;
    }
    socket->m_id = slot;
    g_SocketPool[slot].socket = socket;
    g_IPSocket = slot;
    g_bDoPing = true;
}

void DebuggerDestroyIPSocket() {
    // Returns quietly when there is neither a socket nor a ping.
    if (g_IPSocket < 0 && !g_bDoPing) return;
    dbg_csol->Output("DebuggerDestroyIPSocket %d\n", g_IPSocket);
    if (g_IPSocket >= 0) FreeSocket(g_IPSocket);
    g_IPSocket = -1;
    g_bDoPing = false;
}

void DebuggerPingIP() {
    const int64_t now = Timing_Time();
    // For example, with the last ping at 1000000 and an interval of 500000, a call at 1300000
    // returns early and any call from 1500000 on sends.
    if (s_lastPing != 0 && now - s_lastPing < kPingInterval) return;
    // The time is stamped before the socket checks, so a missing socket is tried again only after
    // the interval.
    s_lastPing = now;
    dbg_csol->Output("PingIP %s Port:%d\n", g_pszDebuggerIP != nullptr ? g_pszDebuggerIP : "",
                     g_DebuggerIPPort);
    zqSocket* socket = Network_SlotSocket(g_IPSocket);
    if (socket == nullptr || g_pszDebuggerIP == nullptr) return;
    static const char kPing[] = "VTS:Ping";
    // Sends the eight ping characters without the ending zero byte.
    const int sent = socket->SendUDPPacket(g_pszDebuggerIP, g_DebuggerIPPort, kPing, 8, true);
    dbg_csol->Output("---sent= %d\n", sent);
}

// ---------------------------------------------------------------------------
// Hooks and reset.

void Debugger_InstallHooks() {
    // Debugger_Reset later sets the server and debugger tables back to their defaults but leaves
    // g_VMDebugHooks as set here.
    g_debuggerHooks.consoleLine = Debug_BufferOutput;
    g_debuggerHooks.connected = DebuggerIsConnected;
    g_debuggerHooks.showError = ShowErrorToDebugger;
    g_serverDebugHooks.processDebugPacket = ProcessDebugPacket;
    g_serverDebugHooks.setConnected = DebuggerSetConnected;
    g_serverDebugHooks.clientGone = ClientGone;
    g_VMDebugHooks.serverExists = [] { return g_pServer != nullptr; };
    g_VMDebugHooks.messageLoop = DebuggerMessageLoop;
    g_VMDebugHooks.pauseProfiler = [] { g_Profiler.Pause(true); };
    g_VMDebugHooks.evaluateCondition = Debug_ExecuteBreakCondition;
    g_VMDebugHooks.writeOutput = Debug_WriteOutput;
    g_VMDebugHooks.writeSurfaceIds = Debug_WriteSurfaceIds;
    g_VMDebugHooks.writeErrorMessage = Debug_WriteErrorMessage;
    g_debuggerHooks.addTag = [](uint32_t kind, const char* text) { Debug_AddTag(kind, "%s", text); };
}

void Debugger_Reset() {
    // The background thread is stopped first, because it polls g_pServer, which is deleted next.
    DebuggerStopBackgroundMessageLoop();
    delete g_pServer;
    g_pServer = nullptr;
    g_bDebuggerServerWanted = false;
    g_bKillDebugServer = false;
    g_bWaitForDebuggerConnect = false;
    g_DbgLastTickTime = 0;
    s_bConnected = false;
    g_DebugFpsSum = 0;
    g_DebugFpsCount = 0;
    ZQ_Free(g_pszDebuggerErrorMsg);
    g_pszDebuggerErrorMsg = nullptr;
    DebuggerDestroyIPSocket();
    ZQ_Free(g_pszDebuggerIP);
    g_pszDebuggerIP = nullptr;
    g_DebuggerIPPort = 0;
    s_lastPing = 0;
    Debug_FreeTags();
    Debug_ResetOutput();
    Debug_FreeWatchState();
    g_serverDebugHooks = ServerDebugHooks{};
    g_debuggerHooks = DebuggerHooks{};
}
