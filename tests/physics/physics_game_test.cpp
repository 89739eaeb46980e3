// A writer-made game with a physics room, run headless in a child process:
// the room's world is made at load, its crates get bodies, fall onto the
// floor's and stay there, with collision events between them; a control
// object ends the game after a fixed number of steps and prints what it saw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "code_chunks.h"
#include "code_only_record.h"
#include "core/base/stack_trace.h"
#include "core/values/code.h"
#include "engine/room_transitions.h"
#include "engine/startup.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/code_binding.h"
#include "model/instances/instance.h"
#include "object_chunk.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "room_chunk.h"
#include "sprite_chunk.h"
#include "temp_path.h"
#include "world/builtins/room_control.h"

namespace {

constexpr int kObjCrate = 0, kObjFloor = 1, kObjCtl = 2;
constexpr float kFloorTop = 400.0f - 16.0f;

int g_steps = 0;
int g_hits = 0;
float g_settled[2] = {0.0f, 0.0f};

// Where the crates stand: the y of every crate, the lowest first.
float LowestCrate() {
    float lowest = -1.0f;
    for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext)
        if (i->i_objindex == kObjCrate && i->i_y > lowest) lowest = i->i_y;
    return lowest;
}

void CrateHitsFloor(CInstance*, CInstance*) {
    ++g_hits;
}

// At step 120 and step 150 the lowest crate's y is noted; then the verdict is
// printed and the game ends.
void CtlStep(CInstance*, CInstance*) {
    ++g_steps;
    if (g_steps == 120) g_settled[0] = LowestCrate();
    if (g_steps < 150) return;
    g_settled[1] = LowestCrate();
    const bool world = Run_Room->m_physicsWorld != nullptr;
    const bool onFloor = std::fabs(g_settled[1] - (kFloorTop - 8.0f)) < 1.0f;
    const bool stayed = std::fabs(g_settled[1] - g_settled[0]) < 0.25f;
    std::fprintf(stderr, "world:%d landed:%d stayed:%d hits:%d y:%.2f\n", world ? 1 : 0, onFloor ? 1 : 0,
                 stayed ? 1 : 0, g_hits > 0 ? 1 : 0, static_cast<double>(g_settled[1]));
    Command_EndGame();
}

const SCompiledFunction kCode[] = {
    {"vtl_Object_obj_crate_Collision_obj_floor", nullptr, CrateHitsFloor},
    {"vtl_Object_obj_ctl_Step_0", nullptr, CtlStep},
};

// A 16-pixel box outline, clockwise on screen.
std::vector<std::pair<float, float>> Box(float half) {
    return {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
}

wad::GameDataWriter PhysicsGame(float pixToMeters = 0.1f) {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.roomOrder = {0};
    wad::WriteHeader(w, header);
    wad::SpriteFields sprite;
    sprite.name = "spr_box";
    sprite.width = sprite.height = 16;
    sprite.right = sprite.bottom = 15;
    sprite.xorigin = sprite.yorigin = 8;
    sprite.pageEntries = {""};
    wad::WriteSprites(w, {sprite});

    wad::ObjectFields crate;
    crate.name = "obj_crate";
    crate.spriteWord = 0;
    crate.physics = 1;
    crate.shape = 1;
    crate.density = 1.0f;
    crate.points = Box(8.0f);
    crate.events.resize(5);
    crate.events[4] = {{kObjFloor, 0}};
    wad::ObjectFields floor = crate;
    floor.name = "obj_floor";
    floor.density = 0.0f;
    floor.points = {{-200.0f, -16.0f}, {200.0f, -16.0f}, {200.0f, 16.0f}, {-200.0f, 16.0f}};
    floor.events.clear();
    wad::ObjectFields ctl;
    ctl.name = "obj_ctl";
    ctl.events.resize(4);
    ctl.events[3] = {{0, 1}};
    wad::WriteObjects(w, {crate, floor, ctl}, header.version);
    wad::WriteCode(w, wad::CompiledCodeNames(kCode, std::size(kCode), wad::CodeLayout::Older));

    wad::RoomFields room;
    room.name = "rm_physics";
    room.physics = 1;
    room.gravityY = 10.0f;
    room.pixToMeters = pixToMeters;
    room.instances = std::vector<wad::RoomInstanceFields>{{320, 400, kObjFloor, 100001},
                                                          {300, 300, kObjCrate, 100002},
                                                          {340, 250, kObjCrate, 100003},
                                                          {20, 20, kObjCtl, 100004}};
    wad::WriteRooms(w, {room});
    return w;
}

void RunGame(const std::string& path) {
    Code_SetCompiledRecordFiller(FillCodeOnlyRecord<kCode>);
    Run_SetHeadlessExit([](int) {});
    std::string game = path;
    const char* argv[] = {"corvane", "-headless", "-game", game.c_str()};
    std::exit(Startup_RunGame(4, argv) == 0 ? 0 : 1);
}

TEST(PhysicsGame, CratesFallOntoTheFloorAndStay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = TestTempPath("physics_game.ios");
    ASSERT_TRUE(PhysicsGame().WriteFile(path));
    EXPECT_EXIT(RunGame(path), ::testing::ExitedWithCode(0), "world:1 landed:1 stayed:1 hits:1");
}

} // namespace

namespace {

// A room asking for a world with no usable scale fails the load, before the
// library could see it.
TEST(PhysicsGame, RoomWithoutAUsableScaleIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (float scale : {0.0f, -1.0f, std::nanf("")}) {
        const std::string path = TestTempPath("physics_bad_scale.ios");
        ASSERT_TRUE(PhysicsGame(scale).WriteFile(path));
        EXPECT_EXIT(RunGame(path), ::testing::ExitedWithCode(1),
                    "room physics scale is not a positive number");
    }
}

} // namespace
