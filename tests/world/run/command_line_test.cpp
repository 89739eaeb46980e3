// The command line: a table of command lines and every setting they leave,
// tokens without length or count limits, the per-parse resets, and process
// arguments joined so that each comes back as it was.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/os/timing.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/run_settings.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/datafile/options.h"
#include "options_chunk.h"
#include "temp_path.h"
#include "world/input/input_recording.h"
#include "world/run/command_line.h"

namespace {

// Turns a null C string into "<null>", so a string setting that was never set compares equal to
// the matching Settings default, which is "<null>" as well.
std::string Text(const char* text) {
    return text != nullptr ? text : "<null>";
}

// Every setting the command line writes.
struct Settings {
    // Each default is the value a setting holds after ResetAll. A table case then changes only the
    // fields its command line is expected to touch.
    bool debugMode = false, physicsDebug = false, vmTrace = false, vmDebug = false, extDisabled = false;
    int displayFlags = 0;
    bool displayErrors = true, noErrors = false, vmUse = true, noAudio = false, inAWindow = false;
    std::string game = "<null>", exitGame = "<null>", exitDir = "<null>";
    bool record = false, playback = false;
    std::string recordFile = "<null>";
    bool steam = false, manualClear = false, networkDebug = false;
    bool consoleOutput = false, debugOutput = false, progressShown = false, headless = false;
    std::string consoleFile = "<null>", debugFile = "<null>", profileFile = "<null>", playerArg = "<null>";
    // sleepMargin starts at kDefaultSleepMargin, so ResetAll has to restore g_SleepMargin to that
    // value, or every case fails on this field.
    int profileInterval = 0, sleepMargin = kDefaultSleepMargin;
    std::vector<std::string> argv;

    // The defaulted equality compares every field in declaration order, argv included. A field
    // added here also needs a line in Current, or it stays at its default on both sides.
    bool operator==(const Settings&) const = default;
};

// Lets gtest print both sides of a failed EXPECT_EQ on Settings. The "intel" label stands for
// manualClear, which is the setting that "-intel" turns on.
std::ostream& operator<<(std::ostream& out, const Settings& s) {
    out << "{debug " << s.debugMode << " physics " << s.physicsDebug << " trace " << s.vmTrace << "/"
        << s.vmDebug << " ext " << s.extDisabled << " flags " << s.displayFlags << " errors "
        << s.displayErrors << "/" << s.noErrors << " vm " << s.vmUse << " noaudio " << s.noAudio << " window "
        << s.inAWindow << " game " << s.game << " exit " << s.exitGame << " dir " << s.exitDir << " record "
        << s.record << " playback " << s.playback << " file " << s.recordFile << " steam " << s.steam
        << " intel " << s.manualClear << " net " << s.networkDebug << " output " << s.consoleOutput << ":"
        << s.consoleFile << " debugoutput " << s.debugOutput << ":" << s.debugFile << " progress "
        << s.progressShown << " headless " << s.headless << " profile " << s.profileFile << ":"
        << s.profileInterval << " player " << s.playerArg << " sleep " << s.sleepMargin << " argv [";
    for (const std::string& a : s.argv) out << "'" << a << "' ";
    return out << "]}";
}

// Reads each global the parser writes into one Settings value. Null strings go through Text, so
// they become "<null>".
Settings Current() {
    Settings s;
    s.debugMode = DebugMode;
    s.physicsDebug = g_PhysicsDebugMode;
    s.vmTrace = g_fVMTrace;
    s.vmDebug = g_fVMDebug;
    s.extDisabled = ExtDisabled;
    s.displayFlags = GraphicsPerf::ms_DisplayFlags;
    s.displayErrors = option_displayerrors;
    s.noErrors = g_fCommandLineNoErrors;
    s.vmUse = g_fVMUse;
    s.noAudio = g_fNoAudio;
    s.inAWindow = g_fInAWindow;
    s.game = Text(g_pGameName);
    s.exitGame = Text(g_pExitGame_CMD);
    s.exitDir = Text(g_pExitDir_CMD);
    s.record = g_IO_Record;
    s.playback = g_IO_Playback;
    s.recordFile = Text(g_pIO_RecordFileName);
    s.steam = g_SteamWorkshop;
    s.manualClear = g_bManualClear;
    s.networkDebug = g_DebugNetworkOutput;
    s.consoleOutput = g_ConsoleOutput;
    s.consoleFile = Text(g_ConsoleOutputFileName);
    s.debugOutput = g_DebugConsoleOutput;
    s.debugFile = Text(g_DebugConsoleOutputFileName);
    // The parser signals that progress is shown by pointing init_csol at dbg_csol. ResetAll points
    // it at g_dummyConsole, so this is false until an option like "-output" changes it.
    s.progressShown = init_csol == dbg_csol;
    s.headless = g_fHeadless;
    s.profileFile = Text(g_ProfileDumpFileName);
    s.profileInterval = g_ProfileDumpInterval;
    s.playerArg = Text(g_pPlayerLaunchArg);
    s.sleepMargin = g_SleepMargin;
    // Copies exactly g_nArgC entries. The parser stores no program name here, as the "-noaudio
    // one" test expects.
    for (int i = 0; i < g_nArgC; ++i) s.argv.push_back(g_pArgV[i]);
    return s;
}

// Nulls the pointer after freeing it, so a second Clear or a later Text read sees "<null>" and
// never touches a freed block.
void Clear(char*& text) {
    ZQ_Free(text);
    text = nullptr;
}

// Everything back to program start.
void ResetAll() {
    // A null text resets only the per-parse settings and keeps the argument vector. The lines
    // below clear by hand every setting that the parser leaves alone.
    ProcessCommandLine(nullptr); // the per-parse settings
    CommandLine_Quit();
    g_PhysicsDebugMode = g_fVMTrace = g_fVMDebug = false;
    option_displayerrors = true;
    LoadSave_SetGameName(nullptr);
    Clear(g_pExitGame_CMD);
    Clear(g_pExitDir_CMD);
    Clear(g_pIO_RecordFileName);
    // g_IntelHWMode is reset here even though Settings does not record it, so no case can inherit
    // it from an earlier one.
    g_SteamWorkshop = g_bManualClear = g_IntelHWMode = g_DebugNetworkOutput = false;
    g_ConsoleOutput = g_DebugConsoleOutput = false;
    Clear(g_ConsoleOutputFileName);
    Clear(g_DebugConsoleOutputFileName);
    // Points init_csol back at g_dummyConsole, so progressShown reads false until a parse points
    // it elsewhere.
    init_csol = &g_dummyConsole;
    g_fHeadless = false;
    Clear(g_ProfileDumpFileName);
    g_ProfileDumpInterval = 0;
    Clear(g_pPlayerLaunchArg);
    Timing_ResetSleepMargin();
}

class CommandLine : public testing::Test {
protected:
    // The reset runs both before and after each test, so globals set by one test never reach the
    // next.
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
};

} // namespace

TEST_F(CommandLine, TableOfCommandLinesAndWhatTheyLeave) {
    struct Case {
        const char* text;
        std::function<void(Settings&)> expect;
    } cases[] = {
        {"-game \"my game.ios\" -noaudio",
         [](Settings& s) {
             // The quotes are removed, and the blank inside them stays part of the token.
             s.game = "my game.ios";
             s.noAudio = true;
             s.argv = {"-game", "my game.ios", "-noaudio"};
         }},
        {"a\"b c\"d", [](Settings& s) { s.argv = {"ab cd"}; }},
        {"\"\"", [](Settings& s) { s.argv = {""}; }},
        {"x\xC3y \"x\xC3y\"",
         [](Settings& s) {
             // Outside quotes, the byte 0xC3 separates "x" from "y". Inside quotes, the same bytes
             // stay one token.
             s.argv = {"x", "y", "x\xC3y"};
         }},
        {" \t-noaudio\n\r\x01-inawindow  ",
         [](Settings& s) {
             // Blanks, tabs, newlines, carriage returns and the byte 0x01 all act as separators.
             // Leading and trailing runs of them yield no tokens.
             s.noAudio = s.inAWindow = true;
             s.argv = {"-noaudio", "-inawindow"};
         }},
        {"-debug -game g.ios",
         [](Settings& s) {
             // When -debug comes before -game, it sets debug mode, physics debug and display flag
             // 2. The next case shows that the same option placed after -game changes nothing.
             s.debugMode = s.physicsDebug = true;
             s.displayFlags = 2;
             s.game = "g.ios";
             s.argv = {"-debug", "-game", "g.ios"};
         }},
        {"-game g.ios -debug",
         [](Settings& s) {
             s.game = "g.ios";
             s.argv = {"-game", "g.ios", "-debug"};
         }},
        {"-audiodebug -debug",
         [](Settings& s) {
             s.debugMode = s.physicsDebug = true;
             s.displayFlags = 2;
             s.argv = {"-audiodebug", "-debug"};
         }},
        {"-debug -audiodebug",
         [](Settings& s) {
             s.debugMode = s.physicsDebug = true;
             // -audiodebug adds 0x10 only after -debug: 2 | 0x10 = 0x12. In the opposite order the
             // result is plain 2.
             s.displayFlags = 0x12;
             s.argv = {"-debug", "-audiodebug"};
         }},
        {"-game",
         [](Settings& s) {
             // An option with nothing after it leaves an empty name, not a null one.
             s.game = "";
             s.argv = {"-game"};
         }},
        {"-dir -noaudio",
         [](Settings& s) {
             // The word after -dir is taken verbatim even though it looks like an option, so
             // -noaudio is not applied.
             s.exitDir = "-noaudio";
             s.argv = {"-dir", "-noaudio"};
         }},
        {"-exit a.ios -exit b.ios",
         [](Settings& s) {
             // When -exit is repeated, the last value wins and a.ios is dropped.
             s.exitGame = "b.ios";
             s.argv = {"-exit", "a.ios", "-exit", "b.ios"};
         }},
        {"vtplayer://launch/",
         [](Settings& s) {
             // The vtplayer: prefix, the leading "//" and the trailing "/" are all stripped from
             // the launch argument.
             s.playerArg = "launch";
             s.argv = {"vtplayer://launch/"};
         }},
        {"vtplayer:word",
         [](Settings& s) {
             s.playerArg = "word";
             s.argv = {"vtplayer:word"};
         }},
        {"vtplayer:",
         [](Settings& s) {
             s.playerArg = "";
             s.argv = {"vtplayer:"};
         }},
        {"-noerrors",
         [](Settings& s) {
             s.displayErrors = false;
             s.noErrors = true;
             s.argv = {"-noerrors"};
         }},
        {"-record r.bin -playback p.bin",
         [](Settings& s) {
             s.record = s.playback = true;
             // Both flags are set, but only one file name field exists. It holds the last file
             // given, p.bin.
             s.recordFile = "p.bin";
             s.argv = {"-record", "r.bin", "-playback", "p.bin"};
         }},
        {"-profiledump prof.txt 30 -sleepmargin 4",
         [](Settings& s) {
             s.profileFile = "prof.txt";
             // -profiledump reads a file name and then an interval, so 30 becomes the interval.
             s.profileInterval = 30;
             s.sleepMargin = 4;
             s.argv = {"-profiledump", "prof.txt", "30", "-sleepmargin", "4"};
         }},
        {"-profiledump",
         [](Settings& s) {
             // With no words after it, -profiledump leaves an empty file name and keeps the
             // interval at 0.
             s.profileFile = "";
             s.argv = {"-profiledump"};
         }},
        {"-sleepmargin 99999999999x",
         [](Settings& s) {
             // The value 99999999999 is too big for an int and is clamped to INT32_MAX. The
             // trailing x is ignored.
             s.sleepMargin = INT32_MAX;
             s.argv = {"-sleepmargin", "99999999999x"};
         }},
        {"-output o.txt -debugoutput \"d d.txt\"",
         [](Settings& s) {
             s.consoleOutput = s.debugOutput = s.progressShown = true;
             s.consoleFile = "o.txt";
             s.debugFile = "d d.txt";
             s.argv = {"-output", "o.txt", "-debugoutput", "d d.txt"};
         }},
        {"-headless -steam -intel -networkdebug -ext -trace -vmtrace -oldexec",
         [](Settings& s) {
             // -intel sets manualClear, -ext sets extDisabled, -oldexec clears vmUse, and -trace
             // with -vmtrace sets both VM flags.
             s.headless = s.steam = s.manualClear = s.networkDebug = s.extDisabled = true;
             s.vmTrace = s.vmDebug = true;
             s.vmUse = false;
             s.argv = {"-headless", "-steam", "-intel",   "-networkdebug",
                       "-ext",      "-trace", "-vmtrace", "-oldexec"};
         }},
        {"-software -vanillaGFX -multivb -novb -compresstextures -manualvsync -nodirectinput",
         [](Settings& s) {
             // The parser accepts these options, and none of them changes a field recorded in
             // Settings.
             s.argv = {"-software",         "-vanillaGFX",  "-multivb",      "-novb",
                       "-compresstextures", "-manualvsync", "-nodirectinput"};
         }},
        {"-DEBUG -noaudiox game.ios --headless",
         [](Settings& s) {
             // Options only match when spelled exactly, with the same case. -DEBUG, -noaudiox and
             // --headless change nothing.
             s.argv = {"-DEBUG", "-noaudiox", "game.ios", "--headless"};
         }},
    };
    for (const Case& c : cases) {
        // Each case needs ResetAll, because a parse does not reset settings like exitDir or
        // profileFile by itself.
        ResetAll();
        ProcessCommandLine(c.text);
        Settings expected;
        c.expect(expected);
        EXPECT_EQ(Current(), expected) << "command line: " << c.text;
    }
}

// Both empty text and null text leave g_nArgC and g_pArgV from the last parse that had tokens.
TEST_F(CommandLine, EmptyOrNullTextKeepsTheArgumentVector) {
    ProcessCommandLine("-noaudio one");
    ProcessCommandLine("");
    EXPECT_EQ(Current().argv, (std::vector<std::string>{"-noaudio", "one"}));
    EXPECT_FALSE(g_fNoAudio) << "the per-parse settings are reset all the same";
    ProcessCommandLine(nullptr);
    EXPECT_EQ(g_nArgC, 2);
}

TEST_F(CommandLine, EachParseResetsOnlyItsOwnSettings) {
    ProcessCommandLine(
        "-noaudio -inawindow -record r.bin -noerrors -debug -ext -oldexec -headless -sleepmargin 3");
    ProcessCommandLine("-trace");
    Settings s = Current();
    EXPECT_FALSE(s.noAudio || s.inAWindow || s.record || s.debugMode || s.extDisabled || s.noErrors);
    EXPECT_TRUE(s.vmUse);
    EXPECT_EQ(s.displayFlags, 0);
    // Settings outside the reset list keep their values.
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.sleepMargin, 3);
    EXPECT_EQ(s.recordFile, "r.bin");
    // ResetAll sets option_displayerrors back to true, but a parse does not. So the -noerrors from
    // the first parse still holds here.
    EXPECT_FALSE(s.displayErrors) << "only the options reset turns error windows back on";
    EXPECT_EQ(s.argv, std::vector<std::string>{"-trace"});
}

TEST_F(CommandLine, NoLimitOnTokenLengthOrCount) {
    std::string longToken(100000, 'x');
    std::string text = "-game \"" + longToken + " y\"";
    for (int i = 0; i < 1000; ++i) text += " t" + std::to_string(i);
    text += " -noaudio";
    ProcessCommandLine(text.c_str());
    EXPECT_EQ(Text(g_pGameName), longToken + " y");
    // The count is 1003: -game, the quoted name, t0 through t999, and -noaudio. That puts t999 at
    // index 2 + 999 = 1001.
    ASSERT_EQ(g_nArgC, 1003);
    EXPECT_STREQ(g_pArgV[1001], "t999");
    EXPECT_TRUE(g_fNoAudio);
    // g_CmdBuffer keeps the last token read, whatever its length.
    EXPECT_STREQ(g_CmdBuffer, "-noaudio");
}

TEST_F(CommandLine, GetNextCmdReadsOneTokenAtATime) {
    const char* text = "  ab \"c d\"e  ";
    size_t p = GetNextCmd(0, text);
    EXPECT_STREQ(g_CmdBuffer, "ab");
    // In "  ab", positions 0 and 1 are blanks and positions 2 and 3 hold "ab". So the call returns
    // 4, the blank that follows the token.
    EXPECT_EQ(p, 4u) << "the separator after the token is not consumed";
    p = GetNextCmd(p, text);
    EXPECT_STREQ(g_CmdBuffer, "c de");
    p = GetNextCmd(p, text);
    // Only trailing blanks remain, so the buffer is empty and p stops at the terminator.
    EXPECT_STREQ(g_CmdBuffer, "");
    EXPECT_EQ(text[p], '\0');
    // Each call that reads a token also appends it to the argument vector. Two tokens were read,
    // so the count is 2.
    EXPECT_EQ(g_nArgC, 2) << "no token, nothing appended";
    EXPECT_EQ(GetNextCmd(0, nullptr), 0u);
    EXPECT_EQ(g_nArgC, 2);
}

// Arguments joined into one text and parsed again come back as they were:
// blanks, control bytes and UTF-8 survive the quoting.
TEST_F(CommandLine, JoinedArgumentsSurviveTheParse) {
    // argv[0], the program path, does not come back in the parse. The empty argument, the tab and
    // the UTF-8 bytes all survive the quoting.
    const char* argv[] = {"/usr/bin/corvane", "-game",   "/tmp/my games/ünï cödé.ios", "",
                          "tab\there",        "-noaudio"};
    g_PackageBuild = false;
    CommandLine_Build(6, argv);
    ProcessCommandLine(g_pCommandLine);
    EXPECT_EQ(Current().argv,
              (std::vector<std::string>{"-game", "/tmp/my games/ünï cödé.ios", "", "tab\there", "-noaudio"}));
    EXPECT_EQ(Text(g_pGameName), "/tmp/my games/ünï cödé.ios");
    EXPECT_TRUE(g_fNoAudio);

    // A text that exists is kept; a packaged build names its game file and
    // output files.
    const char* other[] = {"corvane", "-headless"};
    // Because a command line text already exists, this build keeps it. The -noaudio from the first
    // build is still in it.
    CommandLine_Build(2, other);
    EXPECT_NE(std::string(g_pCommandLine).find("-noaudio"), std::string::npos);
    // CommandLine_Quit drops the text, so the next build creates a new one.
    CommandLine_Quit();
    g_PackageBuild = true;
    const std::string debugFile = TestTempPath("d.txt");
    ProcessCommandLine(("-game \"a b.ios\" -debugoutput \"" + debugFile + "\"").c_str());
    const char* quoted[] = {"corvane", "say \"hi\""};
    CommandLine_Build(2, quoted);
    // The inner quotes are dropped and the blank keeps "say hi" quoted. The packaged build then
    // appends -game and -debugoutput from the last parse, quoted, with a trailing blank.
    EXPECT_EQ(std::string(g_pCommandLine),
              "\"say hi\" -game \"a b.ios\" -debugoutput \"" + debugFile + "\" ");
}

TEST_F(CommandLine, NoErrorsStaysInForceAfterTheDataFileLoads) {
    wad::GameDataWriter w;
    wad::WriteHeader(w, wad::HeaderFields{});
    wad::WriteOptions(w, wad::OptionFields{});
    std::vector<uint8_t> image = w.Build();
    ProcessCommandLine("-noerrors -steam");
    Header_Reset();
    // Header_Reset clears g_SteamWorkshop, so this line sets it again. The check below then shows
    // that loading the header itself leaves it alone.
    g_SteamWorkshop = true; // as the parse left it before the reset above
    ASSERT_TRUE(GetResolution(image.data(), image.size()));
    ASSERT_TRUE(LoadGameData(image.data(), image.size()));
    // Loading the data file writes options, but -noerrors still keeps error windows off.
    EXPECT_FALSE(option_displayerrors);
    EXPECT_TRUE(g_SteamWorkshop) << "the header does not clear \"-steam\"";

    ProcessCommandLine("-noaudio");
    ASSERT_TRUE(LoadGameData(image.data(), image.size()));
    // The last parse had no -noerrors, so the same load turns error windows back on.
    EXPECT_TRUE(option_displayerrors);
    // These calls undo the load's header, options and code binding, so ResetAll and the next test
    // start from a clean state.
    Header_Reset();
    Option_Init();
    Code_UnbindGameData();
}
