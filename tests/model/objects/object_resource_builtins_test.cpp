// The object resource built-ins through the function table: object flags,
// parents and deletion (a parent cycle in the data file must not hang a
// walk, and a new parent must not close one).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "core/base/error.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_state.h"
#include "error_capture.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/objects/object_type.h"
#include "object_chunk.h"
#include "resource_fixture.h"
#include "room/room.h"
#include "room/room_table.h"
#include "runtime_fixture.h"
#include "sprites/background_table.h"
#include "world/lifecycle/object_lists.h"

namespace {

using ResourceTest = ResourceFixture<RuntimeTest>;

// ---- objects

enum Obj { A = 0, B = 1, C = 2, X = 3, Y = 4, kSlots = 5 };

// Sets only the name and the parent index, where -1 means no parent; every other field keeps the
// default of wad::ObjectFields.
wad::ObjectFields Object(const char* name, int parent) {
    wad::ObjectFields o;
    o.name = name;
    o.parent = parent;
    return o;
}

// Before each test, builds a data image holding the five objects and loads it. The image is kept
// as a member, so its bytes stay alive for the whole test and not just for SetUp.
class ObjectBuiltins : public ResourceTest {
protected:
    // C's parent is B, B's is A; X and Y are each other's parent (a cycle the
    // data file holds).
    void SetUp() override {
        Header_Reset();
        // One optional per slot; an empty optional would leave that slot without an object, but
        // all five are filled below.
        std::vector<std::optional<wad::ObjectFields>> objects(kSlots);
        objects[A] = Object("obj_a", -1);
        objects[B] = Object("obj_b", A);
        objects[C] = Object("obj_c", B);
        objects[X] = Object("obj_x", Y);
        objects[Y] = Object("obj_y", X);
        // Only A is made solid, so A is the object whose solid read gives 1 further down.
        objects[A]->solid = 1;
        wad::GameDataWriter w;
        wad::HeaderFields header;
        // The same version, 14, goes into the header and into WriteObjects.
        header.version = 14;
        wad::WriteHeader(w, header);
        wad::WriteObjects(w, objects, 14);
        m_image = w.Build();
        // If GetResolution fails, LoadGameData is not called, and the failed assert ends the test
        // with the loader's last error.
        ASSERT_TRUE(GetResolution(m_image.data(), m_image.size()) &&
                    LoadGameData(m_image.data(), m_image.size()))
            << GameData_LastError();
        // One object per slot, including the two that form the cycle.
        ASSERT_EQ(g_ObjectNumber, kSlots);
    }
    std::vector<uint8_t> m_image;
};

TEST_F(ObjectBuiltins, AncestorsWithoutLoopingOnACycle) {
    EXPECT_EQ(Num("object_is_ancestor", {N(C), N(A)}), 1);
    EXPECT_EQ(Num("object_is_ancestor", {N(C), N(B)}), 1);
    EXPECT_EQ(Num("object_is_ancestor", {N(A), N(C)}), 0);
    EXPECT_EQ(Num("object_is_ancestor", {N(A), N(A)}), 0) << "not its own ancestor";
    // Index 99 is past all five slots, so it gives 0.
    EXPECT_EQ(Num("object_is_ancestor", {N(99), N(A)}), 0);
    // X and Y form a cycle: the walk ends, with the answer for what it met.
    EXPECT_EQ(Num("object_is_ancestor", {N(X), N(A)}), 0);
    // Y is X's direct parent, so the walk finds it at its first step.
    EXPECT_EQ(Num("object_is_ancestor", {N(X), N(Y)}), 1);
    EXPECT_EQ(Num("object_get_parent", {N(X)}), Y);
}

TEST_F(ObjectBuiltins, SetParentRefusesCyclesAndMissingParents) {
    // C's chain runs C, B, A, so giving A the parent C would close a loop back to A. The call is
    // refused with the message below.
    CallBuiltin("object_set_parent", {N(A), N(C)});
    EXPECT_EQ(TakeError(), "Creating a cycle in the parent relation.");
    EXPECT_EQ(Object_Data(A)->m_parentIndex, -1) << "unchanged";
    // 42 names no object.
    CallBuiltin("object_set_parent", {N(A), N(42)});
    EXPECT_EQ(TakeError(), "Setting a non-existing parent.");
    // Parenting A to itself leaves the link at -1, and the check after it shows no error once the
    // two taken above are gone.
    CallBuiltin("object_set_parent", {N(A), N(A)});
    EXPECT_EQ(Object_Data(A)->m_parentIndex, -1);
    EXPECT_EQ(errors.Shown().size(), 0u);

    // A new object under C, then moved under A; clearing leaves no stale link.
    const int d = static_cast<int>(Num("object_add"));
    CallBuiltin("object_set_parent", {N(d), N(C)});
    EXPECT_EQ(Num("object_is_ancestor", {N(d), N(A)}), 1);
    // Both the index and the m_pParent pointer are set, and the pointer must be the parent's own
    // data.
    EXPECT_EQ(Object_Data(d)->m_pParent, Object_Data(C));
    CallBuiltin("object_set_parent", {N(d), N(-1)});
    EXPECT_EQ(Num("object_get_parent", {N(d)}), -1);
    // Clearing with -1 also nulls the pointer, so a later walk cannot follow the old link.
    EXPECT_EQ(Object_Data(d)->m_pParent, nullptr);
    EXPECT_EQ(Num("object_is_ancestor", {N(d), N(A)}), 0);
    EXPECT_EQ(errors.Shown().size(), 0u);
}

TEST_F(ObjectBuiltins, FlagsSpritesAndDeletion) {
    EXPECT_EQ(Num("object_get_solid", {N(A)}), 1);
    // Visible reads 1 although the data file set only solid.
    EXPECT_EQ(Num("object_get_visible", {N(A)}), 1);
    CallBuiltin("object_set_solid", {N(A), N(0)});
    EXPECT_EQ(Num("object_get_solid", {N(A)}), 0);
    EXPECT_EQ(Num("object_get_visible", {N(A)}), 1) << "only the solid bit changes";
    CallBuiltin("object_set_persistent", {N(A), N(1)});
    CallBuiltin("object_set_collisions", {N(A), N(0)});
    // Setting collisions to 0 and solid to 0 cleared their bits, and persistence added its own, so
    // only these two remain.
    EXPECT_EQ(Object_Data(A)->m_flags, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_PERSISTENT);
    CallBuiltin("object_set_sprite", {N(A), N(12)});
    CallBuiltin("object_set_mask", {N(A), N(3)});
    // 12 is not checked against any sprite table.
    EXPECT_EQ(Num("object_get_sprite", {N(A)}), 12) << "stored unchecked";
    EXPECT_EQ(Num("object_get_mask", {N(A)}), 3);
    EXPECT_EQ(Text(CallBuiltin("object_get_name", {N(B)})), "obj_b");
    // An event type outside the table names no handler (and ends nothing).
    EXPECT_EQ(CallBuiltin("object_event_clear", {N(A), N(99), N(0)}).Kind(), VALUE_UNDEFINED);
    // Subtype -1 is also answered with undefined, and neither call counts an error.
    EXPECT_EQ(CallBuiltin("object_event_clear", {N(A), N(0), N(-1)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(errors.Count(), 0);

    // 77 is past every slot. Getters that return an index or a depth give -1 for it, and the
    // yes/no getters give 0.
    const ZQRValue missing(77.0);
    for (const char* name : {"object_get_sprite", "object_get_mask", "object_get_parent", "object_get_depth"})
        EXPECT_EQ(Num(name, {missing}), -1) << name;
    for (const char* name : {"object_exists", "object_get_solid", "object_get_physics"})
        EXPECT_EQ(Num(name, {missing}), 0) << name;
    EXPECT_EQ(Text(CallBuiltin("object_name", {missing})), "<undefined>");

    EXPECT_EQ(Num("object_delete", {N(B)}), 1);
    EXPECT_FALSE(Object_Exists(B));
    // C still names B as its parent, but with B gone the walk stops before it reaches A.
    EXPECT_EQ(Num("object_is_ancestor", {N(C), N(A)}), 0) << "the chain ends at the deleted parent";
    // A second delete of the same index fails and reports an error.
    EXPECT_EQ(Num("object_delete", {N(B)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing object.");
}

} // namespace
