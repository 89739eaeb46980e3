// The animation state: tracks, queues, cross-fades, completion and the order
// in which listeners hear of it all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skeleton/runtime/animation_state.h"
#include "skeleton_fixture.h"

namespace {

// Every listener call appends one line here, in the order the calls arrive. The fixture
// constructor clears it, and some tests clear it again after setAnimation so that the start notice
// from that call is not in the log they compare.
std::vector<std::string> g_log;

// Builds a line such as "state complete 2" or "entry event 1". The type's name is looked up by the
// type's value, in the order start, end, complete, event. The loop count is added only for
// completion, and the event's int value only when an event is passed.
std::string Describe(const char* who, spEventType type, const spEvent* event, int loopCount) {
    static const char* const kTypes[] = {"start", "end", "complete", "event"};
    std::string line = std::string(who) + " " + kTypes[type];
    if (type == SP_ANIMATION_COMPLETE) line += " " + std::to_string(loopCount);
    if (event != nullptr) line += " " + std::to_string(event->intValue);
    return line;
}

// The two listeners differ only in their prefix, so each log line shows whether the entry's
// listener or the state's listener heard the notice.
void EntryListener(spAnimationState*, int, spEventType type, spEvent* event, int loopCount) {
    g_log.push_back(Describe("entry", type, event, loopCount));
}

void StateListener(spAnimationState*, int, spEventType type, spEvent* event, int loopCount) {
    g_log.push_back(Describe("state", type, event, loopCount));
}

// One bone; animations keyed on its x, each holding one value, with events.
class AnimationStateTest : public ::testing::Test {
protected:
    // The comma expression adds the root bone to builder before Posed is built from it. This works
    // only because builder is declared before posed, and members are initialised in declaration
    // order.
    AnimationStateTest() : posed((builder.Bone("root", nullptr), builder)) {
        eventData = spEventData_create("e");
        stateData = spAnimationStateData_create(posed.data);
        state = spAnimationState_create(stateData);
        state->listener = StateListener;
        g_log.clear();
    }
    // Tears down in the reverse of creation: the state before its data, then the animations its
    // entries played, and the event data last because the events refer to it.
    ~AnimationStateTest() override {
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(stateData);
        for (spAnimation* animation : animations) spAnimation_dispose(animation);
        spEventData_dispose(eventData);
    }

    // An animation of `duration` seconds holding x at `x`, with an event
    // (its int value its number) at each of `eventTimes`.
    spAnimation* Make(const char* name, float duration, float x, std::vector<float> eventTimes = {}) {
        // Each animation has one timeline, or two when events are given.
        spAnimation* animation = spAnimation_create(name, eventTimes.empty() ? 1 : 2);
        animation->duration = duration;
        // Both keys, at 0 and at the duration, hold the same x, so the bone's x is that value at
        // every time.
        spTranslateTimeline* translate = spTranslateTimeline_create(2);
        spTranslateTimeline_setFrame(translate, 0, 0, x, 0);
        spTranslateTimeline_setFrame(translate, 1, duration, x, 0);
        animation->timelines[0] = &translate->super.super;
        if (!eventTimes.empty()) {
            spEventTimeline* events = spEventTimeline_create(static_cast<int>(eventTimes.size()));
            for (size_t i = 0; i < eventTimes.size(); ++i) {
                spEvent* event = spEvent_create(eventTimes[i], eventData);
                // Each event's int value is its key index, so the log shows which key fired.
                event->intValue = static_cast<int>(i);
                spEventTimeline_setFrame(events, static_cast<int>(i), event);
            }
            animation->timelines[1] = &events->super;
        }
        animations.push_back(animation);
        return animation;
    }

    // The skeleton is reset to its setup pose before each apply, so X() reflects only the entries
    // as they stand after this update.
    void Step(float delta) {
        spAnimationState_update(state, delta);
        spSkeleton_setToSetupPose(posed.skeleton);
        spAnimationState_apply(state, posed.skeleton);
    }
    float X() const { return posed.skeleton->bones[0]->x; }

    SkeletonBuilder builder;
    Posed posed;
    spEventData* eventData;
    spAnimationStateData* stateData;
    spAnimationState* state;
    std::vector<spAnimation*> animations;
};

// After 0.5 + 0.6 = 1.1 s the one-second entry completes once, and the next update ends it and
// empties the track. The expected log has no "entry start" because the entry listener is attached
// only after setAnimation returns.
TEST_F(AnimationStateTest, ANonLoopingEntryCompletesThenEnds) {
    spTrackEntry* entry = spAnimationState_setAnimation(state, 0, Make("a", 1, 5), 0);
    entry->listener = EntryListener;
    Step(0.5f);
    EXPECT_EQ(X(), 5);
    Step(0.6f);
    Step(0.1f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"state start", "entry complete 1", "state complete 1",
                                               "entry end", "state end"}));
}

// The looping entry goes from 0.9 to 2.1 s, passing both the 1 s and 2 s loop ends in one update.
// The test expects one completion, carrying count 2.
TEST_F(AnimationStateTest, ALoopCrossedInOneStepCompletesOnceWithItsCount) {
    spAnimationState_setAnimation(state, 0, Make("a", 1, 5), 1);
    Step(0.9f);
    Step(1.2f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"state start", "state complete 2"}));
    EXPECT_NE(spAnimationState_getCurrent(state, 0), nullptr);
}

// The mix is 0.2 s from a to b only; the reverse pair stays 0. At 0.05 s b has weight 0.25, so x
// is 100 × 0.75 = 75. At 0.15 s its weight is 0.75, giving 25. Past 0.2 s b is alone at 0 and a
// has been dropped.
TEST_F(AnimationStateTest, CrossFadeWeightsRiseOverTheMix) {
    spAnimation* a = Make("a", 1, 100);
    spAnimation* b = Make("b", 1, 0);
    spAnimationStateData_setMix(stateData, a, b, 0.2f);
    EXPECT_EQ(spAnimationStateData_getMix(stateData, b, a), 0);
    spAnimationState_setAnimation(state, 0, a, 1);
    Step(0.5f);
    spTrackEntry* entryB = spAnimationState_setAnimation(state, 0, b, 1);
    EXPECT_NE(entryB->previous, nullptr);
    Step(0.05f);
    EXPECT_NEAR(X(), 75, 1e-3f);
    Step(0.1f);
    EXPECT_NEAR(X(), 25, 1e-3f);
    Step(0.1f);
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(entryB->previous, nullptr); // mixed out and disposed
}

// At 0.06 s into the 0.2 s mix, b has weight 0.3 and a still has 0.7, so a is kept as c's previous
// entry and b is dropped. After 0.1 s of the new mix, x = 100 × 0.5 + 50 × 0.5 = 75.
TEST_F(AnimationStateTest, ANewMixStartsFromTheMoreVisibleEntry) {
    spAnimation* a = Make("a", 1, 100);
    spAnimation* b = Make("b", 1, 0);
    spAnimation* c = Make("c", 1, 50);
    stateData->defaultMix = 0.2f;
    spAnimationState_setAnimation(state, 0, a, 1);
    Step(0.1f);
    spAnimationState_setAnimation(state, 0, b, 1);
    Step(0.06f); // b is 30 % in
    spTrackEntry* entryC = spAnimationState_setAnimation(state, 0, c, 1);
    ASSERT_NE(entryC->previous, nullptr);
    EXPECT_EQ(entryC->previous->animation, a);
    EXPECT_EQ(entryC->previous->previous, nullptr);
    Step(0.1f);
    EXPECT_NEAR(X(), 75, 1e-3f); // half way from a's 100 to c's 50
}

// a lasts 2 s and mixes into b over 0.5 s. A delay of 0 therefore queues b at 2 − 0.5 = 1.5 s.
// Adding to track 1 creates tracks 0 and 1.
TEST_F(AnimationStateTest, QueuedEntriesAndDelays) {
    spAnimation* a = Make("a", 2, 10);
    spAnimation* b = Make("b", 1, 20);
    spAnimationStateData_setMixByName(stateData, "missing", "b", 3); // nothing happens
    spAnimationStateData_setMix(stateData, a, b, 0.5f);
    // Added to an empty track: plays at once, without a start.
    spTrackEntry* first = spAnimationState_addAnimation(state, 1, a, 0, 0);
    EXPECT_EQ(spAnimationState_getCurrent(state, 1), first);
    EXPECT_EQ(state->tracksCount, 2);
    EXPECT_TRUE(g_log.empty());
    spTrackEntry* second = spAnimationState_addAnimation(state, 1, b, 0, 0);
    EXPECT_FLOAT_EQ(second->delay, 1.5f);
    Step(1.4f);
    Step(0.2f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 1), first);
    Step(0.01f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 1), second);
    EXPECT_EQ(second->previous, first);
    EXPECT_EQ(g_log, (std::vector<std::string>{"state end", "state start"}));

    // Setting drops the queue; clearing all leaves no tracks.
    spAnimationState_addAnimation(state, 1, a, 0, 4);
    // Setting an animation discards the a still queued with delay 4, so the new entry has no next
    // entry.
    spAnimationState_setAnimation(state, 1, a, 0);
    EXPECT_EQ(spAnimationState_getCurrent(state, 1)->next, nullptr);
    spAnimationState_clearTracks(state);
    EXPECT_EQ(state->tracksCount, 0);
    EXPECT_EQ(spAnimationState_getCurrent(state, 1), nullptr);
    // A negative track and an unknown animation name both return null.
    EXPECT_EQ(spAnimationState_setAnimation(state, -1, a, 0), nullptr);
    EXPECT_EQ(spAnimationState_setAnimationByName(state, 0, "missing", 0), nullptr);
}

// With key times 0.1 and 0.2 and one update to 0.25, each event goes to the entry listener and
// then to the state listener before the next event is handled.
TEST_F(AnimationStateTest, EventsReachTheEntryListenerFirst) {
    spTrackEntry* entry = spAnimationState_setAnimation(state, 0, Make("a", 1, 0, {0.1f, 0.2f}), 0);
    entry->listener = EntryListener;
    g_log.clear();
    Step(0.25f);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"entry event 0", "state event 0", "entry event 1", "state event 1"}));
}

spAnimation* g_replacement = nullptr;

// On its first event, this listener replaces the track's entry with g_replacement.
void ReplacingListener(spAnimationState* state, int track, spEventType type, spEvent* event, int loopCount) {
    g_log.push_back(Describe("state", type, event, loopCount));
    if (type == SP_ANIMATION_EVENT) spAnimationState_setAnimation(state, track, g_replacement, 0);
}

// The keys are at 0.1, 0.1 and 0.2. The replacement made on event 0 ends the old entry and starts
// the new one, so the second 0.1 key and the 0.2 key are never reported.
TEST_F(AnimationStateTest, AListenerThatReplacesTheEntryStopsItsEvents) {
    g_replacement = Make("other", 1, 0);
    spAnimationState_setAnimation(state, 0, Make("a", 1, 0, {0.1f, 0.1f, 0.2f}), 0);
    state->listener = ReplacingListener;
    g_log.clear();
    Step(0.25f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"state event 0", "state end", "state start"}));
    EXPECT_EQ(spAnimationState_getCurrent(state, 0)->animation, g_replacement);
}

// The keys sit at 0, 0.01, …, 0.64, all inside the first 0.9 s update. All 65 are expected in key
// order, ending with key 64.
TEST_F(AnimationStateTest, SixtyFiveEventsInOneApplyAreAllReported) {
    std::vector<float> times;
    for (int i = 0; i < 65; ++i) times.push_back(i * 0.01f);
    spAnimationState_setAnimation(state, 0, Make("many", 1, 0, times), 0);
    g_log.clear();
    Step(0.9f);
    ASSERT_EQ(g_log.size(), 65u);
    EXPECT_EQ(g_log.back(), "state event 64");
}

} // namespace
