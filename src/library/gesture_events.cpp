// Gesture events: the pending list, gathering the instances under a point,
// dispatch as Gesture events (local subtype = kind to the gesture's
// instances, global subtype = kind + 64 to every instance that has it), the
// thresholds and the 22 gesture_* built-ins.
//
// An event carries its own copy of the instance list the gesture held when
// it was raised: a list a later event of the same gesture extends (a flick
// after its drag end) then cannot move or change under an event that is
// still pending. Events and their maps live until the start of the next
// gesture pass, so scripts reading event_data see the map for the whole
// dispatch.
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "frame/window_views.h"
#include "library/gestures.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "world/lifecycle/instance_variables.h"
#include "world/step/event_passes.h"
#include "world/step/gesture_hooks.h"

int64_t g_GestureDragTriggerTime = 160000;
float g_GestureDragTriggerDistance = 0.1f;
float g_GestureFlickTriggerSpeed = 2.0f;
int64_t g_GestureDoubleTapTriggerTime = 100000;
float g_GestureDoubleTapTriggerDistance = 0.1f;
float g_GesturePinchTriggerDistance = 0.1f;
float g_GesturePinchPointAngleTowardsThreshold = 45.0f;
float g_GesturePinchPointAngleAwayThreshold = 45.0f;
float g_GesturePinchVelAngleAwayThreshold = 45.0f;
int64_t g_GestureRotateTriggerTime = 160000;
float g_GestureRotateTriggerAngle = 5.0f;
bool g_GestureUseTapCount = true;

std::vector<CGestureEvent> g_Gesture_Events;

// ---------------------------------------------------------------------------
// Events

int ConvertGestureEventToVTEvent(int kind, bool global) {
    if (kind < kGestureTap || kind > kGestureRotateEnd) return -1;
    return global ? kind + kGestureGlobalOffset : kind;
}

void AddGestureEvent(int kind, int map, const std::vector<int32_t>& ids) {
    g_Gesture_Events.push_back({kind, map, ids});
}

// Maps are shared with asynchronous work: they go under the structures' lock.
void DeleteGestureEvents() {
    DS_AutoMutex lock;
    for (const CGestureEvent& event : g_Gesture_Events)
        if (event.map >= 0) DS_DestroyMap(event.map);
    g_Gesture_Events.clear();
}

void GetInstanceListWithEventType(int type, int subtype, float rawX, float rawY, std::vector<int32_t>& ids,
                                  bool append) {
    if (!append) ids.clear();
    const size_t kept = ids.size();
    int roomX = 0, roomY = 0;
    GR_Window_Views_Convert(static_cast<int>(rawX), static_cast<int>(rawY), roomX, roomY);
    const float x = static_cast<float>(roomX), y = static_cast<float>(roomY);
    if (type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0 || subtype >= EVENT_SUBTYPE_COUNT) return;
    Event_ForEachListed(type, subtype, [&](CInstance* instance) {
        if (!instance->Collision_Point(x, y, true)) return;
        for (size_t i = 0; i < kept; ++i)
            if (ids[i] == instance->i_id) return;
        ids.push_back(instance->i_id);
    });
}

// An instance created by an event's code is not in the rest of that event's
// dispatch, global handlers included: one reading of the creation counter
// serves the whole event. One destroyed since the gesture began is skipped.
void ProcessGestureEvents() {
    for (size_t e = 0; e < g_Gesture_Events.size(); ++e) {
        const CGestureEvent& event = g_Gesture_Events[e];
        const int kind = event.kind;
        const int64_t limit = CInstance::ms_CurrentCreateCounter++;
        g_Generic_EventData = event.map;
        const std::vector<int32_t> ids = event.ids; // the event may be reached again by its code
        for (int32_t id : ids) {
            if (id < 0) continue;
            CInstance* instance = CInstance::Find(id);
            if (instance == nullptr || instance->i_marked || instance->i_deactivated ||
                instance->m_createCounter > limit)
                continue;
            if (instance->m_pObject != nullptr && instance->m_pObject->HasEventRecursive(EVENT_GESTURE, kind))
                Perform_Event(instance, instance, EVENT_GESTURE, kind);
        }
        const int global = ConvertGestureEventToVTEvent(kind, true);
        Event_ForEachListedUpTo(EVENT_GESTURE, global, limit,
                                [global](CInstance* i) { Perform_Event(i, i, EVENT_GESTURE, global); });
        g_Generic_EventData = -1;
    }
}

// ---------------------------------------------------------------------------
// Built-ins

namespace {

// One row per threshold: its setter and getter as scripts name them, and
// where it lives. Times are set in seconds and kept in whole microseconds.
struct Threshold {
    const char* set;
    const char* get;
    int64_t* micros;
    float* real;
    bool* flag;
};

constexpr Threshold kThresholds[] = {
    {"gesture_drag_time", "gesture_get_drag_time", &g_GestureDragTriggerTime, nullptr, nullptr},
    {"gesture_drag_distance", "gesture_get_drag_distance", nullptr, &g_GestureDragTriggerDistance, nullptr},
    {"gesture_flick_speed", "gesture_get_flick_speed", nullptr, &g_GestureFlickTriggerSpeed, nullptr},
    {"gesture_double_tap_time", "gesture_get_double_tap_time", &g_GestureDoubleTapTriggerTime, nullptr,
     nullptr},
    {"gesture_double_tap_distance", "gesture_get_double_tap_distance", nullptr,
     &g_GestureDoubleTapTriggerDistance, nullptr},
    {"gesture_pinch_distance", "gesture_get_pinch_distance", nullptr, &g_GesturePinchTriggerDistance,
     nullptr},
    {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", nullptr,
     &g_GesturePinchPointAngleTowardsThreshold, nullptr},
    {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", nullptr,
     &g_GesturePinchPointAngleAwayThreshold, nullptr},
    {"gesture_rotate_time", "gesture_get_rotate_time", &g_GestureRotateTriggerTime, nullptr, nullptr},
    {"gesture_rotate_angle", "gesture_get_rotate_angle", nullptr, &g_GestureRotateTriggerAngle, nullptr},
    {"gesture_tap_count", "gesture_get_tap_count", nullptr, nullptr, &g_GestureUseTapCount},
};
constexpr size_t kThresholdCount = sizeof kThresholds / sizeof kThresholds[0];

// Seconds to whole microseconds. Not a number leaves the threshold as it
// was; beyond the 64-bit range it is held at the range's ends.
void SetMicros(int64_t& target, double seconds) {
    if (std::isnan(seconds)) return;
    const double micros = seconds * 1000000.0;
    if (micros >= 9223372036854775807.0)
        target = INT64_MAX;
    else if (micros <= -9223372036854775808.0)
        target = INT64_MIN;
    else
        target = static_cast<int64_t>(micros);
}

template <size_t N>
BUILTIN(F_GestureSet) {
    const Threshold& t = kThresholds[N];
    if (t.micros != nullptr)
        SetMicros(*t.micros, ZQGetReal(args, 0));
    else if (t.real != nullptr)
        *t.real = static_cast<float>(ZQGetReal(args, 0));
    else
        *t.flag = ZQGetBool(args, 0);
}

template <size_t N>
BUILTIN(F_GestureGet) {
    const Threshold& t = kThresholds[N];
    if (t.micros != nullptr)
        ZQSetResultReal(result, static_cast<double>(*t.micros) * 0.000001);
    else if (t.real != nullptr)
        ZQSetResultReal(result, *t.real);
    else
        ZQSetResultReal(result, *t.flag ? 1 : 0);
}

// The rows of the thresholds' built-ins, named by kThresholds: every setter
// in the table's order, then every getter.
template <size_t... N>
constexpr std::array<BuiltinRow, 2 * sizeof...(N)> ThresholdRows(std::index_sequence<N...>) {
    return {{BuiltinRow{kThresholds[N].set, 1, F_GestureSet<N>}...,
             BuiltinRow{kThresholds[N].get, 0, F_GestureGet<N>}...}};
}
constexpr auto kGestureBuiltins = ThresholdRows(std::make_index_sequence<kThresholdCount>());

} // namespace

void AddGestureFunctions() {
    Function_AddRows(kGestureBuiltins);
}

// ---------------------------------------------------------------------------
// Life cycle

void Gestures_Reset() {
    DeleteGestureEvents();
    g_Gestures.clear();
    g_TouchActions.clear();
    g_TouchUID = 0;
    g_GestureID = 0;
    g_GestureDragTriggerTime = 160000;
    g_GestureDragTriggerDistance = 0.1f;
    g_GestureFlickTriggerSpeed = 2.0f;
    g_GestureDoubleTapTriggerTime = 100000;
    g_GestureDoubleTapTriggerDistance = 0.1f;
    g_GesturePinchTriggerDistance = 0.1f;
    g_GesturePinchPointAngleTowardsThreshold = 45.0f;
    g_GesturePinchPointAngleAwayThreshold = 45.0f;
    g_GesturePinchVelAngleAwayThreshold = 45.0f;
    g_GestureRotateTriggerTime = 160000;
    g_GestureRotateTriggerAngle = 5.0f;
    g_GestureUseTapCount = true;
}

void Library_InstallGestureHooks() {
    g_gestureHooks.handleGestures = HandleGestures;
}
