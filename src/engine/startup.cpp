// The start-up sequence and the end of the run. Initialisers, registrars and
// finalisers stand in tables in their fixed order, so the order is stated
// once and a test seam can watch it run.
#include "engine/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "audio/audio_builtins.h"
#include "audio/resource_builtins.h"
#include "audio/sound_system.h"
#include "core/base/console.h"
#include "core/base/crc32.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/utilities.h"
#include "core/os/load_save.h"
#include "core/os/timing.h"
#include "core/registries/builtin_variables.h"
#include "core/registries/function_table.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_settings.h"
#include "core/settings/run_state.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "data/ds_tables.h"
#include "engine/game_prepare.h"
#include "engine/main_loop.h"
#include "engine/misc_builtins.h"
#include "engine/platform_hooks.h"
#include "engine/room_transitions.h"
#include "engine/runtime.h"
#include "frame/window_views.h"
#include "io/debugger.h"
#include "io/file_builtins.h"
#include "io/high_scores.h"
#include "io/networking.h"
#include "io/profiler.h"
#include "library/interaction_builtins.h"
#include "library/library_builtins.h"
#include "library/motion_grid.h"
#include "library/particle_builtins.h"
#include "model/datafile/chunk_loaders.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "model/objects/timeline.h"
#include "physics/physics_world.h"
#include "render/draw_primitives.h"
#include "render/gpu_builtins.h"
#include "render/graphics_device.h"
#include "render/texture_table.h"
#include "render/user_shader.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format.h"
#include "room/camera_manager.h"
#include "room/room_table.h"
#include "sprites/background_table.h"
#include "sprites/font_table.h"
#include "sprites/layer_registration.h"
#include "sprites/particle_draw.h"
#include "sprites/particle_system.h"
#include "sprites/sprite_table.h"
#include "sprites/text.h"
#include "vm/interpreter.h"
#include "world/builtins/game_builtins.h"
#include "world/input/input_state.h"
#include "world/motion/path_resources.h"
#include "world/run/builtin_variable_order.h"
#include "world/run/command_line.h"

// Picks the pass that BeginToEnd runs: true means FirstPass, false means SecondPass.
// Startup_RunGame sets it before each game, and FirstPass clears it only after the game file and
// its resolution have been read.
bool g_bGetResolution = true;
// The wall-clock time from std::time, taken right after the game file has loaded.
int64_t g_StartTime = 0;
// Quit sets this at the end of every run.
bool g_fDoFirstShow = false;

namespace {

// Printed in the first-pass banner as "v1.0(189)[r32908]".
constexpr int kRunnerMajor = 1;
constexpr int kRunnerMinor = 0;
constexpr int kRunnerBuild = 189;
constexpr int kRunnerRevision = 32908;
// Passed to std::srand in DoTheWork before the game is loaded, so the C library's sequence starts
// the same way on every run.
constexpr unsigned kRandomSeed = 2101988;

// When null, nothing is traced. RunSteps, InitVTLFunctions and Startup_Trace all report through
// it, and runtime.cpp's EndOfRun reaches it through Startup_Trace.
void (*g_TraceHook)(const char*) = nullptr;

struct Step {
    const char* name;
    void (*run)();
};

// Each name goes to the hook before its step runs, so a hook that records names sees the step that
// was about to run if that step never returns.
void RunSteps(const Step* steps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (g_TraceHook != nullptr) g_TraceHook(steps[i].name);
        steps[i].run();
    }
}

// The count is taken from the array's type, so it always matches the table.
template <size_t N>
void RunSteps(const Step (&steps)[N]) {
    RunSteps(steps, N);
}

// Init runs these in this order at the start of every game that Startup_RunGame begins.
// INITIALIZE_Run_Global here is matched by FINALIZE_Run_Global in Mac_End.
const Step kInitialisers[] = {
    {"RomDisk::Init", RomDisk_Init},
    {"Timing_Init", Timing_Init},
    {"InitFastCRC", InitFastCRC},
    {"INITIALIZE_PlatformSpecific", INITIALIZE_PlatformSpecific},
    {"INITIALIZE_Support_File", INITIALIZE_Support_File},
    {"INITIALIZE_Graphics_Draw", INITIALIZE_Graphics_Draw},
    {"INITIALIZE_Code_Constant", INITIALIZE_Code_Constant},
    {"INITIALIZE_Graphics_Window", INITIALIZE_Graphics_Window},
    {"INITIALIZE_Particle_Main", INITIALIZE_Particle_Main},
    {"INITIALIZE_Run_Global", INITIALIZE_Run_Global},
    {"INITIALIZE_Sound_DirectX", INITIALIZE_Sound_DirectX},
    {"INITIALIZE_Variable_BuiltIn", INITIALIZE_Variable_BuiltIn},
    {"INITIALIZE_Path", INITIALIZE_Path},
    {"INITIALIZE_Score", INITIALIZE_Score},
    {"INITIALIZE_Main", INITIALIZE_Main},
    {"CCameraManager::SetupVTLFunctions", CameraManager_SetupVTLFunctions},
};

// A null message prints nothing, but the step is still traced and run.
struct Registrar {
    const char* message; // on the start-up console before it, or null
    Step step;
};

// InitVTLFunctions runs these in this order; it is installed as the data-file reader's
// initVTLFunctions hook. Each registrar moves the_numb forward as it adds entries.
const Registrar kRegistrars[] = {
    {"HighScore..", {"HighScore_InitLoad", HighScore_InitLoad}},
    {"Game..", {"InitGameFunctions", InitGameFunctions}},
    {"Math..", {"InitMathFunctions", InitMathFunctions}},
    {"Graphic..", {"InitGraphicFunctions", InitGraphicFunctions}},
    {"Action..", {"InitActionFunctions", InitActionFunctions}},
    {"File..", {"InitFileFunctions", InitFileFunctions}},
    {"Resource..", {"InitResourceFunctions", InitResourceFunctions}},
    {"Interaction..", {"InitInteractionFunctions", InitInteractionFunctions}},
    {"3D..", {"Init3DFunctions", Init3DFunctions}},
    {"Particle..", {"InitParticlesFunctions", InitParticlesFunctions}},
    {"Misc..", {"InitMiscFunctions", InitMiscFunctions}},
    {"DS..", {"InitDataStructuresFunctions", InitDataStructuresFunctions}},
    {"Sound..", {"InitSoundFunctions", InitSoundFunctions}},
    {"Physics..", {"InitPhysicsFunctions", InitPhysicsFunctions}},
    {"Gamepad..", {"InitGamepadFunctions", InitGamepadFunctions}},
    {"Buffers..", {"InitBufferFunctions", InitBufferFunctions}},
    {nullptr, {"InitBufferVertexFunctions", InitBufferVertexFunctions}},
    {"Networking..", {"InitNetworkingFunctions", InitNetworkingFunctions}},
    {"Shaders..", {"InitShaderFunctions", InitShaderFunctions}},
    {nullptr, {"InitVertexFormats", InitVertexFormats}},
    {nullptr, {"InitSteamFunctions", InitSteamFunctions}},
    {nullptr, {"InitPushFunctions", InitPushFunctions}},
    {"Tarvo..", {"InitTarvoFunctions", InitTarvoFunctions}},
    {nullptr, {"InitMetroFunctions", InitMetroFunctions}},
    {nullptr, {"CLayerManager::InitLayerFunctions", LayerManager_InitLayerFunctions}},
};

// The registrations of the last InitVTLFunctions: entries [start, end) of
// the function table.
int32_t g_vtlStart = -1;
// Both fields are -1 until the first InitVTLFunctions call, and Quit sets them back to -1.
int32_t g_vtlEnd = -1;

void Banner(tagIConsole* console, const char* title) {
    console->Output("***************************************\n");
    console->Output("%s\n", title);
    console->Output("***************************************\n");
}

// Loads the game and reads its resolution. Any failure returns false and leaves g_bGetResolution
// true.
bool FirstPass() {
    init_csol->Output("Create Error Form\n");
    Code_Error::Create();
    MemoryManager::Init(); // lets the small-block pools serve from here on
    char title[96];
    // Bounded by the 96-byte buffer; a longer title would be cut short.
    std::snprintf(title, sizeof title, "*  corvane runner v%d.%d(%d)[r%d]", kRunnerMajor, kRunnerMinor,
                  kRunnerBuild, kRunnerRevision);
    Banner(init_csol, title);

    // A nonzero status from RunnerLoadGame ends start-up before the resolution is read.
    if (RunnerLoadGame() != 0) return false;
    g_StartTime = static_cast<int64_t>(std::time(nullptr));

    init_csol->Output("Get Resolution\n");
    if (!GetResolution(g_pGameFileBuffer, static_cast<size_t>(g_GameFileLength))) return false;

    // No window on this platform yet: the shell creates it later.
    init_csol->Output("Create Window\n");
    g_bGetResolution = false;
    return true;
}

// The steps must come in this order: graphics before the splash and the first frame, and VM_Init
// before DoTheWork loads the game data and prepares the game. The result is DoTheWork's. The
// score-form and load-form lines only print notes.
bool SecondPass() {
    init_csol->Output("Init Graphics\n");
    if (!InitGraphics()) return false;
    init_csol->Output("IO Init\n");
    IO_Init();
    init_csol->Output("Process Messages\n");
    ProcessMessages();
    init_csol->Output("Splash!\n");
    DrawSplash();
    init_csol->Output("Start Frame\n");
    GR_D3D_Start_Frame();
    init_csol->Output("Part Create Textures\n");
    Part_CreateTextures();
    init_csol->Output("Debug Init Remote Interface\n");
    Debug_InitRemoteInterface();
    init_csol->Output("VM Init\n");
    VM_Init();
    init_csol->Output("Create Score Form\n");
    init_csol->Output("Create Load Form\n");
    init_csol->Output("Do The Work\n");
    return DoTheWork();
}

// Writes a text as one double-quoted command-line argument.
void AppendQuoted(std::string& line, const char* text) {
    // A null text gives empty quotes. The trailing space separates the next argument, so "a b"
    // becomes "a b" followed by a space.
    line += '"';
    line += text != nullptr ? text : "";
    line += "\" ";
}

void ReplaceCommandLine(const std::string& line) {
    // Frees the old line first; the duplicate becomes the new g_pCommandLine.
    ZQ_Free(g_pCommandLine);
    g_pCommandLine = ZQStrDup(line.c_str());
}

// Sets the pointer to null so that later checks of the same global see that it is gone.
void FreeText(char*& text) {
    ZQ_Free(text);
    text = nullptr;
}

// The headless flag decides whether anything goes to standard output, so it
// is taken from the arguments before the first line is printed.
void PreScanHeadless(int argc, const char* const* argv) {
    // Starts at 1 to skip the program name. Only an exact "-headless" sets the flag, and nothing
    // here clears it.
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && std::strcmp(argv[i], "-headless") == 0) g_fHeadless = true;
}

} // namespace

// Passing null turns tracing off.
void Startup_SetTraceHook(void (*hook)(const char*)) {
    g_TraceHook = hook;
}

// Lets code outside this file's tables report a step to the same hook.
void Startup_Trace(const char* name) {
    if (g_TraceHook != nullptr) g_TraceHook(name);
}

// Runs the first pass only. Startup_RunGame calls BeginToEnd again for the second. The hooks and
// the headless pre-scan come before anything is printed.
bool Mac_Startup(int argc, const char* const* argv) {
    // The runtime's own hooks, whoever starts the game (the platform's are
    // installed by the program before it gets here).
    Runtime_InstallHooks();
    PreScanHeadless(argc, argv);
    CommandLine_Build(argc, argv);
    MemoryManager::Init();
    ProcessCommandLine(g_pCommandLine);
    Banner(dbg_csol, "*  corvane runner for Linux, version 0.1");
    // Printed once the command line has said whether start-up notes are kept.
    init_csol->Output("CommandLine: %s\n", g_pCommandLine != nullptr ? g_pCommandLine : "");
    init_csol->Output("MemoryManager allocated: %d\n", static_cast<int>(MemoryManager::m_Total));
    init_csol->Output("Processing command line %s\n", g_pCommandLine != nullptr ? g_pCommandLine : "");
    // Init always returns true, so BeginToEnd's first pass decides the result.
    if (!Init()) return false;
    return BeginToEnd();
}

// Runs the initialisers and then pumps messages once.
bool Init() {
    RunSteps(kInitialisers);
    ProcessMessages();
    return true;
}

// Each game calls this twice: first inside Mac_Startup, while g_bGetResolution is still true, then
// from Startup_RunGame after FirstPass has cleared the flag.
bool BeginToEnd() {
    if (g_bGetResolution) return FirstPass();
    return SecondPass();
}

// Returns true once Run_Start has been called, whatever it does. Startup_RunGame then checks
// Run_Running to decide whether the game really started.
bool DoTheWork() {
    std::srand(kRandomSeed);
    if (!RunnerLoadWad()) {
        dbg_csol->Output("Failed to load the game\n");
        return false;
    }
    Variable_Global_Init();
    init_csol->Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    init_csol->Output("Run_Start\n");
    Run_Start();
    return true;
}

void DrawSplash() {
    if (g_fHeadless || !ShouldDisplaySplash()) return;
    // Draws frames 0 to 4, starting a frame and pumping messages for each, then calls DrawLogo
    // once more with -1.
    for (int frame = 0; frame < 5; ++frame) {
        GR_D3D_Start_Frame();
        DrawLogo(frame);
        ProcessMessages();
    }
    DrawLogo(-1);
}

void InitVTLFunctions() {
    // If the previous call's entries are still the last in the table, the_numb goes back to that
    // call's start so they are overwritten instead of added again. Example: a first call runs from
    // 0 to 500; a second call at the_numb 500 goes back to 0. At 510 it would append from 510.
    if (g_vtlStart >= 0 && the_numb == g_vtlEnd && g_vtlStart <= the_numb) the_numb = g_vtlStart;
    g_vtlStart = the_numb;
    for (const Registrar& r : kRegistrars) {
        if (r.message != nullptr) init_csol->Output("%s", r.message);
        // Traced even when the registrar has no message.
        if (g_TraceHook != nullptr) g_TraceHook(r.step.name);
        r.step.run();
    }
    init_csol->Output("Fini\n");
    g_vtlEnd = the_numb;
}

// Startup_RunGame ignores the returned value.
int64_t Mac_Process() {
    return MainLoop_Process();
}

// Runs before Quit takes every module down.
void EndOfGame() {
    IO_Quit();
    SND_End();
    Profiler_ProfileDump();
}

void Quit() {
    Runtime_ResetAll(RuntimeReset::EndOfRun);
    g_fDoFirstShow = true; // no window exists yet; the shell shows the next one
    // With the range back at -1, the next run's first InitVTLFunctions call does not go back to an
    // old start.
    g_vtlStart = g_vtlEnd = -1;
}

// Builds the next game's command line and sets g_ReStart. For example, "next.win" with the exit
// game "home.win" gives -game "next.win" -exit "home.win". If neither global is set, nothing
// changes.
void RunGame() {
    if (g_pExecuteGame != nullptr) {
        std::string line = "-game ";
        AppendQuoted(line, g_pExecuteGame);
        if (g_pExitGame != nullptr) {
            line += "-exit ";
            AppendQuoted(line, g_pExitGame);
            init_csol->Output("%s\n", line.c_str());
            g_bLaunchedFromPlayer = true;
        }
        ReplaceCommandLine(line);
        g_ReStart = true;
        FreeText(g_pExecuteGame);
        FreeText(g_pExitGame);
    } else if (g_pExitGame_CMD != nullptr) {
        // Clears the abort so the chained game starts fresh. The finished run's status was already
        // computed before Mac_End.
        aborterror = false;
        std::string line = "-game ";
        AppendQuoted(line, g_pExitGame_CMD);
        ReplaceCommandLine(line);
        g_bLaunchedFromPlayer = false;
        g_ReStart = true;
        FreeText(g_pExitGame_CMD);
    }
}

void Mac_End() {
    // Startup_RunGame clears Run_Running before calling this, so along that path the game's end
    // events always run.
    if (!Run_Running) {
        // The game's last events run here, after the main loop's last check.
        g_RunEnding = true;
        Run_EndGame();
        g_RunEnding = false;
    }
    EndOfGame();
    Quit();
    // Runs after Quit, so the next command line is built once the modules are down.
    RunGame();
    FINALIZE_Run_Global();
    g_InitFilePathBuffer = false;
}

void SetDebugMode(bool debug) {
    g_DebugMode = debug;
    // Sets up the data-structure and vertex-buffer built-ins again for the chosen mode.
    Setup_SetupDataStructureFunctions(debug);
    Setup_VertexBufferFunctions(debug);
}

// The first argument is ignored.
void SetLaunchedFromPlayer(const char*, bool launched) {
    g_bLaunchedFromPlayer = launched;
}

// Prefers the displayed error message. If that is empty, it prints nothing when the data file's
// error has already been shown, otherwise that error, and if that is empty too, a fixed sentence.
// Output goes to standard error.
void Startup_ReportFailure() {
    const char* text = Display_Error_Message != nullptr ? Display_Error_Message->Get() : nullptr;
    if (text == nullptr || text[0] == '\0') {
        // Said already, with the message box.
        if (GameData_LastErrorShown()) return;
        text = GameData_LastError();
    }
    if (text == nullptr || text[0] == '\0') text = "The game could not be started.";
    std::fprintf(stderr, "%s\n", text);
}

// Runs one game per pass of the loop and returns the status of the last one. A game chained by
// RunGame starts another pass.
int Startup_RunGame(int argc, const char* const* argv) {
    int status = 0;
    for (;;) {
        g_bGetResolution = true;
        // Each && short-circuits: a failed first pass skips the second, and a game that loaded but
        // is not running counts as not started.
        const bool started = Mac_Startup(argc, argv) && BeginToEnd() && Run_Running;
        // A fatal error during the start ends the run before the first frame.
        while (Run_Running && !aborterror) Mac_Process();
        // A game that ended itself ends well; one that never started, or
        // stopped on a fatal error, does not.
        status = !started || aborterror ? 1 : 0;
        if (status != 0) Startup_ReportFailure();
        // Cleared so that Mac_End runs the game's end events.
        Run_Running = false;
        Mac_End();
        if (!g_ReStart) break;
        // Cleared here so that only a RunGame in the next pass can chain another game.
        g_ReStart = false;
    }
    CommandLine_Quit();
    return status;
}
