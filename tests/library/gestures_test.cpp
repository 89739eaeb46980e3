// Touch gestures on a fake clock: scripted streams of held devices and
// positions, one gesture pass per step, and the Gesture events (kinds and
// maps) each step raises; then their dispatch to instances, and the
// gesture built-ins. The display has 100 dots per inch, so the 0.1-inch
// thresholds are 10 pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "builtin_call.h"
#include "core/os/timing.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_map.h"
#include "library/gestures.h"
#include "library/interaction_builtins.h"
#include "render/graphics_device.h"
#include "render/window_hooks.h"
#include "step_fixture.h"
#include "world/input/input_state.h"
#include "world/lifecycle/instance_variables.h"
#include "world/lifecycle/object_lists.h"
#include "world/step/gesture_hooks.h"

namespace {

int64_t g_now = 0;
int64_t FakeNow() {
    return g_now;
}
void FakeSleep(int64_t) {}

struct Touch {
    int device;
    int x, y;
};

// A raised event as a test reads it: its kind and its map's numbers.
struct Raised {
    int kind;
    int map;
    std::vector<int32_t> ids;
    double Get(const char* key) const {
        CDS_Map* found = GetDsMap(map);
        if (found == nullptr) return NAN;
        const DsMapEntry* entry = found->Find(ZQRValue(key));
        return entry != nullptr ? entry->value.val : NAN;
    }
    int Size() const {
        CDS_Map* found = GetDsMap(map);
        return found != nullptr ? found->Size() : -1;
    }
};

class Gestures : public StepScene {
protected:
    void SetUp() override {
        StepScene::SetUp();
        g_isNimbar = true;
        g_now = 1000000;
        Timing_SetClock(&FakeNow, &FakeSleep);
        g_windowHooks.dpiX = [] { return 100.0f; };
        g_windowHooks.dpiY = [] { return 100.0f; };
        Held({});
        // A window the room's size without views: room positions are window pixels.
        saved_[0] = g_ClientWidth;
        saved_[1] = g_ClientHeight;
        g_ClientWidth = Run_Room->m_width;
        g_ClientHeight = Run_Room->m_height;
    }
    void TearDown() override {
        Held({});
        g_ClientWidth = saved_[0];
        g_ClientHeight = saved_[1];
        Timing_SetClock(nullptr, nullptr);
        StepScene::TearDown();
    }

    // The devices listed are held at their positions, every other one is up.
    static void Held(std::initializer_list<Touch> touches) {
        std::memset(_IO_ButtonDown, 0, sizeof _IO_ButtonDown);
        for (const Touch& t : touches) {
            _IO_ButtonDown[t.device * kIOMouseButtons] = 1;
            g_MousePosX[t.device] = t.x;
            g_MousePosY[t.device] = t.y;
        }
    }
    // One gesture pass `ms` after the previous one; the events it raised.
    static std::vector<Raised> Step(int ms, std::initializer_list<Touch> touches) {
        g_now += ms * 1000;
        Held(touches);
        HandleGestures();
        std::vector<Raised> raised;
        for (const CGestureEvent& e : g_Gesture_Events) raised.push_back({e.kind, e.map, e.ids});
        return raised;
    }
    static std::vector<int> Kinds(const std::vector<Raised>& raised) {
        std::vector<int> kinds;
        for (const Raised& r : raised) kinds.push_back(r.kind);
        return kinds;
    }
    // Only the kinds from `first` to `last`.
    static std::vector<int> KindsIn(const std::vector<Raised>& raised, int first, int last) {
        std::vector<int> kinds;
        for (const Raised& r : raised)
            if (r.kind >= first && r.kind <= last) kinds.push_back(r.kind);
        return kinds;
    }

    int32_t saved_[2] = {0, 0};
};

using Kinds_ = std::vector<int>;

// ---------------------------------------------------------------------------
// Single-finger gestures

TEST_F(Gestures, AQuickPressAndReleaseIsATapInTheReleaseStep) {
    EXPECT_TRUE(Step(0, {{0, 50, 60}}).empty());
    const std::vector<Raised> r = Step(30, {});
    ASSERT_EQ(Kinds(r), Kinds_{kGestureTap});
    EXPECT_EQ(r[0].Get("tapcount"), 1);
    EXPECT_EQ(r[0].Size(), 21) << "the 20 entries and tapcount";
    EXPECT_EQ(r[0].Get("touch"), 0);
    EXPECT_EQ(r[0].Get("rawposX"), 50);
    EXPECT_EQ(r[0].Get("posY"), 60);
    EXPECT_EQ(r[0].Get("rawstartposX"), 50);
    EXPECT_EQ(r[0].Get("guiposX"), 50) << "the GUI is the window";
    EXPECT_TRUE(Step(200, {}).empty()) << "the tap times out quietly";
    EXPECT_TRUE(g_Gestures.empty());
}

TEST_F(Gestures, TwoQuickTapsWithTapCountGiveTapOneThenTapTwoAndDoubleTap) {
    Step(0, {{0, 50, 50}});
    ASSERT_EQ(Kinds(Step(30, {})), Kinds_{kGestureTap});
    EXPECT_TRUE(Step(30, {{0, 52, 50}}).empty());
    const std::vector<Raised> r = Step(30, {});
    ASSERT_EQ(Kinds(r), (Kinds_{kGestureTap, kGestureDoubleTap}));
    EXPECT_EQ(r[0].Get("tapcount"), 2);
    EXPECT_EQ(r[1].Size(), 20) << "a double tap carries no tapcount";
    EXPECT_TRUE(std::isnan(r[1].Get("tapcount")));
}

TEST_F(Gestures, WithoutTapCountATapWaitsForAPossibleSecondOne) {
    g_GestureUseTapCount = false;
    Step(0, {{0, 50, 50}});
    EXPECT_TRUE(Step(30, {}).empty());
    EXPECT_TRUE(Step(30, {{0, 52, 50}}).empty()) << "nothing at the second press";
    EXPECT_EQ(Kinds(Step(30, {})), Kinds_{kGestureDoubleTap}) << "a double tap only";

    // A lone tap is raised once the double-tap time has passed.
    Step(500, {{0, 50, 50}});
    EXPECT_TRUE(Step(30, {}).empty());
    EXPECT_TRUE(Step(50, {}).empty());
    const std::vector<Raised> r = Step(60, {});
    ASSERT_EQ(Kinds(r), Kinds_{kGestureTap});
    EXPECT_EQ(r[0].Get("tapcount"), 1);
}

TEST_F(Gestures, ASecondPressFarFromTheFirstEndsTheTapAndStartsItsOwnGesture) {
    Step(0, {{0, 50, 50}});
    Step(30, {});
    EXPECT_TRUE(Step(30, {{0, 80, 50}}).empty());
    ASSERT_EQ(g_Gestures.size(), 1u);
    auto* fresh = dynamic_cast<CGestureUnknown*>(g_Gestures[0].get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->m_start, (SGesturePoint{80, 50}));
}

// A press held past the drag time starts a drag; the release speed over the
// last step decides the flick (2 inches a second = 200 pixels a second).
TEST_F(Gestures, DragsEndWithOrWithoutAFlick) {
    struct Case {
        const char* name;
        int lastMove; // pixels in the last 20 ms before the release
        bool flick;
    } cases[] = {{"slow", 3, false}, {"fast", 10, true}};
    for (const Case& c : cases) {
        Step(1000, {});
        Step(0, {{0, 100, 100}});
        EXPECT_TRUE(Step(100, {{0, 100, 100}}).empty()) << c.name;
        const std::vector<Raised> start = Step(100, {{0, 100, 100}});
        ASSERT_EQ(Kinds(start), Kinds_{kGestureDragStart}) << c.name;
        EXPECT_EQ(start[0].Get("rawdiffX"), 0);
        EXPECT_TRUE(Step(20, {{0, 100, 100}}).empty()) << "no dragging without a move";
        const std::vector<Raised> drag = Step(20, {{0, 100 + c.lastMove, 100}});
        ASSERT_EQ(Kinds(drag), Kinds_{kGestureDragging}) << c.name;
        EXPECT_EQ(drag[0].Get("rawdiffX"), c.lastMove);
        const std::vector<Raised> end = Step(20, {});
        ASSERT_EQ(Kinds(end), c.flick ? (Kinds_{kGestureDragEnd, kGestureFlick}) : Kinds_{kGestureDragEnd})
            << c.name;
        EXPECT_EQ(end[0].Get("isflick"), c.flick ? 1 : 0) << c.name;
        EXPECT_EQ(end[0].Size(), 21);
    }
}

TEST_F(Gestures, AFastMoveStartsADragAtOnceFromTheStartPoint) {
    Step(0, {{0, 100, 100}});
    const std::vector<Raised> r = Step(20, {{0, 120, 100}});
    ASSERT_EQ(Kinds(r), Kinds_{kGestureDragStart});
    EXPECT_EQ(r[0].Get("rawposX"), 100) << "drag start reports the start point";
}

// ---------------------------------------------------------------------------
// Pinch

// Two fingers, devices 1 and 2, pressed at (100, 100) and (200, 100), then
// moved to the positions given; whether a pinch starts.
TEST_F(Gestures, PinchStartsOnlyForTouchesMovingTowardsOrAwayFromEachOther) {
    struct Case {
        const char* name;
        Touch a, b;
        bool pinch;
    } cases[] = {
        {"held still", {1, 100, 100}, {2, 200, 100}, false},
        {"apart", {1, 85, 100}, {2, 215, 100}, true},
        {"together", {1, 115, 100}, {2, 185, 100}, true},
        {"one still, one away", {1, 100, 100}, {2, 215, 100}, true},
        {"both the same way", {1, 115, 100}, {2, 215, 100}, false},
        {"too small a move", {1, 95, 100}, {2, 205, 100}, false},
    };
    for (const Case& c : cases) {
        Step(1000, {});
        Step(1000, {});
        Step(0, {{1, 100, 100}, {2, 200, 100}});
        Step(20, {c.a, c.b});
        EXPECT_EQ(KindsIn(Step(20, {c.a, c.b}), 6, 9), c.pinch ? Kinds_{kGesturePinchStart} : Kinds_{})
            << c.name;
    }
}

TEST_F(Gestures, PinchRaisesApartAndTogetherAndEndsWithScalesOne) {
    Step(0, {{1, 100, 100}, {2, 200, 100}});
    Step(20, {{1, 85, 100}, {2, 215, 100}});
    const std::vector<Raised> start = Step(20, {{1, 85, 100}, {2, 215, 100}});
    ASSERT_EQ(KindsIn(start, 6, 9), Kinds_{kGesturePinchStart});
    const Raised& s = start.back();
    EXPECT_EQ(s.Size(), 23);
    EXPECT_EQ(s.Get("touch1"), 1);
    EXPECT_EQ(s.Get("touch2"), 2);
    EXPECT_EQ(s.Get("rawmidpointX"), 150);
    EXPECT_EQ(s.Get("rawposX2"), 215);
    EXPECT_EQ(s.Get("relativescale"), 1);

    const std::vector<Raised> apart = Step(20, {{1, 80, 100}, {2, 220, 100}});
    ASSERT_EQ(KindsIn(apart, 6, 9), Kinds_{kGesturePinchOut});
    EXPECT_NEAR(apart.back().Get("relativescale"), 140.0 / 130.0, 1e-5);
    EXPECT_NEAR(apart.back().Get("absolutescale"), 140.0 / 130.0, 1e-5);
    const std::vector<Raised> closer = Step(20, {{1, 90, 100}, {2, 210, 100}});
    ASSERT_EQ(KindsIn(closer, 6, 9), Kinds_{kGesturePinchIn});
    EXPECT_NEAR(closer.back().Get("relativescale"), 120.0 / 140.0, 1e-5);
    EXPECT_NEAR(closer.back().Get("absolutescale"), 120.0 / 130.0, 1e-5);
    EXPECT_EQ(closer.back().Get("rawmidpointX"), 150) << "the midpoint stays where it started";
    EXPECT_TRUE(KindsIn(Step(20, {{1, 90, 100}, {2, 210, 100}}), 6, 9).empty()) << "no move, no event";

    const std::vector<Raised> end = Step(20, {{1, 90, 100}});
    ASSERT_EQ(KindsIn(end, 6, 9), Kinds_{kGesturePinchEnd});
    EXPECT_EQ(end.back().Get("relativescale"), 1);
    EXPECT_EQ(end.back().Get("absolutescale"), 1);
    Step(20, {});
    Step(20, {});
    EXPECT_TRUE(g_Gestures.empty());
    EXPECT_TRUE(g_TouchActions.empty());
}

// ---------------------------------------------------------------------------
// Rotate

// Finger 2 circles finger 1 (radius 100 pixels) by 2 degrees every 20 ms,
// across the angle's 0/360 seam, one way and then the other, the seam lying
// in the detector's look-back (starting 10 degrees before it) or in the
// rotation's updates (24 degrees before): the rotation starts once the
// touches have been down for the rotate time, and every turn is a small one
// of the direction's sign, also across the seam.
TEST_F(Gestures, RotationStartsAfterTheRotateTimeAndTurnsSmoothlyAcrossTheSeam) {
    for (const auto& [sign, before] : {std::pair{1, 24}, {-1, 24}, {1, 10}, {-1, 10}}) {
        SCOPED_TRACE(testing::Message() << "sign " << sign << ", " << before << " degrees before the seam");
        Step(1000, {});
        Step(1000, {});
        const double step = 2.0 * sign;
        double angle = -before * sign; // degrees from +y
        auto at = [&](double degrees) {
            const double r = degrees * std::numbers::pi / 180.0;
            return Touch{2, 300 + static_cast<int>(std::lround(100 * std::sin(r))),
                         300 + static_cast<int>(std::lround(100 * std::cos(r)))};
        };
        Step(0, {{1, 300, 300}, at(angle)});
        int startedAt = -1;
        std::vector<double> turns;
        double absolute = 0;
        for (int i = 1; i <= 14; ++i) {
            angle += step;
            const std::vector<Raised> r = Step(20, {{1, 300, 300}, at(angle)});
            for (const Raised& e : r) {
                if (e.kind == kGestureRotateStart) startedAt = i;
                if (e.kind == kGestureRotating) {
                    turns.push_back(e.Get("relativeangle"));
                    absolute = e.Get("absoluteangle");
                }
                EXPECT_NE(e.kind, kGesturePinchStart) << "a turn is no pinch";
            }
        }
        // Detected at 160 ms (step 8), started (and its first event) a step later.
        EXPECT_EQ(startedAt, 9) << sign;
        ASSERT_FALSE(turns.empty());
        for (double t : turns) EXPECT_NEAR(t, step, 0.7) << sign;
        std::vector<Raised> end = Step(20, {{1, 300, 300}});
        ASSERT_EQ(KindsIn(end, 10, 12), Kinds_{kGestureRotateEnd}) << sign;
        std::erase_if(end, [](const Raised& e) { return e.kind != kGestureRotateEnd; });
        EXPECT_EQ(end[0].Get("relativeangle"), 0);
        EXPECT_NEAR(end[0].Get("absoluteangle"), absolute, 1e-4);
        EXPECT_NEAR(absolute, step * static_cast<double>(turns.size()), 1.5) << sign;
        EXPECT_EQ(end[0].Size(), 23);
        const double startAngle = (18.0 - before) * sign * std::numbers::pi / 180;
        EXPECT_EQ(end[0].Get("rawpivotX"), 300 + std::lround(100 * std::sin(startAngle)) / 2.0)
            << "the pivot fixed at the start";
    }
}

TEST_F(Gestures, TouchesHeldStillNeverRotate) {
    Step(0, {{1, 100, 100}, {2, 200, 100}});
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(KindsIn(Step(20, {{1, 100, 100}, {2, 200, 100}}), 6, 12).empty()) << i;
}

// ---------------------------------------------------------------------------
// Dispatch

// Object 0 and object 1 have the local Tap event, object 1 also the global
// one: the tap goes to both instances under it in object order, then the
// global event to every instance of object 1, wherever it is, but not to one
// the event's own code made.
TEST_F(Gestures, EventsGoToTheInstancesUnderTheGestureThenToEveryGlobalHandler) {
    MakeObjects(3);
    GiveEvent(0, EVENT_GESTURE, kGestureTap);
    GiveEvent(1, EVENT_GESTURE, kGestureTap);
    GiveEvent(1, EVENT_GESTURE, kGestureTap + kGestureGlobalOffset);
    Create_Object_Lists();
    auto sprited = [this](float x, float y, int object) {
        CInstance* i = Add(x, y, object);
        i->SetSpriteIndex(0);
        return i->i_id;
    };
    const int b = sprited(100, 100, 1), a = sprited(100, 100, 0), far = sprited(300, 300, 1);
    sprited(100, 100, 2); // no gesture event at all
    std::vector<int> seenData;
    // The first handler makes an instance of object 1 under the tap: it is in
    // none of this event's raisings, local or global.
    Action() = [&](CInstance*, int, int) {
        if (seenData.empty()) sprited(100, 100, 1);
        seenData.push_back(g_Generic_EventData);
    };

    Step(0, {{0, 100, 100}});
    const std::vector<Raised> r = Step(30, {});
    ASSERT_EQ(Kinds(r), Kinds_{kGestureTap});
    EXPECT_EQ(r[0].ids, (std::vector<int32_t>{a, b}));
    const int g = kGestureTap + kGestureGlobalOffset;
    EXPECT_EQ(Log(), (std::vector<LoggedEvent>{{13, 0, a}, {13, 0, b}, {13, g, b}, {13, g, far}}));
    EXPECT_EQ(seenData, (std::vector<int>(4, r[0].map))) << "event_data is the event's map";
    EXPECT_EQ(g_Generic_EventData, -1);
}

// An instance destroyed between drag start and drag end gets no drag end.
TEST_F(Gestures, AnInstanceDestroyedDuringADragGetsNoFurtherEvents) {
    MakeObjects(1);
    for (int kind : {kGestureDragStart, kGestureDragEnd}) GiveEvent(0, EVENT_GESTURE, kind);
    Create_Object_Lists();
    CInstance* i = Add(100, 100, 0);
    i->SetSpriteIndex(0);
    const int id = i->i_id;
    Step(0, {{0, 100, 100}});
    Step(20, {{0, 130, 100}}); // fast: the drag starts at once
    EXPECT_EQ(Log(), (std::vector<LoggedEvent>{{13, kGestureDragStart, id}}));
    Log().clear();
    i->i_marked = true;
    const std::vector<Raised> end = Step(20, {});
    ASSERT_EQ(Kinds(end).front(), kGestureDragEnd);
    EXPECT_EQ(end[0].ids, std::vector<int32_t>{id}) << "still listed, but skipped";
    EXPECT_TRUE(Log().empty());
}

TEST_F(Gestures, OldDataRaisesNothing) {
    g_isNimbar = false;
    Step(0, {{0, 50, 50}});
    EXPECT_TRUE(Step(30, {}).empty());
    EXPECT_TRUE(g_TouchActions.empty());
}

TEST_F(Gestures, ThePassIsTheMouseHook) {
    EXPECT_EQ(g_gestureHooks.handleGestures, &HandleGestures);
}

// Nothing divides by a resolution the display does not give.
TEST_F(Gestures, AnUnknownResolutionCountsAsNinetySixDotsPerInch) {
    static float answer = 0;
    g_windowHooks.dpiX = g_windowHooks.dpiY = [] { return answer; };
    for (float a : {0.0f, -3.0f, NAN, INFINITY}) {
        answer = a;
        EXPECT_EQ(ConvertXDPI(96), 1.0f) << a;
        EXPECT_EQ(CalcDistInches(0, 192), 2.0f) << a;
    }
    g_windowHooks.dpiX = nullptr;
    EXPECT_EQ(ConvertXDPI(48), 0.5f);
}

TEST_F(Gestures, SubtypesOfKinds) {
    EXPECT_EQ(ConvertGestureEventToVTEvent(0, false), 0);
    EXPECT_EQ(ConvertGestureEventToVTEvent(12, true), 76);
    EXPECT_EQ(ConvertGestureEventToVTEvent(13, false), -1);
    EXPECT_EQ(ConvertGestureEventToVTEvent(-1, true), -1);
}

// ---------------------------------------------------------------------------
// Built-ins

class GestureBuiltins : public ::testing::Test {
protected:
    void TearDown() override {
        FINALIZE_Code_Function();
        g_isNimbar = false;
    }
    static ZQRValue Call(const char* name, std::vector<ZQRValue> args = {}) {
        return CallRegistered(name, std::move(args));
    }
};

const char* const kNames[22] = {"gesture_drag_time",
                                "gesture_drag_distance",
                                "gesture_flick_speed",
                                "gesture_double_tap_time",
                                "gesture_double_tap_distance",
                                "gesture_pinch_distance",
                                "gesture_pinch_angle_towards",
                                "gesture_pinch_angle_away",
                                "gesture_rotate_time",
                                "gesture_rotate_angle",
                                "gesture_tap_count",
                                "gesture_get_drag_time",
                                "gesture_get_drag_distance",
                                "gesture_get_flick_speed",
                                "gesture_get_double_tap_time",
                                "gesture_get_double_tap_distance",
                                "gesture_get_pinch_distance",
                                "gesture_get_pinch_angle_towards",
                                "gesture_get_pinch_angle_away",
                                "gesture_get_rotate_time",
                                "gesture_get_rotate_angle",
                                "gesture_get_tap_count"};

TEST_F(GestureBuiltins, OnlyNewDataRegistersThemLastInOrder) {
    g_isNimbar = false;
    InitInteractionFunctions();
    for (const char* name : kNames) EXPECT_LT(Function_Find(name), 0) << name;
    FINALIZE_Code_Function();
    g_isNimbar = true;
    InitInteractionFunctions();
    for (int i = 0; i < 22; ++i) {
        const RFunction& f = the_functions[the_numb - 22 + i];
        EXPECT_STREQ(f.f_name, kNames[i]);
        EXPECT_EQ(f.f_argnumb, i < 11 ? 1 : 0) << kNames[i];
        EXPECT_EQ(f.f_flag, 0) << kNames[i];
    }
}

TEST_F(GestureBuiltins, SettersAndGettersAgree) {
    g_isNimbar = true;
    InitInteractionFunctions();
    struct Pair {
        const char *set, *get;
        double value, expect;
    } pairs[] = {
        {"gesture_drag_time", "gesture_get_drag_time", 0.5, 0.5},
        {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.5, 0.5},
        {"gesture_rotate_time", "gesture_get_rotate_time", 0.5, 0.5},
        {"gesture_drag_time", "gesture_get_drag_time", 0.0000015, 0.000001}, // whole microseconds
        {"gesture_drag_distance", "gesture_get_drag_distance", 0.25, 0.25},
        {"gesture_flick_speed", "gesture_get_flick_speed", 3, 3},
        {"gesture_double_tap_distance", "gesture_get_double_tap_distance", 0.5, 0.5},
        {"gesture_pinch_distance", "gesture_get_pinch_distance", 0.5, 0.5},
        {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", 30, 30},
        {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 60, 60},
        {"gesture_rotate_angle", "gesture_get_rotate_angle", 10, 10},
        {"gesture_tap_count", "gesture_get_tap_count", 0, 0},
        {"gesture_tap_count", "gesture_get_tap_count", 1, 1},
    };
    for (const Pair& p : pairs) {
        Call(p.set, {ZQRValue(p.value)});
        EXPECT_DOUBLE_EQ(Call(p.get).val, p.expect) << p.set;
    }
    // Not a number leaves a time as it was; beyond the range it is held there.
    Call("gesture_drag_time", {ZQRValue(0.25)});
    Call("gesture_drag_time", {ZQRValue(NAN)});
    EXPECT_DOUBLE_EQ(Call("gesture_get_drag_time").val, 0.25);
    Call("gesture_rotate_time", {ZQRValue(1e300)});
    EXPECT_EQ(g_GestureRotateTriggerTime, INT64_MAX);
}

} // namespace
