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
#include <cmath>
#include <cstdint>

#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "frame/window_views.h"
#include "library/gestures.h"
#include "world/instances/instance.h"
#include "world/lifecycle/instance_variables.h"
#include "world/objects/event.h"
#include "world/objects/object_type.h"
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

double Seconds(int64_t micros) {
    return static_cast<double>(micros) * 0.000001;
}

float Arg(RValue* args) {
    return static_cast<float>(ZQGetReal(args, 0));
}

BUILTIN(F_GestureDragTime) {
    SetMicros(g_GestureDragTriggerTime, ZQGetReal(args, 0));
}
BUILTIN(F_GestureDragDistance) {
    g_GestureDragTriggerDistance = Arg(args);
}
BUILTIN(F_GestureFlickSpeed) {
    g_GestureFlickTriggerSpeed = Arg(args);
}
BUILTIN(F_GestureDoubleTapTime) {
    SetMicros(g_GestureDoubleTapTriggerTime, ZQGetReal(args, 0));
}
BUILTIN(F_GestureDoubleTapDistance) {
    g_GestureDoubleTapTriggerDistance = Arg(args);
}
BUILTIN(F_GesturePinchDistance) {
    g_GesturePinchTriggerDistance = Arg(args);
}
BUILTIN(F_GesturePinchAngleTowards) {
    g_GesturePinchPointAngleTowardsThreshold = Arg(args);
}
BUILTIN(F_GesturePinchAngleAway) {
    g_GesturePinchPointAngleAwayThreshold = Arg(args);
}
BUILTIN(F_GestureRotateTime) {
    SetMicros(g_GestureRotateTriggerTime, ZQGetReal(args, 0));
}
BUILTIN(F_GestureRotateAngle) {
    g_GestureRotateTriggerAngle = Arg(args);
}
BUILTIN(F_GestureTapCount) {
    g_GestureUseTapCount = ZQGetBool(args, 0);
}
BUILTIN(F_GestureGetDragTime) {
    ZQSetResultReal(result, Seconds(g_GestureDragTriggerTime));
}
BUILTIN(F_GestureGetDragDistance) {
    ZQSetResultReal(result, g_GestureDragTriggerDistance);
}
BUILTIN(F_GestureGetFlickSpeed) {
    ZQSetResultReal(result, g_GestureFlickTriggerSpeed);
}
BUILTIN(F_GestureGetDoubleTapTime) {
    ZQSetResultReal(result, Seconds(g_GestureDoubleTapTriggerTime));
}
BUILTIN(F_GestureGetDoubleTapDistance) {
    ZQSetResultReal(result, g_GestureDoubleTapTriggerDistance);
}
BUILTIN(F_GestureGetPinchDistance) {
    ZQSetResultReal(result, g_GesturePinchTriggerDistance);
}
BUILTIN(F_GestureGetPinchAngleTowards) {
    ZQSetResultReal(result, g_GesturePinchPointAngleTowardsThreshold);
}
BUILTIN(F_GestureGetPinchAngleAway) {
    ZQSetResultReal(result, g_GesturePinchPointAngleAwayThreshold);
}
BUILTIN(F_GestureGetRotateTime) {
    ZQSetResultReal(result, Seconds(g_GestureRotateTriggerTime));
}
BUILTIN(F_GestureGetRotateAngle) {
    ZQSetResultReal(result, g_GestureRotateTriggerAngle);
}
BUILTIN(F_GestureGetTapCount) {
    ZQSetResultReal(result, g_GestureUseTapCount ? 1 : 0);
}

struct Row {
    const char* name;
    TRoutine routine;
    int argc;
};

// Registration order is this table's order.
const Row kGestureBuiltins[] = {
    {"gesture_drag_time", F_GestureDragTime, 1},
    {"gesture_drag_distance", F_GestureDragDistance, 1},
    {"gesture_flick_speed", F_GestureFlickSpeed, 1},
    {"gesture_double_tap_time", F_GestureDoubleTapTime, 1},
    {"gesture_double_tap_distance", F_GestureDoubleTapDistance, 1},
    {"gesture_pinch_distance", F_GesturePinchDistance, 1},
    {"gesture_pinch_angle_towards", F_GesturePinchAngleTowards, 1},
    {"gesture_pinch_angle_away", F_GesturePinchAngleAway, 1},
    {"gesture_rotate_time", F_GestureRotateTime, 1},
    {"gesture_rotate_angle", F_GestureRotateAngle, 1},
    {"gesture_tap_count", F_GestureTapCount, 1},
    {"gesture_get_drag_time", F_GestureGetDragTime, 0},
    {"gesture_get_drag_distance", F_GestureGetDragDistance, 0},
    {"gesture_get_flick_speed", F_GestureGetFlickSpeed, 0},
    {"gesture_get_double_tap_time", F_GestureGetDoubleTapTime, 0},
    {"gesture_get_double_tap_distance", F_GestureGetDoubleTapDistance, 0},
    {"gesture_get_pinch_distance", F_GestureGetPinchDistance, 0},
    {"gesture_get_pinch_angle_towards", F_GestureGetPinchAngleTowards, 0},
    {"gesture_get_pinch_angle_away", F_GestureGetPinchAngleAway, 0},
    {"gesture_get_rotate_time", F_GestureGetRotateTime, 0},
    {"gesture_get_rotate_angle", F_GestureGetRotateAngle, 0},
    {"gesture_get_tap_count", F_GestureGetTapCount, 0},
};

} // namespace

void AddGestureFunctions() {
    for (const Row& row : kGestureBuiltins) Function_Add(row.name, row.routine, row.argc, false);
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
