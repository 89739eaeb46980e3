// The action built-ins: their registration order (a golden list of the 136
// ids), and a table of their main effects and edge cases on one instance in
// a running room: move patterns, relative quantities and alarms, dice,
// conditions, lives and health, the health bar's colours and the particle
// slots.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builtin_call.h"
#include "code_chunks.h"
#include "code_only_record.h"
#include "core/registries/function_table.h"
#include "core/settings/run_globals.h"
#include "core/values/arguments.h"
#include "core/values/code.h"
#include "core/values/script.h"
#include "core/values/zq_rvalue.h"
#include "error_capture.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "instance_fixture.h"
#include "library/action_builtins.h"
#include "library/library_builtins.h"
#include "library/particle_builtins.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/objects/event.h"
#include "runtime_fixture.h"
#include "sprites/particle_system.h"
#include "world/lifecycle/instance_life.h"

namespace {

// Counters that the two event handlers below bump; ScoreLivesAndHealth zeroes both before acting
// and expects each to rise exactly once, when lives or health first reaches zero or below, and not
// again while it stays there.
int g_noLives = 0;
int g_noHealth = 0;
// Takes the event-routine signature with two instance pointers, ignores both and only counts its
// calls.
void CountNoLives(CInstance*, CInstance*) {
    ++g_noLives;
}
void CountNoHealth(CInstance*, CInstance*) {
    ++g_noHealth;
}
// Each entry leaves the script-style routine slot null and puts the handler in the last slot, so
// it can be wired to an object event's code.
const SCompiledFunction kNoLives = {"no_lives", nullptr, CountNoLives};
const SCompiledFunction kNoHealth = {"no_health", nullptr, CountNoHealth};

// Scene with two objects and one instance of object 0 at (100,100); object 1 is solid and its
// instances fill the room in the blocked move_random case and stand at (300,300) in Conditions.
class Actions : public InstanceScene {
protected:
    void SetUp() override {
        InstanceScene::SetUp();
        MakeObjects(2);
        for (int i = 0; i < 2; ++i) Object_Data(i)->m_spriteIndex = 0;
        Object_Data(1)->m_flags = OBJECT_FLAG_SOLID;
        m_self = m_room->AddInstance(100, 100, 0);
        // Recorded before InitActionFunctions, so it is the slot of the first action registered;
        // the golden offsets count from it, and the_numb minus it must be 136.
        m_first = the_numb;
        InitActionFunctions();
    }
    void TearDown() override {
        // The runtime's reset leaves the relative flag; the particle systems
        // the actions made go while the scene's room stands.
        Code_Main_SET_Argument_Relative(0);
        FINALIZE_Particle_Main();
        InstanceScene::TearDown();
    }
    // Passes m_self as both self and other, so every action here reads and changes that one
    // instance.
    ZQRValue Act(const char* name, std::vector<ZQRValue> args = {}) {
        return CallRegistered(name, std::move(args), m_self, m_self);
    }
    // Sets the global relative flag that the actions read. It persists until set again, so tests
    // clear it themselves and TearDown clears it as well.
    void Relative(bool on) { Code_Main_SET_Argument_Relative(on ? 1 : 0); }

    CInstance* m_self = nullptr;
    int m_first = 0;
};

// Each golden line holds "offset name argc"; each row must match the function at m_first plus
// offset by name and argument count and have a routine, and the file must hold as many rows as
// there are registrations.
TEST_F(Actions, GoldenListOfIds) {
    std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "golden" / "action_ids.txt");
    ASSERT_TRUE(file.good());
    std::string line;
    int rows = 0;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        int offset = 0, argc = 0;
        std::string name;
        in >> offset >> name >> argc;
        SCOPED_TRACE(name);
        // Asserted before indexing, so a bad offset ends the test instead of reading past the
        // registered functions.
        ASSERT_LT(m_first + offset, the_numb);
        const RFunction& f = the_functions[m_first + offset];
        EXPECT_EQ(f.f_name, name);
        EXPECT_EQ(f.f_argnumb, argc);
        EXPECT_NE(f.f_routine, nullptr);
        ++rows;
    }
    EXPECT_EQ(rows, 136);
    EXPECT_EQ(the_numb - m_first, 136);
    // Both spellings of colour share a handler; the retired rows all do nothing.
    const auto routine = [](const char* n) { return the_functions[Function_Find(n)].f_routine; };
    EXPECT_EQ(routine("action_sprite_color"), routine("action_sprite_colour"));
    EXPECT_EQ(routine("action_parttype_color"), routine("action_parttype_colour"));
    EXPECT_EQ(routine("action_color"), routine("action_colour"));
    EXPECT_EQ(routine("action_path_old"), routine("action_highscore"));
    // A retired row answers undefined whatever its argument.
    EXPECT_EQ(Act("action_fill_color", {ZQRValue(1.0)}).kind, VALUE_UNDEFINED);
}

TEST_F(Actions, MovePatterns) {
    struct Case {
        const char* pattern;
        bool relative;
        float direction, speed;
    };
    // Every case starts from direction 10 and speed 2. In the relative case the speed is added, 2
    // plus 4 giving 6, while the direction comes from the pattern alone, 45, and is not added.
    for (const Case& c :
         {Case{"000010000", false, 0, 0}, Case{"000000001", false, 45, 4}, Case{"000000001", true, 45, 6},
          Case{"010000000", false, 270, 4}, Case{"000100000", false, 180, 4}}) {
        SCOPED_TRACE(c.pattern);
        m_self->SetDirection(10);
        m_self->SetSpeed(2);
        Relative(c.relative);
        Act("action_move", {ZQRValue(c.pattern), ZQRValue(4.0)});
        EXPECT_FLOAT_EQ(m_self->i_direction, c.direction);
        EXPECT_FLOAT_EQ(m_self->i_speed, c.speed);
    }
    Relative(false);
    m_self->SetDirection(10);
    m_self->SetSpeed(2);
    ErrorCapture errors;
    // A pattern shorter than nine characters shows the error. A pattern with no cell set leaves
    // direction 10 and speed 2 as they were.
    Act("action_move", {ZQRValue("0000"), ZQRValue(4.0)});
    EXPECT_TRUE(errors.ShownContains("Wrong argument to action_move()."));
    Act("action_move", {ZQRValue("000000000"), ZQRValue(4.0)});
    EXPECT_FLOAT_EQ(m_self->i_direction, 10);
    EXPECT_FLOAT_EQ(m_self->i_speed, 2);
}

TEST_F(Actions, RelativeQuantitiesAndAlarms) {
    Relative(true);
    // Relative quantities add to what is there: hspeed 3 plus 2 gives 5, friction 0.5 plus 0.25
    // gives 0.75, and move_to by (10,-20) from (100,100) lands at (110,80).
    m_self->SetHspeed(3);
    Act("action_set_hspeed", {ZQRValue(2.0)});
    EXPECT_FLOAT_EQ(m_self->i_hspeed, 5);
    Act("action_set_friction", {ZQRValue(0.5)});
    Act("action_set_friction", {ZQRValue(0.25)});
    EXPECT_FLOAT_EQ(m_self->i_friction, 0.75f);
    Act("action_move_to", {ZQRValue(10.0), ZQRValue(-20.0)});
    EXPECT_FLOAT_EQ(m_self->i_x, 110);
    EXPECT_FLOAT_EQ(m_self->i_y, 80);
    // A relative alarm adds to a running alarm only.
    m_self->SetTimer(0, -1);
    Act("action_set_alarm", {ZQRValue(10.0), ZQRValue(0.0)});
    EXPECT_EQ(m_self->GetTimer(0), 10);
    m_self->SetTimer(0, 5);
    Act("action_set_alarm", {ZQRValue(10.0), ZQRValue(0.0)});
    EXPECT_EQ(m_self->GetTimer(0), 15);
    Relative(false);
    Act("action_set_alarm", {ZQRValue(10.0), ZQRValue(0.0)});
    EXPECT_EQ(m_self->GetTimer(0), 10);
    // Alarm numbers outside the twelve touch nothing.
    Act("action_set_alarm", {ZQRValue(10.0), ZQRValue(99.0)});
    // With a fourth argument of 3, both scales come back as -2, the given 2 negated.
    Act("action_sprite_transform", {ZQRValue(2.0), ZQRValue(2.0), ZQRValue(0.0), ZQRValue(3.0)});
    EXPECT_FLOAT_EQ(m_self->i_imagescalex, -2);
    EXPECT_FLOAT_EQ(m_self->i_imagescaley, -2);
}

TEST_F(Actions, MoveRandomSnapsAndNeverDividesByZero) {
    m_room->m_width = 640;
    m_room->m_height = 480;
    for (int i = 0; i < 20; ++i) {
        // Snapped to 32 in a 640 by 480 room, x must land on a multiple of 32. The box is
        // recomputed after each move so the next draw starts from the new spot.
        Act("action_move_random", {ZQRValue(32.0), ZQRValue(0.0)});
        EXPECT_EQ(static_cast<int>(m_self->i_x) % 32, 0);
        m_self->Compute_BoundingBox(true);
    }
    // An instance as wide and as high as the room has ranges of width 0.
    m_room->m_width = 32;
    m_room->m_height = 32;
    m_self->SetPosition(16, 16);
    // Snap 0 in a 32 by 32 room leaves the instance at (16,16).
    Act("action_move_random", {ZQRValue(0.0), ZQRValue(0.0)});
    EXPECT_FLOAT_EQ(m_self->i_x, 16);
    EXPECT_FLOAT_EQ(m_self->i_y, 16);
    // Blocked everywhere: it stays.
    m_room->m_width = 640;
    m_room->m_height = 480;
    m_self->SetPosition(300, 300);
    // Twenty columns by fifteen rows of solid object-1 instances, one at each 32-pixel cell
    // centre, so there is no free spot to move to.
    for (int y = 0; y < 480; y += 32)
        for (int x = 0; x < 640; x += 32) m_room->AddInstance(x + 16.0f, y + 16.0f, 1);
    Act("action_move_random", {ZQRValue(0.0), ZQRValue(0.0)});
    EXPECT_FLOAT_EQ(m_self->i_x, 300);
}

TEST_F(Actions, Conditions) {
    for (int i = 0; i < 50; ++i) {
        // A one-sided die always answers true, and so does 0.5 sides, across 50 draws each.
        EXPECT_EQ(Act("action_if_dice", {ZQRValue(1.0)}).val, 1.0);
        EXPECT_EQ(Act("action_if_dice", {ZQRValue(0.5)}).val, 1.0);
    }
    Act("action_if_dice", {ZQRValue(1e300)}); // a huge side count draws, and stays defined
    EXPECT_EQ(Act("action_if_variable", {ZQRValue("abc"), ZQRValue("abc"), ZQRValue(0.0)}).val, 1.0);
    // The third argument picks the comparison: with 2 against 1, comparison 2 holds and comparison
    // 3 does not.
    EXPECT_EQ(Act("action_if_variable", {ZQRValue(2.0), ZQRValue(1.0), ZQRValue(2.0)}).val, 1.0);
    EXPECT_EQ(Act("action_if_variable", {ZQRValue(2.0), ZQRValue(1.0), ZQRValue(3.0)}).val, 0.0);
    // Three object-1 instances, the last one marked.
    m_room->AddInstance(300, 300, 1);
    m_room->AddInstance(400, 300, 1);
    m_room->AddInstance(500, 300, 1)->i_marked = true;
    EXPECT_EQ(Act("action_if_number", {ZQRValue(1.0), ZQRValue(2.0), ZQRValue(0.0)}).val, 1.0);
    EXPECT_EQ(Act("action_if_number", {ZQRValue(1.0), ZQRValue(3.0), ZQRValue(1.0)}).val, 1.0);
    // Called directly, ZQVTL_action_if_number must agree with the registered action for the same
    // arguments.
    EXPECT_TRUE(ZQVTL_action_if_number(1, 2, 0));
    // An object-1 instance stands at (300,300), so that spot is not empty and collides. At
    // (100,400) the check answers empty.
    EXPECT_EQ(Act("action_if_empty", {ZQRValue(300.0), ZQRValue(300.0), ZQRValue(0.0)}).val, 0.0);
    EXPECT_EQ(Act("action_if_collision", {ZQRValue(300.0), ZQRValue(300.0), ZQRValue(0.0)}).val, 1.0);
    EXPECT_EQ(Act("action_if_empty", {ZQRValue(100.0), ZQRValue(400.0), ZQRValue(1.0)}).val, 1.0);
    // x = 64 is a multiple of 32 while y = 100 leaves 4, so the check passes with a vertical grid
    // of 0 and fails with 32.
    m_self->SetPosition(64, 100);
    EXPECT_EQ(Act("action_if_aligned", {ZQRValue(32.0), ZQRValue(0.0)}).val, 1.0);
    EXPECT_EQ(Act("action_if_aligned", {ZQRValue(32.0), ZQRValue(32.0)}).val, 0.0);
    // action_if answers a string argument as a string.
    const ZQRValue same = Act("action_if", {ZQRValue("text")});
    EXPECT_EQ(same.kind, VALUE_STRING);
}

TEST_F(Actions, InstancesCreatedAndDestroyed) {
    ErrorCapture errors;
    // With -1 in every object slot it creates nothing and shows no error.
    Act("action_create_object_random",
        {ZQRValue(-1.0), ZQRValue(-1.0), ZQRValue(-1.0), ZQRValue(-1.0), ZQRValue(0.0), ZQRValue(0.0)});
    EXPECT_TRUE(errors.Shown().empty());
    // Only objects 0 and 1 exist, so object 7 shows the error.
    Act("action_create_object", {ZQRValue(7.0), ZQRValue(0.0), ZQRValue(0.0)});
    EXPECT_TRUE(errors.ShownContains("Creating instance for non-existing object: 7"));
    Relative(true);
    const int before = Command_InstanceNumber(1);
    // Relative, so (5,6) is taken from self at (100,100) and the new instance lands at (105,106)
    // with speed 3.
    Act("action_create_object_motion",
        {ZQRValue(1.0), ZQRValue(5.0), ZQRValue(6.0), ZQRValue(3.0), ZQRValue(90.0)});
    ASSERT_EQ(Command_InstanceNumber(1), before + 1);
    CInstance* made = Command_InstanceNearest(105, 106, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->i_x, 105);
    EXPECT_FLOAT_EQ(made->i_speed, 3);
    EXPECT_TRUE(made->m_created);
    const int marked = CInstance::ms_markedCount;
    // Killing an already-marked instance a second time does not count it again, so the marked
    // count rises by one.
    Act("action_kill_object");
    Act("action_kill_object");
    EXPECT_TRUE(m_self->i_marked);
    EXPECT_EQ(CInstance::ms_markedCount, marked + 1);
}

TEST_F(Actions, ScoreLivesAndHealth) {
    // The self's object counts its no-more-lives and no-more-health events.
    for (auto [subtype, code] : {std::pair{6, &kNoLives}, std::pair{9, &kNoHealth}}) {
        // Each event gets code whose function points at a counter entry, and is marked defined so
        // that it fires.
        CEvent* event = Object_Data(0)->ZQCreateEvent(EVENT_OTHER, subtype);
        ASSERT_NE(event, nullptr);
        event->m_pCode = new CCode(-1, false);
        event->m_pCode->m_pFunc = code;
        event->m_defined = true;
    }
    g_noLives = g_noHealth = 0;
    // 40 is set absolutely, then 2 is added relatively, giving 42, which the if_score check with
    // 50 and comparison 1 accepts.
    Act("action_set_score", {ZQRValue(40.0)});
    Relative(true);
    Act("action_set_score", {ZQRValue(2.0)});
    EXPECT_EQ(Score, 42);
    EXPECT_EQ(Act("action_if_score", {ZQRValue(50.0), ZQRValue(1.0)}).val, 1.0);
    Relative(false);
    Lives = 3;
    // Lives going from 3 to 0 fires no-more-lives once; the relative -1 that follows takes lives
    // to -1 with no second event.
    Act("action_set_life", {ZQRValue(0.0)});
    EXPECT_EQ(Lives, 0);
    EXPECT_EQ(g_noLives, 1);
    Relative(true);
    Act("action_set_life", {ZQRValue(-1.0)});
    EXPECT_EQ(Lives, -1);
    EXPECT_EQ(g_noLives, 1) << "already out of lives";
    Health = 10;
    // Relative: 10 plus -15 gives -5 and fires no-more-health once; the next -1 gives -6 and fires
    // nothing.
    Act("action_set_health", {ZQRValue(-15.0)});
    EXPECT_DOUBLE_EQ(Health, -5);
    EXPECT_EQ(g_noHealth, 1);
    Act("action_set_health", {ZQRValue(-1.0)});
    EXPECT_EQ(g_noHealth, 1);
    EXPECT_EQ(Act("action_if_health", {ZQRValue(0.0), ZQRValue(1.0)}).val, 1.0);
    // The arguments pair a show flag with a caption: score shown with "Points: ", lives hidden,
    // health shown.
    Act("action_set_caption",
        {ZQRValue(1.0), ZQRValue("Points: "), ZQRValue(0.0), ZQRValue("L"), ZQRValue(1.0), ZQRValue("H")});
    EXPECT_TRUE(Score_ShowCaptionSet);
    ASSERT_NE(Score_Caption, nullptr);
    EXPECT_STREQ(Score_Caption->Get(), "Points: ");
    EXPECT_FALSE(Lives_ShowCaption);
}

// Action_HealthBarColours writes one back colour and three bar colours. Outputs start at 1, so
// each case also proves every output is written, including the all-zero results for -1 and for 17
// with 18.
TEST_F(Actions, HealthBarColourTables) {
    struct Case {
        int back, bar;
        uint32_t backColour, low, mid, high;
    };
    for (const Case& c : {Case{0, 0, 0, 0x0000FF, 0x00FFFF, 0x00FF00}, Case{1, 1, 0, 0, 0x808080, 0xFFFFFF},
                          Case{4, 5, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                          Case{16, 17, 0xFFFF00, 0xFFFF00, 0xFFFF00, 0xFFFF00}, Case{17, 18, 0, 0, 0, 0},
                          Case{-1, -1, 0, 0, 0, 0}, Case{11, 12, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}}) {
        // Traces back*100 + bar, for example 1617 for the case with 16 and 17.
        SCOPED_TRACE(c.back * 100 + c.bar);
        uint32_t back = 1, bar[3] = {1, 1, 1};
        Action_HealthBarColours(c.back, c.bar, &back, bar);
        EXPECT_EQ(back, c.backColour);
        EXPECT_EQ(bar[0], c.low);
        EXPECT_EQ(bar[1], c.mid);
        EXPECT_EQ(bar[2], c.high);
    }
}

TEST_F(Actions, ParticleSlots) {
    InitParticlesFunctions();
    ErrorCapture errors;
    // Before the first system: every slot holds 0, so emitter 3 is "made".
    EXPECT_EQ(Function_Action::part_syst, -1);
    EXPECT_EQ(Function_Action::part_emit[3], 0);
    // Creating the system resets every one of the kSlots type and emitter slots to -1.
    Act("action_partsyst_create", {ZQRValue(0.0)});
    EXPECT_GE(Function_Action::part_syst, 0);
    for (int i = 0; i < Function_Action::kSlots; ++i) {
        EXPECT_EQ(Function_Action::part_type[i], -1);
        EXPECT_EQ(Function_Action::part_emit[i], -1);
    }
    // Emitter 3 was reset to -1, so bursting it shows the error.
    Act("action_partemit_burst", {ZQRValue(3.0), ZQRValue(0.0), ZQRValue(10.0)});
    EXPECT_TRUE(errors.ShownContains("The particle emitter must first be created."));
    Act("action_partemit_create",
        {ZQRValue(3.0), ZQRValue(0.0), ZQRValue(0.0), ZQRValue(10.0), ZQRValue(0.0), ZQRValue(10.0)});
    EXPECT_GE(Function_Action::part_emit[3], 0);
    // The first parttype action on slot 2 creates a type; the second reuses the same one.
    Act("action_parttype_life", {ZQRValue(2.0), ZQRValue(10.0), ZQRValue(20.0)});
    const int type = Function_Action::part_type[2];
    EXPECT_GE(type, 0);
    Act("action_parttype_life", {ZQRValue(2.0), ZQRValue(10.0), ZQRValue(20.0)});
    EXPECT_EQ(Function_Action::part_type[2], type);
    const size_t shown = errors.Shown().size();
    // With emitter 3 and type 2 both made, the burst adds no error.
    Act("action_partemit_burst", {ZQRValue(3.0), ZQRValue(2.0), ZQRValue(10.0)});
    EXPECT_EQ(errors.Shown().size(), shown);
    // Slot numbers outside 0 to 15 touch nothing.
    for (double bad : {-1.0, 16.0, 1e9}) {
        Act("action_parttype_life", {ZQRValue(bad), ZQRValue(1.0), ZQRValue(2.0)});
        Act("action_partemit_create",
            {ZQRValue(bad), ZQRValue(0.0), ZQRValue(0.0), ZQRValue(1.0), ZQRValue(0.0), ZQRValue(1.0)});
        Act("action_partemit_burst", {ZQRValue(bad), ZQRValue(bad), ZQRValue(1.0)});
        Act("action_partemit_destroy", {ZQRValue(bad)});
        Act("action_parttype_secondary",
            {ZQRValue(2.0), ZQRValue(bad), ZQRValue(1.0), ZQRValue(bad), ZQRValue(1.0)});
    }
    // Destroying the system resets only part_syst.
    Act("action_partsyst_destroy");
    EXPECT_EQ(Function_Action::part_syst, -1);
    EXPECT_GE(Function_Action::part_emit[3], 0) << "the slots keep their values";
}

// action_execute_script runs its script with exactly five arguments, copied
// from the action's, and answers the script's result.
class ActionScript : public RuntimeTest {
protected:
    // Starts with no compiled record, then registers the actions; each test installs its own
    // record and game data.
    void SetUp() override {
        Header_Reset();
        Code_LoadCompiledRecord(nullptr);
        InitActionFunctions();
    }
    std::vector<uint8_t> m_image;
};

// The argument values that last reached scr_five, in order.
std::vector<double> g_scriptArgs;

TEST_F(ActionScript, FiveArgumentsReachTheScript) {
    static const SCompiledFunction table[] = {
        {"scr_five",
         [](CInstance*, CInstance*, ZQRValue& r, int argc, ZQRValue** args) -> ZQRValue& {
             g_scriptArgs.clear();
             for (int i = 0; i < argc; ++i) g_scriptArgs.push_back(args[i]->val);
             r = 99.0;
             return r;
         },
         nullptr},
    };
    // Installs the table as the compiled code, then builds game data whose one script is bound to
    // code index 0, named from that table.
    Code_LoadCompiledRecord(FillCodeOnlyRecord<table>);
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.version = 15;
    wad::WriteHeader(w, header);
    wad::ScriptFields script;
    script.name = "scr_five";
    script.codeIndex = 0;
    wad::WriteScripts(w, {script});
    wad::WriteCode(w, wad::CompiledCodeNames(table, 1));
    m_image = w.Build();
    ASSERT_TRUE(GetResolution(m_image.data(), m_image.size()) &&
                LoadGameData(m_image.data(), m_image.size()));
    ASSERT_TRUE(Script_Prepare());
    // The first argument is the script index, 0; the remaining five, 1 to 5, are what the script
    // must receive.
    std::vector<ZQRValue> args = {ZQRValue(0.0), ZQRValue(1.0), ZQRValue(2.0),
                                  ZQRValue(3.0), ZQRValue(4.0), ZQRValue(5.0)};
    ZQRValue result;
    RFunction& entry = the_functions[Function_Find("action_execute_script")];
    ZQBuiltinCall call(&entry, args.data(), 6);
    // Called with null self and other, since the script only reads its arguments.
    entry.f_routine(result, nullptr, nullptr, 6, args.data());
    EXPECT_EQ(g_scriptArgs, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(result.val, 99.0);
    EXPECT_EQ(args[5].val, 5.0) << "the action's own arguments stay";
    // An index that names no script runs nothing.
    g_scriptArgs.clear();
    ZQRValue none;
    // Only script 0 exists, so index 40 names none.
    args[0] = ZQRValue(40.0);
    entry.f_routine(none, nullptr, nullptr, 6, args.data());
    EXPECT_TRUE(g_scriptArgs.empty());
}

} // namespace
