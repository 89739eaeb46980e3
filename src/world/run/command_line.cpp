// The command line: argument joining, tokens, and the option table.
//
// The option table is the one place that names an option: parsing walks it in
// order (first match wins) and the usage text is printed from it.
#include "world/run/command_line.h"

#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/text_util.h"
#include "core/os/load_save.h"
#include "core/os/timing.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/run_settings.h"
#include "core/values/ref_string.h"
#include "model/datafile/game_header.h"
#include "model/datafile/options.h"
#include "world/input/input_recording.h"

namespace {
// The token buffer before its first growth, so that g_CmdBuffer is always a text.
char g_emptyToken[1] = {};
} // namespace

char* g_pCommandLine = nullptr;
char* g_CmdBuffer = g_emptyToken;
char** g_pArgV = nullptr;
int g_nArgC = 0;

namespace {

// Zero also tells ReserveToken to allocate rather than reallocate, and CommandLine_Quit not to
// free, because g_CmdBuffer then points at the static g_emptyToken array.
size_t g_cmdCapacity = 0; // 0 while g_CmdBuffer is g_emptyToken
size_t g_argCapacity = 0;

bool IsSeparator(char c) {
    return static_cast<signed char>(c) < 33;
}

// Room for `length` bytes and a terminator; keeps the contents.
bool ReserveToken(size_t length) {
    // The terminator needs one byte past `length`, so the capacity must exceed it; for example,
    // length 256 with capacity 256 doubles to 512.
    if (length < g_cmdCapacity) return true;
    size_t capacity = g_cmdCapacity == 0 ? 256 : g_cmdCapacity;
    while (capacity <= length) capacity *= 2;
    // The first growth starts at 256 bytes; even ReserveToken(0) allocates, which GetNextCmd
    // relies on before it writes.
    char* grown =
        static_cast<char*>(g_cmdCapacity == 0 ? ZQ_Alloc(capacity) : ZQ_ReAlloc(g_CmdBuffer, capacity));
    // On failure the old buffer and capacity stay, so the caller can still terminate what it has
    // copied.
    if (grown == nullptr) return false;
    g_CmdBuffer = grown;
    g_cmdCapacity = capacity;
    return true;
}

void AppendArgument(const char* token) {
    // The vector doubles from 16 entries; if growing fails, the token is not recorded and g_nArgC
    // stays as it was.
    if (static_cast<size_t>(g_nArgC) == g_argCapacity) {
        size_t capacity = g_argCapacity == 0 ? 16 : g_argCapacity * 2;
        char** grown = ZQ_ReAllocArray(g_pArgV, capacity);
        if (grown == nullptr) return;
        g_pArgV = grown;
        g_argCapacity = capacity;
    }
    // A copy is kept because g_CmdBuffer is overwritten by the next token.
    char* copy = ZQStrDup(token);
    if (copy != nullptr) g_pArgV[g_nArgC++] = copy;
}

// Frees the copies but keeps the pointer array and its capacity for the next parse;
// CommandLine_Quit frees the array itself.
void ClearArguments() {
    for (int i = 0; i < g_nArgC; ++i) ZQ_Free(g_pArgV[i]);
    g_nArgC = 0;
}

// Freeing the old text first means a repeated option such as "-output a -output b" keeps only the
// last value.
void ReplaceText(char*& slot, const char* text) {
    ZQ_Free(slot);
    slot = ZQStrDup(text);
}

// A parse in progress: the text and the position after the last token.
struct Parse {
    const char* text;
    size_t position;

    // The next token as an option's argument ("" at the end of the text).
    const char* Argument() {
        // Advances the shared position, so ProcessCommandLine resumes after the argument; the
        // argument is also appended to g_pArgV like any token.
        position = GetNextCmd(position, text);
        return g_CmdBuffer;
    }
};

struct Option {
    const char* name;
    bool prefix;           // the name need only begin the token
    const char* arguments; // for the usage text
    const char* help;
    // Prefix options read the token itself; the others call Parse::Argument once per argument they
    // take.
    void (*apply)(Parse& parse); // g_CmdBuffer holds the option's token
};

// "vtplayer:" matches as a prefix; its token is the launch argument: a
// trailing "/" removed, then without "vtplayer://" or else "vtplayer:".
constexpr const char* kPlayerPrefix = "vtplayer:";

void ApplyPlayerLaunch(const char* token) {
    std::string launch = token;
    // The length test keeps at least the 9 prefix bytes after the pop, so the skip below stays
    // inside the string.
    if (launch.size() > std::strlen(kPlayerPrefix) && launch.back() == '/') launch.pop_back();
    size_t skip = launch.compare(0, 11, "vtplayer://") == 0 ? 11 : std::strlen(kPlayerPrefix);
    ReplaceText(g_pPlayerLaunchArg, launch.c_str() + skip);
}

// Order matters: FindOption returns the first match and CommandLine_PrintUsage lists the options
// in this order.
const Option kOptions[] = {
    {"-debug", false, "", "debug mode, frame-time overlay and physics debug drawing (only before -game)",
     [](Parse&) {
         // Does nothing once g_pGameName is set, which is why the help says the option counts only
         // before -game.
         if (g_pGameName != nullptr) return;
         DebugMode = true;
         // Assigns rather than ORs: "-audiodebug -debug" ends with 2, while "-debug -audiodebug"
         // ends with 0x12.
         GraphicsPerf::ms_DisplayFlags = 2;
         g_PhysicsDebugMode = true;
     }},
    {"-trace", false, "", "trace the bytecode interpreter", [](Parse&) { g_fVMTrace = true; }},
    {"-vmtrace", false, "", "script objects record where they were made", [](Parse&) { g_fVMDebug = true; }},
    {"-ext", false, "", "skip calls of native extension functions", [](Parse&) { ExtDisabled = true; }},
    {"-noerrors", false, "", "never show the error window",
     [](Parse&) {
         option_displayerrors = false;
         g_fCommandLineNoErrors = true;
     }},
    {"-oldexec", false, "", "clear the interpreter-use flag", [](Parse&) { g_fVMUse = false; }},
    {"-noaudio", false, "", "no audio", [](Parse&) { g_fNoAudio = true; }},
    {"-inawindow", false, "", "run in a window whatever the game asks", [](Parse&) { g_fInAWindow = true; }},
    {"-game", false, "FILE", "the game data file to run (else game.ios in the bundle folder)",
     [](Parse& p) { LoadSave_SetGameName(p.Argument()); }},
    {"-exit", false, "FILE", "the game data file to run when this game ends",
     [](Parse& p) { ReplaceText(g_pExitGame_CMD, p.Argument()); }},
    {"-dir", false, "FOLDER", "stored; no effect",
     [](Parse& p) { ReplaceText(g_pExitDir_CMD, p.Argument()); }},
    {"-record", false, "FILE", "record the input of every step to FILE",
     [](Parse& p) {
         g_IO_Record = true;
         ReplaceText(g_pIO_RecordFileName, p.Argument());
     }},
    {"-steam", false, "", "no built-ins that define or call native library functions",
     [](Parse&) { g_SteamWorkshop = g_SteamOption = true; }},
    {"-software", false, "", "accepted; no effect", [](Parse&) {}},
    {"-intel", false, "", "clear by drawing a rectangle",
     [](Parse&) {
         g_bManualClear = true;
         g_IntelHWMode = true;
     }},
    {"-audiodebug", false, "", "audio debug overlay", [](Parse&) { GraphicsPerf::ms_DisplayFlags |= 0x10; }},
    {"-networkdebug", false, "", "network packet debug output", [](Parse&) { g_DebugNetworkOutput = true; }},
    {"-vanillaGFX", false, "", "accepted; no effect", [](Parse&) {}},
    {"-playback", false, "FILE", "play the input back from FILE in place of the keyboard and mouse",
     [](Parse& p) {
         g_IO_Playback = true;
         ReplaceText(g_pIO_RecordFileName, p.Argument());
     }},
    {"-output", false, "FILE", "also append every console line to FILE",
     [](Parse& p) {
         g_ConsoleOutput = true;
         ReplaceText(g_ConsoleOutputFileName, p.Argument());
     }},
    {"-debugoutput", false, "FILE", "print start-up progress; append every debug console line to FILE",
     [](Parse& p) {
         g_DebugConsoleOutput = true;
         ReplaceText(g_DebugConsoleOutputFileName, p.Argument());
         init_csol = dbg_csol;
     }},
    {"-headless", false, "",
     "no window, GL context, audio or error window; exit 0 after the first room's creation code",
     [](Parse&) { g_fHeadless = true; }},
    {"-profiledump", false, "FILE SECONDS", "write a profile report to FILE every SECONDS",
     [](Parse& p) {
         // The file name is copied before the second Argument call overwrites g_CmdBuffer with
         // SECONDS.
         ReplaceText(g_ProfileDumpFileName, p.Argument());
         g_ProfileDumpInterval = TextToInt(p.Argument());
     }},
    {"-debugserver", false, "",
     "serve the development tools' debugger on 127.0.0.1 (the game's debugger port or one of the next four)",
     [](Parse&) { g_bDebuggerServerWanted = true; }},
    {kPlayerPrefix, true, "...", "launch argument for the game (vtplayer://ARG/)",
     [](Parse&) { ApplyPlayerLaunch(g_CmdBuffer); }},
    {"-sleepmargin", false, "MS", "stop sleeping MS milliseconds before a frame is due (default 1)",
     [](Parse& p) { g_SleepMargin = TextToInt(p.Argument()); }},
    {"-multivb", false, "", "accepted; no effect", [](Parse&) {}},
    {"-novb", false, "", "accepted; no effect", [](Parse&) {}},
    {"-compresstextures", false, "", "accepted; no effect", [](Parse&) {}},
    {"-manualvsync", false, "", "accepted; no effect", [](Parse&) {}},
    {"-nodirectinput", false, "", "accepted; no effect", [](Parse&) {}},
};

// The option a token names (first match wins), or null.
const Option* FindOption(const char* token) {
    for (const Option& option : kOptions) {
        const bool match = option.prefix ? std::strncmp(token, option.name, std::strlen(option.name)) == 0
                                         : std::strcmp(token, option.name) == 0;
        if (match) return &option;
    }
    return nullptr;
}

// The words an option reads after its own token: one per word of its usage
// arguments ("FILE SECONDS" two); a prefix option carries its argument in
// its own token.
int ArgumentWords(const Option& option) {
    // Without this test, "..." would count as one word and swallow the following argument.
    if (option.prefix) return 0;
    int words = 0;
    bool inWord = false;
    // Counts runs of non-blank characters: "FILE SECONDS" gives 2, and "" gives 0.
    for (const char* p = option.arguments; *p != '\0'; ++p) {
        const bool blank = *p == ' ';
        if (!blank && !inWord) ++words;
        inWord = !blank;
    }
    return words;
}

void ApplyToken(Parse& parse) {
    // Unknown tokens take no arguments, so the word after them is still tried as an option.
    if (const Option* option = FindOption(g_CmdBuffer)) option->apply(parse);
}

// Inner quotes are dropped because GetNextCmd treats every quote as a toggle; argv "my game"
// becomes "\"my game\" " and comes back as the token my game.
void AppendQuoted(std::string& line, const char* text) {
    line += '"';
    for (const char* p = text; *p != '\0'; ++p)
        if (*p != '"') line += *p;
    line += "\" ";
}

} // namespace

void CommandLine_Build(int argc, const char* const* argv) {
    // The text is built once; a later call keeps the first text, and a run launched from the
    // player never builds it here.
    if (g_bLaunchedFromPlayer || g_pCommandLine != nullptr) return;
    std::string line;
    for (int i = 1; i < argc; ++i) AppendQuoted(line, argv[i] != nullptr ? argv[i] : "");
    if (g_PackageBuild) {
        // The known game name takes precedence; the requested executable file is used only when no
        // name is set.
        const char* game =
            g_pGameName != nullptr && g_pGameName[0] != '\0' ? g_pGameName : g_requestedExecutableFile;
        if (game != nullptr && game[0] != '\0') {
            line += "-game ";
            AppendQuoted(line, game);
        }
        if (g_DebugConsoleOutputFileName != nullptr && g_DebugConsoleOutputFileName[0] != '\0') {
            line += "-debugoutput ";
            AppendQuoted(line, g_DebugConsoleOutputFileName);
        }
        if (g_ConsoleOutputFileName != nullptr && g_ConsoleOutputFileName[0] != '\0') {
            line += "-output ";
            AppendQuoted(line, g_ConsoleOutputFileName);
        }
    }
    // With no arguments this is "", which makes ProcessCommandLine return right after its resets.
    g_pCommandLine = ZQStrDup(line.c_str());
}

// Skips separators, then copies up to the next separator outside quotes; the
// separator that ends the token is left for the next call.
size_t GetNextCmd(size_t position, const char* text) {
    // If the buffer cannot be allocated, the unchanged position tells ProcessCommandLine to stop.
    if (!ReserveToken(0)) return position;
    g_CmdBuffer[0] = '\0';
    // A null or finished text still leaves g_CmdBuffer as "", which is what Parse::Argument hands
    // to an option lacking its argument.
    if (text == nullptr || text[position] == '\0') return position;
    while (text[position] != '\0' && IsSeparator(text[position])) ++position;
    if (text[position] == '\0') return position;

    size_t length = 0;
    bool quoted = false;
    // Quotes may open mid-token: ab"c d"e reads as "abc de". An unclosed quote runs to the end of
    // the text.
    for (char c; (c = text[position]) != '\0' && (quoted || !IsSeparator(c)); ++position) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // If growing fails, the token is cut short here and is still terminated and recorded.
        if (!ReserveToken(length + 1)) break;
        g_CmdBuffer[length++] = c;
    }
    g_CmdBuffer[length] = '\0';
    AppendArgument(g_CmdBuffer);
    return position;
}

void ProcessCommandLine(const char* text) {
    // These resets run even for an empty text; settings of other options, such as file names,
    // -trace and -headless, keep their earlier values.
    DebugMode = false;
    ExtDisabled = false;
    g_SteamOption = false;
    g_IO_Record = false;
    g_IO_Playback = false;
    g_fVMUse = true;
    g_fNoAudio = false;
    g_fInAWindow = false;
    GraphicsPerf::ms_DisplayFlags = 0;
    g_fCommandLineNoErrors = false;
    if (text == nullptr || text[0] == '\0') return;

    // Arguments are cleared only when there is text to parse, so an empty text keeps the previous
    // vector.
    ClearArguments();
    Parse parse{text, 0};
    // A tail of separators alone gives an empty token that matches no option, and the loop then
    // ends at the terminator.
    while (text[parse.position] != '\0') {
        size_t before = parse.position;
        parse.position = GetNextCmd(parse.position, text);
        if (parse.position == before) break; // out of memory for the token
        ApplyToken(parse);
    }
}

void CommandLine_ReportUnknown(int argc, const char* const* argv, FILE* out) {
    for (int i = 1; i < argc; ++i) {
        const char* token = argv[i] != nullptr ? argv[i] : "";
        if (const Option* option = FindOption(token)) {
            // For example, "-profiledump out.txt 5" skips two words; skipping may run past argc,
            // which simply ends the loop.
            i += ArgumentWords(*option); // its arguments are words, whatever they begin with
            continue;
        }
        // Unknown words without a leading "-" are passed over without a message.
        if (token[0] == '-') std::fprintf(out, "unknown option %s; -help lists them\n", token);
    }
}

void CommandLine_PrintUsage(FILE* out) {
    std::fprintf(out, "usage: corvane [option ...]\n");
    for (const Option& option : kOptions) {
        // The head is padded to 26 columns; a longer head pushes its help text further right.
        std::string head =
            std::string(option.name) + (option.arguments[0] != '\0' ? " " : "") + option.arguments;
        std::fprintf(out, "  %-26s %s\n", head.c_str(), option.help);
    }
}

void CommandLine_Quit() {
    ClearArguments();
    ZQ_Free(g_pArgV);
    g_pArgV = nullptr;
    g_argCapacity = 0;
    // Only a heap buffer is freed; g_emptyToken is static.
    if (g_cmdCapacity != 0) ZQ_Free(g_CmdBuffer);
    // Pointing back at g_emptyToken keeps g_CmdBuffer a valid text, and with capacity zero a later
    // parse allocates afresh.
    g_CmdBuffer = g_emptyToken;
    g_cmdCapacity = 0;
    ZQ_Free(g_pCommandLine);
    g_pCommandLine = nullptr;
}
