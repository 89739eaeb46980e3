// The layer built-ins through the function table: the 151 registrations in
// their fixed order, the whole-layer family's presets, reports and count
// messages, layer names without case, the target room editing a template,
// depth changes queueing instances, and the tile-word helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "background_chunk.h"
#include "console_capture.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "error_capture.h"
#include "function_call.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/instances/instance.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_table.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/layer_registration.h"

namespace {

using V = ZQRValue;

// Wraps a C string as an argument value.
V Str(const char* s) {
    return V(s);
}
// Wraps a real as an argument value.
V R(double d) {
    return V(d);
}

// The reals of a one-row array ("not an array" fails the comparison).
std::vector<double> Row(const RValue& v) {
    std::vector<double> out;
    // -12345 is a value that no expected row in these tests contains.
    if (v.Kind() != VALUE_ARRAY || v.pRefArray == nullptr || v.pRefArray->m_length < 1) return {-12345};
    // Only the first row is read. Each entry is taken as a real through val.
    const DynamicArrayOfRValue& row = v.pRefArray->m_Array[0];
    for (int i = 0; i < row.length; ++i) out.push_back(row.arr[i].val);
    return out;
}

std::string Text(const RValue& v) {
    // A value that is not a string shows its kind, so a failed comparison says what came back. A
    // string with no text reads as empty.
    if (v.Kind() != VALUE_STRING) return "<kind " + std::to_string(v.Kind()) + ">";
    return v.pRefString != nullptr && v.pRefString->Get() != nullptr ? v.pRefString->Get() : "";
}

class LayerBuiltins : public QuietTest {
protected:
    void SetUp() override {
        // g_isNimbar is switched on for every test and off again in TearDown.
        g_isNimbar = true;
        LayerManager_InitLayerFunctions();
        Run_Room = &room;
        // Two named room layers: Background at depth 100 and Front at -50.
        back = CLayerManager::AddLayer(&room, 100, "Background");
        front = CLayerManager::AddLayer(&room, -50, "Front");
    }
    void TearDown() override {
        // Tests that set a target room would otherwise leave it set for the next test.
        CLayerManager::m_nTargetRoom = -1;
        Run_Room = nullptr;
        g_isNimbar = false;
        // Removes the registrations made in SetUp, so the next SetUp registers again.
        FINALIZE_Code_Function();
    }

    CRoom room;
    CLayer* back = nullptr;
    CLayer* front = nullptr;
};

TEST_F(LayerBuiltins, RegistersThe151InOrderWithTheirCounts) {
    // Removes the fixture's registrations first, so the_numb before and after counts only this
    // registration.
    FINALIZE_Code_Function();
    const int first = the_numb;
    LayerManager_InitLayerFunctions();
    // Exactly 151 new entries, each with a routine, running from layer_get_id to
    // layer_instance_get_instance.
    ASSERT_EQ(the_numb - first, 151);
    EXPECT_TRUE(Function_RunsCoverTables(LayerFunctions_Runs())) << "every family row is registered once";
    for (int i = first; i < the_numb; ++i)
        EXPECT_NE(the_functions[i].f_routine, nullptr) << the_functions[i].f_name;
    EXPECT_STREQ(the_functions[first].f_name, "layer_get_id");
    EXPECT_STREQ(the_functions[first + 150].f_name, "layer_instance_get_instance");
    // The two names share one routine. This is why a count error from layer_background_change
    // names layer_background_sprite.
    EXPECT_EQ(the_functions[Function_Find("layer_background_change")].f_routine,
              the_functions[Function_Find("layer_background_sprite")].f_routine);
}

TEST_F(LayerBuiltins, LayersFoundByNameWithoutCaseOrById) {
    // A dynamic layer at depth 100: it has no name and is left out of the room data lists.
    CLayer* dyn = CLayerManager::AddDynamicLayer(&room, 100);
    // A layer named "7", so a real argument of 7 can be found by name.
    CLayer* numbered = CLayerManager::AddLayer(&room, 0, "7");
    EXPECT_EQ(Num(Call("layer_get_id", {Str("background")})), back->m_id);
    EXPECT_EQ(Num(Call("layer_get_id", {Str("BACKGROUND")})), back->m_id);
    EXPECT_EQ(Num(Call("layer_get_id", {Str("nothing")})), -1);
    // A number is looked for as a name, never taken as an id.
    EXPECT_EQ(Num(Call("layer_get_id", {R(7)})), numbered->m_id);
    // Back's id as a number finds nothing, because no layer has that id as its name.
    EXPECT_EQ(Num(Call("layer_get_id", {R(back->m_id)})), -1);
    EXPECT_EQ(Num(Call("layer_get_depth", {Str("fRoNt")})), -50);
    // layer_get_depth accepts an id as well, unlike layer_get_id.
    EXPECT_EQ(Num(Call("layer_get_depth", {R(front->m_id)})), -50);
    EXPECT_EQ(Text(Call("layer_get_name", {Str("background")})), "Background");
    // The dynamic layer's name reads as an empty string.
    EXPECT_EQ(Text(Call("layer_get_name", {R(dyn->m_id)})), "");
    // Only layers of the room data at a depth; -1 alone at an empty depth.
    EXPECT_EQ(Row(Call("layer_get_id_at_depth", {R(100)})), std::vector<double>{double(back->m_id)});
    EXPECT_EQ(Row(Call("layer_get_id_at_depth", {R(3)})), std::vector<double>{-1});
    // Listed by depth, lowest first: front at -50, the "7" layer at 0 and back at 100. The dynamic
    // layer is left out.
    EXPECT_EQ(Row(Call("layer_get_all")),
              (std::vector<double>{double(front->m_id), double(numbered->m_id), double(back->m_id)}));
    EXPECT_EQ(Num(Call("layer_exists", {R(dyn->m_id)})), 1) << "dynamic layers are found like any other";
}

TEST_F(LayerBuiltins, AllDynamicRoomListsNoLayers) {
    CLayerManager::RemoveLayer(&room, back->m_id);
    CLayerManager::RemoveLayer(&room, front->m_id);
    CLayerManager::AddDynamicLayer(&room, 5);
    // Only a dynamic layer remains, so the result is an empty array, not -1.
    EXPECT_EQ(Row(Call("layer_get_all")), std::vector<double>{});
    Run_Room = nullptr;
    // With no running room, layer_get_all answers the real -1 instead of an array.
    EXPECT_EQ(Num(Call("layer_get_all")), -1);
    // layer_get_id_at_depth still answers an array, holding just -1.
    EXPECT_EQ(Row(Call("layer_get_id_at_depth", {R(5)})), std::vector<double>{-1});
}

// A missing layer: each handler's preset or not-found value, and its line
// on the debug console or none.
TEST_F(LayerBuiltins, MissingLayerPresetsAndReports) {
    // The handler, the arguments after the layer, the value it must return, and the exact console
    // text, empty when nothing is printed.
    struct Case {
        const char* name;
        std::vector<double> rest;
        double result;
        const char* line;
    } cases[] = {
        {"layer_get_depth", {}, -1, "layer_get_depth() - layer not found in current room\n"},
        {"layer_destroy", {}, -1, "layer_destroy() - layer not found in current room\n"},
        {"layer_set_visible",
         {1},
         -1,
         "layer_set_visible() - could not find specified layer in current room\n"},
        {"layer_get_visible",
         {},
         0,
         "layer_get_visible() - could not find specified layer in current room\n"},
        {"layer_exists", {}, 0, ""},
        {"layer_x", {3}, -1, ""},
        {"layer_get_x", {}, 0, ""},
        {"layer_get_vspeed", {}, 0, ""},
        {"layer_get_shader", {}, -1, ""},
        {"layer_get_name", {}, -1, ""},
        {"layer_get_all_elements", {}, -1, "layer_get_all_elements() - can't find specified layer\n"},
        {"layer_depth", {5}, -1, "layer_depth() - can't find specified layer\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each handler is tried with a name that matches nothing and with an id, 9999, that
        // matches nothing.
        for (V layer : {Str("nowhere"), R(9999)}) {
            // A capture made inside the loop holds only this one call's output.
            ConsoleCapture lines;
            std::vector<V> args{layer};
            for (double d : c.rest) args.push_back(R(d));
            EXPECT_EQ(Num(Call(c.name, std::move(args))), c.result);
            EXPECT_STREQ(lines.Text(), c.line);
        }
    }
}

TEST_F(LayerBuiltins, FieldsSetAndReadBack) {
    // The setter finds the layer by lower-case name and still returns -1. layer_get_x then shows
    // that 2.5 was stored.
    EXPECT_EQ(Num(Call("layer_x", {Str("front"), R(2.5)})), -1) << "setters keep the preset";
    Call("layer_y", {R(front->m_id), R(-4)});
    Call("layer_hspeed", {R(front->m_id), R(0.25)});
    Call("layer_vspeed", {R(front->m_id), R(1.5)});
    Call("layer_script_begin", {R(front->m_id), R(11)});
    Call("layer_script_end", {R(front->m_id), R(12)});
    Call("layer_shader", {R(front->m_id), R(13)});
    // A visible flag of 0.5 is stored as not visible.
    Call("layer_set_visible", {R(front->m_id), R(0.5)});
    const int id = front->m_id;
    EXPECT_EQ(Num(Call("layer_get_x", {R(id)})), 2.5);
    EXPECT_EQ(Num(Call("layer_get_y", {R(id)})), -4);
    EXPECT_EQ(Num(Call("layer_get_hspeed", {R(id)})), 0.25);
    EXPECT_EQ(Num(Call("layer_get_vspeed", {R(id)})), 1.5);
    EXPECT_EQ(Num(Call("layer_get_script_begin", {R(id)})), 11);
    EXPECT_EQ(Num(Call("layer_get_script_end", {R(id)})), 12);
    EXPECT_EQ(Num(Call("layer_get_shader", {R(id)})), 13);
    EXPECT_EQ(Num(Call("layer_get_visible", {R(id)})), 0) << "0.5 is not above 0.5";

    // A flag of 1 turns forcing on, with -7 as the forced depth.
    Call("layer_force_draw_depth", {R(1), R(-7)});
    EXPECT_EQ(Num(Call("layer_is_draw_depth_forced")), 1);
    EXPECT_EQ(Num(Call("layer_get_forced_depth")), -7);
    // These are class statics that outlive the fixture, so the test resets them itself.
    CLayerManager::m_ForceDepth = false;
    CLayerManager::m_ForcedDepth = 0;
}

TEST_F(LayerBuiltins, CreateAndDestroy) {
    const int id = static_cast<int>(Num(Call("layer_create", {R(30), Str("Made"), R(99)})));
    CLayer* made = CLayerManager::GetLayerFromID(&room, id);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->m_pName, "Made");
    EXPECT_EQ(made->m_depth, 30);
    // Depth 30 falls between front's -50 and back's 100, and the list stays in depth order.
    EXPECT_TRUE(CLayerManager::IsLayerListInOrder(&room));
    // With only a depth the layer has no name, which reads back as an empty string.
    const int unnamed = static_cast<int>(Num(Call("layer_create", {R(1)})));
    EXPECT_EQ(Text(Call("layer_get_name", {R(unnamed)})), "");
    // Destroyed by name without case: "made" finds "Made".
    Call("layer_destroy", {Str("made")});
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, id), nullptr);

    // With no room nothing is made: no id for a layer no built-in could find.
    Run_Room = nullptr;
    ErrorCapture errors;
    // The id counter must not move, so a failed create uses up no id.
    const int before = CLayerManager::m_CurrentLayerID;
    EXPECT_EQ(Num(Call("layer_create", {R(0)})), -1);
    EXPECT_EQ(errors.LastShown(), "layer_create() - can't create layer");
    EXPECT_EQ(CLayerManager::m_CurrentLayerID, before);
}

TEST_F(LayerBuiltins, ElementIdsFirstToLast) {
    auto* a = CLayerManager::GetNewSpriteElement();
    auto* b = CLayerManager::GetNewTileElement();
    const int ida = CLayerManager::AddNewElement(&room, front, a, true);
    const int idb = CLayerManager::AddNewElement(&room, front, b, true);
    // Listed from the last element added to the first: idb comes before ida.
    EXPECT_EQ(Row(Call("layer_get_all_elements", {Str("Front")})),
              (std::vector<double>{double(idb), double(ida)}));
    // A layer with no elements gives an empty array.
    EXPECT_EQ(Row(Call("layer_get_all_elements", {Str("Background")})), std::vector<double>{});
}

// Every count mismatch: the exact message through Error_Show, the preset,
// and nothing read (the arguments are of a kind no getter reads as asked).
TEST_F(LayerBuiltins, ArgumentCountMessages) {
    struct Case {
        const char* name;
        int argc;
        // The value returned when the count is wrong.
        double preset;
        const char* message;
    } cases[] = {
        {"layer_get_id", 2, -1, "layer_get_id() - wrong number of arguments"},
        {"layer_get_depth", 0, -1, "layer_get_depth() - wrong number of arguments"},
        {"layer_create", 0, -1, "layer_create() - must have at least 1 argument"},
        {"layer_destroy", 2, -1, "layer_destroy() - wrong number of arguments"},
        {"layer_set_visible", 1, -1, "layer_set_visible() - wrong number of arguments"},
        {"layer_get_visible", 2, 0, "layer_get_visible() - wrong number of arguments"},
        {"layer_exists", 0, 0, "layer_exists() - wrong number of arguments"},
        {"layer_y", 3, -1, "layer_y() - wrong number of arguments"},
        {"layer_get_hspeed", 0, 0, "layer_get_hspeed() - wrong number of arguments"},
        {"layer_script_end", 1, -1, "layer_script_end() - wrong number of arguments"},
        {"layer_get_script_begin", 2, -1, "layer_get_script_begin() - wrong number of arguments"},
        {"layer_get_all", 1, -1, "layer_get_all() - doesn't take any arguments"},
        {"layer_get_all_elements", 2, -1, "layer_get_all_elements() - takes one argument"},
        {"layer_get_name", 0, -1, "layer_get_name() - takes a layer name or ID"},
        {"layer_depth", 1, -1, "layer_depth() - wrong number of parameters"},
        {"tile_set_index", 1, -1, "tile_set_index() - wrong number of arguments"},
        {"tile_get_flip", 2, -1, "tilemap_tile_get_flip() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorCapture errors;
        std::vector<V> args(static_cast<size_t>(c.argc));
        for (V& a : args) a = R(0);
        // Each handler returns its preset and shows its own message through Error_Show, worded
        // differently from handler to handler.
        EXPECT_EQ(Num(Call(c.name, std::move(args))), c.preset);
        EXPECT_EQ(errors.LastShown(), c.message);
    }
    ErrorCapture errors;
    // An extra argument still yields an array, holding just -1.
    EXPECT_EQ(Row(Call("layer_get_id_at_depth", {R(100), R(1)})), std::vector<double>{-1});
    EXPECT_EQ(errors.LastShown(), "layer_get_id_at_depth() - takes a single argument");
    // A value set beforehand, to show the short call writes nothing.
    CLayerManager::m_ForcedDepth = 4;
    Call("layer_force_draw_depth", {R(1)});
    EXPECT_EQ(errors.LastShown(), "layer_force_draw_depth() - takes two parameters");
    EXPECT_EQ(CLayerManager::m_ForcedDepth, 4);
    CLayerManager::m_ForcedDepth = 0;
}

// The handlers without a count test read only what was passed (an empty
// argument list has no storage: a read would be caught).
TEST_F(LayerBuiltins, UncheckedHandlersReadOnlyWhatWasPassed) {
    CLayerManager::m_nTargetRoom = 3;
    // With no argument, setting the target room returns undefined.
    EXPECT_EQ(Call("layer_set_target_room").Kind(), VALUE_UNDEFINED);
    // The extra arguments are ignored, and the stored target room is returned.
    EXPECT_EQ(Num(Call("layer_get_target_room", {R(1), R(2)})), 3);
    // The extra argument is ignored and the target room is reset to -1.
    Call("layer_reset_target_room", {R(8)});
    EXPECT_EQ(CLayerManager::m_nTargetRoom, -1);
    EXPECT_EQ(Num(Call("layer_is_draw_depth_forced", {R(1)})), 0);
    EXPECT_EQ(Num(Call("layer_get_forced_depth", {R(1)})), 0);
}

// With the target room set to the current room's index, the built-ins edit
// its template, which the running room does not show; an index of no room
// acts on the running room.
TEST_F(LayerBuiltins, TargetRoomEditsTheTemplate) {
    // Adds a room to the table and returns its index, used as the target room.
    const int index = Room_Add();
    ASSERT_GE(index, 0);
    Call("layer_set_target_room", {R(index)});
    const int id = static_cast<int>(Num(Call("layer_create", {R(10), Str("InTemplate")})));
    // The layer is made in the template room and not in the running room.
    EXPECT_NE(CLayerManager::GetLayerFromID(Room_Data(index), id), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, id), nullptr);
    EXPECT_EQ(Num(Call("layer_exists", {Str("intemplate")})), 1);
    // While the template is the target, the running room's layers are not found.
    EXPECT_EQ(Num(Call("layer_exists", {Str("front")})), 0);
    Call("layer_reset_target_room");
    // After the reset, the template's layer is invisible to the running room.
    EXPECT_EQ(Num(Call("layer_exists", {R(id)})), 0);
    EXPECT_EQ(Num(Call("layer_exists", {Str("front")})), 1);

    // 4321 is kept and read back as given. Since no room has that index, the built-ins act on the
    // running room, where front is found.
    Call("layer_set_target_room", {R(4321)});
    EXPECT_EQ(Num(Call("layer_get_target_room")), 4321);
    EXPECT_EQ(Num(Call("layer_get_depth", {Str("front")})), -50);
}

// A depth change moves the layer and gives its instances the new depth,
// queueing each once for the depth pass; the same depth leaves them alone.
TEST_F(LayerBuiltins, DepthChangeQueuesTheLayersInstances) {
    CInstance* a = room.AddInstance(0, 0, -1);
    CInstance* b = room.AddInstance(0, 0, -1);
    // Takes both instances off the layer they were put on, so that they belong to back only.
    CLayerManager::RemoveInstance(&room, a);
    CLayerManager::RemoveInstance(&room, b);
    CLayerManager::AddInstanceToLayer(&room, back, a);
    CLayerManager::AddInstanceToLayer(&room, back, b);
    g_InstanceChangeDepth.Clear();
    // a is queued in advance, to show that a second entry is never added.
    g_InstanceChangeDepth.Append(a);

    // The depth is already 100, so nothing is queued and the count stays at 1.
    Call("layer_depth", {Str("background"), R(100)});
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 1);

    Call("layer_depth", {Str("background"), R(-200)});
    EXPECT_EQ(back->m_depth, -200);
    // At -200, back has the lowest depth and moves to the head of the room's layer list, ahead of
    // front at -50.
    EXPECT_EQ(room.m_Layers.m_pFirst, back);
    EXPECT_EQ(a->i_depth, -200.0f);
    EXPECT_EQ(b->i_depth, -200.0f);
    // Only b is added: a keeps its single place in the queue.
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 2) << "a was queued already";
    EXPECT_TRUE(g_InstanceChangeDepth.Contains(b));
    g_InstanceChangeDepth.Clear();
}

TEST_F(LayerBuiltins, TileWords) {
    constexpr double kFlip = 536870912; // bit 29
    struct Case {
        const char* name;
        std::vector<double> args;
        double result;
    } cases[] = {
        {"tile_get_index", {kFlip + 5}, 5},
        {"tile_get_flip", {kFlip + 5}, 1},
        {"tile_get_mirror", {kFlip + 5}, 0},
        {"tile_set_empty", {kFlip + 5}, kFlip},
        {"tile_set_index", {kFlip + 5, 7}, kFlip + 7},
        {"tile_set_flip", {5, 0.5}, 5},
        {"tile_set_flip", {5, 0.6}, kFlip + 5},
        {"tile_set_rotate", {1073741824, 0}, 0},
        {"tile_get_rotate", {1073741824}, 1},
        {"tile_set_mirror", {0, 1}, 268435456},
        {"tile_set_index", {0, 524288}, 524288},
        {"tile_get_index", {524288}, 0},
        {"tile_get_empty", {524288}, 1},
        {"tile_get_empty", {3}, 0},
        {"tile_set_empty", {-1}, -524288},
        {"tile_set_flip", {2147483647, 0}, 2147483647 - kFlip},
    };
    // Each row's numbers become real arguments, and the result must match exactly.
    for (const Case& c : cases) {
        std::vector<V> args;
        for (double d : c.args) args.push_back(R(d));
        EXPECT_EQ(Num(Call(c.name, std::move(args))), c.result) << c.name << " " << c.args[0];
    }
}

TEST_F(LayerBuiltins, TileElements) {
    const int id = static_cast<int>(
        Num(Call("layer_tile_create", {Str("front"), R(12.5), R(-3), R(4), R(16), R(32), R(8), R(9)})));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Num(Call("layer_tile_get_visible", {R(id)})), 1);
    // A new tile's blend reads back as 4294967295.
    EXPECT_EQ(Num(Call("layer_tile_get_blend", {R(id)})), 4294967295.0);
    EXPECT_EQ(Num(Call("layer_tile_get_alpha", {R(id)})), 1);
    EXPECT_EQ(Num(Call("layer_tile_get_sprite", {R(id)})), 4);
    EXPECT_EQ(Num(Call("layer_tile_get_x", {R(id)})), 12.5);
    EXPECT_EQ(Num(Call("layer_tile_get_y", {R(id)})), -3);
    EXPECT_EQ(Row(Call("layer_tile_get_region", {R(id)})), (std::vector<double>{16, 32, 8, 9}));
    Call("layer_tile_region", {R(id), R(1), R(2), R(3), R(4)});
    // layer_tile_region replaces all four values of the region.
    EXPECT_EQ(Row(Call("layer_tile_get_region", {R(id)})), (std::vector<double>{1, 2, 3, 4}));

    // Colours keep every bit, 0xFFFFFFFF included.
    for (double blend : {16777215.0, 4294967295.0, 16777217.0}) {
        Call("layer_tile_blend", {R(id), R(blend)});
        EXPECT_EQ(Num(Call("layer_tile_get_blend", {R(id)})), blend);
    }
    // Any number but 0 (and NaN) shows the tile.
    struct Vis {
        double v;
        double shown;
    } flags[] = {{0.25, 1}, {0, 0}, {-1, 1}, {std::nan(""), 0}};
    for (const Vis& f : flags) {
        Call("layer_tile_visible", {R(id), R(f.v)});
        EXPECT_EQ(Num(Call("layer_tile_get_visible", {R(id)})), f.shown) << f.v;
    }

    // A sprite element on back, used as an element that is not a tile.
    const int sprite = CLayerManager::AddNewElement(&room, back, CLayerManager::GetNewSpriteElement(), true);
    EXPECT_EQ(Num(Call("layer_tile_exists", {R(sprite)})), 1) << "one argument: any type";
    // Given a layer, the id must name a tile on that layer.
    EXPECT_EQ(Num(Call("layer_tile_exists", {Str("background"), R(sprite)})), 0);
    EXPECT_EQ(Num(Call("layer_tile_exists", {Str("front"), R(id)})), 1);
    EXPECT_EQ(Num(Call("layer_tile_exists", {Str("background"), R(id)})), 0);
    // Another type: setters change nothing, getters give their not-found value.
    struct Missing {
        const char* name;
        double value;
    } missing[] = {{"layer_tile_get_sprite", -1}, {"layer_tile_get_xscale", 1},
                   {"layer_tile_get_blend", 0},   {"layer_tile_get_alpha", 0},
                   {"layer_tile_get_visible", 0}, {"layer_tile_get_region", -1}};
    // Each getter has its own not-found value: xscale gives 1, region gives -1, sprite gives -1.
    for (const Missing& m : missing) EXPECT_EQ(Num(Call(m.name, {R(sprite)})), m.value) << m.name;
    // The setter returns -1.
    EXPECT_EQ(Num(Call("layer_tile_x", {R(sprite), R(5)})), -1);

    // Destroy takes any element but an instance's.
    CInstance* instance = room.AddInstance(0, 0, back, -1);
    // The instance's element id, looked up by instance id in the room's lookup.
    const int instanceElement = (*room.m_InstanceElementLookup.Find(instance->i_id))->m_id;
    Call("layer_tile_destroy", {R(instanceElement)});
    EXPECT_EQ(instance->m_layerID, back->m_id);
    // The instance keeps its layer and its element still exists.
    EXPECT_NE(CLayerManager::GetElementFromID(&room, instanceElement), nullptr);
    // A sprite element is destroyed by the tile built-in as well.
    Call("layer_tile_destroy", {R(sprite)});
    Call("layer_tile_destroy", {R(id)});
    EXPECT_EQ(Num(Call("layer_tile_exists", {R(id)})), 0);
    EXPECT_EQ(Num(Call("layer_tile_exists", {R(sprite)})), 0);

    ErrorCapture errors;
    EXPECT_EQ(Num(Call("layer_tile_exists", {R(1), R(2), R(3)})), 0);
    EXPECT_EQ(errors.LastShown(), "layer_tile_exists() - takes one or two parameters");
    EXPECT_EQ(Num(Call("layer_tile_x", {R(1)})), -1);
    // These handlers quote their own name in the message, unlike layer_tile_create below.
    EXPECT_EQ(errors.LastShown(), "\"layer_tile_x\"() - wrong number of arguments");
    EXPECT_EQ(Num(Call("layer_tile_get_blend", {})), -1);
    EXPECT_EQ(errors.LastShown(), "\"layer_tile_get_blend\"() - wrong number of arguments");
    EXPECT_EQ(Num(Call("layer_tile_create", {R(1)})), -1);
    EXPECT_EQ(errors.LastShown(), "layer_tile_create() - wrong number of arguments");
    ConsoleCapture lines;
    EXPECT_EQ(Num(Call("layer_tile_create", {Str("none"), R(0), R(0), R(0), R(0), R(0), R(0), R(0)})), -1);
    // The console line is printed for a missing layer. The wrong-count message for
    // layer_tile_create goes through Error_Show instead.
    EXPECT_STREQ(lines.Text(), "layer_tile_create() - could not find specified layer in current room\n");
}

TEST_F(LayerBuiltins, BackgroundAndSpriteElements) {
    // A background element on back with sprite 3.
    const int bg = static_cast<int>(Num(Call("layer_background_create", {Str("background"), R(3)})));
    // A created element has no name, so looking it up by layer finds nothing.
    EXPECT_EQ(Num(Call("layer_background_get_id", {Str("background")})), -1) << "a made element has no name";
    EXPECT_EQ(Num(Call("layer_background_exists", {Str("background"), R(bg)})), 1);
    EXPECT_EQ(Num(Call("layer_background_exists", {Str("front"), R(bg)})), 0) << "only the given layer";
    // A background's blend reads signed (-1), while a sprite's reads unsigned (4294967295), as at
    // 1158. -1 and 4294967295 have the same 32-bit pattern.
    EXPECT_EQ(Num(Call("layer_background_get_blend", {R(bg)})), -1) << "signed";
    EXPECT_EQ(Num(Call("layer_background_get_sprite", {R(bg)})), 3);
    // layer_background_change shares the routine of layer_background_sprite.
    Call("layer_background_change", {R(bg), R(8)});
    EXPECT_EQ(Num(Call("layer_background_get_sprite", {R(bg)})), 8);
    Call("layer_background_visible", {R(bg), R(0.25)});
    // Background flags need a value above 0.5, so 0.25 hides the element.
    EXPECT_EQ(Num(Call("layer_background_get_visible", {R(bg)})), 0) << "flags are true above 0.5";

    const int sp =
        static_cast<int>(Num(Call("layer_sprite_create", {Str("background"), R(1.5), R(2), R(6)})));
    EXPECT_EQ(Num(Call("layer_sprite_get_blend", {R(sp)})), 4294967295.0) << "unsigned";
    EXPECT_EQ(Num(Call("layer_sprite_get_x", {R(sp)})), 1.5);
    EXPECT_EQ(Num(Call("layer_sprite_get_sprite", {R(sp)})), 6);
    Call("layer_sprite_angle", {R(sp), R(45)});
    EXPECT_EQ(Num(Call("layer_sprite_get_angle", {R(sp)})), 45);
    // The other family's element counts as missing: its not-found values.
    struct Missing {
        const char* name;
        int element;
        double value;
    } missing[] = {{"layer_background_get_visible", sp, 1},  {"layer_background_get_alpha", sp, 0},
                   {"layer_background_get_xscale", 9999, 1}, {"layer_background_get_index", sp, -1},
                   {"layer_sprite_get_index", bg, -1},       {"layer_sprite_get_yscale", bg, 1},
                   {"layer_sprite_get_blend", bg, 0}};
    for (const Missing& m : missing) EXPECT_EQ(Num(Call(m.name, {R(m.element)})), m.value) << m.name;

    // By name: the first element bearing it decides, whatever follows.
    auto* named = CLayerManager::GetNewTileElement();
    CLayerManager::SetElementName(named, "Hero");
    auto* hero = CLayerManager::GetNewSpriteElement();
    CLayerManager::SetElementName(hero, "hero");
    // The sprite named "hero" is found by "HERO".
    const int heroId = CLayerManager::AddNewElement(&room, front, hero, true);
    EXPECT_EQ(Num(Call("layer_sprite_get_id", {Str("front"), Str("HERO")})), heroId);
    // Elements are looked up from the last added, so the tile named "Hero" now comes first. It is
    // not a sprite, and the lookup gives -1.
    CLayerManager::AddNewElement(&room, front, named, true);
    EXPECT_EQ(Num(Call("layer_sprite_get_id", {Str("front"), Str("hero")})), -1);

    // Destroy takes the other family too; a dynamic layer left empty goes.
    Call("layer_background_destroy", {R(sp)});
    EXPECT_EQ(Num(Call("layer_sprite_exists", {Str("background"), R(sp)})), 0);
    CLayer* dyn = CLayerManager::AddDynamicLayer(&room, 77);
    const int dynId = dyn->m_id;
    const int lone = CLayerManager::AddNewElement(&room, dyn, CLayerManager::GetNewSpriteElement(), true);
    // Destroying the only element of the dynamic layer removes the layer itself.
    Call("layer_sprite_destroy", {R(lone)});
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, dynId), nullptr);
    // Back is now empty, but as a layer of the room it stays.
    Call("layer_sprite_destroy", {R(bg)});
    EXPECT_NE(CLayerManager::GetLayerFromID(&room, back->m_id), nullptr) << "a layer of the room stays";

    ErrorCapture errors;
    // The message names layer_background_sprite, because the two names share one routine.
    EXPECT_EQ(Num(Call("layer_background_change", {R(1)})), -1);
    EXPECT_EQ(errors.LastShown(), "layer_background_sprite() - wrong number of arguments");
    EXPECT_EQ(Num(Call("layer_background_get_visible", {R(1), R(2)})), -1);
    EXPECT_EQ(errors.LastShown(), "layer_background_get_visible() - wrong number of arguments");
    ConsoleCapture lines;
    Call("layer_background_create", {Str("none"), R(0)});
    Call("layer_sprite_create", {Str("none"), R(0), R(0), R(0)});
    // The background message ends without a newline, so the two expected lines run together.
    EXPECT_STREQ(lines.Text(), "layer_background_create() - could not find specified layer in current room"
                               "layer_sprite_create() - could not find specified layer in current room\n");
}

// While a target room is set, made elements live in the template and their
// ids work at once.
TEST_F(LayerBuiltins, ElementsMadeInATemplate) {
    const int index = Room_Add();
    // A layer named "T" in the template, found below as "t".
    CLayerManager::AddLayer(Room_Data(index), 0, "T");
    Call("layer_set_target_room", {R(index)});
    const int sp = static_cast<int>(Num(Call("layer_sprite_create", {Str("t"), R(0), R(0), R(2)})));
    const int tile = static_cast<int>(
        Num(Call("layer_tile_create", {Str("t"), R(0), R(0), R(2), R(0), R(0), R(4), R(4)})));
    // Element ids made in the template work at once, for setters and getters alike.
    Call("layer_sprite_x", {R(sp), R(9)});
    EXPECT_EQ(Num(Call("layer_sprite_get_x", {R(sp)})), 9);
    EXPECT_EQ(Num(Call("layer_tile_exists", {R(tile)})), 1);
    Call("layer_reset_target_room");
    // After the reset, the id finds no element in the running room, and the getter returns 0.
    EXPECT_EQ(Num(Call("layer_sprite_get_x", {R(sp)})), 0) << "not in the running room";
}

// Tilemaps without a tileset: sizes refused before anything is made, cells by
// coordinate inside the map only, words kept whole, masks and clearing.
TEST_F(LayerBuiltins, TilemapCellsAndSizes) {
    {
        ErrorCapture errors;
        // Zero or negative sides are refused, as are 65536 × 65536 and 2147483647 × 2. Each of
        // these last two has a cell count above the 32-bit int range.
        for (auto [w, h] : {std::pair{0, 3}, {3, -1}, {-2, -2}, {65536, 65536}, {2147483647, 2}}) {
            EXPECT_EQ(Num(Call("layer_tilemap_create", {Str("front"), R(0), R(0), R(99), R(w), R(h)})), -1);
            EXPECT_EQ(errors.LastShown(), "layer_tilemap_create() - invalid tilemap size") << w << "x" << h;
        }
        // No refused size leaves an element on front.
        EXPECT_EQ(front->m_elements.m_Count, 0);
    }
    const int map =
        static_cast<int>(Num(Call("layer_tilemap_create", {Str("front"), R(100), R(4), R(99), R(4), R(3)})));
    ASSERT_GE(map, 0);
    EXPECT_EQ(Num(Call("tilemap_get_width", {R(map)})), 4);
    EXPECT_EQ(Num(Call("tilemap_get_height", {R(map)})), 3);
    EXPECT_EQ(Num(Call("tilemap_get_x", {R(map)})), 100);
    EXPECT_EQ(Num(Call("tilemap_get_tileset", {R(map)})), 99);
    // A new map's mask reads 2147483647.
    EXPECT_EQ(Num(Call("tilemap_get_mask", {R(map)})), 2147483647.0);
    EXPECT_EQ(Num(Call("layer_tilemap_exists", {Str("front"), R(map)})), 1);
    EXPECT_EQ(Num(Call("tilemap_get", {R(map), R(3), R(2)})), 0) << "cells start empty";

    // A missing tileset makes no index test; the word is stored unmasked.
    const double high = 2147483648.0 + 5; // bit 31 set
    // tilemap_set returns a bool: true if the word was stored.
    ZQRValue set = Call("tilemap_set", {R(map), R(high), R(3), R(2)});
    EXPECT_EQ(set.Kind(), VALUE_BOOL);
    EXPECT_EQ(set.val, 1);
    EXPECT_EQ(Num(Call("tilemap_get", {R(map), R(3), R(2)})), high) << "read back unsigned";
    struct Outside {
        double cx, cy;
    } outside[] = {{4, 0}, {-1, 0}, {0, 3}, {0, -1}};
    for (const Outside& o : outside) {
        ZQRValue r = Call("tilemap_set", {R(map), R(1), R(o.cx), R(o.cy)});
        EXPECT_EQ(r.Kind(), VALUE_BOOL);
        EXPECT_EQ(r.val, 0);
        // Reading a cell outside the map gives -1.
        EXPECT_EQ(Num(Call("tilemap_get", {R(map), R(o.cx), R(o.cy)})), -1);
    }
    // tilemap_clear returns -1 and fills all 12 cells with the given word.
    EXPECT_EQ(Num(Call("tilemap_clear", {R(map), R(7)})), -1);
    for (int cy = 0; cy < 3; ++cy)
        for (int cx = 0; cx < 4; ++cx) EXPECT_EQ(Num(Call("tilemap_get", {R(map), R(cx), R(cy)})), 7);

    Call("tilemap_set_global_mask", {R(0x7FFF0)});
    EXPECT_EQ(Num(Call("tilemap_get_global_mask")), double(0x7FFF0));
    // The global mask is restored to 0x7FFFFFFF before the map's own mask is set.
    CLayerManager::m_TiledataMask = 0x7FFFFFFF;
    Call("tilemap_set_mask", {R(map), R(4294967295.0)});
    EXPECT_EQ(Num(Call("tilemap_get_mask", {R(map)})), 4294967295.0);
    // A new map's frame is 0.
    EXPECT_EQ(Num(Call("tilemap_get_frame", {R(map)})), 0);

    ConsoleCapture lines;
    EXPECT_EQ(Num(Call("tilemap_get", {R(9999), R(0), R(0)})), -1);
    EXPECT_EQ(Num(Call("tilemap_get_width", {R(9999)})), -1);
    // Only tilemap_get prints for the missing map: tilemap_get_width returns -1 and prints
    // nothing.
    EXPECT_STREQ(lines.Text(), "tilemap_get() - couldn't find specified tilemap\n");
    ErrorCapture errors;
    EXPECT_EQ(Num(Call("tilemap_get_tile_width", {R(map)})), -1);
    // With no tileset loaded, the tile width is an error that goes through Error_Show.
    EXPECT_EQ(errors.LastShown(), "tilemap_get_tile_width() - could not find tileset for this map");
    Call("tilemap_set", {R(map), R(1), R(0)});
    // A set without the row argument is refused. Its message ends with a newline.
    EXPECT_EQ(errors.LastShown(), "tilemap_set() - wrong number of arguments\n");
    Call("layer_tilemap_destroy", {R(map)});
    EXPECT_EQ(Num(Call("layer_tilemap_exists", {Str("front"), R(map)})), 0);
}

// A data file holding one tileset of ten 16 × 16 tiles (background 0) and no
// image: enough for the tile size and count the cell built-ins read.
bool LoadTenTileTileset() {
    // The header uses editorMajor 2, the same as CameraData's Load(2).
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.editorMajor = 2;
    header.version = 15;
    wad::WriteHeader(w, header);
    wad::BackgroundFields t;
    t.name = "ts_ten";
    t.tileWidth = t.tileHeight = 16;
    t.columns = 10;
    t.framesPerTile = 1;
    t.tileCount = 10;
    t.tiles = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    wad::WriteBackgrounds(w, {t});
    std::vector<uint8_t> image = w.Build();
    // The header is reset before loading, so nothing from an earlier load carries over.
    Header_Reset();
    // Both steps must succeed; the tileset becomes background 0.
    return GetResolution(image.data(), image.size()) && LoadGameData(image.data(), image.size());
}

// A 4 × 3 map of 16-pixel tiles at x 100 on a layer offset by 20: the
// position tests in single precision and their order, the clamped cell, and
// the tile-index test with both masks.
TEST_F(LayerBuiltins, TilemapCellsByPixelAndTheIndexTest) {
    ASSERT_TRUE(LoadTenTileTileset());
    ASSERT_EQ(Background_Data(0)->TileCount(), 10);
    // Points the running room at the fixture's room again after loading the data file.
    Run_Room = &room;
    // The layer's offset of 20 moves the map's left edge from 100 to pixel 120.
    front->m_xoffset = 20;
    const int map =
        static_cast<int>(Num(Call("layer_tilemap_create", {Str("front"), R(100), R(0), R(0), R(4), R(3)})));
    EXPECT_EQ(Num(Call("tilemap_get_tile_width", {R(map)})), 16);
    struct Case {
        double x, y;
        double cx, cy;
    } cases[] = {
        {119.9, 10, -1, -1}, // lx below 0
        {184, 10, -1, -1},   // lx 64 is not below 64
        {120, 10, 0, 0},     {183.9, 47.9, 3, 2},
        {150, 16, 1, 1},     {130, 48, -1, -1}, // x inside, y below the map
        {130, -0.5, -1, -1}, {std::nan(""), 5, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(Num(Call("tilemap_get_cell_x_at_pixel", {R(map), R(c.x), R(c.y)})), c.cx);
        EXPECT_EQ(Num(Call("tilemap_get_cell_y_at_pixel", {R(map), R(c.x), R(c.y)})), c.cy);
        // The word cx + 2 is an index inside the ten tiles. For a miss the word is -1 + 2 = 1, and
        // it must not be stored.
        ZQRValue set = Call("tilemap_set_at_pixel", {R(map), R(c.cx + 2), R(c.x), R(c.y)});
        EXPECT_EQ(set.val, c.cx >= 0 ? 1 : 0);
        if (c.cx >= 0) {
            EXPECT_EQ(Num(Call("tilemap_get", {R(map), R(c.cx), R(c.cy)})), c.cx + 2);
        }
        EXPECT_EQ(Num(Call("tilemap_get_at_pixel", {R(map), R(c.x), R(c.y)})), c.cx >= 0 ? c.cx + 2 : -1);
    }

    constexpr double kMirror = 268435456;
    struct Word {
        double word;
        bool stored;
    } words[] = {{10, false}, {10 + kMirror, false}, {9, true}, {9 + kMirror, true}, {524288 + 3, true}};
    for (const Word& w : words) {
        ConsoleCapture lines;
        EXPECT_EQ(Call("tilemap_set", {R(map), R(w.word), R(1), R(1)}).val, w.stored ? 1 : 0) << w.word;
        EXPECT_STREQ(lines.Text(), w.stored ? "" : "tilemap_set() - tile index outside tile set size\n");
    }
    ConsoleCapture lines;
    // Index 12 is refused. This message says "count" where tilemap_set says "size".
    EXPECT_EQ(Call("tilemap_set_at_pixel", {R(map), R(12), R(120), R(0)}).val, 0);
    EXPECT_STREQ(lines.Text(), "tilemap_set_at_pixel() - tile index outside tile set count\n");
    Call("tilemap_set_global_mask", {R(0x7FFF0)});
    EXPECT_EQ(Call("tilemap_set", {R(map), R(10), R(1), R(1)}).val, 1) << "10 AND 0x7FFF0 is 0";
    EXPECT_EQ(Num(Call("tilemap_get", {R(map), R(1), R(1)})), 10) << "the word itself is stored";
    CLayerManager::m_TiledataMask = 0x7FFFFFFF;
    // The map's own mask 0x7FFF0 applies too: 11 AND 0x7FFF0 is 0, so the word passes the index
    // test.
    Call("tilemap_set_mask", {R(map), R(0x7FFF0)});
    EXPECT_EQ(Call("tilemap_set", {R(map), R(11), R(1), R(1)}).val, 1) << "the map's mask takes part too";

    ConsoleCapture drawn;
    // Index 10 of tileset 0 lies outside its ten tiles. The next call's first argument, 5, names
    // no loaded background, and its message says it cannot find the tilemap.
    Call("draw_tile", {R(0), R(10), R(0), R(0), R(0)});
    Call("draw_tile", {R(5), R(1), R(0), R(0), R(0)});
    EXPECT_STREQ(drawn.Text(), "draw_tile() - tile index outside tile set count\n"
                               "draw_tile() - couldn't find specified tilemap\n");
}

} // namespace
