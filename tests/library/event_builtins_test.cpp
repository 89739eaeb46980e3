// Event, debug, alarm and variable built-ins over a small room: objects 0
// "obj_parent", 1 "obj_child" (child of 0) and 2 "obj_alone"; instances a (0),
// b (1), c (2, deactivated) and d (1, marked). User variables "hp" and
// "score" have slots; built-in variables "bx" (instance-local) and "gspeed"
// (global) are registered by the fixture.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "builtin_call.h"
#include "core/base/console.h"
#include "core/registries/builtin_variables.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/run_settings.h"
#include "core/values/object_base.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "event_fixture.h"
#include "library/event_builtins.h"
#include "model/datafile/game_header.h"
#include "room/room.h"
#include "runtime_fixture.h"

namespace {

// Backs the global built-in gspeed: GV_gspeed reads it, SV_gspeed writes it, and the tests set and
// check it directly.
double g_gspeed = 0;

// Instance-local getter: with no instance it returns false and leaves out untouched. Otherwise it
// releases what out held before writing self's i_x as a real.
bool GV_bx(CInstance* self, int, RValue* out) {
    if (self == nullptr) return false;
    FREE_RValue(out);
    *out = RValue_Real(self->i_x);
    return true;
}
// Both accessors ignore the instance, so gspeed answers the same to any caller, including none.
bool GV_gspeed(CInstance*, int, RValue* out) {
    FREE_RValue(out);
    *out = RValue_Real(g_gspeed);
    return true;
}
bool SV_gspeed(CInstance*, int, RValue* in) {
    g_gspeed = REAL_RValue(in);
    return true;
}

// Keeps what the release console prints.
class CapturedConsole final : public tagIConsole {
public:
    bool Create(const wchar_t*, bool) override { return true; }
    // Each call is formatted into a 4096-byte buffer, with vsnprintf cutting anything longer, and
    // appended to text, so successive messages join into one string.
    void Output(const char* format, ...) override {
        char line[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
    std::string text;
};

class EventBuiltins : public RuntimeTest {
protected:
    void SetUp() override {
        // The counts are set before Code_Variable_Init. hp gets instance slot 0 and score global
        // slot 0. The global object is made with four unset slots, so score exists only once it is
        // written.
        g_nGlobalVariables = 4;
        g_nInstanceVariables = 4;
        Code_Variable_Init(4, 4, 0);
        Code_Variable_Find_Set("hp", VARIABLE_SCOPE_INSTANCE, 0);
        Code_Variable_Find_Set("score", VARIABLE_SCOPE_GLOBAL, 0);
        g_pGlobal = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
        // bx is registered before g_nStartGlobalVariables becomes 1, and gspeed after.
        // GlobalsByName expects bx to act as instance-local and gspeed as global. The old start
        // count is kept for TearDown.
        Variable_BuiltIn_Add("bx", GV_bx, nullptr);
        m_savedStartGlobal = g_nStartGlobalVariables;
        g_nStartGlobalVariables = 1;
        Variable_BuiltIn_Add("gspeed", GV_gspeed, SV_gspeed);

        std::tie(a, b, c, d) = MakeFamilyRoom(); // hp 10, 20, 30, 40
        // Cleared so each test reads only the events it causes itself.
        EventLog().clear();
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        // The runtime's reset leaves the built-ins' count as it is.
        g_nStartGlobalVariables = m_savedStartGlobal;
        EventLog().clear();
    }

    CInstance *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    int m_savedStartGlobal = 0;
};

// The event type of user events: event_user n runs subtype n + 10 of this type.
constexpr int kOther = 7;

// event_user 0 on b runs object 1's subtype 10. event_user 15 becomes subtype 25, which object 1
// lacks, so its parent's handler runs with b as self. event_perform 3, 0 falls back to the parent
// the same way. event_perform_object runs object 0's handler on the deactivated c, with the
// missing other logged as -1.
TEST_F(EventBuiltins, UserEventsAreOtherSubtypesFromTen) {
    SetHandler(1, kOther, 10);
    SetHandler(0, kOther, 25);
    SetHandler(0, 3, 0);
    CallBuiltin("event_user", {0.0}, b, a);
    CallBuiltin("event_user", {15.0}, b, a); // found in the parent
    CallBuiltin("event_perform", {3.0, 0.0}, b, a);
    CallBuiltin("event_perform_object", {0.0, 3.0, 0.0}, c, nullptr);
    CallBuiltin("event_user", {0.0}, nullptr, a);    // no self: nothing
    CallBuiltin("event_user", {2147483647.0}, b, a); // past every subtype: nothing
    const std::vector<EventRecord> expected = {{b->i_id, kOther, 10, a->i_id},
                                               {b->i_id, kOther, 25, a->i_id},
                                               {b->i_id, 3, 0, a->i_id},
                                               {c->i_id, 3, 0, -1}};
    EXPECT_EQ(EventLog(), expected);
}

// The child's handler calls event_inherited: the parent's runs next, with the
// parent as the current object; the parent's own call finds no grandparent.
void InheritingHandler(CInstance* self, CInstance* other) {
    LogEvent(self, other);
    // This extra record carries only Current_Object, so the log shows which object's handler was
    // running: 1 for the child, then 0 for the parent.
    EventLog().push_back({Current_Object, -1, -1, -1});
    CallBuiltin("event_inherited", {}, self, other);
}

TEST_F(EventBuiltins, InheritedRunsTheParentsHandler) {
    SetHandler(1, 3, 0, InheritingHandler);
    SetHandler(0, 3, 0, InheritingHandler);
    CallBuiltin("event_perform", {3.0, 0.0}, b, b);
    const std::vector<EventRecord> expected = {
        {b->i_id, 3, 0, b->i_id}, {1, -1, -1, -1}, {b->i_id, 3, 0, b->i_id}, {0, -1, -1, -1}};
    EXPECT_EQ(EventLog(), expected);
    EventLog().clear();
    // -1 as the current object stands for no running event.
    Current_Object = -1;
    CallBuiltin("event_inherited", {}, b, b);
    EXPECT_TRUE(EventLog().empty()) << "outside an event nothing runs";
}

TEST_F(EventBuiltins, AlarmsOfTheCallingInstance) {
    // Slot 3 is in range, so the value shows in alarm_get and in the instance's timer. Slots 12
    // and -1 lie outside the alarms: the set on 12 is dropped and both read -1. With no instance,
    // get reads -1 and set does nothing.
    CallBuiltin("alarm_set", {3.0, 10.0}, a);
    EXPECT_EQ(CallBuiltin("alarm_get", {3.0}, a).val, 10.0);
    EXPECT_EQ(a->GetTimer(3), 10);
    CallBuiltin("alarm_set", {12.0, 5.0}, a);
    EXPECT_EQ(CallBuiltin("alarm_get", {12.0}, a).val, -1.0);
    EXPECT_EQ(CallBuiltin("alarm_get", {-1.0}, a).val, -1.0);
    EXPECT_EQ(CallBuiltin("alarm_get", {0.0}, nullptr).val, -1.0);
    CallBuiltin("alarm_set", {0.0, 5.0}, nullptr);
}

TEST_F(EventBuiltins, GlobalsByName) {
    // A name never seen reads undefined. score has a slot but counts as not existing until it is
    // written. exists answers a bool-kind value, and setting an unknown name creates it.
    EXPECT_EQ(CallBuiltin("variable_global_get", {ZQRValue("never_used")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("variable_global_exists", {ZQRValue("score")}).val, 0.0);
    CallBuiltin("variable_global_set", {ZQRValue("score"), 5.0});
    EXPECT_EQ(CallBuiltin("variable_global_get", {ZQRValue("score")}).val, 5.0);
    ZQRValue exists = CallBuiltin("variable_global_exists", {ZQRValue("score")});
    EXPECT_EQ(exists.Kind(), VALUE_BOOL);
    EXPECT_EQ(exists.val, 1.0);
    CallBuiltin("variable_global_set", {ZQRValue("fresh"), ZQRValue("text")});
    EXPECT_EQ(Text(CallBuiltin("variable_global_get", {ZQRValue("fresh")})), "text")
        << "a new name is created";

    // Instance-local built-ins are not globals; global built-ins go through their accessors.
    EXPECT_EQ(CallBuiltin("variable_global_get", {ZQRValue("bx")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("variable_global_exists", {ZQRValue("bx")}).val, 0.0);
    CallBuiltin("variable_global_set", {ZQRValue("bx"), 9.0});
    // gspeed goes through GV_gspeed and SV_gspeed, so the script reads and changes g_gspeed
    // itself.
    g_gspeed = 30;
    EXPECT_EQ(CallBuiltin("variable_global_get", {ZQRValue("gspeed")}).val, 30.0);
    CallBuiltin("variable_global_set", {ZQRValue("gspeed"), 60.0});
    EXPECT_EQ(g_gspeed, 60.0);
    EXPECT_EQ(CallBuiltin("variable_global_exists", {ZQRValue("gspeed")}).val, 1.0);
}

TEST_F(EventBuiltins, InstancesByIdAndTargets) {
    EXPECT_EQ(CallBuiltin("variable_instance_get", {static_cast<double>(b->i_id), ZQRValue("hp")}).val, 20.0);
    // bx reads b's i_x, so b stands at x 2 in this room.
    EXPECT_EQ(CallBuiltin("variable_instance_get", {static_cast<double>(b->i_id), ZQRValue("bx")}).val, 2.0);
    EXPECT_EQ(CallBuiltin("variable_instance_get", {-1.0, ZQRValue("hp")}, b).Kind(), VALUE_UNDEFINED)
        << "self is not an instance id";
    EXPECT_EQ(CallBuiltin("variable_instance_get", {1.0, ZQRValue("hp")}).Kind(), VALUE_UNDEFINED)
        << "nor is an object index";
    EXPECT_EQ(
        CallBuiltin("variable_instance_get", {static_cast<double>(a->i_id), ZQRValue("nothing")}).Kind(),
        VALUE_UNDEFINED);

    // hp lives in slot 0, so the write shows there. mana has no slot and is created on a alone, so
    // b still reads undefined.
    CallBuiltin("variable_instance_set", {static_cast<double>(a->i_id), ZQRValue("hp"), 99.0});
    EXPECT_EQ(a->m_slots[0].val, 99.0);
    CallBuiltin("variable_instance_set", {static_cast<double>(a->i_id), ZQRValue("mana"), 7.0});
    EXPECT_EQ(CallBuiltin("variable_instance_get", {static_cast<double>(a->i_id), ZQRValue("mana")}).val,
              7.0);
    EXPECT_EQ(CallBuiltin("variable_instance_get", {static_cast<double>(b->i_id), ZQRValue("mana")}).Kind(),
              VALUE_UNDEFINED);
    CallBuiltin("variable_instance_set", {-3.0, ZQRValue("hp"), 1.0});
    EXPECT_EQ(b->m_slots[0].val, 20.0) << "a target is not an id";

    struct Case {
        double target;
        const char* name;
        bool expected;
    };
    // Unlike get and set, exists accepts targets, resolved with a as self. Object 1 finds b,
    // object 2 has only the deactivated c, -3 reaches a's mana, -1 is a, and d counts as missing
    // because it is marked.
    const Case cases[] = {
        {1, "hp", true},                             // b
        {2, "hp", false},                            // only c, deactivated
        {-3, "mana", true},                          // a, through the room
        {1, "mana", false},                          //
        {-1, "hp", true},                            // self
        {static_cast<double>(d->i_id), "hp", false}, // marked
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.target << " " << k.name);
        EXPECT_EQ(CallBuiltin("variable_instance_exists", {k.target, ZQRValue(k.name)}, a).val,
                  k.expected ? 1 : 0);
    }
}

TEST_F(EventBuiltins, NamesOfOnDemandVariables) {
    // a's hp sits in a slot and is not listed, so the array is empty; with the id 5 it is empty as
    // well.
    ZQRValue none = CallBuiltin("variable_instance_get_names", {static_cast<double>(a->i_id)});
    ASSERT_EQ(none.Kind(), VALUE_ARRAY);
    EXPECT_EQ(CallBuiltin("array_length_1d", {none}).val, 0.0) << "slot-array variables are not listed";
    EXPECT_EQ(CallBuiltin("array_length_1d", {CallBuiltin("variable_instance_get_names", {5.0})}).val, 0.0);

    // Names added at run time are known to the newer variable layout.
    g_subFunctionsOption = true;
    // With the option on, mana and unset_one get slots by name. Only mana is given a value, and
    // only mana is listed; unset_one is merely allocated.
    int mana = Code_Variable_FindAlloc_Slot_From_Name(a, "mana");
    int unsetName = Code_Variable_FindAlloc_Slot_From_Name(a, "unset_one");
    *a->InternalGetZQVar(mana) = RValue_Real(3);
    a->InternalGetZQVar(unsetName);
    ZQRValue names = CallBuiltin("variable_instance_get_names", {static_cast<double>(a->i_id)});
    ASSERT_EQ(CallBuiltin("array_length_1d", {names}).val, 1.0);
    EXPECT_EQ(Text(CallBuiltin("array_get", {names, 0.0})), "mana");
    // Switched back so later tests run with the option off.
    g_subFunctionsOption = false;
}

TEST_F(EventBuiltins, DebugOutputAndSwitches) {
    CapturedConsole console;
    tagIConsole* saved = rel_csol;
    // The capture replaces rel_csol and is put back before the checks. 3.5 prints with two
    // decimals and 3 as a whole number.
    rel_csol = &console;
    CallBuiltin("show_debug_message", {3.5});
    CallBuiltin("show_debug_message", {3.0});
    CallBuiltin("show_debug_message", {ZQRValue("%s %n")}); // data, never a format
    rel_csol = saved;
    EXPECT_EQ(console.text, "3.50\n3\n%s %n\n");

    // Value 2 in ms_DisplayFlags is the overlay; the whole flag word is saved and restored around
    // the calls.
    int32_t flags = GraphicsPerf::ms_DisplayFlags;
    CallBuiltin("show_debug_overlay", {Bool(true)});
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags & 2, 2);
    CallBuiltin("show_debug_overlay", {Bool(false)});
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags & 2, 0);
    GraphicsPerf::ms_DisplayFlags = flags;

    // debug_event acts when the given text begins with a known name, so "VMTraceOnPlease" turns
    // the trace on. Text that begins with no name, even text holding %s, changes none of the
    // switches checked here.
    CallBuiltin("debug_event", {ZQRValue("VMTraceOnPlease")});
    EXPECT_TRUE(g_fVMDebug) << "names match as prefixes";
    CallBuiltin("debug_event", {ZQRValue("VMTraceOff")});
    EXPECT_FALSE(g_fVMDebug);
    CallBuiltin("debug_event", {ZQRValue("VMBadRefsIgnore")});
    EXPECT_TRUE(g_fJSIgnoreBadRefs);
    CallBuiltin("debug_event", {ZQRValue("VMBadRefsCrash")});
    EXPECT_FALSE(g_fJSIgnoreBadRefs);
    CallBuiltin("debug_event", {ZQRValue("DumpMeAnything %s")});
    CallBuiltin("debug_event", {ZQRValue("VMTrace")});
    EXPECT_FALSE(g_fVMDebug) << "a shorter name matches nothing";
}

} // namespace
