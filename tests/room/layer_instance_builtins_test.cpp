// The built-ins on instances on layers and on elements of any type, through
// the function table: has-instance by id and by object with descendants,
// adding to the running room and to a template, (de)activation walks that
// keep deactivated instances at the back, element moves and lookups.
#include <gtest/gtest.h>

#include <vector>

#include "console_capture.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "error_capture.h"
#include "function_call.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_table.h"
#include "sprites/layer_registration.h"

namespace {

using V = ZQRValue;

// Each test gets a fresh room with layer A at depth 10 and layer B at depth 20, and Run_Room
// points at it so the builtins act on this room. Tests pass names as "a" and "b", so the lookups
// are expected to match layer names without regard to case.
class LayerInstanceBuiltins : public QuietTest {
protected:
    void SetUp() override {
        g_isNimbar = true;
        room_maxid = 100000;
        // Registers the layer builtins in the function table before any Call runs;
        // FINALIZE_Code_Function in TearDown is its pair.
        LayerManager_InitLayerFunctions();
        Run_Room = &room;
        a = CLayerManager::AddLayer(&room, 10, "A");
        b = CLayerManager::AddLayer(&room, 20, "B");
    }
    void TearDown() override {
        // Resetting the target room to -1 keeps a layer_set_target_room call from one test from
        // sending a later test's calls to a template.
        CLayerManager::m_nTargetRoom = -1;
        g_InstanceActivateDeactive.Clear();
        // The room is a fixture member and dies with the fixture, so the global pointer is cleared
        // rather than left pointing at it.
        Run_Room = nullptr;
        g_isNimbar = false;
        FINALIZE_Code_Function();
    }
    // The element ids of a layer, first to last.
    static std::vector<int> Ids(const CLayer* layer) {
        std::vector<int> ids;
        for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
            ids.push_back(e->m_id);
        return ids;
    }
    // Maps an instance to its element id through the room's lookup keyed by instance id, or -1 if
    // it has no element; the const_cast is needed because Find is called on a non-const room.
    static int ElementOf(const CRoom& r, const CInstance* i) {
        CLayerInstanceElement* const* e = const_cast<CRoom&>(r).m_InstanceElementLookup.Find(i->i_id);
        return e != nullptr ? (*e)->m_id : -1;
    }

    CRoom room;
    CLayer* a = nullptr;
    CLayer* b = nullptr;
};

// The second argument is either an instance id or an object index, and an object index also
// matches instances of its descendant objects.
TEST_F(LayerInstanceBuiltins, HasInstanceByIdOrObjectWithDescendants) {
    const int parent = Object_Add();
    const int child = Object_Add();
    const int other = Object_Add();
    // Making child a descendant of parent lets the query by parent succeed through onA, whose
    // object is child.
    Object_Data(child)->m_parentIndex = parent;
    CInstance* onA = room.AddInstance(0, 0, a, child);
    CInstance* onB = room.AddInstance(0, 0, b, other);
    EXPECT_EQ(Num(Call("layer_has_instance", {V("a"), V(onA->i_id)})), 1);
    EXPECT_EQ(Num(Call("layer_has_instance", {V("a"), V(onB->i_id)})), -1) << "on another layer";
    EXPECT_EQ(Num(Call("layer_has_instance", {V("a"), V(child)})), 1);
    EXPECT_EQ(Num(Call("layer_has_instance", {V("a"), V(parent)})), 1) << "a parent of an instance on it";
    EXPECT_EQ(Num(Call("layer_has_instance", {V("a"), V(other)})), -1) << "all on other layers";
    ConsoleCapture lines;
    // 999999 is neither an instance nor an object here, so the call prints a console line and
    // returns -1.
    EXPECT_EQ(Num(Call("layer_has_instance", {V("a"), V(999999)})), -1);
    EXPECT_STREQ(lines.Text(), "layer_has_instance() - could not find specified instance\n");
}

// Adding an instance that is already on a layer moves it, so the layer that held it ends up empty.
TEST_F(LayerInstanceBuiltins, AddInstanceInTheRunningRoom) {
    CInstance* i = room.AddInstance(0, 0, a, -1);
    Call("layer_add_instance", {V("b"), V(i->i_id)});
    EXPECT_EQ(i->m_layerID, b->m_id);
    EXPECT_EQ(a->m_elements.m_Count, 0) << "taken off its layer first";
    EXPECT_EQ(b->m_elements.m_Count, 1);
    // The element kept in the room lookup now reports layer B, so the lookup and the layer lists
    // agree.
    EXPECT_EQ(Num(Call("layer_get_element_layer", {V(ElementOf(room, i))})), b->m_id);

    // The failures go through the error display, not the console, and leave both layers as they
    // were.
    ErrorCapture errors;
    Call("layer_add_instance", {V("a"), V(424242)});
    EXPECT_EQ(errors.LastShown(), "layer_add_instance() - could not find specified instance");
    Call("layer_add_instance", {V("nowhere"), V(i->i_id)});
    EXPECT_EQ(errors.LastShown(), "layer_add_instance() - could not find specified layer in current room");
    EXPECT_EQ(a->m_elements.m_Count, 0);
    EXPECT_EQ(b->m_elements.m_Count, 1);
}

// A template holds ids alone: any id is taken, and one id keeps one element.
TEST_F(LayerInstanceBuiltins, AddInstanceToATemplate) {
    // The template's layers are added straight to it; they are reached only once the target room
    // is switched to this index.
    const int index = Room_Add();
    CRoom* tpl = Room_Data(index);
    CLayer* t1 = CLayerManager::AddLayer(tpl, 0, "T1");
    CLayer* t2 = CLayerManager::AddLayer(tpl, 5, "T2");
    Call("layer_set_target_room", {V(index)});
    Call("layer_add_instance", {V("t1"), V(777777)});
    // Adding the same id a second time moves its element, so T1 ends empty and T2 holds the one
    // element.
    Call("layer_add_instance", {V("t2"), V(777777)});
    EXPECT_EQ(t1->m_elements.m_Count, 0);
    ASSERT_EQ(t2->m_elements.m_Count, 1);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(t2->m_elements.m_pFirst)->m_instanceID, 777777);
    EXPECT_EQ(Num(Call("layer_instance_get_instance", {V(t2->m_elements.m_pFirst->m_id)})), 777777);
    EXPECT_EQ(a->m_elements.m_Count + b->m_elements.m_Count, 0) << "the running room untouched";
}

TEST_F(LayerInstanceBuiltins, DeactivationWalksKeepTheDeactivatedAtTheBack) {
    CInstance* i1 = room.AddInstance(0, 0, a, -1);
    CInstance* i2 = room.AddInstance(0, 0, a, -1);
    auto* sprite = CLayerManager::GetNewSpriteElement();
    // The sprite is added after both instances; after the walk it stands first, so the deactivated
    // instances were moved behind it.
    const int spriteId = CLayerManager::AddNewElement(&room, a, sprite, true);
    EXPECT_EQ(Num(Call("instance_deactivate_layer", {V("a")})), 0);
    EXPECT_TRUE(i1->i_deactivated);
    EXPECT_TRUE(i2->i_deactivated);
    EXPECT_EQ(Ids(a).front(), spriteId);
    const std::vector<int> order = Ids(a);
    // All deactivated already: the second walk stops at the first instance.
    Call("instance_deactivate_layer", {V("a")});
    EXPECT_EQ(Ids(a), order);
    // i1 is reactivated by hand so that the layer walk meets one active and one inactive instance;
    // i2 must still come back active.
    i1->SetDeactivated(false);
    CLayerManager::UpdateInstanceActivation(&room, i1);
    Call("instance_activate_layer", {V("a")});
    EXPECT_FALSE(i2->i_deactivated);
    // An unknown layer name returns 0 here, the same as a successful walk.
    EXPECT_EQ(Num(Call("instance_activate_layer", {V("nowhere")})), 0);
}

TEST_F(LayerInstanceBuiltins, ElementLookupsAndMoves) {
    CInstance* i = room.AddInstance(0, 0, a, -1);
    const int instanceElement = ElementOf(room, i);
    const int sprite = CLayerManager::AddNewElement(&room, a, CLayerManager::GetNewSpriteElement(), true);
    const int tile = CLayerManager::AddNewElement(&room, b, CLayerManager::GetNewTileElement(), true);
    // Each element kind has its own type code, and the tile sits on B to show that the lookup is
    // not tied to one layer.
    struct Case {
        int element;
        double type;
    } types[] = {{instanceElement, 2}, {sprite, 4}, {tile, 7}};
    for (const Case& c : types) EXPECT_EQ(Num(Call("layer_get_element_type", {V(c.element)})), c.type);
    // Asking a sprite element for its instance gives -4 rather than an instance id.
    EXPECT_EQ(Num(Call("layer_instance_get_instance", {V(sprite)})), -4);
    EXPECT_EQ(Num(Call("layer_instance_get_instance", {V(instanceElement)})), i->i_id);
    {
        ConsoleCapture lines;
        EXPECT_EQ(Num(Call("layer_get_element_type", {V(5555)})), -1);
        EXPECT_STREQ(lines.Text(), "layer_get_element_type() - can't find specified element\n");
    }
    {
        ConsoleCapture lines;
        // A layer name as the target prints the message and moves nothing; the move below uses the
        // layer id instead.
        Call("layer_element_move", {V(instanceElement), V("b")});
        EXPECT_STREQ(lines.Text(), "layer_element_move() - can't find target layer\n")
            << "names are not taken";
    }
    Call("layer_element_move", {V(instanceElement), V(b->m_id)});
    EXPECT_EQ(Num(Call("layer_get_element_layer", {V(instanceElement)})), b->m_id);
    EXPECT_EQ(i->m_layerID, b->m_id);
    // The moved element goes to the front of B and also updates the instance's own layer id.
    EXPECT_EQ(Ids(b).front(), instanceElement);
    // With no running room, element lookups fail with the "room is invalid" message before any
    // element is searched.
    Run_Room = nullptr;
    ConsoleCapture lines;
    EXPECT_EQ(Num(Call("layer_get_element_layer", {V(tile)})), -1);
    EXPECT_STREQ(lines.Text(), "layer_get_element_layer() - room is invalid\n");
}

// Both instances are only marked, while their elements leave layer A's list.
TEST_F(LayerInstanceBuiltins, DestroyInstancesLeavesOtherElements) {
    CInstance* i1 = room.AddInstance(0, 0, a, -1);
    CInstance* i2 = room.AddInstance(0, 0, a, -1);
    const int sprite = CLayerManager::AddNewElement(&room, a, CLayerManager::GetNewSpriteElement(), true);
    const int map = CLayerManager::AddNewElement(&room, a, CLayerManager::GetNewTilemapElement(), true);
    Call("layer_destroy_instances", {V("A")});
    EXPECT_TRUE(i1->i_marked);
    EXPECT_TRUE(i2->i_marked);
    // The two elements that remain are listed with the one added last at the front.
    EXPECT_EQ(Ids(a), (std::vector<int>{map, sprite}));
    ConsoleCapture lines;
    // A number that matches no layer id gets the console message instead of an error.
    Call("layer_destroy_instances", {V(-3)});
    EXPECT_STREQ(lines.Text(), "layer_destroy_instances() - can't find specified layer\n");
}

// Each builtin is called with a wrong number of arguments and must return its own preset value
// (-1, 0 or -4) along with its message.
TEST_F(LayerInstanceBuiltins, ArgumentCountMessages) {
    struct Case {
        const char* name;
        int argc;
        double preset;
        const char* message;
    } cases[] = {
        {"layer_destroy_instances", 2, -1, "layer_destroy_instances() - takes one argument"},
        {"layer_add_instance", 1, -1, "layer_add_instance() - wrong number of arguments"},
        {"layer_has_instance", 3, -1, "layer_has_instance() - wrong number of arguments"},
        {"layer_get_element_layer", 0, -1, "layer_get_element_layer() - takes a single parameter"},
        {"layer_get_element_type", 2, -1, "layer_get_element_type() - takes a single parameter"},
        {"layer_element_move", 1, -1, "layer_element_move() - takes two parameters"},
        {"instance_activate_layer", 0, 0, "instance_activate_layer() - wrong number of arguments"},
        {"instance_deactivate_layer", 2, 0, "instance_deactivate_layer() - wrong number of arguments"},
        {"layer_instance_get_instance", 0, -4, "layer_instance_get_instance() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorCapture errors;
        // The argument values are all 0, so only the count can trigger the error.
        std::vector<V> args(static_cast<size_t>(c.argc), V(0));
        EXPECT_EQ(Num(Call(c.name, std::move(args))), c.preset);
        EXPECT_EQ(errors.LastShown(), c.message);
    }
}

} // namespace
