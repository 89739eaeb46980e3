// The debugger link in the game's bytecode: corvane-runner plays
// assets/game-bytecode.ios in a window (SDL's offscreen driver) with
// "-debugserver", and this test is its debugger over 127.0.0.1. It reads the
// game structure, finds the scaler's Post-Draw (which runs every frame of
// the title) by name and by its place in the manifest's code order, sets a
// breakpoint at its first instruction, sees the game stop there, steps one
// line (the debug-information file beside the data file gives the lines),
// resumes, sees the next frame stop at the breakpoint again,
// clears it, lets the game run and ends the program as a closed window
// would. Every wait is for a packet or a line of the debug log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "network_loopback.h"
#include "temp_path.h"
#include "wait_event.h"

extern char** environ;

namespace {

constexpr uint32_t kMagic = 0xBE11C0DE;
constexpr char kEntry[] = "vtl_Object_obj_scaler_Draw_77";

std::string Request(uint32_t command, const std::string& args = "") {
    return Word(kMagic) + Word(44) + Word(static_cast<uint32_t>(16 + args.size())) + Word(command) + args;
}

// A reader over a reply; reads past its end give zeros and mark it bad.
struct Reader {
    const std::string& s;
    size_t at = 0;
    bool bad = false;
    uint32_t U32() {
        uint32_t w = 0;
        if (at + 4 > s.size()) {
            bad = true;
            return 0;
        }
        std::memcpy(&w, s.data() + at, 4);
        at += 4;
        return w;
    }
    uint64_t U64() {
        const uint64_t low = U32();
        return low | static_cast<uint64_t>(U32()) << 32;
    }
    std::string String() {
        const uint32_t n = U32();
        if (n == 0 || at + n > s.size()) {
            bad = true;
            return "";
        }
        std::string text = s.substr(at, n - 1);
        at += n;
        return text;
    }
    void Skip(size_t n) {
        if (at + n > s.size()) bad = true;
        at += n;
    }
};

// The code entries' names in the manifest's order: entry i is the i-th.
std::vector<std::string> ManifestCodeOrder() {
    std::ifstream in(ZQ_SOURCE_DIR "/games/corvane/assets/game.manifest");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("code ", 0) == 0) names.push_back(line.substr(5, line.find_first_of(" \t#", 5) - 5));
    return names;
}

class DebuggerInTheGame : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_fd >= 0) close(m_fd);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // The runner on the game's bytecode, its debug log and standard error
    // in files; the pid is the runner's own (the shell execs it).
    void Start() {
        m_log = TestTempPath("debugger_game.log");
        m_errors = TestTempPath("debugger_game.err");
        std::remove(m_log.c_str());
        const std::string command = std::string("exec env ASAN_OPTIONS=detect_leaks=0 '") +
                                    CORVANE_RUNNER_BINARY + "' -noaudio -debugserver -debugoutput '" + m_log +
                                    "' -game '" + GameBytecodePath() + "' >/dev/null 2>'" + m_errors + "'";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        ASSERT_EQ(posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }

    std::string Log() const {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool Exited() {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
        m_pid = -1;
        return true;
    }

    // One reply: its length word says how much follows.
    std::string Reply() {
        std::string head = Loopback_Recv(m_fd, 8, kArrivesMs);
        if (head.size() < 8) return head;
        uint32_t length = 0;
        std::memcpy(&length, head.data() + 4, 4);
        return length < 8 ? head : head + Loopback_Recv(m_fd, length - 8, kArrivesMs);
    }

    // The stopped state as the update command reports it: whether the game
    // stands stopped, and then the running code's handle and offset.
    struct State {
        bool stopped = false;
        uint64_t code = 0;
        uint32_t offset = 0;
    };
    bool Update(State* state) {
        if (!Loopback_SendAll(m_fd, Request(11, Word(0)))) return false;
        const std::string r = Reply();
        Reader in{r};
        in.Skip(8);
        if (in.U32() != 11) return false;
        state->stopped = in.U32() == 1;
        if (state->stopped) {
            in.Skip(4 + 8); // memory figure, u64 0
            state->code = in.U64();
            state->offset = in.U32();
        }
        return !in.bad;
    }
    // Asks until the game stands stopped (each answer is a packet of the
    // runner's, which it sends once per frame while running).
    State WaitForStop(const char* what) {
        State state;
        bool lost = false;
        WaitForEvent(what, [&] { return (lost = !Update(&state)) || state.stopped; });
        EXPECT_FALSE(lost) << what << "\n" << Log();
        return state;
    }

    void Breakpoint(uint64_t at, bool set) {
        // With new-generation data each entry carries a condition length,
        // which older data leaves unread at the packet's end: 0, no condition.
        ASSERT_TRUE(Loopback_SendAll(m_fd, Request(9, Word(1) + Word(static_cast<uint32_t>(at)) +
                                                          Word(static_cast<uint32_t>(at >> 32)) +
                                                          Word(set ? 1 : 0) + Word(0))));
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_log, m_errors;
};

TEST_F(DebuggerInTheGame, BreaksStepsAndResumesInTheScalersPostDraw) {
    ASSERT_NO_FATAL_FAILURE(Start());

    // The port the runner opened: the game's, or one of the next four (all
    // five taken by other programs is the end of this run).
    int port = 0;
    ASSERT_TRUE(WaitForEvent("the debugger server's port in the log", [&] {
        const std::string log = Log();
        const size_t at = log.find("[DbgServer]");
        if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
            port = std::atoi(log.c_str() + at + 11);
            return true;
        }
        return log.find("Debugger server could not be opened") != std::string::npos || Exited();
    }));
    ASSERT_GT(port, 0) << Log();
    m_fd = Loopback_Connect(port);
    ASSERT_GE(m_fd, 0);
    ASSERT_EQ(Loopback_Recv(m_fd, 18, kArrivesMs), std::string("VT:Forlan-Connect\0", 18));
    ASSERT_TRUE(Loopback_SendAll(m_fd, Word(0xCAFEBABE) + Word(0xDEADB00B) + Word(16) + Word(0)));
    ASSERT_EQ(Loopback_Recv(m_fd, 12, kArrivesMs).size(), 12u);

    // The game structure: the entry's index and bytecode in CODE, its
    // handle under its object's event in OBJ_.
    const std::vector<std::string> order = ManifestCodeOrder();
    int entry = -1;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == kEntry) entry = static_cast<int>(i);
    ASSERT_GE(entry, 0) << kEntry << " is not in the manifest";
    ASSERT_TRUE(Loopback_SendAll(m_fd, Request(2)));
    const std::string structure = Reply();
    Reader in{structure};
    in.Skip(8);
    ASSERT_EQ(in.U32(), 2u);
    in.Skip(12); // VER_, version, platform
    ASSERT_EQ(in.U32(), 0x434F4445u);
    const uint32_t blocks = in.U32();
    ASSERT_EQ(blocks, order.size());
    uint32_t codeLength = 0;
    for (uint32_t b = 0; b < blocks && !in.bad; ++b) {
        const uint32_t index = in.U32();
        const std::string name = in.String();
        const uint32_t n = in.U32();
        in.Skip((n + 3) / 4 * 4);
        EXPECT_EQ(name, index < order.size() ? order[index] : "") << index;
        if (name == kEntry) codeLength = n;
    }
    ASSERT_FALSE(in.bad);
    ASSERT_GT(codeLength, 4u) << "the entry is sent without its bytecode";
    ASSERT_EQ(in.U32(), 0x4F424A5Fu);
    uint64_t handle = 0;
    const uint32_t objects = in.U32();
    for (uint32_t o = 0; o < objects && !in.bad; ++o) {
        in.Skip(6 * 4);
        in.String();
        for (int kind = 0; kind < 15; ++kind) {
            const uint32_t events = in.U32();
            for (uint32_t e = 0; e < events && !in.bad; ++e) {
                in.U32(); // subtype
                const uint32_t index = in.U32();
                const uint64_t h = in.U64();
                if (in.String() == kEntry) {
                    EXPECT_EQ(index, static_cast<uint32_t>(entry));
                    handle = h;
                }
            }
        }
    }
    ASSERT_FALSE(in.bad);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(handle >> 63, 0u) << "named as compiled code, which takes no breakpoint";

    // The breakpoint stops the game at the entry's first instruction.
    Breakpoint(handle, true);
    const State hit = WaitForStop("the stop at the breakpoint");
    EXPECT_EQ(hit.code, handle);
    EXPECT_EQ(hit.offset, 0u);

    // One step into moves to the next line of the same entry (its first
    // line calls only a built-in).
    ASSERT_TRUE(Loopback_SendAll(m_fd, Request(6, Word(0))));
    const State stepped = WaitForStop("the stop after one step");
    EXPECT_EQ(stepped.code, handle);
    EXPECT_GT(stepped.offset, 0u);
    EXPECT_LT(stepped.offset, codeLength);

    // Resumed, the game finishes the frame and stops at the breakpoint in
    // the next one: the entry runs again from its start.
    ASSERT_TRUE(Loopback_SendAll(m_fd, Request(4)));
    const State again = WaitForStop("the stop in the next frame");
    EXPECT_EQ(again.code, handle);
    EXPECT_EQ(again.offset, 0u);

    // Cleared, the breakpoint stops nothing: the game runs frame after
    // frame (each answer comes from a frame's service of the link).
    Breakpoint(handle, false);
    ASSERT_TRUE(Loopback_SendAll(m_fd, Request(4)));
    int running = 0;
    for (int i = 0; i < 60; ++i) {
        State state;
        ASSERT_TRUE(Update(&state)) << Log();
        running += state.stopped ? 0 : 1;
    }
    EXPECT_EQ(running, 60);

    // The debugger goes, the game runs on, and a signal ends the program
    // at once with status 1.
    close(m_fd);
    m_fd = -1;
    ASSERT_TRUE(WaitForEvent("the debugger's going in the log",
                             [&] { return Log().find("Debugger disconnected\n") != std::string::npos; }));
    ASSERT_EQ(kill(m_pid, SIGTERM), 0);
    int status = -1;
    ASSERT_EQ(waitpid(m_pid, &status, 0), m_pid);
    m_pid = -1;
    std::ifstream errors(m_errors);
    std::stringstream text;
    text << errors.rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << text.str();
    // No error of the program's own; the window system's client library
    // may say that the session has no runtime folder, which is the
    // machine's, not the game's.
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("XDG_RUNTIME_DIR") != std::string::npos) continue;
        EXPECT_EQ(line.find("rror"), std::string::npos) << text.str();
    }
}

} // namespace
