// corvane-runner running a game whose code is bytecode (the writer's sample
// game, tools/lib/bytecode_game.h): every kind of code entry runs through
// the interpreter and leaves its line on the debug console, a file whose
// code cannot run is refused before any of it runs, with status 1 and a
// message naming the entry, and a script error names its source line when
// the debug-information file is beside the data file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "debug_info_file.h"
#include "game_data_writer.h"
#include "lined_source.h"
#include "runner_log.h"
#include "temp_path.h"

namespace {

std::vector<uint8_t> Build(const wad::BytecodeGame& game) {
    wad::GameDataWriter writer;
    std::string error;
    EXPECT_TRUE(wad::WriteBytecodeGame(writer, game, &error)) << error;
    return writer.Build();
}

std::string Save(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = TestTempPath(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool Has(const std::vector<std::string>& log, const std::string& line) {
    return MissingInOrder(log, {line}).empty();
}

// Headless, the run ends once the room's creation code has run: global code,
// create events and instance creation code have run, no step has.
TEST(BytecodeRunner, HeadlessRunsTheStartOfTheGame) {
    const std::string path = Save("bytecode-headless.ios", Build(wad::SampleBytecodeGame()));
    const RunnerLog run = RunRunner(path, "-headless");
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(
                  run.log, {"global init", "main create", "instance create", "mover create", "room create"}),
              "");
    EXPECT_FALSE(Has(run.log, "step 1"));
}

// With a window (SDL's offscreen driver) the game plays its 12 steps and
// ends itself: events, scripts calling scripts, a with-block, a function
// object, a caught exception, a timeline's moments, a collision, an alarm
// raising a user event and a draw event. The run ends without a leak: the
// script objects it made go at its end, though the collector is off.
TEST(BytecodeRunner, PlaysEveryKindOfCodeEntry) {
    const std::string path = Save("bytecode-window.ios", Build(wad::SampleBytecodeGame()));
    const RunnerLog run = RunRunner(path, "");
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.log,
                             {"global init", "main create", "instance create", "mover create", "room create",
                              "step 1",      "collision",   "moment 1",        "alarm 0",      "user 1",
                              "step 2",      "draw",        "step 3",          "twice=6",      "moment 3",
                              "step 4",      "with x=40",   "step 5",          "fn=21",        "step 6",
                              "caught=42",   "step 12",     "game end"}),
              "");
    int collisions = 0;
    for (const std::string& line : run.log) collisions += line == "collision";
    EXPECT_EQ(collisions, 1);
}

// The same game with the script-object collector on (header flag): script
// functions are then sub-functions of their scripts' entries, which the
// start runs once. Under ASan the run must hold no bad access and end
// without a leak: the standard objects and the global object go at the end
// of the run.
TEST(BytecodeRunner, PlaysWithTheCollectorOn) {
    const std::string path = Save("bytecode-collector.ios", Build(wad::SampleBytecodeGame(true)));
    const RunnerLog run = RunRunner(path, "");
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.log, {"global init", "room create", "step 3", "twice=6", "with x=40",
                                       "fn=21", "caught=42", "game end"}),
              "");
}

// Code that cannot run is refused before any code runs (no "global init"),
// in both modes, naming the entry and the fault.
TEST(BytecodeRunner, RefusesCodeThatCannotRun) {
    struct Case {
        const char* name;
        void (*damage)(wad::BytecodeGame&);
        void (*damageFile)(std::vector<uint8_t>&);
        std::vector<std::string> message; // each part must appear
    };
    const Case kCases[] = {
        {"branch out of the code",
         [](wad::BytecodeGame& g) { g.objects[1].events[0].code = "b 1000\n"; },
         nullptr,
         {"code entry", "\"vtl_Object_obj_mover_0_0\"", "malformed"}},
        {"operand past the end",
         [](wad::BytecodeGame& g) { g.rooms[0].creationCode = "word 0xC0000000\n"; },
         nullptr,
         {"\"vtl_Room_rm_sample_Create\"", "malformed"}},
        {"function nobody answers",
         [](wad::BytecodeGame& g) { g.scripts[2].code = "call.i zzz_missing 0\nret.v\n"; },
         nullptr,
         {"Unable to find function zzz_missing", "\"vtl_Script_scr_bonus\""}},
        // The record's own words read as code: its name's offset is a push
        // without its operand, which stopped the entry only as it ran.
        {"bytecode that starts inside its own record",
         nullptr,
         [](std::vector<uint8_t>& file) {
             const size_t record = wad::WordAt(file, wad::ChunkPayload(file, "CODE") + 4);
             wad::PutWord(file, record + 12, static_cast<uint32_t>(-12));
         },
         {"code entry 0 (", "cannot run",
          "malformed: at offset 0, a push of a constant without its operand"}},
        {"variable table that does not fit",
         nullptr,
         [](std::vector<uint8_t>& file) { wad::PutWord(file, wad::ChunkPayload(file, "VARI"), 0); },
         {"variable total has slot 0 outside its 0 slots"}},
    };
    for (const Case& c : kCases) {
        wad::BytecodeGame game = wad::SampleBytecodeGame();
        if (c.damage != nullptr) c.damage(game);
        std::vector<uint8_t> file = Build(game);
        if (c.damageFile != nullptr) c.damageFile(file);
        const std::string path = Save("bytecode-refused.ios", file);
        for (const char* mode : {"-headless", ""}) {
            const RunnerLog run = RunRunner(path, mode);
            EXPECT_EQ(run.outcome.status, 1) << c.name << mode << run.outcome.output;
            for (const std::string& part : c.message)
                EXPECT_NE(run.outcome.output.find(part), std::string::npos)
                    << c.name << " " << mode << ": " << part << "\n"
                    << run.outcome.output;
            EXPECT_FALSE(Has(run.log, "global init")) << c.name << mode;
        }
    }
}

// A game whose one instance's create event reads a variable never set on
// the third line of its source, which ends the run with the machine's
// status 255. With the debug-information file beside the data
// file (the data file's name, ".zqdebug" for its extension), the report
// names the entry, the line and that line's text; without it, the entry
// alone.
TEST(BytecodeRunner, AScriptErrorNamesItsSourceLineFromTheDebugInformation) {
    const LinedSource create = LinedSourceOf({
        {"// the bridge's create event", ""},
        {"show_debug_message(\"before\");",
         "push.s \"before\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n"},
        {"show_debug_message(span + 1);",
         "push.v self.span\npush.d 1\nadd.d.v\ncall.i show_debug_message 1\npopz.v\n"},
        {"show_debug_message(\"after\");",
         "push.s \"after\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n"},
    });
    wad::BytecodeGame game;
    wad::BytecodeObject bridge;
    bridge.name = "obj_bridge";
    bridge.events = {{0, 0, create.code}};
    game.objects = {bridge};
    wad::BytecodeRoom room;
    room.name = "rm_bridge";
    room.instances = {{0, 32, 32, 100001, ""}};
    game.rooms = {room};
    const std::string path = Save("bytecode-lines.ios", Build(game));
    const std::string debugPath = TestTempPath("bytecode-lines.zqdebug");

    wad::GameDataWriter debug;
    wad::DebugInfoFields fields;
    fields.words = {create.lines};
    fields.scriptTexts = {create.text};
    wad::WriteDebugInfo(debug, fields);
    Save("bytecode-lines.zqdebug", debug.Build());
    // The report's headline ends with the machine's message; the line of
    // the place follows it.
    const std::string headline = "for object obj_bridge:\n\n\nVariable obj_bridge.span(100000, -2147483648) "
                                 "not set before reading it.\n";
    const RunnerLog lined = RunRunner(path, "-headless");
    EXPECT_EQ(lined.outcome.status, 255) << lined.outcome.output;
    EXPECT_NE(lined.outcome.output.find(
                  headline + " at vtl_Object_obj_bridge_0_0 (line 3) - show_debug_message(span + 1);\n"),
              std::string::npos)
        << lined.outcome.output;
    EXPECT_TRUE(Has(lined.log, "before"));
    EXPECT_FALSE(Has(lined.log, "after"));

    std::remove(debugPath.c_str());
    const RunnerLog bare = RunRunner(path, "-headless");
    EXPECT_EQ(bare.outcome.status, 255) << bare.outcome.output;
    EXPECT_NE(bare.outcome.output.find(headline + "at vtl_Object_obj_bridge_0_0\n"), std::string::npos)
        << bare.outcome.output;
}

} // namespace
