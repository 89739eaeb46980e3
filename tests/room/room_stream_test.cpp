// A room in the older stream form (541), written with the stream's own
// writers: settings, background and view slots (stretch as the loader
// applies it, slots past the eighth read and dropped), instances linked by
// depth only, run-time tiles; other versions refused, and counts that claim
// more than the stream holds cut to what it does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/settings/header_globals.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "old_stream_forms.h"
#include "room/background_hooks.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "stream_bytes.h"

namespace {

class RoomStream : public ::testing::Test {
protected:
    void SetUp() override {
        Object_Init();
        m_deep = Object_Add();
        Object_Data(m_deep)->m_depth = 10;
        m_shallow = Object_Add();
        // Background 3 is 32 x 16; no other exists.
        g_backgroundHooks.size = [](int index, int* w, int* h) {
            if (index != 3) return false;
            *w = 32;
            *h = 16;
            return true;
        };
    }
    void TearDown() override { Object_Init(); }

    static bool Load(CRoom& room, const std::vector<uint8_t>& bytes) {
        StreamPtr s = StreamOver(bytes);
        return room.LoadFromStream(s.get());
    }

    int m_deep = -1;
    int m_shallow = -1;
};

std::vector<int> Active(const CRoom& room) {
    std::vector<int> ids;
    for (CInstance* i = room.m_pFirstActive; i != nullptr; i = i->m_pNext) ids.push_back(i->i_id);
    return ids;
}

} // namespace

TEST_F(RoomStream, ARoomWithEveryList) {
    wad::OldRoomFields f;
    f.caption = "Old hall";
    f.width = 320;
    f.height = 64;
    f.speed = 45;
    f.persistent = true;
    f.colour = 0x123456;
    f.showColour = false;
    f.code = "room_code();";
    // Slot 0 stretches over an existing background, slot 1 over a missing
    // one; nine entries in all, the ninth read and not used.
    f.backgrounds.resize(9);
    f.backgrounds[0] = {1, 0, 3, 5, 6, 0, 1, 2, -1, 1};
    f.backgrounds[1] = {0, 1, 7, 0, 0, 1, 1, 0, 0, 1};
    f.backgrounds[8].index = 99;
    f.enableViews = true;
    wad::RoomViewFields v;
    v.visible = 1;
    v.xview = 10;
    v.wview = 200;
    v.hport = 150;
    v.follow = m_deep;
    f.views = {v};
    // Depths 10, 0, 10 in stream order a, b, c.
    f.instances = {
        {1, 2, m_deep, 100001, "a();"}, {3, 4, m_shallow, 100002, ""}, {5, 6, m_deep, 100003, "c"}};
    wad::RoomTileFields t;
    t.x = 8;
    t.y = 9;
    t.background = 3;
    t.left = 16;
    t.width = 16;
    t.height = 8;
    t.depth = 1000;
    t.id = 10000001;
    f.tiles = {t, t};
    f.tiles[1].id = 10000002;

    g_isNimbar = true; // instances made here stand on no layer all the same
    {
        CRoom room;
        ASSERT_TRUE(Load(room, wad::OldRoomStream(f)));
        EXPECT_STREQ(room.m_pCaption, "Old hall");
        EXPECT_EQ(room.m_width, 320);
        EXPECT_EQ(room.m_height, 64);
        EXPECT_EQ(room.m_speed, 45);
        EXPECT_TRUE(room.m_persistent);
        EXPECT_EQ(room.m_colour, 0x123456);
        EXPECT_FALSE(room.m_showColour);
        EXPECT_STREQ(room.m_pCreationCodeText, "room_code();");

        const CBackVT& b0 = room.m_backgrounds[0];
        EXPECT_TRUE(b0.visible);
        EXPECT_FALSE(b0.foreground);
        EXPECT_EQ(b0.index, 3);
        EXPECT_EQ(b0.x, 5.0f);
        EXPECT_EQ(b0.y, 6.0f);
        EXPECT_FALSE(b0.htiled);
        EXPECT_TRUE(b0.vtiled);
        EXPECT_EQ(b0.hspeed, 2.0f);
        EXPECT_EQ(b0.vspeed, -1.0f);
        EXPECT_EQ(b0.xscale, 10.0f) << "320 / 32";
        EXPECT_EQ(b0.yscale, 4.0f) << "64 / 16";
        EXPECT_EQ(b0.blend, 0xFFFFFFu);
        EXPECT_EQ(b0.alpha, 1.0f);
        EXPECT_TRUE(room.m_backgrounds[1].foreground);
        EXPECT_EQ(room.m_backgrounds[1].xscale, 1.0f) << "no such background: no stretch";
        EXPECT_EQ(room.m_backgrounds[7].index, -1);

        EXPECT_TRUE(room.m_enableViews);
        const CViewVT& v0 = room.m_views[0];
        EXPECT_TRUE(v0.visible);
        EXPECT_EQ(v0.xview, 10.0f);
        EXPECT_EQ(v0.wview, 200.0f);
        EXPECT_EQ(v0.hport, 150);
        EXPECT_EQ(v0.hborder, 32);
        EXPECT_EQ(v0.follow, m_deep);
        EXPECT_FALSE(room.m_views[1].visible);

        EXPECT_EQ(Active(room), (std::vector<int>{100002, 100001, 100003}));
        EXPECT_EQ(room.m_activeCount, 3);
        EXPECT_EQ(room.m_pFirstActive->i_x, 3.0f);
        // Linked into the active list and nowhere else.
        EXPECT_EQ(CInstance::Find(100001), nullptr);
        EXPECT_EQ(CLayerManager::GetInstanceLayerID(&room, 100001), -1);
        EXPECT_EQ(Object_Data(m_deep)->m_Instances.m_count, 0);

        ASSERT_EQ(room.TileCount(), 2);
        const RTile& r = room.m_tiles[1];
        EXPECT_EQ(r.x, 8.0f);
        EXPECT_EQ(r.y, 9.0f);
        EXPECT_EQ(r.background, 3);
        EXPECT_EQ(r.left, 16);
        EXPECT_EQ(r.width, 16);
        EXPECT_EQ(r.height, 8);
        EXPECT_EQ(r.depth, 1000.0f);
        EXPECT_EQ(r.id, 10000002);
        EXPECT_EQ(r.xscale, 1.0f);
        EXPECT_EQ(r.blend, 0xFFFFFFu);
        EXPECT_EQ(r.alpha, 1.0f);
        EXPECT_TRUE(r.visible);
        EXPECT_EQ(room.FindTile(10000001), 0);
    }
    g_isNimbar = false;
}

TEST_F(RoomStream, OtherVersionsAreRefusedAfterClearing) {
    CRoom room;
    wad::OldRoomFields f;
    f.caption = "first";
    f.instances = {{0, 0, m_shallow, 7, ""}};
    ASSERT_TRUE(Load(room, wad::OldRoomStream(f)));
    for (int32_t version : {540, 542, 0}) {
        f.version = version;
        EXPECT_FALSE(Load(room, wad::OldRoomStream(f))) << version;
        EXPECT_EQ(room.m_pCaption, nullptr) << version;
        EXPECT_EQ(room.m_activeCount, 0) << version;
    }
    EXPECT_FALSE(room.LoadFromStream(nullptr));
}

TEST_F(RoomStream, CountsAreCutToWhatTheStreamHolds) {
    // Each list claims 2^31 - 1 entries with nothing behind it.
    const std::vector<uint8_t> head = IntegerRecords({541, 0, 640, 480, 30, 0, 0, 1, 0});
    for (int list = 0; list < 4; ++list) {
        std::vector<uint8_t> bytes = head;
        for (int i = 0; i < list; ++i) {
            const std::vector<uint8_t> empty = IntegerRecords(i == 0 ? std::initializer_list<int32_t>{0, 0}
                                                                     : std::initializer_list<int32_t>{0});
            bytes.insert(bytes.end(), empty.begin(), empty.end());
        }
        const std::vector<uint8_t> huge = IntegerRecords({0x7FFFFFFF, 1, 2, 3});
        bytes.insert(bytes.end(), huge.begin(), huge.end());
        CRoom room;
        EXPECT_TRUE(Load(room, bytes)) << list;
        EXPECT_EQ(room.m_activeCount, 0) << list;
        EXPECT_EQ(room.TileCount(), 0) << list;
        EXPECT_EQ(room.TileCapacity(), 0) << list;
    }
    // A cut stream keeps the whole records it holds: two of three tiles.
    wad::OldRoomFields f;
    f.tiles.resize(3);
    f.tiles[1].id = 42;
    std::vector<uint8_t> bytes = wad::OldRoomStream(f);
    bytes.resize(bytes.size() - 20);
    CRoom room;
    ASSERT_TRUE(Load(room, bytes));
    ASSERT_EQ(room.TileCount(), 2);
    EXPECT_EQ(room.m_tiles[1].id, 42);
}
