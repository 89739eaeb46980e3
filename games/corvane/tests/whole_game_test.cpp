// The whole game from a recorded input file. A scripted player plays the
// seeded game in-process from the title through how-to-play into the game
// room, fights the enemies off while the carriers complete the picture,
// leaves the win screen with a key and is back on the title; the runtime's
// own recorder ("-record") writes its input. Then the program itself runs
// that file through the shell ("-playback") with its window on a virtual X
// display (Xvfb), with the same seed, to the title again, where the window
// is closed: it must end with status 0, and the frames it presented on the
// way (the title, the game room, the win screen's picture enlarged 32 times)
// must match the committed PNGs, and its music must have reached the sound
// device. The same recording played by the runtime alone on the game's
// bytecode (assets/game-bytecode.ios, compiled from games/corvane/bytecode)
// must visit the same rooms and give the same frames.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "core/settings/header_globals.h"
#include "game_fixture.h"
#include "platform/gl_view.h"
#include "platform/runner_app.h"
#include "scripted_player.h"
#include "sprites/golden_frame.h"
#include "temp_path.h"
#include "world/input/input_recording.h"
#include "xvfb_rerun.h"

namespace {

constexpr int kSeed = 1;
constexpr int kWindowWidth = 1280, kWindowHeight = 720;
constexpr int kEnter = 13;

// The frames compared: the frame of the n-th step of the n-th visit of a
// room (the step number the input recording counts), whenever it is
// presented.
struct Shot {
    int visit; // 0 the title, 1 how-to-play, 2 the game room, 3 the win room, 4 the title again
    int step;
    const char* golden;
};
constexpr Shot kShots[] = {
    {0, 5, "title_room_5"}, // as the in-process draw of the title gives it
    {2, 400, "play_game_400"},
    {2, 2400, "play_game_2400"},
    {3, 20, "play_win"},
};

// `randomize` rebound to seed the generator with kSeed, in both runs.
BUILTIN(FixedRandomize) {
    InitRandom(kSeed);
    result = RValue_Real(0);
}
void BindFixedRandomize() {
    Function_Add("whole_game_randomize", FixedRandomize, 0, false);
    int id = -1;
    if (Code_Function_Find("whole_game_randomize", &id)) g_GameFuncRecords[FN_randomize].id = id;
}

// ---------------------------------------------------------------------------
// The inner run: the program through the shell, playing the file back.

int64_t g_now = 5000000;
int64_t FakeNow() {
    return g_now;
}
void FakeSleep(int64_t us) {
    if (us > 0) g_now += us;
}
// Each step starts with the X server caught up, so that the window a frame
// is drawn into has the size the game asked for, however slowly the server
// carried out the resize.
void OnTick(int) {
    g_now += 16667;
    if (ZQGLView::Main() != nullptr) CatchUpWithX(ZQGLView::Main()->Window());
}

std::string g_outDir;
bool g_bound = false;
std::string g_rooms;
int g_lastRoom = -1, g_visit = -1, g_frameInVisit = 0;
uint32_t g_visitFirstStep = 0;
bool g_quitAsked = false;
bool g_bytecode = false;

void OnPresent(int width, int height) {
    if (!Run_Running || Run_Room == nullptr) return;
    if (!g_bound) {
        // Bytecode calls the built-in by the id its name bound to at load.
        if (g_bytecode)
            Function_Replace("randomize", FixedRandomize);
        else
            BindFixedRandomize();
        g_bound = true;
    }
    if (Current_Room != g_lastRoom) {
        g_lastRoom = Current_Room;
        g_rooms += " " + std::to_string(Current_Room);
        ++g_visit;
        g_frameInVisit = 0;
        g_visitFirstStep = g_IOFrameCount;
    }
    ++g_frameInVisit;
    const uint32_t stepInVisit = g_IOFrameCount - g_visitFirstStep + 1;
    // A run that went astray (another room order, a lost game) ends here
    // rather than playing on for ever.
    if (g_frameInVisit > 20000 || g_visit > 4) {
        std::fprintf(stderr, "astray: rooms%s\n", g_rooms.c_str());
        std::fflush(nullptr);
        _exit(3);
    }
    for (const Shot& s : kShots)
        if (s.visit == g_visit && static_cast<uint32_t>(s.step) == stepInVisit) {
            const std::vector<uint32_t> frame = ReadFrame(width, height);
            std::ofstream out(g_outDir + s.golden + ".rgba", std::ios::binary);
            out.write(reinterpret_cast<const char*>(&width), sizeof width);
            out.write(reinterpret_cast<const char*>(&height), sizeof height);
            out.write(reinterpret_cast<const char*>(frame.data()),
                      static_cast<std::streamsize>(frame.size() * sizeof(uint32_t)));
        }
    // Back on the title with the file played out: the user closes the window.
    if (g_visit == 4 && g_frameInVisit >= 10 && IO_Playback_Ended() && !g_quitAsked) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        g_quitAsked = true;
    }
}

// Plays the recording through the shell with the given data file, the
// game's compiled code installed or not (then the runner runs the file's
// bytecode), and leaves the process with the program's status.
void PlayBack(const std::string& game, bool compiled) {
    const char* recording = std::getenv("ZQ_WHOLE_GAME_RECORDING");
    if (recording == nullptr) GTEST_SKIP() << "run by the WholeGame tests";
    g_outDir = std::getenv("ZQ_WHOLE_GAME_FRAMES");
    g_bytecode = !compiled;
    Timing_SetClock(&FakeNow, &FakeSleep);
    Platform_SetTickObserver(&OnTick);
    ZQGLView::SetPresentObserver(&OnPresent);
    // As the corvane program does before its main.
    if (compiled) Code_SetCompiledRecordFiller(InitLLVM);
    const char* argv[] = {compiled ? "corvane" : "corvane-runner", "-game", game.c_str(), "-playback",
                          recording};
    const int status = Platform_RunApplication(5, argv);
    std::fprintf(stderr, "rooms%s\n", g_rooms.c_str());
    // Which form of the code ran the game.
    std::fprintf(stderr, "code %s\n", g_fZQC ? "compiled" : "bytecode");
    // Leaves without the leak check: the software GL driver keeps its own
    // allocations to the end of the process.
    std::fflush(nullptr);
    _exit(status);
}

TEST(WholeGameInner, ThePlaybackThroughTheShell) {
    PlayBack(GameDataPath(), true);
}

TEST(WholeGameInner, ThePlaybackOfTheBytecodeGame) {
    PlayBack(GameBytecodePath(), false);
}

// ---------------------------------------------------------------------------
// The outer run: the scripted player, then the program on its recording.

class WholeGame : public GameRun {
protected:
    void Tap(int key) {
        PressKey(key);
        Step();
        ReleaseKey(key);
        Step();
    }

    // The scripted player's game, its input recorded to `recording`.
    void PlayAndRecord(const std::string& recording) {
        OpenInputFile(recording, false);
        BindFixedRandomize();
        // Drawn as the program draws: the player's Pre-Draw turns its sprite to
        // its facing, which its collisions follow. The application surface at
        // the game's window size (the shell sets it from the window).
        Draw_Automatic = true;
        g_ApplicationWidth = kWindowWidth;
        g_ApplicationHeight = kWindowHeight;
        StartGame();
        ASSERT_EQ(Current_Room, 0);
        Step(4);
        Tap(kEnter);
        Step(8);
        ASSERT_EQ(Current_Room, 1);
        Tap(kEnter);
        ASSERT_EQ(Current_Room, 2);
        int steps = 0;
        while (Current_Room == 2 && steps < 30000) {
            HoldPlayerMove(DecidePlayerMove(The(OBJ_player), InstancesOf(OBJ_enemy)));
            Step();
            ++steps;
        }
        HoldPlayerMove(PlayerMove{});
        ASSERT_EQ(Current_Room, 3) << "the picture was not completed in " << steps << " steps";
        Step(30);
        Tap(kEnter);
        Step(2);
        ASSERT_EQ(Current_Room, 0);
        Step(20);
        CloseInputFile();
    }

    // The program on the recording (the inner test `inner`), in a process of
    // its own, with its window on a virtual display large enough for the
    // 1280 x 720 window: its status, rooms, sound and frames, and which
    // form of the code (`code`) ran it.
    void CheckPlayback(const std::string& recording, const char* inner, const char* code) {
        const std::string frames = TestTempPath("whole_game_");
        std::string output;
        // The sound goes to SDL's disk driver: the mixer's 32-bit float frames
        // in a file.
        const std::string sound = frames + "sound.raw";
        const int status = RunOnXvfb("1920x1080x24", inner,
                                     "ZQ_WHOLE_GAME_RECORDING='" + recording + "' ZQ_WHOLE_GAME_FRAMES='" +
                                         frames + "' SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + sound + "'",
                                     &output);
        EXPECT_EQ(status, 0) << output;
        {
            // The music reached the device: seconds of it are far from silence.
            // The device writes in real time while the game runs on its own
            // clock, so how much of the file is music depends on the machine's
            // load (a slow start is silence, a starved decoder a gap): the count
            // heard is compared, not the share.
            std::ifstream in(sound, std::ios::binary);
            std::vector<float> samples(1 << 16);
            size_t total = 0, heard = 0;
            while (in.read(reinterpret_cast<char*>(samples.data()),
                           static_cast<std::streamsize>(samples.size() * 4)),
                   in.gcount() > 0) {
                const size_t n = static_cast<size_t>(in.gcount()) / 4;
                total += n;
                for (size_t i = 0; i < n; ++i)
                    if (std::abs(samples[i]) > 0.01f) ++heard;
            }
            EXPECT_GT(heard, 2u * 48000u * 2u) << heard << " of " << total << " samples heard";
            std::remove(sound.c_str());
        }
        const size_t rooms = output.find("rooms ");
        ASSERT_NE(rooms, std::string::npos) << output;
        EXPECT_EQ(output.substr(rooms, output.find('\n', rooms) - rooms), "rooms 0 1 2 3 0") << output;
        EXPECT_NE(output.find(std::string("code ") + code + "\n"), std::string::npos) << output;

        for (const Shot& shot : kShots) {
            std::ifstream in(frames + shot.golden + ".rgba", std::ios::binary);
            int width = 0, height = 0;
            in.read(reinterpret_cast<char*>(&width), sizeof width);
            in.read(reinterpret_cast<char*>(&height), sizeof height);
            ASSERT_TRUE(in && width == kWindowWidth && height == kWindowHeight)
                << "no " << kWindowWidth << " x " << kWindowHeight << " frame " << shot.golden;
            std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
            in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size() * 4));
            ASSERT_TRUE(in) << shot.golden;
            EXPECT_TRUE(MatchesGolden(frame, width, height,
                                      std::string(ZQ_SOURCE_DIR "/games/corvane/tests/golden/") +
                                          shot.golden + ".png"));
            std::remove((frames + shot.golden + ".rgba").c_str());
        }
    }
};

TEST_F(WholeGame, FromTheTitleToTheWinAndBack) {
    if (!XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, listed in debian-packages.txt)";
    const std::string recording = TestTempPath("whole_game.rec");
    ASSERT_NO_FATAL_FAILURE(PlayAndRecord(recording));
    CheckPlayback(recording, "WholeGameInner.ThePlaybackThroughTheShell", "compiled");
    std::remove(recording.c_str());
}

// The game as bytecode through the runtime alone plays the same recording
// into the same rooms and frames: the compiled and the bytecode form are two
// ways to run the same data.
TEST_F(WholeGame, TheBytecodeGamePlaysTheSameRecordingAlike) {
    if (!XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, listed in debian-packages.txt)";
    const std::string recording = TestTempPath("whole_game_bytecode.rec");
    ASSERT_NO_FATAL_FAILURE(PlayAndRecord(recording));
    CheckPlayback(recording, "WholeGameInner.ThePlaybackOfTheBytecodeGame", "bytecode");
    std::remove(recording.c_str());
}

} // namespace
