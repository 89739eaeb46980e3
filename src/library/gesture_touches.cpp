// The gesture pass, the touch histories and the single-finger recognisers.
//
// Each step the pass drops the previous step's events, brings every touch up
// to date, updates every gesture in creation order (a gesture created during
// the walk is updated in the same walk, so a release can raise its tap in
// that step), dispatches the events raised, deletes the gestures that
// finished, and only then starts gestures for new presses and new two-finger
// pairs, which are first updated in the next step.
//
// A single-finger gesture is never changed in place: the undecided gesture
// becomes a tap (released) or a drag (held long or moved fast); a tap may
// spawn a double tap and a drag, a double tap a drag.
#include <cmath>

#include "core/os/timing.h"
#include "core/settings/header_globals.h"
#include "data/ds_map.h"
#include "frame/gui_view.h"
#include "frame/window_views.h"
#include "library/gestures.h"
#include "model/objects/event.h"
#include "render/window_hooks.h"
#include "world/input/input_state.h"

std::vector<std::unique_ptr<CTouchAction>> g_TouchActions;
std::vector<std::unique_ptr<CGesture>> g_Gestures;
// Next touch uid; it only counts up until Gestures_Reset, which also empties the touch list, so
// live touches never share a uid.
int32_t g_TouchUID = 0;
// Next gesture id, taken by the CGesture constructor; it becomes the gesture key of every map the
// gesture raises.
int32_t g_GestureID = 0;

namespace {

// The one press test of the pass: touches, single-finger gestures and new-gesture detection all
// read it, so they agree on whether a device is down.
bool ButtonHeld(int device) {
    return IO_Button_Down(1, device);
}

// A device outside [0, kIOMouseDevices) reads as (0, 0) instead of indexing past the position
// arrays.
SGesturePoint RawPosition(int device) {
    const bool known = device >= 0 && device < kIOMouseDevices;
    return {known ? g_MousePosX[device] : 0, known ? g_MousePosY[device] : 0};
}

// Growing g_Gestures during the walk in HandleGestures works because that walk goes by index and
// rereads the size, so the new gesture is updated later in the same walk.
template <typename G, typename... Args>
void AppendGesture(Args... args) {
    g_Gestures.push_back(std::make_unique<G>(args...));
}

} // namespace

// ---------------------------------------------------------------------------
// Conversions

float ConvertXDPI(float x) {
    return x / Window_GetDPIX();
}

float ConvertYDPI(float y) {
    return y / Window_GetDPIY();
}

// DPI is applied per axis before the length: at 100 DPI both ways, (30, 40) pixels becomes 0.3 and
// 0.4 inches, a distance of 0.5.
float CalcDistInches(int dx, int dy) {
    const float x = ConvertXDPI(static_cast<float>(dx)), y = ConvertYDPI(static_cast<float>(dy));
    return std::sqrt(x * x + y * y);
}

void CalcVelocity(float x0, float y0, float x1, float y1, float dt, float& vx, float& vy) {
    if (dt == 0.0f) {
        vx = vy = 0.0f;
        return;
    }
    vx = (x1 - x0) / dt;
    vy = (y1 - y0) / dt;
}

// The GUI transform is applied without rounding.
void ConvertRawPos(float x, float y, int view, int& roomX, int& roomY, float& guiX, float& guiY) {
    // The room conversion takes truncated pixels, so 10.7 becomes 10.
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    // -1 converts through the window's views as a whole; any other value converts through that one
    // view.
    if (view == -1)
        GR_Window_Views_Convert(ix, iy, roomX, roomY);
    else
        GR_Window_View_Convert(view, ix, iy, roomX, roomY);
    // The matrix is read as 4x4 column-major with z taken as 0: elements 0, 1, 4 and 5 scale and
    // shear, 12 and 13 translate.
    const float* m = g_ScreenToGUITransform.m;
    guiX = m[0] * x + m[4] * y + m[12];
    guiY = m[1] * x + m[5] * y + m[13];
}

// ---------------------------------------------------------------------------
// Touches

void CTouchAction::AddRecord(int64_t time, int x, int y) {
    // Read before the write, so the new record's velocity is measured against the record before
    // it; on a touch's first record this is negative and the velocity stays zero.
    const int previous = NewestSlot();
    STouchRecord& r = m_ring[m_head];
    r = {time, x, y, ConvertXDPI(static_cast<float>(x)), ConvertYDPI(static_cast<float>(y)), 0.0f, 0.0f};
    if (previous >= 0) {
        const STouchRecord& p = m_ring[previous];
        const int64_t dt = time - p.time;
        if (dt != 0) {
            // Records are timed in microseconds and velocity is in inches per second: 0.05 inches
            // over 16000 microseconds is 0.05 / 0.016 = 3.125.
            const float seconds = static_cast<float>(static_cast<double>(dt) * 0.000001);
            r.velX = (r.inchX - p.inchX) / seconds;
            r.velY = (r.inchY - p.inchY) / seconds;
        }
    }
    // m_head is the next slot to write; when it reaches m_tail the ring is full and the oldest
    // record is dropped by moving m_tail on.
    m_head = (m_head + 1) % kRing;
    if (m_head == m_tail) m_tail = (m_tail + 1) % kRing;
}

bool IsTouchDown(int device, int uid) {
    const CTouchAction* touch = GetTouchAction(device, uid);
    return touch != nullptr && !touch->m_released;
}

// uid -1 matches any touch on the device; the first match in list order is returned.
CTouchAction* GetTouchAction(int device, int uid) {
    for (auto& touch : g_TouchActions)
        if (touch->m_device == device && (uid == -1 || touch->m_uid == uid)) return touch.get();
    return nullptr;
}

CTouchAction* GetTouchActionFromUID(int uid) {
    for (auto& touch : g_TouchActions)
        if (touch->m_uid == uid) return touch.get();
    return nullptr;
}

// A touch stays in the list, marked released, for the step of its release.
void UpdateTouchActions(int64_t time) {
    // Erasing before the walk removes a touch marked released last step, while one marked below is
    // still found this step, with m_released set, by two-finger Track.
    std::erase_if(g_TouchActions, [](const std::unique_ptr<CTouchAction>& t) { return t->m_released; });
    for (auto& touch : g_TouchActions) {
        // A held touch gains a record every step even without moving; a released one gains none,
        // so its newest record is its last held position.
        if (ButtonHeld(touch->m_device)) {
            const SGesturePoint p = RawPosition(touch->m_device);
            touch->AddRecord(time, p.x, p.y);
        } else {
            touch->m_released = true;
            touch->m_releaseTime = time;
        }
    }
    // A device held with no touch in the list starts a new touch; a touch just marked released
    // belongs to a device that is not held, so a new press never reuses it.
    for (int device = 0; device < kIOMouseDevices; ++device) {
        if (!ButtonHeld(device) || GetTouchAction(device, -1) != nullptr) continue;
        auto touch = std::make_unique<CTouchAction>(device, g_TouchUID++);
        const SGesturePoint p = RawPosition(device);
        touch->AddRecord(time, p.x, p.y);
        // m_start keeps the press record after the ring drops it; the two-finger detectors measure
        // movement from it.
        touch->m_start = touch->Record(touch->NewestSlot());
        g_TouchActions.push_back(std::move(touch));
    }
}

// ---------------------------------------------------------------------------
// Gestures

CGesture::CGesture(int kind, int64_t time)
    : m_id(g_GestureID++), m_kind(kind), m_startTime(time), m_lastUpdateTime(time) {}

CSingleFingerGesture::CSingleFingerGesture(int kind, int64_t time, int device, SGesturePoint current,
                                           SGesturePoint start)
    : CGesture(kind, time), m_device(device), m_current(current), m_start(start) {}

bool CSingleFingerGesture::Held() const {
    return ButtonHeld(m_device);
}

// Only the last step's movement counts: at 100 DPI, 12 pixels in one step is 0.12 inches, over the
// 0.1 default.
bool CSingleFingerGesture::MovedFast() const {
    return CalcDistInches(m_frameMove.x, m_frameMove.y) > g_GestureDragTriggerDistance;
}

// Measured from this gesture's start point, with >= so a distance exactly at the threshold already
// counts as far.
bool CSingleFingerGesture::Far() const {
    return CalcDistInches(m_current.x - m_start.x, m_current.y - m_start.y) >=
           g_GestureDoubleTapTriggerDistance;
}

// While the button is up nothing changes: m_current stays at the last held position, which is
// where a release is reported. m_view is looked up on each held step while it is -1, then kept.
void CSingleFingerGesture::CommonUpdate(int64_t) {
    if (!Held()) return;
    m_previous = m_current;
    m_current = RawPosition(m_device);
    m_frameMove = {m_current.x - m_previous.x, m_current.y - m_previous.y};
    if (m_view == -1) m_view = GR_Window_Views_Get_ID(m_current.x, m_current.y);
}

// Keys in the order scripts see them listed.
int CSingleFingerGesture::GenerateMap(int x, int y, int prevX, int prevY, int64_t) const {
    // All three points convert through the same view, so the pos and diff keys are in that view's
    // room, and viewstartposX/Y hold the start point's room coordinates.
    int roomX = 0, roomY = 0, prevRoomX = 0, prevRoomY = 0, startRoomX = 0, startRoomY = 0;
    float guiX = 0, guiY = 0, prevGuiX = 0, prevGuiY = 0, startGuiX = 0, startGuiY = 0;
    ConvertRawPos(static_cast<float>(x), static_cast<float>(y), m_view, roomX, roomY, guiX, guiY);
    ConvertRawPos(static_cast<float>(prevX), static_cast<float>(prevY), m_view, prevRoomX, prevRoomY,
                  prevGuiX, prevGuiY);
    ConvertRawPos(static_cast<float>(m_start.x), static_cast<float>(m_start.y), m_view, startRoomX,
                  startRoomY, startGuiX, startGuiY);
    static const char* const kKeys[20] = {"gesture",      "touch",        "posX",          "posY",
                                          "rawposX",      "rawposY",      "guiposX",       "guiposY",
                                          "diffX",        "diffY",        "rawdiffX",      "rawdiffY",
                                          "guidiffX",     "guidiffY",     "rawstartposX",  "rawstartposY",
                                          "guistartposX", "guistartposY", "viewstartposX", "viewstartposY"};
    // values[i] pairs with kKeys[i]; each diff is current minus previous, for example room x 120
    // now and 110 before gives diffX 10.
    const double values[20] = {static_cast<double>(m_id),
                               static_cast<double>(m_device),
                               static_cast<double>(roomX),
                               static_cast<double>(roomY),
                               static_cast<double>(x),
                               static_cast<double>(y),
                               guiX,
                               guiY,
                               static_cast<double>(roomX) - prevRoomX,
                               static_cast<double>(roomY) - prevRoomY,
                               static_cast<double>(x) - prevX,
                               static_cast<double>(y) - prevY,
                               static_cast<double>(guiX) - prevGuiX,
                               static_cast<double>(guiY) - prevGuiY,
                               static_cast<double>(m_start.x),
                               static_cast<double>(m_start.y),
                               startGuiX,
                               startGuiY,
                               static_cast<double>(startRoomX),
                               static_cast<double>(startRoomY)};
    const int map = CreateDsMap(0);
    // The map goes into the event and is destroyed with it by DeleteGestureEvents.
    for (int i = 0; i < 20; ++i) AddToDsMap(map, kKeys[i], values[i]);
    return map;
}

void CSingleFingerGesture::Raise(int kind, SGesturePoint at, SGesturePoint prev,
                                 const SGesturePoint* gatherAt, const char* extraKey, double extraValue) {
    // With gatherAt null the event reuses m_instances as last gathered; with a point, the list is
    // replaced by the instances that have this event kind and collide with that point.
    const int map = GenerateMap(at.x, at.y, prev.x, prev.y, 0);
    if (extraKey != nullptr) AddToDsMap(map, extraKey, extraValue);
    if (gatherAt != nullptr)
        GetInstanceListWithEventType(EVENT_GESTURE, kind, static_cast<float>(gatherAt->x),
                                     static_cast<float>(gatherAt->y), m_instances, false);
    AddGestureEvent(kind, map, m_instances);
}

// Held past the drag time (160000 microseconds by default) or moving fast, it hands over to a drag
// from the press point; released, to a tap at the release point. Either way it ends here.
void CGestureUnknown::Update(int64_t time) {
    CommonUpdate(time);
    if (Held()) {
        if (time - m_startTime > g_GestureDragTriggerTime || MovedFast()) {
            AppendGesture<CGestureDrag>(time, m_device, m_start, m_start);
            m_state = -1;
        }
        return;
    }
    AppendGesture<CGestureTap>(time, m_device, m_current, m_start);
    m_state = -1;
}

void CGestureTap::Update(int64_t time) {
    CommonUpdate(time);
    const int64_t elapsed = time - m_startTime;
    // Without tap counting a tap waits: it is raised once the double-tap time passes with no new
    // press, or at once when the next press lands far away; a near press hands over to a double
    // tap and raises no tap.
    if (!g_GestureUseTapCount) {
        if (elapsed > g_GestureDoubleTapTriggerTime) {
            Raise(kGestureTap, m_current, m_previous, &m_current, "tapcount", 1);
            m_state = -1;
        } else if (Held()) {
            if (Far())
                Raise(kGestureTap, m_current, m_previous, &m_current, "tapcount", 1);
            else
                AppendGesture<CGestureDoubleTap>(time, m_device, m_current, m_current);
            m_state = -1;
        }
        return;
    }
    // State 0 raises the first tap in its release step; state 1 waits for a near press within the
    // double-tap time; state 2 waits for that press to be released, raising the next count, or to
    // become a drag.
    switch (m_state) {
        case 0:
            m_tapCount = 1;
            Raise(kGestureTap, m_current, m_previous, &m_current, "tapcount", 1);
            // Restarting the clock makes elapsed in state 1 the time since this release.
            m_startTime = time;
            m_state = 1;
            break;
        case 1:
            if (elapsed > g_GestureDoubleTapTriggerTime) {
                m_state = -1;
            } else if (Held()) {
                if (Far()) {
                    m_state = -1;
                } else {
                    m_startTime = time;
                    m_state = 2;
                    // Only the second press spawns a double tap; later presses raise higher tap
                    // counts only, so three quick taps raise tapcount 1, 2 and 3 and at most one
                    // double tap.
                    if (m_tapCount == 1)
                        AppendGesture<CGestureDoubleTap>(time, m_device, m_current, m_current);
                }
            }
            break;
        case 2:
            if (Held()) {
                if (elapsed > g_GestureDragTriggerTime || MovedFast()) {
                    AppendGesture<CGestureDrag>(time, m_device, m_start, m_start);
                    m_state = -1;
                }
            } else {
                ++m_tapCount;
                Raise(kGestureTap, m_current, m_previous, &m_current, "tapcount", m_tapCount);
                m_startTime = time;
                m_state = 1;
            }
            break;
        default: break;
    }
}

void CGestureDoubleTap::Update(int64_t time) {
    CommonUpdate(time);
    // In tap-count mode the tap gesture makes the drag, so only the other mode makes one here.
    if (Held()) {
        if (time - m_startTime > g_GestureDragTriggerTime || MovedFast()) {
            if (!g_GestureUseTapCount) {
                AppendGesture<CGestureDrag>(time, m_device, m_start, m_start);
                // The first tap was held back waiting for this one.
                Raise(kGestureTap, m_start, m_previous, &m_start, "tapcount", 1);
            }
            m_state = -1;
        }
        return;
    }
    // Released in time: the double tap is raised at the release point, with instances gathered
    // there.
    Raise(kGestureDoubleTap, m_current, m_previous, &m_current);
    m_state = -1;
}

// The list gathered at drag start (everything with a drag or flick event
// under the start point) serves every later event of the drag.
void CGestureDrag::Update(int64_t time) {
    CommonUpdate(time);
    // Drag-start holders replace the list, then dragging, drag-end and flick holders are appended
    // without duplicates.
    if (m_state == 0) {
        const float x = static_cast<float>(m_start.x), y = static_cast<float>(m_start.y);
        GetInstanceListWithEventType(EVENT_GESTURE, kGestureDragStart, x, y, m_instances, false);
        for (int kind : {kGestureDragging, kGestureDragEnd, kGestureFlick})
            GetInstanceListWithEventType(EVENT_GESTURE, kind, x, y, m_instances, true);
        Raise(kGestureDragStart, m_start, m_start, nullptr);
        m_state = 1;
        return;
    }
    if (Held()) {
        // A step without movement raises no dragging event.
        if (!(m_current == m_previous)) Raise(kGestureDragging, m_current, m_previous, nullptr);
        return;
    }
    // Whole window pixels per second over the last step.
    const double dt = static_cast<double>(time - m_lastUpdateTime) * 0.000001;
    // dt runs from m_lastUpdateTime, which still holds the previous step's time. At 100 DPI, 40
    // pixels over 0.02 seconds is 2000 pixels, 20 inches per second, over the 2.0 default, so it
    // is a flick.
    double vx = 0, vy = 0;
    if (dt != 0) {
        vx = std::trunc((m_current.x - m_previous.x) / dt);
        vy = std::trunc((m_current.y - m_previous.y) / dt);
    }
    const double ix = vx / Window_GetDPIX(), iy = vy / Window_GetDPIY();
    const bool flick = std::sqrt(ix * ix + iy * iy) > g_GestureFlickTriggerSpeed;
    Raise(kGestureDragEnd, m_current, m_previous, nullptr, "isflick", flick ? 1 : 0);
    if (flick) {
        // The drag-end event has already copied the list, so only the flick sees the flick holders
        // added under the release point.
        GetInstanceListWithEventType(EVENT_GESTURE, kGestureFlick, static_cast<float>(m_current.x),
                                     static_cast<float>(m_current.y), m_instances, true);
        Raise(kGestureFlick, m_current, m_previous, nullptr);
    }
    m_state = -1;
}

void AddSingleFingerGestures(int64_t time) {
    // Running after the erase lets a device whose gesture just ended start an undecided gesture in
    // this same step.
    for (int device = 0; device < kIOMouseDevices; ++device) {
        if (!ButtonHeld(device)) continue;
        bool used = false;
        // A two-finger gesture matches by device, so a finger in a pinch or rotation starts no
        // single-finger gesture.
        for (const auto& gesture : g_Gestures) used = used || gesture->IsUsingTouch(device);
        if (used) continue;
        const SGesturePoint p = RawPosition(device);
        AppendGesture<CGestureUnknown>(time, device, p, p);
    }
}

// ---------------------------------------------------------------------------
// The pass

void HandleGestures() {
    // While g_isNimbar is false the pass does nothing at all, and pending events are kept.
    if (!g_isNimbar) return;
    DeleteGestureEvents();
    // One timestamp for the whole pass keeps touch records and gesture timings in agreement.
    const int64_t time = Timing_Time();
    UpdateTouchActions(time);
    // By index: updates append gestures, which this walk reaches too.
    for (size_t i = 0; i < g_Gestures.size(); ++i) {
        CGesture* gesture = g_Gestures[i].get();
        gesture->Update(time);
        // Set after Update, so during Update it still holds the previous step's time.
        gesture->m_lastUpdateTime = time;
    }
    // Dispatch comes before the erase so finished gestures' events still run, and before new
    // gestures are made, so those raise nothing until the next step.
    ProcessGestureEvents();
    std::erase_if(g_Gestures, [](const std::unique_ptr<CGesture>& g) { return g->m_state == -1; });
    AddSingleFingerGestures(time);
    TestForNewPinches(time);
    TestForNewRotates(time);
}
