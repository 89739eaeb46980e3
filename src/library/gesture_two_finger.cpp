// Two-finger gestures: the detectors that start a pinch or a rotation for a
// pair of live touches, and the two recognisers.
//
// What must stay true: a pair drives at most one pinch and one rotation, and
// a touch already in a two-finger gesture joins no other pair; an angle
// difference is always reduced into [-pi, pi] (both ways), in the detector
// and in the update alike, so a turn across the 0/2pi seam is a small turn.
#include <cmath>
#include <numbers>

#include "data/ds_map.h"
#include "frame/window_views.h"
#include "library/gestures.h"
#include "model/objects/event.h"
#include "render/window_hooks.h"

namespace {

// Degrees to radians as a float, applied to every threshold angle.
constexpr float kDegreesToRadians = 0.0174532924f;
// Radians to degrees for the angles written into rotate maps.
constexpr double kRadiansToDegrees = 57.2958;
constexpr float kPi = std::numbers::pi_v<float>;
// A touch must have moved at least this far from its press point for its direction to count in
// PinchStarts.
constexpr float kMinMovement = 0.001f; // inches

// Vector in inches; Unit of a zero vector is zero, so any dot product with it is 0.
struct Vec {
    float x = 0, y = 0;
    float Length() const { return std::sqrt(x * x + y * y); }
    Vec Unit() const {
        const float l = Length();
        return l > 0 ? Vec{x / l, y / l} : Vec{};
    }
    float Dot(Vec o) const { return x * o.x + y * o.y; }
};

Vec InchPos(const STouchRecord& r) {
    return {r.inchX, r.inchY};
}

// Displacement in inches from the press record kept in m_start to the newest record.
Vec Movement(const CTouchAction& t) {
    const STouchRecord& now = t.Record(t.NewestSlot());
    return {now.inchX - t.m_start.inchX, now.inchY - t.m_start.inchY};
}

// The angle of a non-zero vector: measured from +y, in [0, 2pi).
float AngleOf(Vec v) {
    // acos of y over the length gives [0, pi] and a negative x mirrors it: (1, 0) is pi/2, (-1, 0)
    // is 3pi/2. The clamp keeps a rounding error above 1 from making acos NaN.
    const float l = v.Length();
    float y = v.y / l;
    y = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
    const float a = std::acos(y);
    return v.x < 0 ? 2.0f * kPi - a : a;
}

// One correction suffices because both angles come from AngleOf in [0, 2pi), so their difference
// lies in (-2pi, 2pi): 0.1 after 6.2 gives -6.1, reduced to about 0.18.
float ReduceTurn(float turn) {
    if (turn > kPi) return turn - 2.0f * kPi;
    if (turn < -kPi) return turn + 2.0f * kPi;
    return turn;
}

// Whether the pair (a, b) is taken: a gesture of this kind has both, or a
// two-finger gesture has exactly one of them.
bool PairTaken(int kind, int a, int b) {
    // The first test stops a second gesture of the same kind on the pair; the second stops a touch
    // already paired with a third touch. A pinch on the pair does not block a rotation on it,
    // since its kind differs and it uses both.
    for (const auto& g : g_Gestures) {
        const bool usesA = g->IsUsingTouchUID(a), usesB = g->IsUsingTouchUID(b);
        if (g->m_kind == kind && usesA && usesB) return true;
        if (g->NumUsedTouches() >= 2 && usesA != usesB) return true;
    }
    return false;
}

// Each unordered pair of unreleased touches once, i < j; a gesture fn adds is seen by PairTaken
// for the later pairs of the same walk, so one touch joins at most one new pair.
template <typename Fn>
void ForEachLivePair(int kind, Fn&& fn) {
    const size_t n = g_TouchActions.size();
    for (size_t i = 0; i < n; ++i) {
        const CTouchAction& a = *g_TouchActions[i];
        if (a.m_released) continue;
        for (size_t j = i + 1; j < n; ++j) {
            const CTouchAction& b = *g_TouchActions[j];
            if (b.m_released || PairTaken(kind, a.m_uid, b.m_uid)) continue;
            fn(a, b);
        }
    }
}

// c is the cosine between a touch's direction and the line to the other touch: with the 45 degree
// defaults, above about 0.707 is moving towards it, below about -0.707 away.
bool Pinching(float c) {
    return c > std::cos(g_GesturePinchPointAngleTowardsThreshold * kDegreesToRadians) ||
           c < -std::cos(g_GesturePinchPointAngleAwayThreshold * kDegreesToRadians);
}

bool PinchStarts(const CTouchAction& a, const CTouchAction& b) {
    const Vec dA = Movement(a), dB = Movement(b);
    const float lenA = dA.Length(), lenB = dB.Length();
    // Neither touch has yet gone past the pinch distance from its press point.
    if (lenA <= g_GesturePinchTriggerDistance && lenB <= g_GesturePinchTriggerDistance) return false;
    const Vec pa = InchPos(a.Record(a.NewestSlot())), pb = InchPos(b.Record(b.NewestSlot()));
    // Unit line from a to b; b is tested against its reverse, so for both touches a positive
    // cosine means towards the other.
    const Vec n = Vec{pb.x - pa.x, pb.y - pa.y}.Unit();
    const Vec uA = dA.Unit(), uB = dB.Unit();
    const bool pinchA = Pinching(n.Dot(uA)), pinchB = Pinching(-n.Dot(uB));
    const bool movedA = lenA >= kMinMovement, movedB = lenB >= kMinMovement;
    // Both moving: their directions must be roughly opposite, a cosine below about -0.707 at the
    // default, before either counts.
    if (movedA && movedB) {
        if (!(uA.Dot(uB) < -std::cos(g_GesturePinchVelAngleAwayThreshold * kDegreesToRadians))) return false;
        return pinchA || pinchB;
    }
    // Only one moving: that touch alone decides.
    return movedA ? pinchA : pinchB;
}

// Walks both histories back together over the rotate time, adding up the
// turn of the line between the touches until it would change direction.
bool RotationStarts(const CTouchAction& a, const CTouchAction& b, int64_t time) {
    // Records from time back to limit must be covered; the walk starts at each touch's newest
    // record.
    const int64_t limit = time - g_GestureRotateTriggerTime;
    int sa = a.NewestSlot(), sb = b.NewestSlot();
    if (sa < 0 || sb < 0) return false;
    bool havePrevious = false;
    float previous = 0, accumulated = 0;
    while (a.Record(sa).time >= limit || b.Record(sb).time >= limit) {
        const STouchRecord &ra = a.Record(sa), &rb = b.Record(sb);
        const Vec v{rb.inchX - ra.inchX, rb.inchY - ra.inchY};
        // Coinciding points give no angle and are passed over.
        if (v.x != 0 || v.y != 0) {
            const float angle = AngleOf(v);
            if (havePrevious) {
                const float turn = ReduceTurn(angle - previous);
                const float next = accumulated + turn;
                // The sum stops at the first turn that would flip its sign, so a back-and-forth
                // wiggle does not add up.
                if ((accumulated > 0 && next < 0) || (accumulated < 0 && next > 0)) break;
                accumulated = next;
            }
            previous = angle;
            havePrevious = true;
        }
        const int pa = a.PreviousSlot(sa), pb = b.PreviousSlot(sb);
        // The newer record steps back, or both when their times match, keeping compared records
        // close in time; running out of either history ends the walk.
        if (ra.time == rb.time) {
            if (pa < 0 || pb < 0) break;
            sa = pa;
            sb = pb;
        } else if (ra.time > rb.time) {
            if (pa < 0) break;
            sa = pa;
        } else {
            if (pb < 0) break;
            sb = pb;
        }
    }
    // The walk must reach a record at or before limit, so touches pressed less than the rotate
    // time ago, or whose history the ring dropped, start no rotation.
    const int64_t oldest = std::min(a.Record(sa).time, b.Record(sb).time);
    if (oldest > limit) return false;
    // At the 5 degree default the threshold is about 0.087 radians.
    return std::fabs(accumulated) > g_GestureRotateTriggerAngle * kDegreesToRadians;
}

} // namespace

void TestForNewPinches(int64_t time) {
    // 4 is the kind PairTaken compares with each gesture's m_kind.
    ForEachLivePair(4, [time](const CTouchAction& a, const CTouchAction& b) {
        if (PinchStarts(a, b)) g_Gestures.push_back(std::make_unique<CGesturePinch>(time, a.m_uid, b.m_uid));
    });
}

void TestForNewRotates(int64_t time) {
    // 5 is the kind PairTaken compares with each gesture's m_kind.
    ForEachLivePair(5, [time](const CTouchAction& a, const CTouchAction& b) {
        if (RotationStarts(a, b, time))
            g_Gestures.push_back(std::make_unique<CGestureRotate>(time, a.m_uid, b.m_uid));
    });
}

// ---------------------------------------------------------------------------
// The shared part of the two recognisers

CTwoFingerGesture::CTwoFingerGesture(int kind, int64_t time, int uid1, int uid2)
    : CGesture(kind, time), m_uid1(uid1), m_uid2(uid2) {}

// Matches by device through the uids; a uid whose touch is gone matches nothing.
bool CTwoFingerGesture::IsUsingTouch(int device) const {
    for (int uid : {m_uid1, m_uid2}) {
        const CTouchAction* touch = GetTouchActionFromUID(uid);
        if (touch != nullptr && touch->m_device == device) return true;
    }
    return false;
}

// Uids are resolved anew on each update because released touches are erased. Devices and positions
// change only for touches found with a record, so after a touch is gone its last known values
// remain for the end event.
bool CTwoFingerGesture::Track() {
    m_touch1 = GetTouchActionFromUID(m_uid1);
    m_touch2 = GetTouchActionFromUID(m_uid2);
    for (auto [touch, device, pos] :
         {std::tuple{m_touch1, &m_device1, &m_pos1}, {m_touch2, &m_device2, &m_pos2}}) {
        if (touch == nullptr || touch->NewestSlot() < 0) continue;
        const STouchRecord& r = touch->Record(touch->NewestSlot());
        *device = touch->m_device;
        *pos = {r.x, r.y};
    }
    return m_touch1 != nullptr && m_touch2 != nullptr && !m_touch1->m_released && !m_touch2->m_released &&
           m_touch1->NewestSlot() >= 0 && m_touch2->NewestSlot() >= 0;
}

// Compares each touch's newest and previous records in pixels; a touch with a single record is
// skipped.
bool CTwoFingerGesture::Moved() const {
    for (const CTouchAction* touch : {m_touch1, m_touch2}) {
        const int now = touch->NewestSlot(), before = touch->PreviousSlot(now);
        if (before < 0) continue;
        const STouchRecord &a = touch->Record(now), &b = touch->Record(before);
        if (a.x != b.x || a.y != b.y) return true;
    }
    return false;
}

// The gesture id, both devices, then six entries per touch: room position through m_view, raw
// window position and GUI position.
int CTwoFingerGesture::BeginMap() const {
    const int map = CreateDsMap(0);
    AddToDsMap(map, "gesture", m_id);
    AddToDsMap(map, "touch1", m_device1);
    AddToDsMap(map, "touch2", m_device2);
    const char* keys[2][6] = {{"posX1", "posY1", "rawposX1", "rawposY1", "guiposX1", "guiposY1"},
                              {"posX2", "posY2", "rawposX2", "rawposY2", "guiposX2", "guiposY2"}};
    const SGesturePoint* points[2] = {&m_pos1, &m_pos2};
    for (int t = 0; t < 2; ++t) {
        int roomX = 0, roomY = 0;
        float guiX = 0, guiY = 0;
        const float x = static_cast<float>(points[t]->x), y = static_cast<float>(points[t]->y);
        ConvertRawPos(x, y, m_view, roomX, roomY, guiX, guiY);
        const double values[6] = {static_cast<double>(roomX), static_cast<double>(roomY), x, y, guiX, guiY};
        for (int k = 0; k < 6; ++k) AddToDsMap(map, keys[t][k], values[k]);
    }
    return map;
}

namespace {

// The six entries of a fixed window point (midpoint or pivot).
void AddFixedPoint(int map, const char* const keys[6], float x, float y, int view) {
    // The same six entries BeginMap writes for each touch, for a window point that does not follow
    // the touches.
    int roomX = 0, roomY = 0;
    float guiX = 0, guiY = 0;
    ConvertRawPos(x, y, view, roomX, roomY, guiX, guiY);
    const double values[6] = {static_cast<double>(roomX), static_cast<double>(roomY), x, y, guiX, guiY};
    for (int k = 0; k < 6; ++k) AddToDsMap(map, keys[k], values[k]);
}

} // namespace

// ---------------------------------------------------------------------------
// Pinch

void CGesturePinch::Raise(int kind, double relative, double absolute) {
    const int map = BeginMap();
    static const char* const kMid[6] = {"midpointX",    "midpointY",    "rawmidpointX",
                                        "rawmidpointY", "guimidpointX", "guimidpointY"};
    AddFixedPoint(map, kMid, m_midX, m_midY, m_view);
    AddToDsMap(map, "relativescale", relative);
    AddToDsMap(map, "absolutescale", absolute);
    AddGestureEvent(kind, map, m_instances);
}

// A pinch whose touches are gone before it started raises nothing at all.
void CGesturePinch::Update(int64_t) {
    // Track runs first in every state, so the positions used below are this step's.
    const bool live = Track();
    if (m_state == 0) {
        if (m_touch1 == nullptr || m_touch2 == nullptr) {
            m_state = -1;
            return;
        }
        // The midpoint is fixed in window pixels and instances are gathered there once: pinch-in
        // holders replace the list, then pinch-out, start and end holders are appended.
        m_midX = (m_pos1.x + m_pos2.x) * 0.5f;
        m_midY = (m_pos1.y + m_pos2.y) * 0.5f;
        GetInstanceListWithEventType(EVENT_GESTURE, kGesturePinchIn, m_midX, m_midY, m_instances, false);
        for (int kind : {kGesturePinchOut, kGesturePinchStart, kGesturePinchEnd})
            GetInstanceListWithEventType(EVENT_GESTURE, kind, m_midX, m_midY, m_instances, true);
        m_startDistance = m_prevDistance = CalcDistInches(m_pos2.x - m_pos1.x, m_pos2.y - m_pos1.y);
        // m_view must be set before the first Raise, which converts through it.
        m_view = GR_Window_Views_Get_ID(static_cast<int>(m_midX), static_cast<int>(m_midY));
        Raise(kGesturePinchStart, 1, 1);
        m_state = 1;
        return;
    }
    // A released or vanished touch ends the pinch with both scales at 1.
    if (!live) {
        Raise(kGesturePinchEnd, 1, 1);
        m_state = -1;
        return;
    }
    if (!Moved()) return;
    const float distance = CalcDistInches(m_pos2.x - m_pos1.x, m_pos2.y - m_pos1.y);
    // absolute compares with the start distance, relative with the last step's: start 2 inches,
    // last 2.5, now 3 gives absolute 1.5 and relative 1.2, a pinch out; an unchanged distance
    // raises nothing.
    const float absolute = m_startDistance > 0 ? distance / m_startDistance : 1.0f;
    if (!(m_prevDistance > 0)) return;
    const float relative = distance / m_prevDistance;
    m_prevDistance = distance;
    if (relative > 1.0f)
        Raise(kGesturePinchOut, relative, absolute);
    else if (relative < 1.0f)
        Raise(kGesturePinchIn, relative, absolute);
}

// ---------------------------------------------------------------------------
// Rotate

void CGestureRotate::Raise(int kind, double relativeDegrees, double absoluteDegrees) {
    const int map = BeginMap();
    static const char* const kPivot[6] = {"pivotX",    "pivotY",    "rawpivotX",
                                          "rawpivotY", "guipivotX", "guipivotY"};
    AddFixedPoint(map, kPivot, m_pivotX, m_pivotY, m_view);
    AddToDsMap(map, "relativeangle", relativeDegrees);
    AddToDsMap(map, "absoluteangle", absoluteDegrees);
    AddGestureEvent(kind, map, m_instances);
}

void CGestureRotate::Update(int64_t) {
    const bool live = Track();
    if (m_state == 0) {
        if (m_touch1 == nullptr || m_touch2 == nullptr) {
            m_state = -1;
            return;
        }
        m_pivotX = (m_pos1.x + m_pos2.x) * 0.5f;
        m_pivotY = (m_pos1.y + m_pos2.y) * 0.5f;
        GetInstanceListWithEventType(EVENT_GESTURE, kGestureRotating, m_pivotX, m_pivotY, m_instances, false);
        for (int kind : {kGestureRotateStart, kGestureRotateEnd})
            GetInstanceListWithEventType(EVENT_GESTURE, kind, m_pivotX, m_pivotY, m_instances, true);
        // The angle is taken on the inch vector, so unequal x and y DPI do not skew it.
        const Vec v{ConvertXDPI(static_cast<float>(m_pos2.x - m_pos1.x)),
                    ConvertYDPI(static_cast<float>(m_pos2.y - m_pos1.y))};
        if (v.x != 0 || v.y != 0) m_startAngle = m_prevAngle = AngleOf(v);
        m_view = GR_Window_Views_Get_ID(static_cast<int>(m_pivotX), static_cast<int>(m_pivotY));
        // Rotate start reports zero for both angles.
        Raise(kGestureRotateStart, 0, 0);
        m_state = 1;
        return;
    }
    if (!live) {
        // The end reports no relative turn and the whole accumulated turn in degrees.
        Raise(kGestureRotateEnd, 0, m_accumulated * kRadiansToDegrees);
        m_state = -1;
        return;
    }
    const Vec v{ConvertXDPI(static_cast<float>(m_pos2.x - m_pos1.x)),
                ConvertYDPI(static_cast<float>(m_pos2.y - m_pos1.y))};
    if (v.x == 0 && v.y == 0) return;
    const float angle = AngleOf(v);
    // An unchanged angle raises nothing.
    if (angle == m_prevAngle) return;
    // For example, 0.1 radians after 0.05 is a turn of 0.05 radians, raised as about 2.86 degrees.
    const float turn = ReduceTurn(angle - m_prevAngle);
    m_accumulated += turn;
    m_prevAngle = angle;
    Raise(kGestureRotating, turn * kRadiansToDegrees, m_accumulated * kRadiansToDegrees);
}
