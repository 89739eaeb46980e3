// The script compiler (tools/lib/script_compiler.h): snippets compiled into
// a small manifest game, run by corvane-runner through the machine, each
// printing its result; and the texts it refuses, each with its message and
// no output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bytecode_asm.h"
#include "game_manifest.h"
#include "runner_log.h"
#include "script_compiler.h"
#include "script_game.h"
#include "temp_path.h"

namespace {

struct Snippet {
    const char* body; // a script's text; its return value is printed
    const char* expected;
};

// What every snippet may lean on: three boxes at x 10, 20, 30 (hp = x),
// created before the main instance (at x 5), whose create event runs the
// snippets as scripts in order.
const char* const kManifest = R"(game snippets 320 240
object obj_box
object obj_main
room rm_main 320 240
layer Instances instances 0
instance obj_box 10 0
instance obj_box 20 0
instance obj_box 30 0
instance obj_main 5 0
code vtl_Script_scr_add
code vtl_Script_scr_args
code vtl_Script_scr_bump
code vtl_Script_scr_nothing
code vtl_Object_obj_box_Create_0
code vtl_Object_obj_main_Create_0
)";

const std::map<std::string, std::string> kSupport = {
    {"vtl_Script_scr_add", "return argument0 + argument1;"},
    {"vtl_Script_scr_args", "return argument_count * 100 + argument[2];"},
    {"vtl_Script_scr_bump", "global.bumps += 1; return 1;"},
    {"vtl_Script_scr_nothing", "var a = 1;"},
    {"vtl_Object_obj_box_Create_0", "hp = x;"},
};

const Snippet kSnippets[] = {
    // arithmetic and precedence
    {"return 1 + 2 * 3 - 4 / 2;", "5"},
    {"return (1 + 2) * 3;", "9"},
    {"return 7 div 2 + 7 mod 4 + 7 % 4 + -7 div 2;", "6"},
    {"return -2 * -3 + ~0 + +1;", "6"},
    {"return 1 << 4 | 3 & 5 ^ 6;", "23"},
    {"return 0x1F + $10 + .5 + 1.25;", "48.75"},
    {"return 10 > 3 ? \"yes\" : \"no\";", "yes"},
    {"return \"a\" + \"b\\\"\" + string(3);", "ab\"3"},
    // comparisons, numbers and strings
    {"return (1 < 2) + (2 <= 2) * 2 + (3 > 4) * 4 + (4 >= 4) * 8 + (1 == 1) * 16 + (1 != 1) * 32;", "27"},
    {"return (\"abc\" < \"abd\") + (\"b\" > \"a\") * 2 + (\"x\" == \"x\") * 4 + (\"x\" != \"y\") * 8;", "15"},
    // short-circuit: the right side runs only where it decides
    {"global.bumps = 0; if (false && scr_bump()) {} if (true || scr_bump()) {} if (true and scr_bump()) {}\n"
     "if (false or scr_bump()) {} return global.bumps;",
     "2"},
    {"return (true ^^ false) + (true xor true) * 2 + (not false) * 4 + !1 * 8;", "5"},
    // loops, with break and continue
    {"var i = 0, s = 0; while (true) { i += 1; if (i > 10) break; if (i mod 2 == 0) continue; s += i; }\n"
     "return s;",
     "25"},
    {"var i = 0; do { i += 3; } until (i > 10); return i;", "12"},
    {"var i = 0, s = 0; do { i++; if (i == 2) continue; s += i; } until (i >= 4); return s;", "8"},
    {"var s = 0, i; for (i = 0; i < 10; i++) { if (i == 3) continue; if (i == 6) break; s += i; } return s;",
     "12"},
    {"var s = 0; for (var i = 1; i <= 4; i += 1) s += i; return s;", "10"},
    {"var s = 0, n = 0; repeat (10) { n++; if (n == 2) continue; if (n == 5) break; s += n; }\n"
     "return s * 100 + n;",
     "805"},
    {"var c = 0, i, j; for (i = 0; i < 3; i++) for (j = 0; j < 10; j++) { if (j == 2) break; c++; } return "
     "c;",
     "6"},
    // switch: fall-through, default, strings, and jumps out of it
    {"var r = \"\"; switch (2) { case 1: r += \"a\"; case 2: r += \"b\"; case 3: r += \"c\"; break;\n"
     "case 4: r += \"d\"; default: r += \"z\"; } return r;",
     "bc"},
    {"var r = 0; switch (\"q\") { case \"p\": r = 1; break; default: r = 9; } return r;", "9"},
    {"var s = 0, i; for (i = 0; i < 5; i++) { switch (i) { case 1: continue; case 3: break; default: s += i; "
     "}\n"
     "s += 10; } return s;",
     "46"},
    {"var n = 0; repeat (5) { n++; switch (n) { case 3: n += 100; break; } if (n > 100) break; } return n;",
     "103"},
    // with: every box, other, break, continue, return from inside
    {"var s = 0; with (obj_box) s += x; return s;", "60"},
    {"count = 0; with (obj_box) { other.count += hp; } return count;", "60"},
    {"var n = 0; with (obj_box) { n++; if (n == 2) break; } return string(n) + \":\" + string(x);", "2:5"},
    {"var n = 0; with (obj_box) { if (x == 20) continue; n += x; } return n;", "40"},
    {"with (obj_box) { if (x == 20) return hp * 2; } return -1;", "40"},
    {"var n = 0; while (true) { with (obj_box) { n++; break; } break; } return string(n) + \":\" + "
     "string(x);",
     "1:5"},
    // arrays: instance, local, global, two-dimensional, compound
    {"a[0] = 1; a[3] = 4; return a[0] + a[3];", "5"},
    {"var b; b[2] = 7; b[1] = 1; return b[2] * 10 + b[1];", "71"},
    {"g[1, 2] = 5; g[0, 0] = 1; return g[1, 2] * 10 + g[0, 0];", "51"},
    {"c[1] = 5; c[1] += 3; c[1]++; --c[1]; c[1] *= 2; return c[1];", "16"},
    {"global.arr[2] = 3; return global.arr[2];", "3"},
    // scripts with arguments and returns
    {"return scr_add(2, 3) * 10 + scr_args(1, 2, 3);", "353"},
    {"return scr_nothing();", "0"},
    {"if (true) exit; return 5;", "0"},
    // globals and locals in two scopes
    {"global.total = 4; global.total *= 3; return global.total;", "12"},
    {"var hp = 100; return hp + instance_find(obj_box, 0).hp - instance_find(obj_box, 0).x;", "100"},
    {"var i = 5; i++; ++i; i--; return i;", "6"},
    // built-in variables
    {"return x;", "5"},
    {"x = 7; var r = x; x = 5; return r;", "7"},
    {"alarm[0] = 12; return alarm[0];", "12"},
    {"return room_speed;", "60"},
    // targets: other, objects, instances by value, self
    {"var f = instance_find(obj_box, 1); f.mark = 1; instance_find(obj_box, 1).mark += 2; return (f).mark;",
     "3"},
    {"self.v = 2; return v + self.v;", "4"},
    {"return obj_main.x * 10 + obj_box.y;", "50"},
    {"obj_box.tag = 3; var s = 0; with (obj_box) s += tag; return s;", "9"},
    // constants: the runtime's and the game's resources
    {"return c_white + vk_space + noone;", "16777243"},
    {"return obj_main * 100 + rm_main * 10 + scr_args;", "101"},
};

std::string WriteScripts(const std::string& dir, const std::map<std::string, std::string>& scripts) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, text] : scripts) std::ofstream(dir + "/" + name + ".script") << text;
    return dir;
}

// Every snippet becomes script case_N; the main instance's create event
// prints "case N=" and the result of each, in order.
TEST(ScriptCompiler, SnippetsRunThroughTheMachine) {
    std::string manifestText = kManifest;
    std::map<std::string, std::string> scripts = kSupport;
    std::string main;
    std::vector<std::string> expected;
    const size_t count = std::size(kSnippets);
    for (size_t i = 0; i < count; ++i) {
        const std::string name = "case_" + std::to_string(i);
        manifestText += "code vtl_Script_" + name + "\n";
        scripts["vtl_Script_" + name] = kSnippets[i].body;
        main += "show_debug_message(\"" + name + "=\" + string(" + name + "()));\n";
        expected.push_back(name + "=" + kSnippets[i].expected);
    }
    scripts["vtl_Object_obj_main_Create_0"] = main;
    const wad::GameManifest manifest = wad::ParseGameManifest(manifestText);
    const std::string dir = WriteScripts(TestTempPath("snippets"), scripts);
    wad::GameBytecode code;
    std::string error;
    ASSERT_TRUE(wad::CompileGameScripts(manifest, dir, &code, &error)) << error;
    const std::string path = TestTempPath("snippets.ios");
    ASSERT_TRUE(wad::BuildGameData(manifest, dir, &code).WriteFile(path, &error)) << error;

    const RunnerLog run = RunRunner(path, "-headless");
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.output;
    std::map<std::string, std::string> printed;
    for (const std::string& line : run.log)
        if (line.rfind("case_", 0) == 0) printed[line.substr(0, line.find('='))] = line;
    for (size_t i = 0; i < count; ++i) {
        const std::string name = "case_" + std::to_string(i);
        EXPECT_EQ(printed[name], expected[i]) << kSnippets[i].body;
    }
}

// Each refusal names the file and line, leaves no text and adds no string.
TEST(ScriptCompiler, RefusesWithTheLineAndWhat) {
    struct Refusal {
        std::string text;
        std::string message;
    };
    const std::string deep = "x = " + std::string(300, '(') + "1" + std::string(300, ')') + ";";
    std::string chain = "x = 1";
    for (int i = 0; i < 1500; ++i) chain += " + 1";
    chain += ";";
    const Refusal kRefusals[] = {
        {"x = zzz_nope(1);", "t.script:1: unknown function or script zzz_nope"},
        {"a = \"s\";\nx = = 1;", "t.script:2: expected an expression but found '='"},
        {"x = 1 +;", "t.script:1: expected an expression but found ';'"},
        {"if (x) {\n  y = 1;\n", "t.script:1: '{' without its '}'"},
        {"x = 1 y = 2;", "t.script:1: expected ';' but found 'y'"},
        {"\nbreak;", "t.script:2: break outside a loop, switch or with"},
        {"switch (1) { case 1: continue; }", "t.script:1: continue outside a loop or with"},
        {"case 1: x = 1;", "t.script:1: 'case' outside a switch"},
        {"switch (1) { default: default: }", "t.script:1: a second 'default' in one switch"},
        {"x = \"abc;\ny = 2;", "t.script:1: unterminated string"},
        {"x = 1;\n/* open\n\n", "t.script:2: unterminated comment"},
        {"x = \"a\\q\";", "t.script:1: unknown escape \\q"},
        {"x = 0x;", "t.script:1: hexadecimal number without digits"},
        {"x = 12ab;", "t.script:1: bad number"},
        {"x = 1 @ 2;", "t.script:1: unexpected character @"},
        {"c_white = 1;", "t.script:1: 'c_white' is a constant and cannot be assigned"},
        {"obj_zzz = 1;", "t.script:1: 'obj_zzz' is a constant and cannot be assigned"},
        {"fps_real = 1;", "t.script:1: 'fps_real' is read-only"},
        {"x = abs(1, 2);", "t.script:1: abs takes 1 argument, not 2"},
        {"x = c_white[1];", "t.script:1: 'c_white' is a constant and cannot be indexed"},
        {"f(1)(2);", "t.script:1: only a name can be called"},
        {"x + 1;", "t.script:1: expected a statement but found an expression"},
        {"3 = x;", "t.script:1: cannot assign to this expression"},
        {"x = a.;", "t.script:1: expected a name after '.' but found ';'"},
        {"var 1;", "t.script:1: expected a name after 'var' but found a number"},
        {deep, "t.script:1: nesting too deep"},
        {chain, "t.script:1: expression too long"},
    };
    sc::GameNames game;
    game.resource = [](const std::string& name) -> std::optional<int> {
        if (name == "obj_zzz") return 0;
        return std::nullopt;
    };
    for (const Refusal& r : kRefusals) {
        std::vector<std::string> strings = {"kept"};
        const sc::Compiled c = sc::Compile("t.script", r.text, sc::TheRuntimeNames(), game, &strings);
        EXPECT_EQ(c.error, r.message) << r.text.substr(0, 80);
        EXPECT_EQ(c.assembly, "") << r.text.substr(0, 80);
        EXPECT_EQ(strings, std::vector<std::string>{"kept"}) << r.text.substr(0, 80);
    }
}

// The line an instruction comes from: the last ".line" mark before the
// first instruction of the compiled text that begins with `instruction`.
int LineOf(const std::string& assembly, const std::string& instruction) {
    const size_t at = assembly.find("\n" + instruction);
    if (at == std::string::npos) return -1;
    const size_t mark = assembly.rfind(".line ", at);
    return mark == std::string::npos ? 0 : std::stoi(assembly.substr(mark + 6));
}

// Each instruction carries the line of the statement or expression it was
// written for: an operand on a later line than its call or operator, an
// index read aside and spliced in before the store that follows on the
// first line, a branch's body, a case value, a line after a comment. The
// first instruction always has a mark.
TEST(ScriptCompiler, InstructionsCarryTheirSourceLines) {
    struct Case {
        const char* text;
        const char* instruction;
        int line;
    };
    const Case kCases[] = {
        {"a = 1;\n\nb = zzz_b;", "push.v self.zzz_b:i", 3},
        {"show_debug_message(1 +\n    zzz_b);", "push.v self.zzz_b:i", 2},
        {"show_debug_message(1 +\n    zzz_b);", "call.i show_debug_message", 1},
        {"zzz_a[\n    zzz_i] =\n    zzz_v;", "push.v self.zzz_i:i", 2},
        {"zzz_a[\n    zzz_i] =\n    zzz_v;", "push.v self.zzz_v:i", 3},
        {"zzz_a[\n    zzz_i] =\n    zzz_v;", "pop.v.v self.zzz_a:i[]", 1},
        {"if (zzz_c)\n    zzz_d = 1;", "push.v self.zzz_c:i", 1},
        {"if (zzz_c)\n    zzz_d = 1;", "pop.v.v self.zzz_d:i", 2},
        {"switch (zzz_s) {\n    case zzz_k: break;\n}", "push.v self.zzz_k:i", 2},
        {"/* a\n comment */ x = zzz_e;\ny = 2;", "push.v self.zzz_e:i", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.instruction);
        std::vector<std::string> strings;
        const sc::Compiled compiled = sc::Compile("t.script", c.text, sc::TheRuntimeNames(), {}, &strings);
        ASSERT_EQ(compiled.error, "");
        EXPECT_EQ(LineOf("\n" + compiled.assembly, c.instruction), c.line) << compiled.assembly;
        const bc::Assembled assembled = bc::Assemble(compiled.assembly);
        ASSERT_EQ(assembled.error, "");
        ASSERT_FALSE(assembled.lines.empty());
        EXPECT_EQ(assembled.lines[0].offset, 0u);
    }
}

// What compiles also assembles, and strings are shared: a text already in
// the table keeps its place.
TEST(ScriptCompiler, OutputAssemblesAndSharesStrings) {
    std::vector<std::string> strings = {"b"};
    sc::GameNames game;
    const sc::Compiled c = sc::Compile("t.script", "var s = \"a\" + \"b\" + \"a\"; with (other) { s += x; }",
                                       sc::TheRuntimeNames(), game, &strings);
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(strings, (std::vector<std::string>{"b", "a"}));
    std::string error;
    EXPECT_FALSE(bc::AssembleWords(c.assembly, &error).empty());
    EXPECT_EQ(error, "");
}

} // namespace
