// A bytecode game from assembler text (see bytecode_game.h): the blocks are
// assembled into one code set, whose variable references are sorted into
// scopes by the scope each instruction names.
#include "bytecode_game.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "bytecode_asm.h"
#include "code_chunks.h"
#include "object_chunk.h"
#include "room_chunk.h"
#include "vm/bytecode.h"

namespace wad {

namespace {

// The four places a variable name can bind. WriteBytecodeGame gives each one its own VARI kind (-1
// instance, -5 global, -7 local, -6 built-in), and a name must fall in the same one in every
// block.
enum class Scope { Instance, Global, Local, Builtin };

constexpr uint32_t kCollectorFlag = 0x8000; // the header flag asking for the collector

// Only the two-scope error message uses this; the final return is reached only for a value outside
// the four enumerators.
const char* ScopeText(Scope scope) {
    switch (scope) {
        case Scope::Instance: return "instance";
        case Scope::Global: return "global";
        case Scope::Local: return "local";
        case Scope::Builtin: return "built-in";
    }
    return "";
}

// `push.s "text"` becomes `push.s N`, N the text's place in `strings`.
std::string PlaceStrings(const std::string& text, std::vector<std::string>& strings) {
    // Only the first quoted pair on a line is replaced, and a line with no closing quote passes
    // through unchanged. The index is taken before any push_back, so a new text gets the old size:
    // with strings {"a"}, `push.s "b"` becomes `push.s 1` and a later `push.s "a"` becomes `push.s
    // 0`.
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        const size_t open = line.find('"');
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos) {
            const std::string literal = line.substr(open + 1, close - open - 1);
            auto found = std::find(strings.begin(), strings.end(), literal);
            const size_t index = static_cast<size_t>(found - strings.begin());
            if (found == strings.end()) strings.push_back(literal);
            line = line.substr(0, open) + std::to_string(index) + line.substr(close + 1);
        }
        out += line + "\n";
    }
    return out;
}

// A name in `builtins` is built-in whatever scope its instruction names, which is why the sample's
// `self.x` binds as built-in. Otherwise the operand word decides: unless its scope-in-word bit is
// set and its instance-scope bit is clear, the reference is an instance one. Only then is the
// instruction's low half read as a signed 16-bit scope. A reference with no operand word reads as
// 0, and so as instance.
Scope ScopeOf(const CodeEntryFields& entry, size_t word, const std::string& name,
              const std::vector<std::string>& builtins) {
    if (std::find(builtins.begin(), builtins.end(), name) != builtins.end()) return Scope::Builtin;
    const uint32_t instruction = entry.bytecode[word];
    const uint32_t operand = word + 1 < entry.bytecode.size() ? entry.bytecode[word + 1] : 0;
    if ((operand & VM_REF_SCOPE_IN_WORD) == 0 || (operand & VM_REF_INSTANCE_SCOPE) != 0)
        return Scope::Instance;
    switch (static_cast<int16_t>(instruction & 0xFFFF)) {
        case VM_SCOPE_GLOBAL: return Scope::Global;
        case VM_SCOPE_BUILTIN: return Scope::Builtin;
        case VM_SCOPE_LOCAL:
        case VM_SCOPE_LOCAL_OR_SELF: return Scope::Local;
        default: return Scope::Instance;
    }
}

} // namespace

bool WriteBytecodeGame(GameDataWriter& writer, const BytecodeGame& game, std::string* error) {
    // Code entries: scripts first (script i runs entry i), then global
    // code, events, timeline moments, room and instance creation code.
    std::vector<std::string> strings;
    std::vector<bc::NamedBlock> blocks;
    // The returned block index is also the code entry index, since the code set has one entry per
    // block. Locals start at 0 and are overwritten once every local name is known.
    auto add = [&](const std::string& name, const std::string& text, uint16_t arguments = 0) {
        blocks.push_back({name, PlaceStrings(text, strings), 0, arguments});
        return static_cast<int32_t>(blocks.size() - 1);
    };
    // With the collector on, the runtime runs each script's code once at
    // start (it declares the script's functions), and a function is a
    // sub-function starting inside it: the body then follows an exit.
    const bool collector = (game.header.flags & kCollectorFlag) != 0;
    std::vector<std::optional<ScriptFields>> scripts;
    for (const BytecodeScript& s : game.scripts) {
        ScriptFields script;
        script.name = s.name;
        // With the collector on, the body follows the prepended `exit.i`; the offsetInParent of 4
        // set after assembly points there.
        script.codeIndex = static_cast<uint32_t>(
            add("vtl_Script_" + s.name, (collector ? "exit.i\n" : "") + s.code, s.arguments));
        scripts.push_back(script);
    }
    std::vector<int32_t> globals;
    for (size_t i = 0; i < game.globalInit.size(); ++i)
        globals.push_back(add("vtl_Global_" + std::to_string(i), game.globalInit[i]));
    std::vector<std::optional<ObjectFields>> objects;
    for (const BytecodeObject& o : game.objects) {
        ObjectFields object;
        object.name = o.name;
        object.parent = o.parent;
        object.depth = o.depth;
        object.spriteWord = static_cast<uint32_t>(o.sprite);
        object.solid = o.solid;
        for (const BytecodeEvent& e : o.events) {
            // Events are grouped by type, and each type keeps its events in input order. For
            // example, the sample's step event lands in events[3] with block name
            // "vtl_Object_obj_main_3_0".
            if (object.events.size() <= static_cast<size_t>(e.type)) object.events.resize(e.type + 1);
            const std::string name =
                "vtl_Object_" + o.name + "_" + std::to_string(e.type) + "_" + std::to_string(e.subtype);
            object.events[e.type].push_back({e.subtype, add(name, e.code)});
        }
        objects.push_back(object);
    }
    std::vector<std::optional<TimeLineFields>> timelines;
    for (const BytecodeTimeline& t : game.timelines) {
        TimeLineFields timeline;
        timeline.name = t.name;
        for (const auto& [step, code] : t.moments)
            timeline.moments.push_back(
                {step, add("vtl_Timeline_" + t.name + "_" + std::to_string(step), code)});
        timelines.push_back(timeline);
    }
    std::vector<std::optional<RoomFields>> rooms;
    for (const BytecodeRoom& r : game.rooms) {
        RoomFields room;
        room.name = r.name;
        room.speed = r.speed;
        // A room or instance with empty creation code gets no block and keeps its code field as
        // constructed.
        if (!r.creationCode.empty()) room.code = add("vtl_Room_" + r.name + "_Create", r.creationCode);
        std::vector<RoomInstanceFields> instances;
        for (const BytecodeInstance& i : r.instances) {
            RoomInstanceFields instance;
            instance.object = i.object;
            instance.x = i.x;
            instance.y = i.y;
            instance.id = i.id;
            if (!i.creationCode.empty())
                instance.code =
                    add("vtl_Room_" + r.name + "_Instance_" + std::to_string(i.id), i.creationCode);
            instances.push_back(instance);
        }
        room.instances = instances;
        rooms.push_back(room);
    }

    CodeFields code;
    // On failure, nothing has reached the writer yet.
    if (!bc::AssembleCodeSet(blocks, &code, error)) return false;
    // Relies on the scripts being added first, so entries 0 to scripts-1 are exactly the script
    // blocks.
    if (collector)
        for (size_t i = 0; i < game.scripts.size(); ++i) code.entries[i].offsetInParent = 4;

    // Variables and functions by first use.
    std::map<std::string, Scope> scopeOf;
    std::vector<std::pair<std::string, Scope>> variables;
    std::vector<std::string> functions;
    for (const CodeReference& ref : code.references) {
        if (ref.kind == ReferenceKind::Function) {
            if (std::find(functions.begin(), functions.end(), ref.name) == functions.end())
                functions.push_back(ref.name);
            continue;
        }
        const Scope scope = ScopeOf(code.entries[ref.entry], ref.word, ref.name, game.builtins);
        auto [it, fresh] = scopeOf.emplace(ref.name, scope);
        // The first reference fixes the scope. If local.got is seen first and global.got later,
        // the write fails with the block name, then "got is used as a global variable and as a
        // local one".
        if (fresh) {
            variables.emplace_back(ref.name, scope);
        } else if (it->second != scope) {
            if (error != nullptr)
                *error = blocks[ref.entry].name + ": " + ref.name + " is used as a " + ScopeText(scope) +
                         " variable and as a " + ScopeText(it->second) + " one";
            return false;
        }
    }
    VariablesFields vari;
    // Each scope's counter hands out the next slot and ends as that scope's count. Built-ins take
    // id -6 and no slot. The nullopt reference count is counted from the chains when written.
    for (const auto& [name, scope] : variables) {
        switch (scope) {
            case Scope::Instance:
                vari.variables.push_back({name, -1, static_cast<int32_t>(vari.instances++), std::nullopt});
                break;
            case Scope::Global:
                vari.variables.push_back({name, -5, static_cast<int32_t>(vari.globals++), std::nullopt});
                break;
            case Scope::Local:
                vari.variables.push_back({name, -7, static_cast<int32_t>(vari.locals++), std::nullopt});
                break;
            case Scope::Builtin: vari.variables.push_back({name, -6, -6, std::nullopt}); break;
        }
    }
    // Every block may use every local name: one locals object holds them all.
    for (CodeEntryFields& entry : code.entries) entry.locals = static_cast<uint16_t>(vari.locals);
    FunctionsFields funcs;
    for (const std::string& name : functions) funcs.functions.push_back({name, std::nullopt});

    HeaderFields header = game.header;
    // The version is only ever raised, so a header at 14 becomes 15 and one at 16 stays 16.
    header.version = std::max<uint8_t>(header.version, 15);
    if (header.roomOrder.empty())
        for (size_t i = 0; i < rooms.size(); ++i) header.roomOrder.push_back(static_cast<int32_t>(i));
    // Interned before any chunk, so these texts take the first places in the string table in
    // PlaceStrings' order. This holds only on a writer that has interned nothing else.
    for (const std::string& text : strings) writer.Intern(text);
    WriteHeader(writer, header);
    WriteScripts(writer, scripts);
    WriteGlobalScripts(writer, globals);
    if (!game.sprites.empty()) {
        std::vector<std::optional<SpriteFields>> sprites(game.sprites.begin(), game.sprites.end());
        WriteSprites(writer, sprites);
    }
    // The variable and function chunks get this same code, so their counts and chain offsets match
    // the chains WriteCode threads.
    WriteCode(writer, code);
    WriteVariables(writer, vari, &code);
    WriteFunctions(writer, funcs, &code);
    // Timelines, objects and sprites are left out when empty, but the rooms chunk is always
    // written.
    if (!timelines.empty()) WriteTimeLines(writer, timelines);
    if (!objects.empty()) WriteObjects(writer, objects, header.version);
    WriteRooms(writer, rooms);
    return true;
}

} // namespace wad

namespace wad {

namespace {

// show_debug_message("text")
std::string Say(const std::string& text) {
    // The string is converted to a variable value for the one-argument call, and popz drops the
    // call's result.
    return "push.s \"" + text + "\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n";
}

// show_debug_message("label" + string(value)), value the assembler text
// that pushes one variable.
std::string SayValue(const std::string& label, const std::string& value) {
    // The label is pushed first and string(value) lands above it; add.v.v then joins the two into
    // the single argument.
    return "push.s \"" + label + "\"\nconv.s.v\n" + value + "call.i string 1\nadd.v.v\n" +
           "call.i show_debug_message 1\npopz.v\n";
}

// if (self.count == n) { body }
std::string AtStep(int n, const std::string& body) {
    // The skip label is named after n, so a step number may appear only once per block. bf jumps
    // past the body when count differs from n.
    const std::string skip = "past_" + std::to_string(n);
    return "push.v self.count\npush.d " + std::to_string(n) + "\nset.d.v:eq\nbf " + skip + "\n" + body +
           skip + ":\n";
}

} // namespace

BytecodeGame SampleBytecodeGame(bool collector) {
    BytecodeGame game;
    if (collector) game.header.flags |= kCollectorFlag;
    game.header.windowWidth = 320;
    game.header.windowHeight = 240;
    SpriteFields box;
    box.name = "spr_box";
    box.width = box.height = 16;
    box.right = box.bottom = 15;
    box.precise = 0;
    box.pageEntries = {""};
    game.sprites = {box};
    // scr_twice passes its argument to scr_add twice, so at step 3, count 3 gives "twice=6".
    // scr_bonus triples its argument, so the function object over it, called with 7, gives
    // "fn=21".
    game.scripts = {
        {"scr_add", "push.v arg.0\npush.v arg.1\nadd.v.v\nret.v\n", 2},
        {"scr_twice", "push.v arg.0\npush.v arg.0\ncall.i scr_add 2\nret.v\n", 1},
        {"scr_bonus", "push.v arg.0\npush.d 3\nmul.d.v\nret.v\n", 1},
    };
    game.globalInit = {Say("global init") + "push.d 0\nconv.d.v\npop.v.v global.total\n"};

    // The block adds 1 to count before any AtStep compares it; the block at 12 ends the game. The
    // with runs over object 1, obj_mover, whose instance at x 40 gives "with x=40". The try passes
    // the catch label's byte offset, the catch stores the thrown 42 in local.err, and `b tried`
    // skips the catch on the normal path.
    const std::string step =
        "push.v self.count\npush.d 1\nadd.d.v\npop.v.v self.count\n" +
        SayValue("step ", "push.v self.count\n") +
        AtStep(3, "push.v self.count\ncall.i scr_twice 1\npop.v.v global.total\n" +
                      SayValue("twice=", "push.v global.total\n")) +
        // with (obj_mover) say its x
        AtStep(4, "push.i 1\npushenv with_end\nwith_top:\n" + SayValue("with x=", "push.v self.x\n") +
                      "with_end:\npopenv with_top\n") +
        // a function object over scr_bonus, called with 7
        AtStep(5, "push.i scr_bonus\nconv.i.v\ncall.i @@script_ref@@ 1\npop.v.v global.fn\n"
                  "push.d 7\nconv.d.v\ncall.i @@This@@ 0\npush.v global.fn\ncall.v 1\npop.v.v local.got\n" +
                      SayValue("fn=", "push.v local.got\n")) +
        // try { throw 42 } catch (err) { say it }
        AtStep(6,
               "push.i -1\nconv.i.v\npush.i @catch\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n"
               "push.d 42\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\ncall.i @@try_unhook@@ 0\npopz.v\nb tried\n"
               "catch:\npop.v.v local.err\ncall.i @@finish_catch@@ 0\npopz.v\n" +
                   SayValue("caught=", "push.v local.err\n") + "tried:\n") +
        AtStep(12, Say("game end") + "call.i game_end 0\npopz.v\n");

    BytecodeObject main;
    main.name = "obj_main";
    main.sprite = 0;
    // Create zeroes count and sets the built-in timeline_index and timeline_running. The collision
    // message prints once, guarded by bumped, which the first instance's creation code zeroes.
    // Draw prints only when count is 2.
    main.events = {
        {0, 0,
         Say("main create") + "push.d 0\nconv.d.v\npop.v.v self.count\n" +
             "push.d 2\nconv.d.v\npush.d 0\nconv.d.v\ncall.i alarm_set 2\npopz.v\n" +
             "push.d 0\nconv.d.v\npop.v.v self.timeline_index\npush.d 1\nconv.d.v\npop.v.v "
             "self.timeline_running\n"},
        {2, 0, Say("alarm 0") + "push.d 1\nconv.d.v\ncall.i event_user 1\npopz.v\n"},
        {3, 0, step},
        {4, 1,
         "push.v self.bumped\npush.d 0\nset.d.v:eq\nbf seen\n" + Say("collision") +
             "push.d 1\nconv.d.v\npop.v.v self.bumped\nseen:\n"},
        {7, 11, Say("user 1")},
        {8, 0, AtStep(2, Say("draw"))},
    };
    BytecodeObject mover;
    mover.name = "obj_mover";
    mover.sprite = 0;
    // The empty draw event still gets its own, empty, code entry.
    mover.events = {{0, 0, Say("mover create")}, {8, 0, ""}};
    game.objects = {main, mover};
    BytecodeTimeline timeline;
    timeline.name = "tl_sample";
    timeline.moments = {{1, Say("moment 1")}, {3, Say("moment 3")}};
    game.timelines = {timeline};
    BytecodeRoom room;
    room.name = "rm_sample";
    room.creationCode = Say("room create");
    // The second instance is the obj_mover at x 40 that the with block reads.
    room.instances = {
        {0, 32, 32, 100001, "push.d 0\nconv.d.v\npop.v.v self.bumped\n" + Say("instance create")},
        {1, 40, 40, 100002, ""}};
    game.rooms = {room};
    return game;
}

} // namespace wad
