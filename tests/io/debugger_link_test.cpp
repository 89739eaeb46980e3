// The debugger link over loopback: a plain POSIX client connects to the
// server that "-debugserver" opens, stops and resumes the game, sends
// unknown, batched and hostile commands, collects output and tags through
// the ping, sets a breakpoint in assembled bytecode, sees it hit, steps into
// the call it stands on, steps loaded code by its source lines, and resumes
// the game by going away. Every wait is bounded; only 127.0.0.1 is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bytecode_asm.h"
#include "bytecode_game.h"
#include "console_capture.h"
#include "core/base/console.h"
#include "core/base/debugger_hooks.h"
#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_settings.h"
#include "core/values/code.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/script.h"
#include "debug_info_file.h"
#include "game_data_writer.h"
#include "io/debugger.h"
#include "io/network/socket.h"
#include "lined_code.h"
#include "lined_source.h"
#include "model/datafile/game_file.h"
#include "network_loopback.h"
#include "vm/breakpoints.h"
#include "vm/bytecode.h"
#include "vm/debug_hooks.h"
#include "vm/machine.h"
#include "wait_event.h"
#include "world/run/debug_info.h"

namespace {

std::string Request(uint32_t command, const std::string& args = "") {
    return Word(kDebugMagic) + Word(kDebugHeaderSize) + Word(static_cast<uint32_t>(16 + args.size())) +
           Word(command) + args;
}

uint32_t WordIn(const std::string& s, size_t offset) {
    uint32_t w = 0;
    if (offset + 4 <= s.size()) std::memcpy(&w, s.data() + offset, 4);
    return w;
}

class DebuggerLinkTest : public QuietTest {
protected:
    void TearDown() override {
        for (int fd : m_fds) close(fd);
        Debugger_Reset();
        VM_DebugReset();
        Debugger_InstallHooks();
        g_isNimbar = false;
        Run_Paused = false;
    }

    // Opens the server as "-debugserver" asks, on a port found free.
    void OpenServer() {
        int port = 0;
        Loopback_OnFreePort(false, &port, [](int at) {
            g_DebuggerServerPort = at;
            g_bDebuggerServerWanted = true;
            Debug_InitRemoteInterface();
            return g_pServer != nullptr && g_DebuggerServerPort == at ? 0 : (Debugger_Reset(), -1);
        });
        ASSERT_NE(g_pServer, nullptr);
        m_port = g_DebuggerServerPort;
    }

    // `n` bytes from the client's side while the link is serviced (what
    // came, short only when the test hangs).
    static std::string RecvPumping(int fd, size_t n) {
        std::string got;
        std::vector<char> chunk(1 << 16);
        WaitForEvent(
            "debugger reply", [&] { return got.size() >= n; },
            [&] {
                TickDebugger();
                const ssize_t r =
                    recv(fd, chunk.data(), std::min(chunk.size(), n - got.size()), MSG_DONTWAIT);
                if (r > 0) got.append(chunk.data(), static_cast<size_t>(r));
            });
        return got;
    }

    static void Pump(int n) {
        for (int i = 0; i < n; ++i) {
            TickDebugger();
            Timing_Doze(500);
        }
    }

    // A client that has passed the handshake.
    int Client() {
        const int fd = Loopback_Connect(m_port);
        EXPECT_GE(fd, 0);
        m_fds.push_back(fd);
        EXPECT_EQ(RecvPumping(fd, 18), std::string("VT:Forlan-Connect\0", 18));
        EXPECT_TRUE(Loopback_SendAll(fd, Word(0xCAFEBABE) + Word(0xDEADB00B) + Word(16) + Word(0)));
        EXPECT_EQ(RecvPumping(fd, 12).size(), 12u);
        EXPECT_TRUE(DebuggerIsConnected());
        return fd;
    }

    // One reply: its length word says how much follows.
    static std::string Reply(int fd) {
        std::string head = RecvPumping(fd, 8);
        if (head.size() < 8) return head;
        return head + RecvPumping(fd, WordIn(head, 4) - 8);
    }

    int m_port = 0;
    std::vector<int> m_fds;
};

TEST_F(DebuggerLinkTest, OnlyWhenAskedAndATakenPortMovesToTheNext) {
    g_bDebuggerServerWanted = false;
    Debug_InitRemoteInterface();
    EXPECT_EQ(g_pServer, nullptr);

    int taken = 0;
    const int listener = Loopback_Listen(&taken);
    ASSERT_GE(listener, 0);
    m_fds.push_back(listener);
    g_DebuggerServerPort = taken;
    g_bDebuggerServerWanted = true;
    Debug_InitRemoteInterface();
    ASSERT_NE(g_pServer, nullptr);
    EXPECT_GT(g_DebuggerServerPort, taken);
    EXPECT_LE(g_DebuggerServerPort, taken + 4);
    EXPECT_NE(
        std::string(console.Text()).find("Creating Debugger server port:" + std::to_string(taken) + "\n"),
        std::string::npos);
}

TEST_F(DebuggerLinkTest, SteersAndAnswersTheCommandTable) {
    OpenServer();
    const int fd = Client();

    // Each request is carried out by the tick that reads it, however many
    // ticks a loaded machine takes to hand it over.
    ASSERT_TRUE(Loopback_SendAll(fd, Request(3)));
    ASSERT_TRUE(WaitForEvent(
        "the game paused", [] { return Run_Paused; }, [] { Pump(1); }));
    ASSERT_TRUE(Loopback_SendAll(fd, Request(4)));
    ASSERT_TRUE(WaitForEvent(
        "the game resumed", [] { return !Run_Paused; }, [] { Pump(1); }));

    // Unknown numbers print their line and send nothing.
    for (uint32_t command : {5u, 0u, 22u}) ASSERT_TRUE(Loopback_SendAll(fd, Request(command)));
    ASSERT_TRUE(WaitForEvent(
        "the unknown commands' lines",
        [&] { return std::string(console.Text()).find("unknown command 22") != std::string::npos; },
        [] { Pump(1); }));
    for (const char* n : {"5", "0", "22"})
        EXPECT_NE(std::string(console.Text())
                      .find(std::string("ProcessDebugPacket called with unknown command ") + n),
                  std::string::npos);

    struct Case {
        const char* name;
        std::string request;
        std::string reply;
    } cases[] = {
        {"selected instance", Request(15), Word(kDebugMagic) + Word(16) + Word(15) + Word(0xFFFFFFFF)},
        {"empty batch", Request(19, Word(0)), Word(kDebugMagic) + Word(16) + Word(19) + Word(0)},
        {"batch of one", Request(19, Word(1) + Word(15)),
         Word(kDebugMagic) + Word(24) + Word(19) + Word(1) + Word(15) + Word(0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Loopback_SendAll(fd, c.request));
        EXPECT_EQ(Reply(fd), c.reply);
    }

    // Hostile requests send nothing: a batch count the packet cannot hold,
    // a batch that ends early, a step without its type. The next request is
    // answered as ever.
    for (const std::string& bad :
         {Request(19, Word(0x7FFFFFFF)), Request(19, Word(2) + Word(15)), Request(6), Request(9, Word(1000)),
          Request(19, Word(2) + Word(1) + Word(9) + Word(0) + Word(1))})
        ASSERT_TRUE(Loopback_SendAll(fd, bad));
    ASSERT_TRUE(Loopback_SendAll(fd, Request(15)));
    EXPECT_EQ(Reply(fd), cases[0].reply);
    EXPECT_FALSE(Run_Paused);
}

TEST_F(DebuggerLinkTest, PingCarriesOutputTagsAndTheProfile) {
    g_isNimbar = true;
    OpenServer();
    const int fd = Client();
    for (int i = 0; i < kMaxDebugTags + 1; ++i) Debug_AddTag(eTagName_Message, "tag %d", i);
    Debug_AddTag(std::string(600, 'x').c_str(), 4); // through the core's hook, cut to 511
    const std::string warning = "Tag name array exceeds max length of 4096 per frame";
    const std::string text = console.Text();
    EXPECT_NE(text.find(warning), std::string::npos);
    EXPECT_EQ(text.find(warning), text.rfind(warning));   // once
    g_debuggerHooks.consoleLine("hello from the game\n"); // what the console hands every line

    ASSERT_TRUE(Loopback_SendAll(fd, Request(1, Word(0x1234) + Word(0))));
    const std::string r = Reply(fd);
    ASSERT_GE(r.size(), 40u);
    EXPECT_EQ(WordIn(r, 8), 1u);       // command
    EXPECT_EQ(WordIn(r, 12), 0u);      // running
    EXPECT_EQ(WordIn(r, 16), 0x1234u); // the ping word echoed
    size_t at = 20 + 4 + 4 + 4 + 8;    // fps, fps of the last second, memory, u64 0
    uint16_t tags = 0;
    std::memcpy(&tags, r.data() + at, 2);
    EXPECT_EQ(tags, kMaxDebugTags);
    at += 2;
    for (int i = 0; i < kMaxDebugTags; ++i) {
        at += 2;
        at += 4 + WordIn(r, at);
    }
    const uint32_t outputLength = WordIn(r, at);
    const std::string output = r.substr(at + 4, outputLength);
    EXPECT_NE(output.find("hello from the game\n"), std::string::npos);
    EXPECT_EQ(output.back(), '\0');
    EXPECT_EQ(WordIn(r, at + 4 + outputLength), 0u); // no profiled frame
    EXPECT_EQ(at + 8 + outputLength, r.size());
    EXPECT_EQ(Debug_TagCount(), 0);
}

TEST_F(DebuggerLinkTest, AReplyLargerThanTheSocketTakesArrivesWhole) {
    g_isNimbar = true;
    OpenServer();
    const int fd = Client();
    const std::string text(kMaxDebugTagChars, 't');
    for (int i = 0; i < kMaxDebugTags; ++i) Debug_AddTag(eTagName_GameFlow, "%s", text.c_str());
    ASSERT_TRUE(Loopback_SendAll(fd, Request(1, Word(7) + Word(0))));
    const std::string r = Reply(fd); // some of it goes on later polls
    ASSERT_GT(r.size(), 2u << 20);
    EXPECT_EQ(WordIn(r, 4), r.size());
    // The last tag's text ends with its NUL right before the output string.
    const size_t output = r.size() - 4 - 4 - 1; // profile word, output length, its NUL
    EXPECT_EQ(r.substr(output - 1 - kMaxDebugTagChars, kMaxDebugTagChars), text);
}

TEST_F(DebuggerLinkTest, PingsTheToolsUntilADebuggerConnects) {
    OpenServer();
    int toolsPort = 0;
    const int tools = Loopback_Udp(&toolsPort);
    ASSERT_GE(tools, 0);
    m_fds.push_back(tools);
    DebuggerCreateIPSocket(); // no address: nothing
    EXPECT_EQ(Loopback_RecvFrom(tools, 50), "");
    g_pszDebuggerIP = ZQStrDup("127.0.0.1");
    g_DebuggerIPPort = toolsPort;
    DebuggerCreateIPSocket();
    TickDebugger();
    EXPECT_EQ(Loopback_RecvFrom(tools, kArrivesMs), Framed("VTS:Ping"));
    Client(); // connecting stops the ping
    EXPECT_NE(std::string(console.Text()).find("DebuggerDestroyIPSocket"), std::string::npos);
    // A slow handshake may have let more pings out before it: the console
    // names each one sent, and each is read (however late a loaded machine
    // hands it over) before a ping interval later none follows.
    const std::string text = console.Text();
    int sent = 0;
    for (size_t at = text.find("---sent= "); at != std::string::npos; at = text.find("---sent= ", at + 1))
        sent += text[at + 9] != '-' ? 1 : 0;
    for (int i = 1; i < sent; ++i) EXPECT_EQ(Loopback_RecvFrom(tools, kArrivesMs), Framed("VTS:Ping")) << i;
    Timing_Doze(600000);
    TickDebugger();
    EXPECT_EQ(Loopback_RecvFrom(tools, 50), "");
}

TEST_F(DebuggerLinkTest, BackgroundLoopAnswersDuringAModalDialog) {
    OpenServer();
    const int fd = Client();
    DebuggerRunBackgroundMessageLoop();
    ASSERT_TRUE(Loopback_SendAll(fd, Request(15)));
    // No tick on this thread: the background thread answers.
    std::string got = Loopback_Recv(fd, 16, kArrivesMs);
    DebuggerStopBackgroundMessageLoop();
    EXPECT_EQ(got, Word(kDebugMagic) + Word(16) + Word(15) + Word(0xFFFFFFFF));
}

TEST_F(DebuggerLinkTest, ASecondDebuggerIsRefusedAndQuitClosesTheServer) {
    OpenServer();
    const int fd = Client();
    const int second = Loopback_Connect(m_port);
    ASSERT_GE(second, 0);
    m_fds.push_back(second);
    EXPECT_EQ(RecvPumping(second, 6), "VT:BYE");
    ASSERT_TRUE(Loopback_SendAll(fd, Request(20)));
    Pump(10);
    EXPECT_NE(g_pServer, nullptr); // still connected
    close(fd);
    m_fds.erase(m_fds.begin());
    EXPECT_TRUE(WaitForEvent(
        "server closed", [] { return g_pServer == nullptr; }, [] { Pump(1); }));
    EXPECT_NE(std::string(console.Text()).find("Killing debug server\n"), std::string::npos);
}

// The game's code: line 3 calls script 0 (as one code entry of the game).
const char kMain[] = "push.d 1\nconv.d.v\ncall.i 100000 0\nadd.v.v\npush.d 10\nconv.d.v\nadd.v.v\n";

TEST_F(DebuggerLinkTest, BreakpointHitStepIntoAndDisconnectResumes) {
    OpenServer();
    const int fd = Client();

    // One loaded code block with a debug pair per line.
    const std::string mainText = kMain, calleeText = "push.d 7\nconv.d.v\nret.v\n";
    std::unique_ptr<CCode> code = LinedCode("main", mainText);
    std::unique_ptr<CCode> callee = LinedCode("callee", calleeText);
    const VMBuffer* buffer = code->m_pVM;
    const std::vector<uint32_t> words = bc::AssembleWords(kMain);
    CScript script("callee");
    script.m_pCode = callee.get();
    CScript* scripts[] = {&script};
    Script_Main_items = scripts;
    Script_Main_number = 1;
    CCode* entries[] = {code.get(), callee.get()};
    g_ppCodeEntries = entries;
    g_nCodeCurrEntry = 2;
    const uint64_t callAt = reinterpret_cast<uintptr_t>(buffer->m_pBuffer + 16);

    // The machine's stops, as the link's loop sees them.
    static std::atomic<int> stops{0};
    static std::string stoppedIn;
    stops = 0;
    stoppedIn.clear();
    g_VMDebugHooks.messageLoop = [] {
        ++stops;
        stoppedIn = g_pCurrentExec->Name();
        return DebuggerMessageLoop();
    };

    ASSERT_TRUE(Loopback_SendAll(fd, Request(9, Word(1) + Word(static_cast<uint32_t>(callAt)) +
                                                    Word(static_cast<uint32_t>(callAt >> 32)) + Word(1))));
    ASSERT_TRUE(WaitForEvent(
        "breakpoint set", [] { return VM::BreakpointCount() != 0; }, [] { Pump(1); }));
    ASSERT_EQ(VM::BreakpointCount(), 1);

    // The client: waits for the stop, asks for a step into the call, waits
    // for the stop in the callee, then goes away. Each stop is awaited by
    // the machine's own count of stops (a status asked too early would
    // still report the stop before), then seen through the link.
    std::thread client([&] {
        auto stopped = [&](int count) {
            if (!WaitForEvent("stop of the machine", [count] { return stops.load() >= count; })) return false;
            uint32_t request = 0;
            bool lost = false;
            const bool seen = WaitForEvent("stop reported by the link", [&] {
                if (!Loopback_SendAll(fd, Request(1, Word(request++) + Word(0)))) return lost = true;
                std::string head = Loopback_Recv(fd, 8, kArrivesMs);
                if (head.size() < 8) return lost = true;
                std::string body = Loopback_Recv(fd, WordIn(head, 4) - 8, kArrivesMs);
                return WordIn(body, 4) == 1;
            });
            return seen && !lost;
        };
        if (!stopped(1)) return;
        Loopback_SendAll(fd, Request(6, Word(0)));
        if (!stopped(2)) return;
        close(fd);
    });
    m_fds.clear();

    ZQObjectBase* self = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
    RValue result = RValue_Undefined();
    VM::Exec(code.get(), self, self, &result, nullptr, 0, nullptr, 0, nullptr);
    client.join();
    FREE_RValue(&result);
    ZQObjectBase::Free(self);

    EXPECT_EQ(stops.load(), 2); // the breakpoint, then the step
    EXPECT_FALSE(Run_Paused);   // the disconnect let the game go on
    EXPECT_EQ(VM::BreakpointCount(), 0);
    EXPECT_EQ(words[4], [&] {
        uint32_t w;
        std::memcpy(&w, buffer->m_pBuffer + 16, 4);
        return w;
    }()); // the call's own word is back
    EXPECT_NE(std::string(console.Text()).find("Debugger disconnected\n"), std::string::npos);
    EXPECT_EQ(stoppedIn, "callee");
    script.m_pCode = nullptr;
    Script_Main_items = nullptr;
    Script_Main_number = 0;
    g_ppCodeEntries = nullptr;
    g_nCodeCurrEntry = 0;
}

// Code loaded from a data file, with the debug-information file read first
// as the start-up reads it, carries the file's line table and text: a step
// from a breakpoint on a line's first instruction stops at the first
// instruction of the next line, over the rest of its own, and the next step
// at the line after. Without the file the same step moves one instruction.
TEST_F(DebuggerLinkTest, LoadedCodeStepsByItsSourceLines) {
    const LinedSource source = LinedSourceOf({
        {"1 + 2;", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nadd.v.v\npopz.v\n"},
        {"3;", "push.d 3\nconv.d.v\npopz.v\n"},
        {"4;", "push.d 4\nconv.d.v\npopz.v\n"},
    });
    wad::BytecodeGame game;
    game.scripts = {{"scr_lines", source.code + "push.d 0\nconv.d.v\nret.v\n"}};
    wad::GameDataWriter data;
    std::string error;
    ASSERT_TRUE(wad::WriteBytecodeGame(data, game, &error)) << error;
    std::vector<uint8_t> image = data.Build();
    wad::GameDataWriter debug;
    wad::DebugInfoFields fields;
    fields.words = {source.lines};
    fields.scriptTexts = {source.text};
    wad::WriteDebugInfo(debug, fields);
    const std::vector<uint8_t> debugFile = debug.Build();

    // The step's stops, by the offset the machine stands at; the client
    // reads only their count.
    static std::vector<int32_t> offsets;
    static std::atomic<size_t> stops{0};
    g_VMDebugHooks.messageLoop = [] {
        offsets.push_back(g_pCurrentExec->currentOffset);
        ++stops;
        return DebuggerMessageLoop();
    };
    auto* block = static_cast<uint8_t*>(ZQ_AllocNoClear(debugFile.size()));
    std::memcpy(block, debugFile.data(), debugFile.size());
    ASSERT_TRUE(LoadDebugInfo(block, static_cast<unsigned>(debugFile.size())));
    // No compiled game: the file's code is bytecode, as corvane-runner runs it.
    g_fZQC = false;
    ASSERT_TRUE(GetResolution(image.data(), image.size())) << GameData_LastError();
    ASSERT_TRUE(LoadGameData(image.data(), image.size())) << GameData_LastError();
    OpenServer();
    for (const bool withLines : {true, false}) {
        SCOPED_TRACE(withLines ? "with the debug-information file" : "without it");
        if (!withLines) DebugInfo_Free();
        CCode code(0, false);
        ASSERT_NE(code.m_pVM, nullptr);
        EXPECT_EQ(code.m_pVMDebugInfo != nullptr, withLines);
        EXPECT_STREQ(code.GetText(), withLines ? source.text.c_str() : nullptr);
        const int fd = Client();
        const uint64_t start = reinterpret_cast<uintptr_t>(code.m_pVM->m_pBuffer);
        // The data is of the newer generation: each entry carries a
        // condition's length, 0 for none.
        ASSERT_TRUE(Loopback_SendAll(fd, Request(9, Word(1) + Word(static_cast<uint32_t>(start)) +
                                                        Word(static_cast<uint32_t>(start >> 32)) + Word(1) +
                                                        Word(0))));
        ASSERT_TRUE(WaitForEvent(
            "breakpoint set", [] { return VM::BreakpointCount() != 0; }, [] { Pump(1); }));

        // The client: at each stop (seen by the machine's count, then by the
        // link's status) one step over, then away.
        offsets.clear();
        stops = 0;
        std::thread client([&] {
            for (size_t stop = 1; stop <= 3; ++stop) {
                if (!WaitForEvent("stop of the machine", [stop] { return stops.load() >= stop; })) break;
                uint32_t request = 0;
                const bool seen = WaitForEvent("stop reported by the link", [&] {
                    if (!Loopback_SendAll(fd, Request(1, Word(request++) + Word(0)))) return true;
                    std::string head = Loopback_Recv(fd, 8, kArrivesMs);
                    if (head.size() < 8) return true;
                    return WordIn(Loopback_Recv(fd, WordIn(head, 4) - 8, kArrivesMs), 4) == 1;
                });
                if (!seen || stop == 3) break;
                Loopback_SendAll(fd, Request(6, Word(1)));
            }
            close(fd);
        });
        m_fds.clear();
        ZQObjectBase* self = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
        RValue result = RValue_Undefined();
        VM::Exec(&code, self, self, &result, nullptr, 0, nullptr, 0, nullptr);
        client.join();
        FREE_RValue(&result);
        ZQObjectBase::Free(self);
        ASSERT_TRUE(WaitForEvent(
            "the debugger's going", [] { return !DebuggerIsConnected(); }, [] { Pump(1); }));

        const std::vector<int32_t> byLine = {0, static_cast<int32_t>(source.lines[2]),
                                             static_cast<int32_t>(source.lines[4])};
        const std::vector<int32_t> byInstruction = {0, 12, 16};
        EXPECT_EQ(offsets, withLines ? byLine : byInstruction);
    }
}

} // namespace
