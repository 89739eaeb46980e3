// Touch gestures (new-generation data only): every touch's recent history, the
// recognisers that turn those histories into taps, double taps, drags,
// flicks, pinches and rotations, and the Gesture events (type 13) they raise
// during the mouse pass. Distances are in inches (window pixels over the
// display's dots per inch), times in microseconds of Timing_Time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Thresholds, set and read by the gesture_* built-ins.
extern int64_t g_GestureDragTriggerTime;               // microseconds
extern float g_GestureDragTriggerDistance;             // inches
extern float g_GestureFlickTriggerSpeed;               // inches per second
extern int64_t g_GestureDoubleTapTriggerTime;          // microseconds
extern float g_GestureDoubleTapTriggerDistance;        // inches
extern float g_GesturePinchTriggerDistance;            // inches
extern float g_GesturePinchPointAngleTowardsThreshold; // degrees
extern float g_GesturePinchPointAngleAwayThreshold;    // degrees
extern float g_GesturePinchVelAngleAwayThreshold;      // degrees
extern int64_t g_GestureRotateTriggerTime;             // microseconds
extern float g_GestureRotateTriggerAngle;              // degrees
extern bool g_GestureUseTapCount;

// Gesture kinds, which are also the local subtypes of the Gesture event
// (global subtype = kind + 64).
enum EGestureEventKind : int32_t {
    kGestureTap = 0,
    kGestureDoubleTap = 1,
    kGestureDragStart = 2,
    kGestureDragging = 3,
    kGestureDragEnd = 4,
    kGestureFlick = 5,
    kGesturePinchStart = 6,
    kGesturePinchIn = 7,
    kGesturePinchOut = 8,
    kGesturePinchEnd = 9,
    kGestureRotateStart = 10,
    kGestureRotating = 11,
    kGestureRotateEnd = 12,
};
inline constexpr int kGestureGlobalOffset = 64;

// ---------------------------------------------------------------------------
// Touches

struct STouchRecord {
    int64_t time = 0;           // microseconds
    int32_t x = 0, y = 0;       // window pixels
    float inchX = 0, inchY = 0; // the same in inches
    float velX = 0, velY = 0;   // inches per second against the record before
};

// One touch: a device whose left button is held, from the step it is first
// seen held until the step after its release. The ring keeps at most 63
// records (head == tail is empty; the newest is the one before head).
class CTouchAction {
public:
    static constexpr int kRing = 64;

    CTouchAction(int device, int uid) : m_device(device), m_uid(uid) {}
    void AddRecord(int64_t time, int x, int y);
    // The newest record's slot, or -1 when the ring is empty; the slot before
    // a slot, or -1 when that slot is the oldest.
    int NewestSlot() const { return m_head == m_tail ? -1 : (m_head + kRing - 1) % kRing; }
    int PreviousSlot(int slot) const { return slot == m_tail ? -1 : (slot + kRing - 1) % kRing; }
    const STouchRecord& Record(int slot) const { return m_ring[slot]; }

    int m_device;
    int m_uid;
    STouchRecord m_start;
    STouchRecord m_ring[kRing];
    int m_head = 0, m_tail = 0;
    bool m_released = false;
    int64_t m_releaseTime = -1;
};

// ---------------------------------------------------------------------------
// Gestures

class CGesture {
public:
    CGesture(int kind, int64_t time);
    virtual ~CGesture() = default;
    virtual void Update(int64_t time) = 0;
    virtual bool IsUsingTouch(int device) const = 0;
    virtual bool IsUsingTouchUID(int uid) const = 0;
    virtual int NumUsedTouches() const = 0;

    int32_t m_id;
    int32_t m_kind; // 0 undecided, 1 tap, 2 double tap, 3 drag, 4 pinch, 5 rotate
    // The instances the gesture's events go to (gathered when it raises or
    // begins, see each recogniser).
    std::vector<int32_t> m_instances;
    int32_t m_state = 0; // -1 finished
    int64_t m_startTime;
    int64_t m_lastUpdateTime;
};

struct SGesturePoint {
    int32_t x = 0, y = 0;
    bool operator==(const SGesturePoint&) const = default;
};

class CSingleFingerGesture : public CGesture {
public:
    CSingleFingerGesture(int kind, int64_t time, int device, SGesturePoint current, SGesturePoint start);
    bool IsUsingTouch(int device) const override { return device == m_device; }
    bool IsUsingTouchUID(int) const override { return false; }
    int NumUsedTouches() const override { return 1; }
    // While the device's button is held: the points move on and the view is
    // found once.
    void CommonUpdate(int64_t time);
    // The 20-entry event map for a current and a previous point.
    int GenerateMap(int x, int y, int prevX, int prevY, int64_t time) const;

    int32_t m_device;
    int32_t m_view = -1;
    SGesturePoint m_current, m_previous, m_start, m_frameMove;

protected:
    bool Held() const;
    bool MovedFast() const;
    bool Far() const;
    // Raises `kind` with the map of (at, prev) and an optional extra entry;
    // first gathers the gesture's instances for the kind under `*gatherAt`
    // (replacing its list), or reuses the list when gatherAt is null.
    void Raise(int kind, SGesturePoint at, SGesturePoint prev, const SGesturePoint* gatherAt,
               const char* extraKey = nullptr, double extraValue = 0);
};

class CGestureUnknown final : public CSingleFingerGesture {
public:
    CGestureUnknown(int64_t time, int device, SGesturePoint current, SGesturePoint start)
        : CSingleFingerGesture(0, time, device, current, start) {}
    void Update(int64_t time) override;
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap(int64_t time, int device, SGesturePoint current, SGesturePoint start, int kind = 1)
        : CSingleFingerGesture(kind, time, device, current, start) {}
    void Update(int64_t time) override;
    int32_t m_tapCount = 0;
};

class CGestureDoubleTap final : public CGestureTap {
public:
    CGestureDoubleTap(int64_t time, int device, SGesturePoint current, SGesturePoint start)
        : CGestureTap(time, device, current, start, 2) {}
    void Update(int64_t time) override;
};

class CGestureDrag final : public CSingleFingerGesture {
public:
    CGestureDrag(int64_t time, int device, SGesturePoint current, SGesturePoint start)
        : CSingleFingerGesture(3, time, device, current, start) {}
    void Update(int64_t time) override;
};

// The two-finger gestures refer to their touches by id only: a touch that is
// gone simply ends them.
class CTwoFingerGesture : public CGesture {
public:
    CTwoFingerGesture(int kind, int64_t time, int uid1, int uid2);
    bool IsUsingTouch(int device) const override;
    bool IsUsingTouchUID(int uid) const override { return uid == m_uid1 || uid == m_uid2; }
    int NumUsedTouches() const override { return 2; }

    int32_t m_uid1, m_uid2;
    int32_t m_view = -1;

protected:
    // Finds both touches and their newest positions; false when either is
    // missing or released (the positions then stay as last seen).
    bool Track();
    // The map's first 15 entries: the id, both devices and both positions.
    int BeginMap() const;
    // Whether either touch's newest record moved from the one before it.
    bool Moved() const;

    const CTouchAction* m_touch1 = nullptr;
    const CTouchAction* m_touch2 = nullptr;
    int32_t m_device1 = -1, m_device2 = -1;
    SGesturePoint m_pos1, m_pos2;
};

class CGesturePinch final : public CTwoFingerGesture {
public:
    CGesturePinch(int64_t time, int uid1, int uid2) : CTwoFingerGesture(4, time, uid1, uid2) {}
    void Update(int64_t time) override;

    float m_midX = 0, m_midY = 0;                  // window pixels, fixed at start
    float m_startDistance = 0, m_prevDistance = 0; // inches

private:
    void Raise(int kind, double relative, double absolute);
};

class CGestureRotate final : public CTwoFingerGesture {
public:
    CGestureRotate(int64_t time, int uid1, int uid2) : CTwoFingerGesture(5, time, uid1, uid2) {}
    void Update(int64_t time) override;

    float m_pivotX = 0, m_pivotY = 0;        // window pixels, fixed at start
    float m_startAngle = 0, m_prevAngle = 0; // radians
    float m_accumulated = 0;                 // radians

private:
    void Raise(int kind, double relativeDegrees, double absoluteDegrees);
};

// ---------------------------------------------------------------------------
// Events

// A pending event: its kind, its data map (freed with the event) and the
// instances it goes to, copied from the gesture when it is raised.
struct CGestureEvent {
    int32_t kind = 0;
    int32_t map = -1;
    std::vector<int32_t> ids;
};

extern std::vector<std::unique_ptr<CTouchAction>> g_TouchActions;
extern std::vector<std::unique_ptr<CGesture>> g_Gestures;
extern std::vector<CGestureEvent> g_Gesture_Events;
extern int32_t g_TouchUID;
extern int32_t g_GestureID;

// The gesture pass, first in the mouse pass; nothing without new-generation
// data.
void HandleGestures();
void UpdateTouchActions(int64_t time);
void AddSingleFingerGestures(int64_t time);
void TestForNewPinches(int64_t time);
void TestForNewRotates(int64_t time);
void ProcessGestureEvents();
// Frees every pending event and its map.
void DeleteGestureEvents();
// Appends a new event for the instance list given.
void AddGestureEvent(int kind, int map, const std::vector<int32_t>& ids);

bool IsTouchDown(int device, int uid);
CTouchAction* GetTouchAction(int device, int uid);
CTouchAction* GetTouchActionFromUID(int uid);

float ConvertXDPI(float x);
float ConvertYDPI(float y);
float CalcDistInches(int dx, int dy);
void CalcVelocity(float x0, float y0, float x1, float y1, float dt, float& vx, float& vy);
// A window point in room coordinates (through `view`, or every view when it is
// -1) and in GUI coordinates.
void ConvertRawPos(float x, float y, int view, int& roomX, int& roomY, float& guiX, float& guiY);
// The local (kind) or global (kind + 64) Gesture subtype of a kind; -1 for
// a kind outside 0 to 12.
int ConvertGestureEventToVTEvent(int kind, bool global);
// The ids of the instances under a window point whose objects have the event;
// with `append`, adds to the list those not already in it.
void GetInstanceListWithEventType(int type, int subtype, float rawX, float rawY, std::vector<int32_t>& ids,
                                  bool append);

// Registers the 22 gesture_* built-ins (the interaction registrar calls it
// last, for new-generation data only).
void AddGestureFunctions();

// Everything back to a fresh program's state: touches, gestures, pending
// events and their maps, counters and thresholds.
void Gestures_Reset();
// Fills the mouse pass's gesture hook (world/step/gesture_hooks.h).
void Library_InstallGestureHooks();
