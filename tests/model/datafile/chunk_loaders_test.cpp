// The chunk-loader registry as the second walk uses it: a registered loader
// sees its own payload, in file order; a tag the format knows but nobody
// registered is skipped; an unknown tag a loader was registered for is read
// rather than reported; the table resets run in their fixed order before the
// walk, and again when a loader refuses the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/game_image.h"
#include "core/settings/header_globals.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/chunk_loaders.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"

namespace {

// What the fake loaders and resets saw, in order.
std::vector<std::string> g_seen;

void Note(const char* tag, ImageReader& chunk) {
    std::string line = tag;
    line += ":";
    while (chunk.Remaining() >= 4) line += " " + std::to_string(chunk.U32());
    g_seen.push_back(line);
}

bool Load(const wad::GameDataWriter& w) {
    Header_Reset();
    std::vector<uint8_t> image = w.Build();
    return GetResolution(image.data(), image.size()) && LoadGameData(image.data(), image.size());
}

wad::HeaderFields Fields() {
    wad::HeaderFields h;
    h.version = 14;
    h.windowWidth = 640;
    h.windowHeight = 360;
    h.gameSpeed = 30.0f;
    return h;
}

class ChunkLoaders : public testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        GameData_ClearChunkLoaders();
    }
};

} // namespace

TEST_F(ChunkLoaders, FakeLoadersSeeTheirPayloadsInFileOrder) {
    GameData_RegisterChunkLoader(GameData_Tag("SPRT"), [](ImageReader& c) { Note("SPRT", c); });
    GameData_RegisterChunkLoader(GameData_Tag("ROOM"), [](ImageReader& c) { Note("ROOM", c); });
    wad::GameDataWriter w;
    wad::WriteHeader(w, Fields());
    w.AddChunk("ROOM").U32(7).U32(8);
    w.AddChunk("SPRT").U32(3);
    ASSERT_TRUE(Load(w)) << GameData_LastError();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"ROOM: 7 8", "SPRT: 3"}));
}

TEST_F(ChunkLoaders, AKnownTagWithoutALoaderIsSkipped) {
    wad::GameDataWriter w;
    wad::WriteHeader(w, Fields());
    w.AddChunk("SPRT").U32(3);
    w.AddChunk("BGND").U32(1).U32(2);
    EXPECT_TRUE(Load(w)) << "a known chunk nobody reads keeps the game loadable";
    EXPECT_EQ(g_InitialScreenSizeX, 640);
    EXPECT_STREQ(GameData_LastError(), "");
}

TEST_F(ChunkLoaders, AnUnknownTagIsReportedUnlessALoaderIsRegistered) {
    wad::GameDataWriter w;
    wad::WriteHeader(w, Fields());
    w.AddChunk("ZZZZ").U32(5);
    EXPECT_FALSE(Load(w));
    EXPECT_TRUE(g_seen.empty());
    GameData_RegisterChunkLoader(GameData_Tag("ZZZZ"), [](ImageReader& c) { Note("ZZZZ", c); });
    EXPECT_TRUE(Load(w)) << GameData_LastError();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"ZZZZ: 5"}));
}

TEST_F(ChunkLoaders, ResetsRunInSlotOrderAndAgainWhenALoaderRefuses) {
    // Registered out of order: the slots decide.
    GameData_RegisterTableReset(TableResetSlot::Rooms, [] { g_seen.push_back("rooms"); });
    GameData_RegisterTableReset(TableResetSlot::Sounds, [] { g_seen.push_back("sounds"); });
    GameData_RegisterTableReset(TableResetSlot::AudioSounds, [] { g_seen.push_back("audio"); });
    GameData_RegisterChunkLoader(GameData_Tag("OBJT"), [](ImageReader& c) { c.Fail("refused by the fake"); });
    wad::GameDataWriter w;
    wad::WriteHeader(w, Fields());
    w.AddChunk("OBJT").U32(1);
    EXPECT_FALSE(Load(w));
    EXPECT_NE(std::string(GameData_LastError()).find("refused by the fake"), std::string::npos)
        << GameData_LastError();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"sounds", "rooms", "audio", "sounds", "rooms", "audio"}));
}

TEST_F(ChunkLoaders, ALaterRegistrationReplacesTheEarlierOne) {
    GameData_RegisterChunkLoader(GameData_Tag("PATH"), [](ImageReader&) { g_seen.push_back("first"); });
    GameData_RegisterChunkLoader(GameData_Tag("PATH"), [](ImageReader& c) { Note("PATH", c); });
    EXPECT_EQ(GameData_ChunkLoader(GameData_Tag("FONT")), nullptr);
    wad::GameDataWriter w;
    wad::WriteHeader(w, Fields());
    w.AddChunk("PATH").U32(9);
    ASSERT_TRUE(Load(w)) << GameData_LastError();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"PATH: 9"}));
}
