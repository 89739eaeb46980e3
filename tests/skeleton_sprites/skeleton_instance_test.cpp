// Skeleton instances: posing by image index with the wrap rule, frame and
// time conversions, selection and skins, events 58 and 59 with the event
// map, and the instance's own skeleton (made, replaced, copied, freed).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/values/ref_string.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "room/room.h"
#include "skeleton/runtime/animation_state.h"
#include "skeleton/runtime/bone.h"
#include "skeleton/runtime/skeleton.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_files.h"
#include "sprites/sprite_table.h"
#include "square_skeleton.h"
#include "step_fixture.h"
#include "temp_path.h"
#include "temp_save_area.h"
#include "world/lifecycle/instance_variables.h"
#include "world/lifecycle/object_lists.h"

namespace {

class SkeletonInstanceTest : public StepScene {
protected:
    void SetUp() override {
        StepScene::SetUp();
        const std::string dir = TestTempPath("skeleton_instance");
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(wad::WriteTestSkeleton(dir));
        UseAsBundle(dir);
        auto sprite = std::make_unique<CSprite>();
        ASSERT_TRUE(
            sprite->LoadFromFile((dir + "/hero.json").c_str(), 1, false, false, false, false, 0, 0, false));
        // A raw pointer kept before the move; the sprite table owns the sprite afterwards.
        m_hero = sprite.get();
        m_heroIndex = Sprite_AddRecord(std::move(sprite));
        // Frame counts come from an animation's duration times this speed: "walk" at 1 s gives 30
        // frames, "jump" at 0.5 s gives 15, and a speed of 0 gives 0.
        m_room->m_speed = 30;
    }
    void TearDown() override {
        // The static draw instance points at an instance the scene frees, so it is cleared before
        // the scene goes.
        CSkeletonSprite::ms_drawInstance = nullptr;
        StepScene::TearDown();
    }

    static float TrackTime(const CSkeletonInstance& s, int track = 0) {
        // Reads the track's time directly, with no check that the track exists.
        return s.State()->tracks[track]->time;
    }

    CSprite* m_hero = nullptr;
    int m_heroIndex = -1;
};

} // namespace

TEST_F(SkeletonInstanceTest, ImageIndexStepsWrapAndGoBack) {
    CSkeletonInstance s(m_hero->m_pSkeletonSprite);
    ASSERT_NE(s.Skeleton(), nullptr);
    EXPECT_STREQ(s.GetAnimation(0), "walk"); // the first animation, looping
    EXPECT_STREQ(s.GetSkin(), "default");
    EXPECT_EQ(s.FrameCount(0), 30);
    // Frames 0 to 29 and round to 0: each a thirtieth of a second forward.
    for (int frame = 1; frame <= 30; ++frame) {
        // Frame 30 is passed as 0, so the last step goes from 29 to 0; the track time still moves
        // forward, to 30/30 = 1.0 s.
        s.SetAnimationTransform(frame % 30, 0, 0, 1, 1, 0, nullptr);
        EXPECT_NEAR(TrackTime(s), frame / 30.0f, 1e-4f) << frame;
    }
    // After exactly one loop the time is 1.0 s, which is frame 30 of 30 and so image index 0.
    EXPECT_NEAR(s.ImageIndex(0), 0.0f, 1e-3f);
    s.SetAnimationTransform(10, 0, 0, 1, 1, 0, nullptr);
    s.SetAnimationTransform(5, 0, 0, 1, 1, 0, nullptr);
    // From index 10 (time 40/30) down to 5 steps the time back five frames to 35/30, rather than
    // wrapping forward.
    EXPECT_NEAR(TrackTime(s), 35 / 30.0f, 1e-4f);
    EXPECT_NEAR(s.ImageIndex(0), 5.0f, 1e-3f);
    // 45 frames into a 30-frame animation: half way, and the next posing
    // applies although nothing else changed.
    s.SetImageIndex(0, 45);
    // Index 45 is 45/30 = 1.5 s, taken within the 1 s animation as 0.5 s.
    EXPECT_NEAR(TrackTime(s), 0.5f, 1e-5f);
    const spBone* body = spSkeleton_findBone(s.Skeleton(), "body");
    const float before = body->rotation;
    // Posing at index 5 straight after the set applies the 0.5 s pose, where the body's key gives
    // 30 degrees.
    s.SetAnimationTransform(5, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NE(body->rotation, before);
    EXPECT_NEAR(body->rotation, 30.0f, 1e-3f);
    // A game speed of 0 counts and advances nothing.
    m_room->m_speed = 0;
    EXPECT_EQ(s.FrameCount(0), 0);
    EXPECT_EQ(s.ImageIndex(0), 0.0f);
    // With no frames to count, posing leaves the time at 0.5 s.
    s.SetAnimationTransform(9, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(TrackTime(s), 0.5f, 1e-5f);
}

TEST_F(SkeletonInstanceTest, PoseSelectionAndQueries) {
    CSkeletonInstance s(m_hero->m_pSkeletonSprite);
    // A scale of -2 shows up as flipX with a root scale of 2, while y, rotation and position pass
    // as given.
    s.SetAnimationTransform(0, 40, 50, -2, 3, 30, nullptr);
    EXPECT_TRUE(s.Skeleton()->flipX);
    EXPECT_FALSE(s.Skeleton()->flipY);
    EXPECT_EQ(s.Skeleton()->root->scaleX, 2.0f);
    EXPECT_EQ(s.Skeleton()->root->scaleY, 3.0f);
    EXPECT_EQ(s.Skeleton()->root->rotation, 30.0f);
    EXPECT_EQ(s.Skeleton()->x, 40.0f);

    s.SelectAnimationExt("jump", 1);
    EXPECT_STREQ(s.GetAnimation(1), "jump");
    EXPECT_STREQ(s.GetAnimation(0), "walk");
    // Tracks past the last one in use, and negative tracks, read as the empty name.
    EXPECT_STREQ(s.GetAnimation(5), "");
    EXPECT_STREQ(s.GetAnimation(-1), "");
    s.SelectAnimation("nothing"); // unknown: no change
    EXPECT_STREQ(s.GetAnimation(0), "walk");
    s.SelectAnimation("jump");
    // Selecting on track 0 resets the last frame, and the frame count follows the new animation:
    // 0.5 s × 30 = 15.
    EXPECT_EQ(s.LastFrame(), 0);
    EXPECT_EQ(s.FrameCount(0), 15);
    s.ClearAnimation(1);
    EXPECT_STREQ(s.GetAnimation(1), "");
    s.SelectSkin("none such");
    EXPECT_STREQ(s.GetSkin(), "default");

    // Each failed lookup by name prints one warning, so two unknown names give exactly two lines.
    ConsoleCapture capture;
    EXPECT_EQ(s.GetFrames("walk"), 30);
    EXPECT_FLOAT_EQ(s.GetDuration("jump"), 0.5f);
    EXPECT_EQ(s.GetFrames("nope"), 0);
    EXPECT_EQ(s.GetDuration("nope"), 0.0f);
    EXPECT_EQ(std::string(capture.Text()),
              "WARNING: Could not find animation \"nope\"\nWARNING: Could not find animation \"nope\"\n");
}

TEST_F(SkeletonInstanceTest, EventsReachTheDrawnInstanceWithTheirMap) {
    MakeObjects(1);
    GiveEvent(0, EVENT_OTHER, EVENT_OTHER_ANIMATION_UPDATE);
    GiveEvent(0, EVENT_OTHER, EVENT_OTHER_ANIMATION_EVENT);
    // Built after the events are given, so the object's lists include both of them.
    Create_Object_Lists();
    CInstance* inst = Add(0, 0, 0);
    struct Seen {
        std::string name, text;
        double track, integer, number;
    };
    std::vector<Seen> seen;
    std::vector<int> maps;
    // Records the event map's values for the animation event only, ignoring the update event.
    Action() = [&](CInstance*, int, int subtype) {
        if (subtype != EVENT_OTHER_ANIMATION_EVENT) return;
        // While the event runs, the global holds the id of the map made for it.
        CDS_Map* map = themaps.Get(g_Generic_EventData);
        ASSERT_NE(map, nullptr);
        maps.push_back(g_Generic_EventData);
        // Looks a key up in the map and frees the key string made for the lookup; a missing key
        // gives an empty value.
        auto value = [&](const char* key) {
            RValue k{};
            ZQCreateString(&k, key);
            const DsMapEntry* e = map->Find(k);
            FREE_RValue(&k);
            return e != nullptr ? e->value : RValue{};
        };
        seen.push_back({value("name").pRefString->Get(), value("string").pRefString->Get(),
                        value("track").val, value("integer").val, value("float").val});
    };
    CSkeletonInstance s(m_hero->m_pSkeletonSprite);
    // No instance drawn: keyed events raise nothing.
    for (int f = 1; f <= 20; ++f) s.SetAnimationTransform(f, 0, 0, 1, 1, 0, nullptr);
    EXPECT_TRUE(seen.empty());
    CSkeletonSprite::ms_drawInstance = inst;
    Log().clear();
    for (int f = 21; f <= 30; ++f) s.SetAnimationTransform(f % 30, 0, 0, 1, 1, 0, inst);
    // Frames 21 to 29, then 0, are ten posings and 1 to 16 are sixteen more, which is where the 26
    // updates come from.
    for (int f = 1; f <= 16; ++f) s.SetAnimationTransform(f, 0, 0, 1, 1, 0, inst);
    // One update per posing naming the instance, and the two keyed events.
    int updates = 0;
    for (const LoggedEvent& e : Log()) updates += e.subtype == EVENT_OTHER_ANIMATION_UPDATE ? 1 : 0;
    EXPECT_EQ(updates, 26);
    // Within those frames exactly two keyed events fire, "step" and then "shout".
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "step");
    EXPECT_EQ(seen[0].integer, 1.0);
    EXPECT_EQ(seen[1].name, "shout");
    EXPECT_EQ(seen[1].text, "hey");
    EXPECT_EQ(seen[1].integer, 0.0); // the definition's values, not the key's
    EXPECT_FLOAT_EQ(static_cast<float>(seen[1].number), 0.5f);
    EXPECT_EQ(seen[1].track, 0.0);
    // Each map is gone once its event is over.
    for (int id : maps) EXPECT_EQ(themaps.Get(id), nullptr);
    EXPECT_EQ(g_Generic_EventData, -1);
    // Unchanged posing with an instance still raises the update.
    Log().clear();
    s.SetAnimationTransform(16, 0, 0, 1, 1, 0, inst);
    // Posing at the same frame again still logs its one update event.
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(SkeletonInstanceTest, InstancesMakeReplaceCopyAndFreeTheirSkeleton) {
    MakeObjects(1);
    CInstance* inst = Add(0, 0, 0);
    // The instance's sprite is not a skeleton yet, so it has no skeleton animation.
    EXPECT_EQ(inst->SkeletonAnimation(), nullptr); // not a skeleton sprite
    // Setting a skeleton sprite makes the instance's skeleton; the image number is the "walk"
    // frame count at speed 30.
    inst->SetSpriteIndex(m_heroIndex);
    CSkeletonInstance* first = inst->m_pSkeletonInstance;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(inst->SkeletonAnimation(), first);
    EXPECT_EQ(inst->GetImageNumber(), 30);
    // Track, mix and pose are set here so the copy below can be checked for each of them.
    first->SelectAnimationExt("jump", 1);
    first->SetAnimationMix("walk", "jump", 0.25f);
    first->SetAnimationTransform(7, 3, 4, 1, 1, 0, nullptr);

    CInstance* copy = Add(0, 0, 0);
    const int id = copy->i_id; // (a copy takes the source's id; the table knows it by its own)
    copy->Assign(inst, false);
    copy->i_id = id;
    CSkeletonInstance* copied = copy->m_pSkeletonInstance;
    ASSERT_NE(copied, nullptr);
    // The copy gets a skeleton of its own, not a pointer to the source's.
    EXPECT_NE(copied, first);
    EXPECT_STREQ(copied->GetAnimation(1), "jump");
    // Frame 7 and x 3 come from the posing done on the source before the copy.
    EXPECT_EQ(copied->LastFrame(), 7);
    EXPECT_EQ(copied->Skeleton()->x, 3.0f);
    const spAnimation* walk = spSkeletonData_findAnimation(m_hero->m_pSkeletonSprite->Data(), "walk");
    const spAnimation* jump = spSkeletonData_findAnimation(m_hero->m_pSkeletonSprite->Data(), "jump");
    // The mix time set on the source is also found in the copy's state data.
    EXPECT_EQ(spAnimationStateData_getMix(copied->State()->data, walk, jump), 0.25f);

    // Another sprite: the skeleton goes.
    inst->SetSpriteIndex(0);
    // Sprite 0 is not a skeleton, so the skeleton is freed and the image number becomes that
    // sprite's own frame count.
    EXPECT_EQ(inst->m_pSkeletonInstance, nullptr);
    EXPECT_EQ(inst->GetImageNumber(), 4);
}

TEST_F(SkeletonInstanceTest, InstanceTestsCollideByThePosedPolygons) {
    // A sprite whose skeleton is one 20 x 20 square box on its root.
    auto sprite = std::make_unique<CSprite>();
    sprite->m_kind = SPRITE_KIND_SKELETON;
    sprite->m_numb = SPRITE_SKELETON_FRAMES;
    sprite->m_pSkeletonSprite = NewSquareSkeleton();
    // A 3 × 3 box serves as the instance's bounding box until the skeleton is posed.
    sprite->m_bbox = SBoundingBox{0, 0, 3, 3};
    const int square = Sprite_AddRecord(std::move(sprite));
    // With y down, the square posed at (10, 30) spans 10 to 30 both across and down.
    spBone_setYDown(1);

    MakeObjects(1);
    CInstance* a = Add(10, 30, 0);
    a->SetSpriteIndex(square);
    a->Compute_BoundingBox(true);
    // Before any posing the sprite's box is used: right = x 10 + 3 = 13.
    EXPECT_EQ(a->i_bbox.right, 13) << "never posed: the sprite's own box";
    a->SkeletonAnimation()->SetAnimationTransform(0, 10, 30, 1, 1, 0, nullptr);
    a->Compute_BoundingBox(true);
    EXPECT_EQ(a->i_bbox.left, 10);
    EXPECT_EQ(a->i_bbox.top, 10);
    EXPECT_EQ(a->i_bbox.right, 30);
    EXPECT_EQ(a->i_bbox.bottom, 30);

    EXPECT_TRUE(a->Collision_Point(20, 20, true));
    EXPECT_FALSE(a->Collision_Point(40, 20, true));
    EXPECT_TRUE(a->Collision_Line(0, 20, 40, 20, true));
    EXPECT_FALSE(a->Collision_Rectangle(15, 15, 25, 25, true)) << "inside, no edge crossed";
    // With the last argument false, the same rectangle wholly inside the square does count as a
    // hit.
    EXPECT_TRUE(a->Collision_Rectangle(15, 15, 25, 25, false));
    EXPECT_TRUE(a->Collision_Ellipse(14, 14, 26, 26, true));

    // Another skeleton overlapping, and one wholly inside.
    CInstance* b = Add(20, 40, 0);
    b->SetSpriteIndex(square);
    // b's square spans 20 to 40 both ways, so it overlaps a's lower right corner.
    b->SkeletonAnimation()->SetAnimationTransform(0, 20, 40, 1, 1, 0, nullptr);
    b->Compute_BoundingBox(true);
    EXPECT_TRUE(a->Collision_Instance(b, true));
    // Taken from b's own position and scale, the 5 × 5 square spans 15 to 20 across and 20 to 25
    // down, wholly inside a's 10 to 30.
    b->i_x = 15, b->i_y = 25, b->i_imagescalex = b->i_imagescaley = 0.25f;
    b->Compute_BoundingBox(true);
    EXPECT_FALSE(a->Collision_Instance(b, true));
    // A plain sprite (32 x 32 from its origin 16, no masks) over the square.
    CInstance* c = Add(40, 20, 0);
    // Sprite 0 at (40, 20) spans 24 to 56 across and 4 to 36 down, overlapping the square from 24
    // to 30 across.
    c->SetSpriteIndex(0);
    c->i_precise = true;
    c->Compute_BoundingBox(true);
    EXPECT_TRUE(a->Collision_Instance(c, true));
    // The same overlap is found from either instance's side.
    EXPECT_TRUE(c->Collision_Instance(a, true));
    // At x 80 the sprite spans 64 to 96 across, clear of the square's right edge at 30.
    c->i_x = 80;
    c->Compute_BoundingBox(true);
    EXPECT_FALSE(a->Collision_Instance(c, true));
    spBone_setYDown(0);
}
