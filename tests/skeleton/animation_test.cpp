// Timelines and animations: the test skeleton posed at chosen times, curve
// tables, frame search and the kinds' apply rules.
#include <gtest/gtest.h>

#include <string>

#include "atlas_host.h"
#include "console_capture.h"
#include "skeleton/runtime/animation.h"
#include "skeleton/runtime/skeleton_json.h"
#include "skeleton_files.h"
#include "skeleton_fixture.h"

namespace {

// The test skeleton read and posed at its setup pose.
struct Hero {
    // The JSON reader is disposed as soon as the data is read. A skeleton is made only if reading
    // succeeded; tests assert it is non-null before posing.
    Hero() {
        const std::string text = wad::TestSkeletonAtlas();
        atlas = spAtlas_create(text.data(), static_cast<int>(text.size()), "", nullptr);
        spSkeletonJson* json = spSkeletonJson_create(atlas);
        data = spSkeletonJson_readSkeletonData(json, wad::TestSkeletonJson().c_str());
        spSkeletonJson_dispose(json);
        skeleton = data != nullptr ? spSkeleton_create(data) : nullptr;
    }
    // Disposes in reverse order of creation: skeleton, then its data, then the atlas the data was
    // read against.
    ~Hero() {
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
        spAtlas_dispose(atlas);
    }
    // The struct owns three raw pointers, so a copy would dispose each of them twice.
    Hero(const Hero&) = delete;
    Hero& operator=(const Hero&) = delete;

    // Resets to the setup pose and applies from last time −1 with looping off and no event buffer.
    // Each call therefore poses from scratch, whatever the pose before it was.
    void Pose(const char* animation, float time) {
        spSkeleton_setToSetupPose(skeleton);
        spAnimation_apply(spSkeletonData_findAnimation(data, animation), skeleton, -1, time, 0, nullptr,
                          nullptr);
    }
    spBone* Bone(const char* name) const { return spSkeleton_findBone(skeleton, name); }
    spSlot* Slot(const char* name) const { return spSkeleton_findSlot(skeleton, name); }

    spAtlas* atlas;
    spSkeletonData* data;
    spSkeleton* skeleton;
};

TEST(SkeletonAnimation, TheTestSkeletonPosesAtChosenTimes) {
    Hero hero;
    ASSERT_NE(hero.skeleton, nullptr);
    hero.Pose("walk", 0.25f);
    const spBone* body = hero.Bone("body");
    EXPECT_FLOAT_EQ(body->rotation, 15);
    EXPECT_FLOAT_EQ(body->x, 12.5f); // setup 10 plus a quarter of 10
    EXPECT_FLOAT_EQ(body->y, 1);
    EXPECT_FLOAT_EQ(body->scaleX, 1.25f);
    EXPECT_FLOAT_EQ(body->scaleY, 0.875f);
    EXPECT_FLOAT_EQ(hero.Bone("arm")->shearY, 5);
    EXPECT_FLOAT_EQ(hero.Slot("body")->r, 0.75f);
    EXPECT_STREQ(hero.Slot("body")->attachment->name, "torso");
    EXPECT_FLOAT_EQ(hero.skeleton->ikConstraints[0]->mix, 0.75f);
    EXPECT_EQ(hero.skeleton->ikConstraints[0]->bendDirection, 1);
    EXPECT_FLOAT_EQ(hero.skeleton->transformConstraints[0]->translateMix, 0.875f);
    EXPECT_FLOAT_EQ(hero.skeleton->pathConstraints[0]->position, 2.5f);
    EXPECT_FLOAT_EQ(hero.skeleton->pathConstraints[0]->spacing, 1);
    const spSlot* arm = hero.Slot("arm");
    ASSERT_EQ(arm->deformCount, 8);
    EXPECT_FLOAT_EQ(arm->deform[2], 11);
    EXPECT_FLOAT_EQ(arm->deform[3], 1.5f);
    EXPECT_EQ(hero.skeleton->drawOrder[0], hero.Slot("body"));

    // At 0.6 s the attachment key has switched body's attachment, and a draw order key has
    // reordered the four slots.
    hero.Pose("walk", 0.6f);
    EXPECT_STREQ(hero.Slot("body")->attachment->name, "torso_alt");
    const char* const order[] = {"arm", "hitbox", "body", "rail"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(hero.skeleton->drawOrder[i]->data->name, order[i]);
    // A key without offsets restores the setup order.
    hero.Pose("walk", 0.8f);
    EXPECT_EQ(hero.skeleton->drawOrder[0], hero.Slot("body"));

    // Five seconds is past every key of walk, and looping is off, so the last keys hold: rotation
    // 0 and bend direction −1.
    hero.Pose("walk", 5);
    EXPECT_FLOAT_EQ(body->rotation, 0);
    EXPECT_EQ(hero.skeleton->ikConstraints[0]->bendDirection, -1);

    hero.Pose("jump", 0.25f);
    EXPECT_FLOAT_EQ(body->rotation, 0); // stepped: the first key holds
    EXPECT_NEAR(body->y, 10, 0.05f);    // a symmetric ease is half way at half time
    hero.Pose("jump", 0.5f);
    EXPECT_FLOAT_EQ(body->rotation, -45);
}

// Frame 0 gets a Bézier curve whose control points lie on the diagonal, so it stays linear within
// 1e-5. Frame 1 is stepped and gives 0 until the next key. Frame 2 keeps the default linear curve,
// returning the percent exactly and clamping 1.5 to 1.
TEST(SkeletonAnimation, CurveTables) {
    spRotateTimeline* timeline = spRotateTimeline_create(4);
    spCurveTimeline* curves = &timeline->super;
    spCurveTimeline_setCurve(curves, 0, 1 / 3.0f, 1 / 3.0f, 2 / 3.0f, 2 / 3.0f);
    spCurveTimeline_setStepped(curves, 1);
    for (float percent : {0.0f, 0.05f, 0.3f, 0.55f, 0.95f, 1.0f}) {
        EXPECT_NEAR(spCurveTimeline_getCurvePercent(curves, 0, percent), percent, 1e-5f);
        EXPECT_EQ(spCurveTimeline_getCurvePercent(curves, 1, percent), 0);
        EXPECT_EQ(spCurveTimeline_getCurvePercent(curves, 2, percent), percent);
    }
    EXPECT_EQ(spCurveTimeline_getCurvePercent(curves, 2, 1.5f), 1);
    // An ease-in keeps below the line.
    spCurveTimeline_setCurve(curves, 2, 0.5f, 0, 1, 1);
    EXPECT_LT(spCurveTimeline_getCurvePercent(curves, 2, 0.5f), 0.4f);
    spCurveTimeline_setLinear(curves, 1);
    EXPECT_EQ(spCurveTimeline_getCurvePercent(curves, 1, 0.25f), 0.25f);
    spTimeline_dispose(&timeline->super.super);
}

struct OneBone : ::testing::Test {
    // The same comma trick as the other fixture adds slot s on bone root before Posed is built;
    // builder must stay declared before posed.
    OneBone() : posed((builder.Slot("s", builder.Bone("root", nullptr)), builder)) {}
    SkeletonBuilder builder;
    Posed posed;
};

// The keys 170 and −170 are 20° apart through 180. At 0.25 s the rotation is 170 + 5 = 175, and at
// 0.75 s it is 185, wrapped to −175. With alpha 0.5 from 10 toward −170, the 180° gap is halved:
// 10 − 90 = −80.
TEST_F(OneBone, RotationTakesTheShortWayAndBlendsByAlpha) {
    spRotateTimeline* timeline = spRotateTimeline_create(2);
    spRotateTimeline_setFrame(timeline, 0, 0, 170);
    spRotateTimeline_setFrame(timeline, 1, 1, -170);
    spBone* bone = posed.skeleton->bones[0];
    struct Case {
        float time, alpha, from, rotation;
    };
    const Case cases[] = {
        {-1, 1, 3, 3},                            // before the first key: untouched
        {0.25f, 1, 0, 175},                       // through 180, not back across 0
        {0.5f, 1, 0, 180},   {0.75f, 1, 0, -175}, // wrapped into [-180, 180]
        {2, 1, 0, -170},                          // after the last key
        {2, 0.5f, 10, -80},                       // half way from 10 toward -170
        {0.5f, 0.5f, 0, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        bone->rotation = c.from;
        spTimeline_apply(&timeline->super.super, posed.skeleton, -1, c.time, nullptr, nullptr, c.alpha);
        EXPECT_FLOAT_EQ(bone->rotation, c.rotation);
    }
    // Keys far beyond a turn do not spin.
    spRotateTimeline_setFrame(timeline, 1, 1, 1e30f);
    // Only that the call returns is checked; the rotation it leaves is not asserted.
    spTimeline_apply(&timeline->super.super, posed.skeleton, -1, 2, nullptr, nullptr, 1);
    spTimeline_dispose(&timeline->super.super);
}

// Events are keyed at 0, 0.5 and 0.5 on a one-second looping animation.
TEST_F(OneBone, EventsFireOncePerLoopAndInKeyOrder) {
    spEventData* data = spEventData_create("e");
    spAnimation* animation = spAnimation_create("a", 1);
    animation->duration = 1;
    spEventTimeline* timeline = spEventTimeline_create(3);
    spEventTimeline_setFrame(timeline, 0, spEvent_create(0, data));
    spEventTimeline_setFrame(timeline, 1, spEvent_create(0.5f, data));
    spEventTimeline_setFrame(timeline, 2, spEvent_create(0.5f, data));
    animation->timelines[0] = &timeline->super;
    ASSERT_EQ(spAnimation_eventFramesCount(animation), 3);

    struct Case {
        float lastTime, time;
        std::vector<int> fired;
    };
    const Case cases[] = {
        {-1, 0, {0}},         {0, 0.4f, {}},     {0.4f, 0.5f, {1, 2}}, // two keys at one time, in key order
        {0.5f, 0.9f, {}},     {0.9f, 1.1f, {0}},                       // the wrap fires the key at 0 once
        {0.4f, 2.6f, {1, 2}}, // whole loops in one step: only the positions within the loop count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lastTime << " to " << c.time);
        // Eight slots cover every case, since no case fires more than three events.
        spEvent* fired[8];
        int count = 0;
        spAnimation_apply(animation, posed.skeleton, c.lastTime, c.time, 1, fired, &count);
        std::vector<int> indices;
        // Fired events are matched to their key index by pointer identity with the timeline's
        // stored events.
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k)
                if (fired[i] == timeline->events[k]) indices.push_back(k);
        EXPECT_EQ(indices, c.fired);
    }
    // A last time far past any key, as from a long-running entry, still only
    // wraps once.
    spEvent* fired[8];
    int count = 0;
    spAnimation_apply(animation, posed.skeleton, 3e9f, 0.2f, 0, fired, &count);
    EXPECT_EQ(count, 1);
    spAnimation_dispose(animation);
    spEventData_dispose(data);
}

// The box has three vertices, so six deform values.
TEST_F(OneBone, DeformSetsFullyWhenTheCountChangesThenBlends) {
    spSkin* skin = spSkin_create("default");
    spBoundingBoxAttachment* box = SkeletonBuilder::Box("box", {0, 0, 10, 0, 10, 10});
    spSkin_addAttachment(skin, 0, "box", &box->super.super);
    spSlot* slot = posed.skeleton->slots[0];
    spSlot_setAttachment(slot, &box->super.super);

    // One key of six values at time 0. Applying at time 1 is past that key, so the keyed values
    // are used in full before alpha.
    spDeformTimeline* timeline = spDeformTimeline_create(1, 6);
    timeline->attachment = &box->super.super;
    const float keyed[6] = {2, 2, 2, 2, 2, 2};
    spDeformTimeline_setFrame(timeline, 0, 0, keyed);
    // The slot had no deform values yet, so the test expects them set outright to 2 despite alpha
    // 0.5. Once zeroed, the count matches and the same apply blends: 0 + (2 − 0) × 0.5 = 1.
    spTimeline_apply(&timeline->super.super, posed.skeleton, -1, 1, nullptr, nullptr, 0.5f);
    ASSERT_EQ(slot->deformCount, 6);
    EXPECT_EQ(slot->deform[0], 2);
    for (int i = 0; i < 6; ++i) slot->deform[i] = 0;
    spTimeline_apply(&timeline->super.super, posed.skeleton, -1, 1, nullptr, nullptr, 0.5f);
    EXPECT_EQ(slot->deform[5], 1);
    // Another attachment on the slot is left alone.
    spSlot_setAttachment(slot, nullptr);
    spTimeline_apply(&timeline->super.super, posed.skeleton, -1, 1, nullptr, nullptr, 1);
    EXPECT_EQ(slot->deformCount, 0);

    spTimeline_dispose(&timeline->super.super);
    spSkin_dispose(skin);
}

// Each timeline kind is created with zero frames, applied at time 1 with full alpha, and disposed
// at once. The test expects no events and scaleX still 1.
TEST_F(OneBone, TimelinesWithoutFramesChangeNothing) {
    spTimeline* timelines[] = {
        &spRotateTimeline_create(0)->super.super,    &spTranslateTimeline_create(0)->super.super,
        &spColorTimeline_create(0)->super.super,     &spAttachmentTimeline_create(0)->super,
        &spEventTimeline_create(0)->super,           &spDrawOrderTimeline_create(0, 1)->super,
        &spDeformTimeline_create(0, 4)->super.super, &spScaleTimeline_create(0)->super.super,
    };
    // One slot is enough, since no event is expected to be written.
    spEvent* fired[1];
    int count = 0;
    for (spTimeline* timeline : timelines) {
        spTimeline_apply(timeline, posed.skeleton, -1, 1, fired, &count, 1);
        spTimeline_dispose(timeline);
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(posed.skeleton->bones[0]->scaleX, 1);
}

} // namespace
