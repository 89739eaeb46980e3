// The object and room resource built-ins through the function table: object
// flags and parents (a parent cycle in the data file must not hang a walk,
// and a new parent must not close one), and room templates built with
// settings, views, backgrounds, stored instances and tiles.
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
#include "sprites/background_table.h"

namespace {

// Base for the object and room fixtures; its TearDown empties the global tables either kind of
// test fills, so each test starts from empty object, room and background lists.
class ResourceTest : public ResourceFixture<::testing::Test> {
protected:
    // Object lists are finalized before Object_Init rebuilds the object table. Room_Free and
    // Background_Init then drop what Room_Add and Background_AddEmpty created in RoomBuiltins.
    void TearDown() override {
        FINALIZE_Object_Lists();
        Object_Init();
        Room_Free();
        Background_Init();
        // aborterror and New_Room are process-wide run state; putting them back to false and
        // ROOM_NONE keeps whatever one test's calls left there out of the next test.
        aborterror = false;
        New_Room = ROOM_NONE;
    }
};

// ---- objects

enum Obj { A = 0, B = 1, C = 2, X = 3, Y = 4, kSlots = 5 };

// Builds one object slot for the writer with only the name and parent set; the other fields keep
// their wad::ObjectFields defaults. A parent of -1 means none, as for obj_a.
wad::ObjectFields Object(const char* name, int parent) {
    wad::ObjectFields o;
    o.name = name;
    o.parent = parent;
    return o;
}

// Loads a five-object data file once per test, so every object built-in below works on indexes 0
// to 4 and on the chains C→B→A and X⇄Y.
class ObjectBuiltins : public ResourceTest {
protected:
    // C's parent is B, B's is A; X and Y are each other's parent (a cycle the
    // data file holds).
    void SetUp() override {
        // Header globals are reset before loading, so the header read below starts from reset
        // values.
        Header_Reset();
        // One optional per slot; all five are filled, so the loader must report exactly kSlots
        // objects.
        std::vector<std::optional<wad::ObjectFields>> objects(kSlots);
        objects[A] = Object("obj_a", -1);
        objects[B] = Object("obj_b", A);
        objects[C] = Object("obj_c", B);
        objects[X] = Object("obj_x", Y);
        objects[Y] = Object("obj_y", X);
        // Only A is marked solid. Its visible bit is not set here, yet the flags test reads it as
        // 1, so that bit comes from the defaults.
        objects[A]->solid = 1;
        wad::GameDataWriter w;
        wad::HeaderFields header;
        // The same version 14 goes to the header and to WriteObjects, so the object chunk is
        // written in the layout the header declares.
        header.version = 14;
        wad::WriteHeader(w, header);
        wad::WriteObjects(w, objects, 14);
        // The image is kept in the member m_image rather than a local, so its bytes live as long
        // as the fixture.
        m_image = w.Build();
        // If GetResolution fails, && stops before LoadGameData runs; either failure prints
        // GameData_LastError.
        ASSERT_TRUE(GetResolution(m_image.data(), m_image.size()) &&
                    LoadGameData(m_image.data(), m_image.size()))
            << GameData_LastError();
        ASSERT_EQ(g_ObjectNumber, kSlots);
    }
    std::vector<uint8_t> m_image;
};

TEST_F(ObjectBuiltins, AncestorsWithoutLoopingOnACycle) {
    EXPECT_EQ(Num("object_is_ancestor", {N(C), N(A)}), 1);
    EXPECT_EQ(Num("object_is_ancestor", {N(C), N(B)}), 1);
    // The walk starts from the first argument and goes upward. A has no parent, so C is not A's
    // ancestor.
    EXPECT_EQ(Num("object_is_ancestor", {N(A), N(C)}), 0);
    EXPECT_EQ(Num("object_is_ancestor", {N(A), N(A)}), 0) << "not its own ancestor";
    // Index 99 is outside the five slots. It answers 0 rather than reporting.
    EXPECT_EQ(Num("object_is_ancestor", {N(99), N(A)}), 0);
    // X and Y form a cycle: the walk ends, with the answer for what it met.
    EXPECT_EQ(Num("object_is_ancestor", {N(X), N(A)}), 0);
    // Y is X's direct parent, so the first step already answers 1 before the cycle comes into
    // play.
    EXPECT_EQ(Num("object_is_ancestor", {N(X), N(Y)}), 1);
    EXPECT_EQ(Num("object_get_parent", {N(X)}), Y);
}

TEST_F(ObjectBuiltins, SetParentRefusesCyclesAndMissingParents) {
    // C's chain is C→B→A, so making C the parent of A would close the loop A→C→B→A. The call is
    // refused with a message.
    CallBuiltin("object_set_parent", {N(A), N(C)});
    EXPECT_EQ(TakeError(), "Creating a cycle in the parent relation.");
    EXPECT_EQ(Object_Data(A)->m_parentIndex, -1) << "unchanged";
    CallBuiltin("object_set_parent", {N(A), N(42)});
    EXPECT_EQ(TakeError(), "Setting a non-existing parent.");
    // Making A its own parent is dropped without a message. The link stays -1, and the empty Shown
    // list below confirms that nothing was reported.
    CallBuiltin("object_set_parent", {N(A), N(A)});
    EXPECT_EQ(Object_Data(A)->m_parentIndex, -1);
    EXPECT_EQ(errors.Shown().size(), 0u);

    // A new object under C, then moved under A; clearing leaves no stale link.
    const int d = static_cast<int>(Num("object_add"));
    CallBuiltin("object_set_parent", {N(d), N(C)});
    EXPECT_EQ(Num("object_is_ancestor", {N(d), N(A)}), 1);
    // Both the index and the pointer m_pParent are updated; the pointer must be the very data
    // record of C.
    EXPECT_EQ(Object_Data(d)->m_pParent, Object_Data(C));
    CallBuiltin("object_set_parent", {N(d), N(-1)});
    EXPECT_EQ(Num("object_get_parent", {N(d)}), -1);
    // Clearing must null the pointer as well as the index, since the ancestor walk below must stop
    // at d.
    EXPECT_EQ(Object_Data(d)->m_pParent, nullptr);
    EXPECT_EQ(Num("object_is_ancestor", {N(d), N(A)}), 0);
    EXPECT_EQ(errors.Shown().size(), 0u);
}

TEST_F(ObjectBuiltins, FlagsSpritesAndDeletion) {
    // Solid comes from the setup, where A alone was marked solid.
    EXPECT_EQ(Num("object_get_solid", {N(A)}), 1);
    EXPECT_EQ(Num("object_get_visible", {N(A)}), 1);
    CallBuiltin("object_set_solid", {N(A), N(0)});
    EXPECT_EQ(Num("object_get_solid", {N(A)}), 0);
    EXPECT_EQ(Num("object_get_visible", {N(A)}), 1) << "only the solid bit changes";
    CallBuiltin("object_set_persistent", {N(A), N(1)});
    CallBuiltin("object_set_collisions", {N(A), N(0)});
    // Solid was cleared above and collisions were set to 0, so only the visible and persistent
    // bits remain in the flag word.
    EXPECT_EQ(Object_Data(A)->m_flags, OBJECT_FLAG_VISIBLE | OBJECT_FLAG_PERSISTENT);
    CallBuiltin("object_set_sprite", {N(A), N(12)});
    CallBuiltin("object_set_mask", {N(A), N(3)});
    EXPECT_EQ(Num("object_get_sprite", {N(A)}), 12) << "stored unchecked";
    EXPECT_EQ(Num("object_get_mask", {N(A)}), 3);
    EXPECT_EQ(Text(CallBuiltin("object_get_name", {N(B)})), "obj_b");
    // An event type outside the table names no handler (and ends nothing).
    EXPECT_EQ(CallBuiltin("object_event_clear", {N(A), N(99), N(0)}).Kind(), VALUE_UNDEFINED);
    // A subtype of -1 is likewise outside the table and also answers undefined.
    EXPECT_EQ(CallBuiltin("object_event_clear", {N(A), N(0), N(-1)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(errors.Count(), 0);

    // 77 names no object. Each getter falls back to its own default: -1 for sprite, mask, parent
    // and depth, and 0 for existence and the flags.
    const ZQRValue missing(77.0);
    for (const char* name : {"object_get_sprite", "object_get_mask", "object_get_parent", "object_get_depth"})
        EXPECT_EQ(Num(name, {missing}), -1) << name;
    for (const char* name : {"object_exists", "object_get_solid", "object_get_physics"})
        EXPECT_EQ(Num(name, {missing}), 0) << name;
    EXPECT_EQ(Text(CallBuiltin("object_name", {missing})), "<undefined>");

    // A first delete of an existing object answers 1; the second one, below, answers 0 and
    // reports.
    EXPECT_EQ(Num("object_delete", {N(B)}), 1);
    EXPECT_FALSE(Object_Exists(B));
    EXPECT_EQ(Num("object_is_ancestor", {N(C), N(A)}), 0) << "the chain ends at the deleted parent";
    EXPECT_EQ(Num("object_delete", {N(B)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing object.");
}

// ---- rooms

class RoomBuiltins : public ResourceTest {
protected:
    // One empty room and one empty background per test. Their indexes are what the calls pass, and
    // the base TearDown frees both tables.
    void SetUp() override {
        m_room = Room_Add();
        m_background = Background_AddEmpty();
    }
    // Both stay -1 until SetUp stores the indexes that were added.
    int m_room = -1;
    int m_background = -1;
};

TEST_F(RoomBuiltins, TemplateSettingsViewsAndBackgrounds) {
    const ZQRValue r(static_cast<double>(m_room));
    CallBuiltin("room_set_width", {r, N(800)});
    CallBuiltin("room_set_caption", {r, ZQRValue("Level one")});
    // A second caption replaces the first; m_pCaption must hold the later text.
    CallBuiltin("room_set_caption", {r, ZQRValue("Level two")});
    CallBuiltin("room_set_code", {r, ZQRValue("x = 1")});
    // A last argument of 0 stores the colour but turns off showing it, seen as m_showColour false.
    CallBuiltin("room_set_background_colour", {r, N(0x123456), N(0)});
    CallBuiltin("room_set_view_enabled", {r, N(1)});
    const CRoom* room = Room_Data(m_room);
    EXPECT_EQ(room->m_width, 800);
    EXPECT_STREQ(room->m_pCaption, "Level two");
    EXPECT_STREQ(room->m_pCreationCodeText, "x = 1");
    EXPECT_EQ(room->m_colour, 0x123456);
    EXPECT_FALSE(room->m_showColour);
    EXPECT_TRUE(room->m_enableViews);

    // After the room come slot 2, two flags (visible and foreground), then the background index.
    // The 0 and 1 after the two position values become htiled false and vtiled true, 0.5 is hspeed
    // and the final 0.25 is alpha.
    CallBuiltin("room_set_background",
                {r, N(2), N(1), N(1), N(m_background), N(5), N(6), N(0), N(1), N(0.5), N(-1), N(0.25)});
    const CBackVT& back = room->m_backgrounds[2];
    EXPECT_TRUE(back.visible && back.foreground && back.vtiled);
    EXPECT_FALSE(back.htiled);
    EXPECT_EQ(back.index, m_background);
    EXPECT_EQ(back.hspeed, 0.5f);
    EXPECT_EQ(back.alpha, 0.25f);
    EXPECT_EQ(back.blend, 0xFFFFFFu) << "the blend is left as it was";

    // room_get_viewport answers a one-row array of five values: the visible flag, then the four
    // numbers in the order they were passed.
    CallBuiltin("room_set_viewport", {r, N(1), N(1), N(10), N(20), N(300), N(200)});
    ZQRValue port = CallBuiltin("room_get_viewport", {r, N(1)});
    ASSERT_EQ(port.Kind(), VALUE_ARRAY);
    const DynamicArrayOfRValue& row = port.pRefArray->m_Array[0];
    ASSERT_EQ(row.length, 5);
    const double expected[5] = {1, 10, 20, 300, 200};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(row.arr[i].val, expected[i]) << i;
    // View 8 (and a missing room) act as missing: nothing set, five zeros.
    CallBuiltin("room_set_view", {r, N(8), N(1), N(0), N(0), N(1), N(1), N(0), N(0), N(1), N(1), N(0), N(0),
                                  N(0), N(0), N(0)});
    // View 8 is past the table and -1 is below it; both read back as five zeros, and the
    // room_set_view call on view 8 changed nothing.
    for (const ZQRValue& view : {N(8), N(-1)}) {
        ZQRValue zeros = CallBuiltin("room_get_viewport", {r, view});
        ASSERT_EQ(zeros.Kind(), VALUE_ARRAY);
        ASSERT_EQ(zeros.pRefArray->m_Array[0].length, 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(zeros.pRefArray->m_Array[0].arr[i].val, 0);
    }
    CallBuiltin("room_set_camera", {r, N(3), N(17)});
    EXPECT_EQ(Num("room_get_camera", {r, N(3)}), 17);
    // A missing room answers -1 for the camera and 0 for existence, and its name reads
    // "<undefined>".
    EXPECT_EQ(Num("room_get_camera", {N(99), N(3)}), -1);
    EXPECT_EQ(Num("room_exists", {N(99)}), 0);
    EXPECT_EQ(Text(CallBuiltin("room_get_name", {N(99)})), "<undefined>");
}

TEST_F(RoomBuiltins, StoredInstancesAndTiles) {
    const ZQRValue r(static_cast<double>(m_room));
    // The stored x is 10, not 11, so 10.7 is truncated rather than rounded.
    const double first = Num("room_instance_add", {r, N(10.7), N(20.2), N(0)});
    const double second = Num("room_instance_add", {r, N(30), N(40), N(0)});
    // Successive adds answer consecutive ids.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(Num("room_instance_add", {N(99), N(0), N(0), N(0)}), -1);
    const CRoom* room = Room_Data(m_room);
    // Stored instances live in m_pStorage, which room_instance_clear empties below.
    ASSERT_EQ(room->m_pStorage->instances.size(), 2u);
    EXPECT_EQ(room->m_pStorage->instances[0].x, 10);
    // Clearing removes the stored instances, as tiles are removed.
    CallBuiltin("room_instance_clear", {r});
    EXPECT_TRUE(room->m_pStorage->instances.empty());

    const ZQRValue bg(static_cast<double>(m_background));
    // Shared tile arguments: room, background, then seven numbers. The last two, 48 and 100, come
    // back as the tile's y and depth. `extra` is appended after them for the _ext form.
    auto tileArgs = [&](std::vector<ZQRValue> extra) {
        std::vector<ZQRValue> args = {r, bg, N(0), N(0), N(16), N(16), N(32), N(48), N(100)};
        for (ZQRValue& v : extra) args.push_back(std::move(v));
        return args;
    };
    // A positive index means the tile was added. The plain add stores colour 0xFFFFFFFF, white
    // with a full alpha byte.
    EXPECT_GT(Num("room_tile_add", tileArgs({})), 0);
    EXPECT_EQ(room->m_pStorage->tiles.back().colour, 0xFFFFFFFFu);
    struct Case {
        double alpha;
        uint32_t blend;
    };
    // The alpha fills the top byte of the colour. 2.0 is clamped to 0xFF, while -1 and NaN give 0.
    // 0.5 × 255 = 127.5 is truncated to 127, which is 0x7F.
    for (const Case& c : {Case{2.0, 0xFFFFFFFFu}, Case{-1.0, 0x00FFFFFFu}, Case{std::nan(""), 0x00FFFFFFu},
                          Case{0.5, 0x7FFFFFFFu}}) {
        // The extra arguments are an x scale of 2 (checked), a 3, and the alpha under test.
        EXPECT_GT(Num("room_tile_add_ext", tileArgs({N(2), N(3), N(c.alpha)})), 0);
        EXPECT_EQ(room->m_pStorage->tiles.back().colour, c.blend) << c.alpha;
        EXPECT_EQ(room->m_pStorage->tiles.back().xscale, 2.0f);
    }
    EXPECT_EQ(room->m_pStorage->tiles.back().y, 48);
    EXPECT_EQ(room->m_pStorage->tiles.back().depth, 100);

    std::vector<ZQRValue> noBackground = tileArgs({});
    // Background 55 does not exist, so the add answers -1 and reports.
    noBackground[1] = N(55);
    EXPECT_EQ(Num("room_tile_add", noBackground), -1);
    EXPECT_EQ(TakeError(), "Background does not exist.");
    std::vector<ZQRValue> noRoom = tileArgs({});
    // A missing room also answers -1, but without a message, as the empty Shown list confirms.
    noRoom[0] = N(55);
    EXPECT_EQ(Num("room_tile_add", noRoom), -1);
    EXPECT_EQ(errors.Shown().size(), 0u);
    CallBuiltin("room_tile_clear", {r});
    EXPECT_TRUE(room->m_pStorage->tiles.empty());
}

TEST_F(RoomBuiltins, DuplicateAndAssign) {
    const ZQRValue r(static_cast<double>(m_room));
    CallBuiltin("room_set_height", {r, N(333)});
    // The copy gets a new index, and its height matches the 333 set on the source.
    const int copy = static_cast<int>(Num("room_duplicate", {r}));
    ASSERT_TRUE(Room_Exists(copy));
    EXPECT_EQ(Room_Data(copy)->m_height, 333);
    EXPECT_EQ(Num("room_duplicate", {N(99)}), -1);
    // With the missing room 99 as the first argument, the assign fails and reports.
    CallBuiltin("room_assign", {N(99), r});
    EXPECT_EQ(TakeError(), "Error assigning a room.");
}

} // namespace
