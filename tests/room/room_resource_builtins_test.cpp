// The room resource built-ins through the function table: room templates
// built with settings, views, backgrounds, stored instances and tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "core/base/error.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_state.h"
#include "error_capture.h"
#include "model/objects/object_type.h"
#include "resource_fixture.h"
#include "room/room.h"
#include "room/room_table.h"
#include "runtime_fixture.h"
#include "sprites/background_table.h"
#include "world/lifecycle/object_lists.h"

namespace {

using ResourceTest = ResourceFixture<RuntimeTest>;

// Each test starts with one new room and one new empty background, made in SetUp; their ids are
// passed to the built-ins as numbers.
class RoomBuiltins : public ResourceTest {
protected:
    void SetUp() override {
        m_room = Room_Add();
        m_background = Background_AddEmpty();
    }
    int m_room = -1;
    int m_background = -1;
};

TEST_F(RoomBuiltins, TemplateSettingsViewsAndBackgrounds) {
    const ZQRValue r(static_cast<double>(m_room));
    CallBuiltin("room_set_width", {r, N(800)});
    CallBuiltin("room_set_caption", {r, ZQRValue("Level one")});
    // The second caption replaces the first, so only "Level two" is expected to remain.
    CallBuiltin("room_set_caption", {r, ZQRValue("Level two")});
    CallBuiltin("room_set_code", {r, ZQRValue("x = 1")});
    // The colour is stored unchanged, and the final argument 0 leaves m_showColour false.
    CallBuiltin("room_set_background_colour", {r, N(0x123456), N(0)});
    CallBuiltin("room_set_view_enabled", {r, N(1)});
    const CRoom* room = Room_Data(m_room);
    EXPECT_EQ(room->m_width, 800);
    EXPECT_STREQ(room->m_pCaption, "Level two");
    EXPECT_STREQ(room->m_pCreationCodeText, "x = 1");
    EXPECT_EQ(room->m_colour, 0x123456);
    EXPECT_FALSE(room->m_showColour);
    EXPECT_TRUE(room->m_enableViews);

    // After the room come slot 2, then the flags and values checked below: visible and foreground
    // on, horizontal tiling off, vertical tiling on, hspeed 0.5 and alpha 0.25. No blend is
    // passed.
    CallBuiltin("room_set_background",
                {r, N(2), N(1), N(1), N(m_background), N(5), N(6), N(0), N(1), N(0.5), N(-1), N(0.25)});
    const CBackVT& back = room->m_backgrounds[2];
    EXPECT_TRUE(back.visible && back.foreground && back.vtiled);
    EXPECT_FALSE(back.htiled);
    EXPECT_EQ(back.index, m_background);
    EXPECT_EQ(back.hspeed, 0.5f);
    EXPECT_EQ(back.alpha, 0.25f);
    EXPECT_EQ(back.blend, 0xFFFFFFu) << "the blend is left as it was";

    CallBuiltin("room_set_viewport", {r, N(1), N(1), N(10), N(20), N(300), N(200)});
    // The result is an array whose first row holds the five numbers given after the view index, in
    // the same order.
    ZQRValue port = CallBuiltin("room_get_viewport", {r, N(1)});
    ASSERT_EQ(port.Kind(), VALUE_ARRAY);
    const DynamicArrayOfRValue& row = port.pRefArray->m_Array[0];
    ASSERT_EQ(row.length, 5);
    const double expected[5] = {1, 10, 20, 300, 200};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(row.arr[i].val, expected[i]) << i;
    // View 8 (and a missing room) act as missing: nothing set, five zeros.
    CallBuiltin("room_set_view", {r, N(8), N(1), N(0), N(0), N(1), N(1), N(0), N(0), N(1), N(1), N(0), N(0),
                                  N(0), N(0), N(0)});
    // Neither view 8 nor view -1 names a slot, so each read returns a row of five zeros.
    for (const ZQRValue& view : {N(8), N(-1)}) {
        ZQRValue zeros = CallBuiltin("room_get_viewport", {r, view});
        ASSERT_EQ(zeros.Kind(), VALUE_ARRAY);
        ASSERT_EQ(zeros.pRefArray->m_Array[0].length, 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(zeros.pRefArray->m_Array[0].arr[i].val, 0);
    }
    CallBuiltin("room_set_camera", {r, N(3), N(17)});
    EXPECT_EQ(Num("room_get_camera", {r, N(3)}), 17);
    // Room 99 does not exist, so its camera reads as -1, its existence as 0 and its name as
    // "<undefined>".
    EXPECT_EQ(Num("room_get_camera", {N(99), N(3)}), -1);
    EXPECT_EQ(Num("room_exists", {N(99)}), 0);
    EXPECT_EQ(Text(CallBuiltin("room_get_name", {N(99)})), "<undefined>");
}

TEST_F(RoomBuiltins, StoredInstancesAndTiles) {
    const ZQRValue r(static_cast<double>(m_room));
    // Each added instance returns an id one greater than the one before. The stored x of 10.7
    // reads back as 10, so the fractional part is dropped.
    const double first = Num("room_instance_add", {r, N(10.7), N(20.2), N(0)});
    const double second = Num("room_instance_add", {r, N(30), N(40), N(0)});
    EXPECT_EQ(second, first + 1);
    // Adding to a missing room returns -1 and stores nothing.
    EXPECT_EQ(Num("room_instance_add", {N(99), N(0), N(0), N(0)}), -1);
    const CRoom* room = Room_Data(m_room);
    ASSERT_EQ(room->m_pStorage->instances.size(), 2u);
    EXPECT_EQ(room->m_pStorage->instances[0].x, 10);
    // Clearing removes the stored instances, as tiles are removed.
    CallBuiltin("room_instance_clear", {r});
    EXPECT_TRUE(room->m_pStorage->instances.empty());

    const ZQRValue bg(static_cast<double>(m_background));
    // The shared arguments are room, background, left 0, top 0, width 16, height 16, x 32, y 48
    // and depth 100. The extended call appends xscale, yscale and alpha.
    auto tileArgs = [&](std::vector<ZQRValue> extra) {
        std::vector<ZQRValue> args = {r, bg, N(0), N(0), N(16), N(16), N(32), N(48), N(100)};
        for (ZQRValue& v : extra) args.push_back(std::move(v));
        return args;
    };
    // Without an alpha argument, the tile colour is opaque white, 0xFFFFFFFF.
    EXPECT_GT(Num("room_tile_add", tileArgs({})), 0);
    EXPECT_EQ(room->m_pStorage->tiles.back().colour, 0xFFFFFFFFu);
    struct Case {
        double alpha;
        uint32_t blend;
    };
    // Alpha becomes the top byte of the colour. 2.0 is clamped to 0xFF, while -1 and NaN both give
    // 0. For 0.5, 0.5 × 255 = 127.5 is stored as 0x7F, so it is truncated.
    for (const Case& c : {Case{2.0, 0xFFFFFFFFu}, Case{-1.0, 0x00FFFFFFu}, Case{std::nan(""), 0x00FFFFFFu},
                          Case{0.5, 0x7FFFFFFFu}}) {
        EXPECT_GT(Num("room_tile_add_ext", tileArgs({N(2), N(3), N(c.alpha)})), 0);
        EXPECT_EQ(room->m_pStorage->tiles.back().colour, c.blend) << c.alpha;
        EXPECT_EQ(room->m_pStorage->tiles.back().xscale, 2.0f);
    }
    EXPECT_EQ(room->m_pStorage->tiles.back().y, 48);
    EXPECT_EQ(room->m_pStorage->tiles.back().depth, 100);

    std::vector<ZQRValue> noBackground = tileArgs({});
    noBackground[1] = N(55);
    // A missing background returns -1 and shows an error.
    EXPECT_EQ(Num("room_tile_add", noBackground), -1);
    EXPECT_EQ(TakeError(), "Background does not exist.");
    std::vector<ZQRValue> noRoom = tileArgs({});
    noRoom[0] = N(55);
    EXPECT_EQ(Num("room_tile_add", noRoom), -1);
    // A missing room also returns -1, but no error is shown.
    EXPECT_EQ(errors.Shown().size(), 0u);
    CallBuiltin("room_tile_clear", {r});
    EXPECT_TRUE(room->m_pStorage->tiles.empty());
}

TEST_F(RoomBuiltins, DuplicateAndAssign) {
    const ZQRValue r(static_cast<double>(m_room));
    CallBuiltin("room_set_height", {r, N(333)});
    // The duplicate gets a new id and copies the height that was set before it.
    const int copy = static_cast<int>(Num("room_duplicate", {r}));
    ASSERT_TRUE(Room_Exists(copy));
    EXPECT_EQ(Room_Data(copy)->m_height, 333);
    EXPECT_EQ(Num("room_duplicate", {N(99)}), -1);
    // Assigning to a missing room reports an error instead of creating the room.
    CallBuiltin("room_assign", {N(99), r});
    EXPECT_EQ(TakeError(), "Error assigning a room.");
}

} // namespace
