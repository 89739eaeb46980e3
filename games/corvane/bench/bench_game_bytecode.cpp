// The cost of bytecode: the game's step time when its code runs through the
// interpreter (game-bytecode.ios, the runtime alone) against its compiled
// code (game.ios with the game's record installed), on one recorded game.
//
// The scripted player of the whole-game test plays the seeded game once,
// compiled, in this process, and the runtime's recorder writes its input.
// Then rounds replay that recording through both forms in turn (the first
// form alternates from round to round, so that a load on the machine that
// comes and goes falls on both), each in a fresh start of the game, headless
// (no window: the frames are drawn on Mesa's software renderer through a
// headless EGL context, as the game's tests draw, at the program's 1280 x 720
// application surface, since the player's Pre-Draw turns the sprite its
// collisions follow). Both forms must visit the same rooms and spend the
// same number of steps in the game room, or the figures compare two games
// and the program fails. Printed: each round's mean microseconds per step of
// the game room for each form and their ratio, the median of each form, the
// ratio of the medians and the spread of the rounds' ratios.
//
//   build/release/bench/bench_game_bytecode [--rounds N] [--recording FILE]
//                                           [--only compiled|bytecode]
//
// With --recording FILE the input comes from FILE (as written by "-record"
// or by an earlier run, which keeps it there when FILE does not exist yet);
// --only plays one form alone, under a profiler.
//
// Times are this thread's CPU time (ThreadClock below), so that the time a
// step waits for a core on a loaded machine counts in neither form.
//
// Both forms do the same work: at every 500th game-room step the same
// surfaces (the application surface and the scaler's, both 1280 x 720) and
// the same number of instances, and the renderer's share of a profile of
// each form differs by under 2%. Built-ins that write no result (actions
// such as window_set_size or draw_clear; the game reads none of theirs)
// gave undefined to compiled code and 0 to bytecode; both now give
// undefined, but that changed no figure. An earlier reading of 0.20 (the
// compiled form five times slower in every pass, wall-clock times on a
// machine loaded 27 deep) does not come back: the code it was measured on
// gives 1.08 here, so the load, not the game, made it.
//
// Where the time goes (`perf record -e cpu-clock` of the release build, one
// replay of each form alone, about 36,000 samples each): 94% of either
// form's time is Mesa's software renderer drawing the 1280 x 720 frames (76%
// in the code it compiles for its shaders and rasteriser, 18% in
// swrast_dri), 1.6% the C library, 1.2% the kernel, and this program 1.6%
// (compiled) or 2.2% (bytecode): the runtime and the game's code, about 1.5
// times as much from bytecode. Of the bytecode form's 2.2%, the interpreter
// takes a third: the dispatch loop (VM::ExecRelease) 14%, a locals object
// made and freed for every event run (VM_NewLocals, VM_FreeLocals) 3%,
// built-in calls through the library call step (DoCallLibrary) 2%, value
// pushes, pops, conversions and branches most of the rest; the step's passes
// and event dispatch (DoAStep, HasEventRecursive, HandleStep) 9% and the
// draw events' dispatch (RunDrawEvent) 6%.
//
// Measured here (3 rounds, CPU times, a machine loaded about 20 deep on 8
// cores): the bytecode form took 1.02 times the compiled form's step
// (rounds 0.96 to 1.08; medians 17.5 ms against 17.0 ms a step), the Draw
// pass 1.02 times, the update passes (Input to Particles) 1.37 times (240 us
// against 175 us). The goal (at most 1.5 times) is met, and by the update
// passes, where the game's code is most of the work, it would be met even
// without the renderer's time. What stands between the bytecode and the
// compiled code's own speed is the dispatch loop and the per-event locals
// object; the frames' rasterising dwarfs both.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/random.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/values/rvalue.h"
#include "engine/main_loop.h"
#include "engine/room_transitions.h"
#include "engine/runtime.h"
#include "engine/step.h"
#include "game/game_code.h"
#include "game_session.h"
#include "platform/hook_install.h"
#include "scripted_player.h"
#include "world/input/input_recording.h"

namespace {

constexpr uint32_t kSeed = 1;
constexpr int kWindowWidth = 1280, kWindowHeight = 720;
constexpr int kTitle = 0, kHowToPlay = 1, kGameRoom = 2, kWinRoom = 3;
constexpr int kEnter = 13;
// A game that has not ended by then has gone astray.
constexpr int kStepLimit = 40000;

// `randomize` seeds the generator with kSeed in both forms: the compiled
// code calls the built-in through the id the name bound to, as the
// bytecode does, so replacing the routine behind the name serves both.
BUILTIN(FixedRandomize) {
    InitRandom(kSeed);
    result = RValue_Real(0);
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_game_bytecode: %s\n", what.c_str());
    std::fflush(nullptr);
    // Without tearing the game down: a failure leaves the process at once.
    _exit(1);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game loaded in this process from one of its two data files, as the
// game's tests load it (games/corvane/tests/game_session.h), from a fresh
// runtime; the bytecode form without the game's record, so that every code
// entry runs through the interpreter, as in corvane-runner.
class GameSession {
public:
    GameSession(bool compiled) : m_gl(kWindowWidth, kWindowHeight) {
        if (!m_gl.Ok()) Fail("no headless GL context: " + m_gl.Error());
        Runtime_ResetAll(RuntimeReset::Fresh);
        Platform_InstallHooks();
        const std::string path =
            std::string(ZQ_GAME_ASSETS_DIR) + (compiled ? "/game.ios" : "/game-bytecode.ios");
        m_image = ReadFile(path);
        const std::string failed = GameSession_Load(m_gl, m_image, path, compiled);
        if (!failed.empty()) Fail(failed);
        if (!Function_Replace("randomize", FixedRandomize)) Fail("no built-in randomize");
        // Drawn as the program draws, at its window's size.
        Draw_Automatic = true;
        g_ApplicationWidth = kWindowWidth;
        g_ApplicationHeight = kWindowHeight;
    }
    ~GameSession() { GameSession_Close(true); }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    static void OpenInputFile(const std::string& path, bool playback) {
        if (!GameSession_OpenInputFile(path, playback)) Fail("cannot open " + path);
    }

private:
    HeadlessGL m_gl;
    std::vector<uint8_t> m_image;
};

void Tap(int key) {
    GameSession_PressKey(key);
    SingleStep();
    GameSession_ReleaseKey(key);
    SingleStep();
}
void Steps(int n) {
    for (int i = 0; i < n; ++i) SingleStep();
}

// The scripted player's game on the compiled code, its input recorded to
// `path`: the title, how-to-play, the game room to the finished picture, the
// win room and the title again, as the whole-game test plays it.
void Record(const std::string& path) {
    GameSession game(true);
    GameSession::OpenInputFile(path, false);
    StartGame();
    if (Current_Room != kTitle) Fail("the game does not start on the title");
    Steps(4);
    Tap(kEnter);
    Steps(8);
    Tap(kEnter);
    if (Current_Room != kGameRoom) Fail("the recording did not reach the game room");
    for (int steps = 0; Current_Room == kGameRoom && steps < kStepLimit; ++steps) {
        const std::vector<CInstance*> player = GameSession_InstancesOf(OBJ_player);
        HoldPlayerMove(
            DecidePlayerMove(player.empty() ? nullptr : player.front(), GameSession_InstancesOf(OBJ_enemy)));
        SingleStep();
    }
    HoldPlayerMove(PlayerMove{});
    if (Current_Room != kWinRoom) Fail("the scripted player did not complete the picture");
    Steps(30);
    Tap(kEnter);
    Steps(22);
    GameSession_CloseInputFile();
}

// The step's passes as the step observer names them, in the step's order
// (engine/step.h); each pass's time runs to the start of the next, and the
// last's (the list changes after the scroll) to the end of the step, through
// the frame's finish.
constexpr int kPasses = static_cast<int>(EStepPass::ApplyChanges) + 1;
constexpr const char* kPassNames[kPasses] = {"DeltaTime",
                                             "Collector",
                                             "RenderState",
                                             "LoadGame",
                                             "Input",
                                             "Resize",
                                             "Animate",
                                             "LayerScroll",
                                             "BeginStep",
                                             "Networking",
                                             "TimeLine",
                                             "Alarm",
                                             "Keyboard",
                                             "Joystick",
                                             "Mouse",
                                             "Step",
                                             "Movement",
                                             "Other",
                                             "Async",
                                             "Collision",
                                             "EndStep",
                                             "Particles",
                                             "RemoveMarked",
                                             "Draw",
                                             "ScrollBackground",
                                             "ApplyChanges + frame finish"};

// The time this thread ran, not the time that passed: on a loaded machine
// a step's wall time also holds the time it waited for a core, which comes
// and goes with the other processes and can fall on one form more than the
// other. Mesa draws on this thread (LP_NUM_THREADS=0, set in main), so its
// rasterising is counted too.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(static_cast<rep>(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};
using Clock = ThreadClock;
double g_passSeconds[kPasses];
int g_lastPass = -1;
Clock::time_point g_lastPassStart;
bool g_timing = false;

void OnPass(EStepPass pass) {
    if (!g_timing) return;
    const Clock::time_point now = Clock::now();
    if (g_lastPass >= 0)
        g_passSeconds[g_lastPass] += std::chrono::duration<double>(now - g_lastPassStart).count();
    g_lastPass = static_cast<int>(pass);
    g_lastPassStart = now;
}

// One form's replay of the recording: the rooms it entered and, over the
// game room's steps, the time of the whole step and of each pass.
struct Replay {
    std::vector<int> rooms; // each room entered, in order
    int gameRoomSteps = 0;
    double gameRoomSeconds = 0;
    double passSeconds[kPasses] = {};
    double MicrosecondsPerStep() const {
        return gameRoomSteps > 0 ? gameRoomSeconds * 1e6 / gameRoomSteps : 0;
    }
    double PassMicroseconds(int pass) const {
        return gameRoomSteps > 0 ? passSeconds[pass] * 1e6 / gameRoomSteps : 0;
    }
};

Replay Play(const std::string& recording, bool compiled) {
    GameSession game(compiled);
    GameSession::OpenInputFile(recording, true);
    Replay r;
    std::fill(std::begin(g_passSeconds), std::end(g_passSeconds), 0.0);
    Step_SetObserver(&OnPass);
    StartGame();
    r.rooms.push_back(Current_Room);
    for (int step = 0; !IO_Playback_Ended(); ++step) {
        if (step == kStepLimit) Fail(std::string(compiled ? "compiled" : "bytecode") + " form went astray");
        const bool inGame = Current_Room == kGameRoom;
        g_timing = inGame;
        g_lastPass = -1;
        const Clock::time_point start = Clock::now();
        SingleStep();
        if (inGame) {
            const Clock::time_point end = Clock::now();
            r.gameRoomSeconds += std::chrono::duration<double>(end - start).count();
            if (g_lastPass >= 0)
                g_passSeconds[g_lastPass] += std::chrono::duration<double>(end - g_lastPassStart).count();
            ++r.gameRoomSteps;
        }
        if (Current_Room != r.rooms.back()) r.rooms.push_back(Current_Room);
    }
    g_timing = false;
    Step_SetObserver(nullptr);
    std::copy(std::begin(g_passSeconds), std::end(g_passSeconds), std::begin(r.passSeconds));
    return r;
}

std::string RoomList(const std::vector<int>& rooms) {
    std::string text;
    for (int room : rooms) {
        if (!text.empty()) text += ' ';
        text += std::to_string(room);
    }
    return text;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::string recording, only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--recording") == 0 && i + 1 < argc)
            recording = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--recording FILE] [--only compiled|bytecode]\n",
                         argv[0]);
            return 2;
        }
    }
    // Mesa's software renderer draws on the calling thread, so that the
    // drawing's time is the step's on a machine whose other cores are busy.
    setenv("LP_NUM_THREADS", "0", 0);
    const bool temporary = recording.empty();
    if (temporary) {
        const char* tmp = std::getenv("TMPDIR");
        recording = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/bench_game_bytecode_" +
                    std::to_string(getpid()) + ".rec";
    }
    if (temporary || !std::ifstream(recording).good()) {
        Record(recording);
        std::printf("recorded the scripted player's game to %s\n", recording.c_str());
    }

    // One form alone, for a profiler: its replays and no comparison.
    if (!only.empty()) {
        const bool compiled = only == "compiled";
        for (int round = 0; round < rounds; ++round)
            std::printf("%s: %.1f us/step\n", only.c_str(), Play(recording, compiled).MicrosecondsPerStep());
        if (temporary) std::remove(recording.c_str());
        return 0;
    }

    const std::vector<int> expectedRooms = {kTitle, kHowToPlay, kGameRoom, kWinRoom, kTitle};
    std::vector<double> compiledUs, bytecodeUs, ratios;
    std::vector<double> compiledPassUs[kPasses], bytecodePassUs[kPasses];
    int gameRoomSteps = -1;
    std::printf("%-6s %14s %14s %8s\n", "round", "compiled us", "bytecode us", "ratio");
    for (int round = 0; round < rounds; ++round) {
        Replay compiled, bytecode;
        // The first form alternates, so that neither always runs on a
        // machine just woken or just loaded by the other.
        if (round % 2 == 0) {
            compiled = Play(recording, true);
            bytecode = Play(recording, false);
        } else {
            bytecode = Play(recording, false);
            compiled = Play(recording, true);
        }
        for (const Replay* r : {&compiled, &bytecode})
            if (r->rooms != expectedRooms || (gameRoomSteps >= 0 && r->gameRoomSteps != gameRoomSteps) ||
                r->gameRoomSteps != compiled.gameRoomSteps)
                Fail("the two forms played different games: compiled rooms " + RoomList(compiled.rooms) +
                     " in " + std::to_string(compiled.gameRoomSteps) + " game-room steps, bytecode rooms " +
                     RoomList(bytecode.rooms) + " in " + std::to_string(bytecode.gameRoomSteps));
        gameRoomSteps = compiled.gameRoomSteps;
        compiledUs.push_back(compiled.MicrosecondsPerStep());
        bytecodeUs.push_back(bytecode.MicrosecondsPerStep());
        ratios.push_back(bytecodeUs.back() / compiledUs.back());
        for (int pass = 0; pass < kPasses; ++pass) {
            compiledPassUs[pass].push_back(compiled.PassMicroseconds(pass));
            bytecodePassUs[pass].push_back(bytecode.PassMicroseconds(pass));
        }
        std::printf("%-6d %14.1f %14.1f %8.2f\n", round + 1, compiledUs.back(), bytecodeUs.back(),
                    ratios.back());
        std::fflush(stdout);
    }
    if (temporary) std::remove(recording.c_str());

    const double compiledMedian = Median(compiledUs), bytecodeMedian = Median(bytecodeUs);
    std::printf("rooms %s, both forms; %d steps in the game room\n", RoomList(expectedRooms).c_str(),
                gameRoomSteps);
    std::printf("game room, median of %d rounds: compiled %.1f us/step, bytecode %.1f us/step\n", rounds,
                compiledMedian, bytecodeMedian);
    std::printf("bytecode / compiled: %.2f (rounds' ratios %.2f to %.2f; goal at most 1.50)\n",
                bytecodeMedian / compiledMedian, *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    // The passes that take a share of the step worth reading (at least 1% of
    // either form's), each the median of its rounds. The events run in the
    // update passes and in Draw; Draw also holds the renderer's work, and
    // the frame's finish hands the frame to the software renderer.
    std::printf("game room by pass, median us/step:\n%-32s %12s %12s %8s\n", "pass", "compiled", "bytecode",
                "ratio");
    double compiledUpdate = 0, bytecodeUpdate = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        const double c = Median(compiledPassUs[pass]), b = Median(bytecodePassUs[pass]);
        const bool update =
            pass >= static_cast<int>(EStepPass::Input) && pass < static_cast<int>(EStepPass::RemoveMarked);
        if (update) compiledUpdate += c, bytecodeUpdate += b;
        if (c >= compiledMedian / 100 || b >= bytecodeMedian / 100)
            std::printf("%-32s %12.1f %12.1f %8.2f\n", kPassNames[pass], c, b, c > 0 ? b / c : 0);
    }
    std::printf("%-32s %12.1f %12.1f %8.2f\n", "update passes (Input to Particles)", compiledUpdate,
                bytecodeUpdate, compiledUpdate > 0 ? bytecodeUpdate / compiledUpdate : 0);
    return 0;
}
