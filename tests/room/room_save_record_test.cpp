// A room's and its layers' records in a saved game, on rooms built in the
// test: exact sizes of the fixed records, what round-trips and what the
// format drops (view areas as whole numbers, sprite image indices), element
// order and ids after loading, tile ids and the tile counter, and damaged
// records refused without a half-read element left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/base/error.h"
#include "core/values/buffer.h"
#include "error_capture.h"
#include "physics/physics_world.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

class RoomSaveRecord : public ::testing::Test {
protected:
    void TearDown() override { Run_Room = nullptr; }

    // The room's record written into a fresh buffer, positioned at its start.
    static std::vector<unsigned char> Save(CRoom& room) {
        Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
        room.Serialise(&buffer);
        return {buffer.Data(), buffer.Data() + buffer.Tell()};
    }
    static bool Load(CRoom& room, std::vector<unsigned char> bytes) {
        Buffer_Standard buffer(bytes.data(), static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1, false);
        return room.DeSerialise(&buffer, false);
    }
};

std::vector<int> Types(CLayer* layer) {
    std::vector<int> types;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        types.push_back(e->m_type);
    return types;
}

template <typename T>
int SizeOf(T& record) {
    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    record.Serialise(&buffer);
    return buffer.Tell();
}

TEST_F(RoomSaveRecord, FixedRecordsHaveTheirSizes) {
    CBackVT back;
    CViewVT view;
    RTile tile;
    CBackVT2 back2{};
    EXPECT_EQ(SizeOf(back), 52);
    EXPECT_EQ(SizeOf(view), 68);
    EXPECT_EQ(SizeOf(tile), 56);
    EXPECT_EQ(SizeOf(back2), 52);
}

// Settings and slots round-trip; the view area comes back whole.
TEST_F(RoomSaveRecord, SettingsSlotsAndTilesRoundTrip) {
    CRoom room;
    room.m_width = 800;
    room.m_persistent = true;
    room.m_colour = static_cast<int32_t>(0x80FF00FF);
    room.m_backgrounds[3].visible = true;
    room.m_backgrounds[3].x = 1.25f;
    room.m_backgrounds[3].blend = 0x123456;
    room.m_enableViews = true;
    room.m_views[1].xview = 10.75f;
    room.m_views[1].hview = -3.5f;
    room.m_views[1].angle = 12.5f;
    room.m_views[1].camera = 7;
    RTile a;
    a.depth = 5.0f;
    a.blend = 0xFFEEDD;
    room.AddTile(a);
    room.AddTile(a);
    const int idA = room.m_tiles[0].id, idB = room.m_tiles[1].id;
    const int counter = room_maxtileid;

    CRoom loaded;
    ASSERT_TRUE(Load(loaded, Save(room)));
    EXPECT_EQ(loaded.m_width, 800);
    EXPECT_TRUE(loaded.m_persistent);
    EXPECT_EQ(loaded.m_colour, static_cast<int32_t>(0x80FF00FF));
    EXPECT_TRUE(loaded.m_backgrounds[3].visible);
    EXPECT_FLOAT_EQ(loaded.m_backgrounds[3].x, 1.25f);
    EXPECT_EQ(loaded.m_backgrounds[3].blend, 0x123456u);
    EXPECT_EQ(loaded.m_views[1].xview, 10.0f);
    EXPECT_EQ(loaded.m_views[1].hview, -3.0f);
    EXPECT_FLOAT_EQ(loaded.m_views[1].angle, 12.5f);
    EXPECT_EQ(loaded.m_views[1].camera, 7);
    ASSERT_EQ(loaded.TileCount(), 2);
    EXPECT_EQ(loaded.m_tiles[0].id, idA);
    EXPECT_EQ(loaded.m_tiles[1].id, idB);
    EXPECT_EQ(loaded.m_tiles[1].blend, 0xFFEEDDu);
    EXPECT_EQ(room_maxtileid, counter);
    EXPECT_EQ(Save(loaded), Save(room));
}

// Background A then tilemap B load as B, A; a sprite's image index is not
// saved; tiles get new, distinct ids; a dynamic layer keeps its id; a layer
// without a name stays without one.
TEST_F(RoomSaveRecord, LayerElementsComeBackReversedByKindWithNewIds) {
    CRoom room;
    CLayer* layer = CLayerManager::AddDynamicLayer(&room, 40);
    const int layerId = layer->m_id;
    auto* back = CLayerManager::GetNewBackgroundElement();
    back->m_pBackground = static_cast<CBackVT2*>(ZQ_Alloc(sizeof(CBackVT2)));
    *back->m_pBackground =
        CBackVT2{true, false, 2, true, false, 2.0f, 0.5f, true, 0x112233, 0.25f, 1.0f, 3.0f, 1};
    auto* map = CLayerManager::GetNewTilemapElement();
    map->m_width = 2;
    map->m_height = 3;
    map->m_pCells = ZQ_AllocArray<uint32_t>(6);
    for (uint32_t i = 0; i < 6; ++i) map->m_pCells[i] = 0x80000000u | i;
    CLayerManager::SetElementName(map, "map");
    auto* sprite = CLayerManager::GetNewSpriteElement();
    sprite->m_imageIndex = 3.5f;
    sprite->m_angle = 30.0f;
    sprite->m_blend = static_cast<int32_t>(0xFF00FF00);
    auto* tile1 = CLayerManager::GetNewTileElement();
    auto* tile2 = CLayerManager::GetNewTileElement();
    tile1->m_left = 16;
    // Each goes to the front: the list reads tile2, tile1, sprite, map, back.
    for (CLayerElementBase* e : std::initializer_list<CLayerElementBase*>{back, map, sprite, tile1, tile2})
        CLayerManager::AddNewElement(&room, layer, e, false);
    const std::vector<unsigned char> saved = Save(room);

    CRoom loaded;
    ASSERT_TRUE(Load(loaded, saved));
    CLayer* l = loaded.m_Layers.m_pFirst;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->m_id, layerId);
    EXPECT_TRUE(l->m_dynamic);
    EXPECT_EQ(l->m_depth, 40);
    EXPECT_EQ(l->m_pName, nullptr);
    EXPECT_EQ(Types(l),
              (std::vector<int>{eLayerElementType_Tile, eLayerElementType_Tile, eLayerElementType_Sprite,
                                eLayerElementType_Tilemap, eLayerElementType_Background}));
    auto* t = static_cast<CLayerTileElement*>(l->m_elements.m_pFirst);
    auto* t2 = static_cast<CLayerTileElement*>(t->m_pNext);
    EXPECT_EQ(t->m_left, 16); // saved order tile2, tile1; loaded reversed
    EXPECT_NE(t->m_id, t2->m_id);
    auto* s = static_cast<CLayerSpriteElement*>(t2->m_pNext);
    EXPECT_EQ(s->m_imageIndex, 0.0f);
    EXPECT_EQ(s->m_angle, 30.0f);
    EXPECT_EQ(s->m_blend, static_cast<int32_t>(0xFF00FF00));
    auto* m = static_cast<CLayerTilemapElement*>(s->m_pNext);
    ASSERT_EQ(m->m_width * m->m_height, 6);
    EXPECT_STREQ(m->m_pName, "map");
    EXPECT_EQ(m->m_pCells[5], 0x80000005u);
    auto* b = static_cast<CLayerBackgroundElement*>(m->m_pNext);
    EXPECT_EQ(b->m_pBackground->blend, 0x112233);
    EXPECT_EQ(b->m_pBackground->imageSpeed, 3.0f);
    EXPECT_EQ(CLayerManager::GetElementFromID(&loaded, b->m_id), b);
}

// Physics bodies are not part of the record: saving such a room is a fatal
// error, and the record is still written whole.
TEST_F(RoomSaveRecord, RoomWithPhysicsIsAFatalErrorWhenSaved) {
    ErrorCapture errors;
    CRoom plain;
    CRoom physics;
    physics.m_physicsWorld = new CPhysicsWorld(0.1f, 60);
    const std::vector<unsigned char> bytes = Save(physics);
    EXPECT_TRUE(errors.ShownContains("ERROR: game_save unavailable for rooms using physics"));
    EXPECT_EQ(bytes, Save(plain));
}

TEST_F(RoomSaveRecord, EmptyTilemapWritesNoCells) {
    CRoom room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, "Maps");
    CLayerManager::AddNewElement(&room, layer, CLayerManager::GetNewTilemapElement(), false);
    CRoom loaded;
    ASSERT_TRUE(Load(loaded, Save(room)));
    auto* m = static_cast<CLayerTilemapElement*>(loaded.m_Layers.m_pFirst->m_elements.m_pFirst);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_pCells, nullptr);
    EXPECT_STREQ(loaded.m_Layers.m_pFirst->m_pName, "Maps");
}

// Every cut of a room record, and counts or sizes no byte count could hold,
// are refused; the layer pools get their elements back.
TEST_F(RoomSaveRecord, DamagedRecordsAreRefused) {
    ErrorCapture errors;
    CRoom room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, "L");
    auto* map = CLayerManager::GetNewTilemapElement();
    map->m_width = map->m_height = 2;
    map->m_pCells = ZQ_AllocArray<uint32_t>(4);
    CLayerManager::AddNewElement(&room, layer, map, false);
    CLayerManager::AddNewElement(&room, layer, CLayerManager::GetNewSpriteElement(), false);
    RTile tile;
    room.AddTile(tile);
    const std::vector<unsigned char> saved = Save(room);
    for (size_t cut = 0; cut < saved.size(); ++cut) {
        CRoom loaded;
        EXPECT_FALSE(Load(loaded, std::vector<unsigned char>(saved.begin(), saved.begin() + cut))) << cut;
    }
    // A fresh room's settings: caption and creation code as null texts (two
    // bytes each), six 4-byte fields, eight backgrounds, the views flag,
    // eight views. Then the tile count, the tile, the layer count and the
    // layer's id before its name.
    constexpr size_t kTileCount = 2 + 6 * 4 + 2 + 8 * 52 + 4 + 8 * 68;
    constexpr size_t kLayerName = kTileCount + 4 + 56 + 4 + 4;
    ASSERT_EQ(saved[kLayerName], 'L');
    // After the name: depth, four floats, two flags, three scripts, the
    // background count, the tilemap count, tileset, null name, x, y, width.
    constexpr size_t kWidth = kLayerName + 2 + 40 + 4 + 4 + 4 + 2 + 8;
    ASSERT_EQ(saved[kWidth], 2);
    struct Patch {
        size_t at;
        unsigned char byte;
    };
    for (Patch patch : {Patch{kWidth + 3, 0x40}, Patch{kTileCount + 3, 0x10}, Patch{kTileCount + 3, 0x80}}) {
        std::vector<unsigned char> hostile = saved;
        hostile[patch.at] = patch.byte;
        CRoom loaded;
        EXPECT_FALSE(Load(loaded, hostile)) << patch.at;
    }
}

} // namespace
