// Readable names of events and keys, as error reports and the debugger print
// them. Names that include an object's name are built in a buffer that grows
// to fit, so no name length can overflow it.
#include <cstdarg>
#include <cstdio>

#include "core/base/memory_manager.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"

namespace {

// A text buffer shared by one kind of call, grown to fit what it formats.
class NameBuffer {
public:
    // The buffer is not allocated here; the first Format call allocates `initial` bytes, so a
    // buffer that is never used costs nothing.
    explicit NameBuffer(size_t initial) : m_capacity(initial) {}

    // Returns the buffer holding the formatted text, or "" when allocation or formatting fails;
    // the pointer stays valid only until the next Format on this buffer.
    __attribute__((format(printf, 2, 3))) const char* Format(const char* format, ...) {
        // At most two passes normally: the first learns the needed length from vsnprintf, the
        // second formats into a buffer of exactly that size.
        for (;;) {
            if (m_text == nullptr) {
                // The old contents need no clearing, since vsnprintf always writes a terminated
                // string when capacity is nonzero.
                m_text = static_cast<char*>(ZQ_AllocNoClear(m_capacity));
                if (m_text == nullptr) return "";
            }
            // The argument list is restarted on each pass because vsnprintf consumes it.
            va_list args;
            va_start(args, format);
            const int n = std::vsnprintf(m_text, m_capacity, format, args);
            va_end(args);
            if (n < 0) return "";
            // vsnprintf returns the full length without the terminator, so n equal to capacity
            // means one byte was cut off. For example, with capacity 64 and a 70-character name, n
            // is 70, capacity becomes 71 and the next pass fits.
            if (static_cast<size_t>(n) < m_capacity) return m_text;
            // The buffer is freed rather than reallocated because its truncated contents are about
            // to be overwritten anyway.
            ZQ_Free(m_text);
            m_text = nullptr;
            m_capacity = static_cast<size_t>(n) + 1;
        }
    }

private:
    char* m_text = nullptr;
    size_t m_capacity;
};

NameBuffer& EventNameBuffer() {
    // Created once and never destroyed, so a name returned earlier is never left pointing at freed
    // memory by teardown order; only a later Format replaces it.
    static NameBuffer* buffer = new NameBuffer(512);
    return *buffer;
}

// A separate buffer from the event names, so KeyToStr's result can be passed as an argument into
// EventNameBuffer().Format without the two overlapping.
NameBuffer& KeyNameBuffer() {
    static NameBuffer* buffer = new NameBuffer(64);
    return *buffer;
}

// Index → name tables; null entries and indices outside are "<unknown>".
template <size_t N>
const char* FromTable(const char* const (&table)[N], int index, int first = 0) {
    // The `index - first` form compares an offset into the table, so a table whose names start at
    // a later subtype can be indexed directly by subtype.
    if (index < first || index - first >= static_cast<int>(N)) return "<unknown>";
    const char* name = table[index - first];
    return name != nullptr ? name : "<unknown>";
}

// Indexed by the Mouse event subtype; for example subtype 60 gives "Mouse Wheel Up". Null entries
// are subtypes with no name.
constexpr const char* kMouseNames[62] = {
    "Left Button",
    "Right Button",
    "Middle Button",
    "No Button",
    "Left Pressed",
    "Right Pressed",
    "Middle Pressed",
    "Left Released",
    "Right Released",
    "Middle Released",
    "Mouse Enter",
    "Mouse Leave",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Joystick 1 Left",
    "Joystick 1 Right",
    "Joystick 1 Up",
    "Joystick 1 Down",
    nullptr,
    "Joystick 1 Button 1",
    "Joystick 1 Button 2",
    "Joystick 1 Button 3",
    "Joystick 1 Button 4",
    "Joystick 1 Button 5",
    "Joystick 1 Button 6",
    "Joystick 1 Button 7",
    "Joystick 1 Button 8",
    nullptr,
    nullptr,
    "Joystick 2 Left",
    "Joystick 2 Right",
    "Joystick 2 Up",
    "Joystick 2 Down",
    nullptr,
    "Joystick 2 Button 1",
    "Joystick 2 Button 2",
    "Joystick 2 Button 3",
    "Joystick 2 Button 4",
    "Joystick 2 Button 5",
    "Joystick 2 Button 6",
    "Joystick 2 Button 7",
    "Joystick 2 Button 8",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Glob Left Button",
    "Glob Right Button",
    "Glob Middle Button",
    "Glob Left Pressed",
    "Glob Right Pressed",
    "Glob Middle Pressed",
    "Glob Left Released",
    "Glob Right Released",
    "Glob Middle Released",
    nullptr,
    "Mouse Wheel Up",
    "Mouse Wheel Down",
};

// Indexed by Other event subtypes 0 to 58; subtype 10 is "User Defined 0", matching
// EVENT_OTHER_USER0.
constexpr const char* kOtherNames[59] = {
    "Outside Room",
    "Intersect Boundary",
    "Game Start",
    "Game End",
    "Room Start",
    "Room End",
    "No More Lives",
    "Animation End",
    "End Of Path",
    "No More Health",
    "User Defined 0",
    "User Defined 1",
    "User Defined 2",
    "User Defined 3",
    "User Defined 4",
    "User Defined 5",
    "User Defined 6",
    "User Defined 7",
    "User Defined 8",
    "User Defined 9",
    "User Defined 10",
    "User Defined 11",
    "User Defined 12",
    "User Defined 13",
    "User Defined 14",
    "User Defined 15",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Close Button",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Outside View 0",
    "Outside View 1",
    "Outside View 2",
    "Outside View 3",
    "Outside View 4",
    "Outside View 5",
    "Outside View 6",
    "Outside View 7",
    nullptr,
    nullptr,
    "Boundary View 0",
    "Boundary View 1",
    "Boundary View 2",
    "Boundary View 3",
    "Boundary View 4",
    "Boundary View 5",
    "Boundary View 6",
    "Boundary View 7",
    "Animation Update",
};

// Subtype of the first asynchronous event, so subtype 62 maps to table entry 2, "HTTP"; subtype 76
// is past the 16 entries and is "<unknown>".
constexpr int kFirstAsync = 60;
constexpr const char* kAsyncNames[16] = {
    "Image Loaded", "Sound Loaded",    "HTTP",           "Dialog",       nullptr,  nullptr,
    nullptr,        "Cloud",           "Networking",     "Steam",        "Social", "Push",
    "Save-Load",    "Audio Recording", "Audio Playback", "System Event",
};
static_assert(sizeof kAsyncNames / sizeof kAsyncNames[0] == 16);

const char* MouseName(int subtype) {
    return FromTable(kMouseNames, subtype);
}

// Subtypes above 59 are asynchronous events; 59 and the gaps are unknown.
const char* OtherName(int subtype) {
    // Subtype 59 falls to kOtherNames, whose 59 entries end at index 58, so it is "<unknown>".
    if (subtype > 59) return FromTable(kAsyncNames, subtype, kFirstAsync);
    return FromTable(kOtherNames, subtype);
}

} // namespace

// Named keys return constant text; letters, digits, keypad digits and function keys are formatted
// into the shared key buffer, so their result is overwritten by the next call.
const char* KeyToStr(int key) {
    switch (key) {
        case 0: return "<no key>";
        case 1: return "<any key>";
        case 8: return "<Backspace>";
        case 9: return "<Tab>";
        case 13: return "<Enter>";
        case 16: return "<Shift>";
        case 17: return "<Ctrl>";
        case 18: return "<Alt>";
        case 27: return "<Escape>";
        case 32: return "<Space>";
        case 33: return "<Page Up>";
        case 34: return "<Page Down>";
        case 35: return "<End>";
        case 36: return "<Home>";
        case 37: return "<Left>";
        case 38: return "<Up>";
        case 39: return "<Right>";
        case 40: return "<Down>";
        case 45: return "<Insert>";
        case 46: return "<Delete>";
        case 106: return "Keypad *";
        case 107: return "Keypad +";
        case 109: return "Keypad -";
        case 110: return "Keypad .";
        case 111: return "Keypad /";
        default: break;
    }
    // The key code is printed as its own character: 65 gives "A-key", 48 gives "0-key".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) return KeyNameBuffer().Format("%c-key", key);
    // Keypad digits count from 96: key 99 gives "Keypad-3".
    if (key >= 96 && key <= 105) return KeyNameBuffer().Format("Keypad-%d", key - 96);
    // Function keys count from 112 as F1: key 123 gives "F12".
    if (key >= 112 && key <= 123) return KeyNameBuffer().Format("F%d", key - 111);
    return "<unknown>";
}

// The collision event is named after the other object ("Collision Event with
// obj_wall"), so the report says which pair collided.
const char* Get_Event_Name(int type, int subtype) {
    // Every result, even fixed text, goes through the shared buffer, so the returned pointer is
    // always overwritten by the next call to this or Get_Event_Name_Short.
    NameBuffer& out = EventNameBuffer();
    switch (type) {
        case EVENT_CREATE: return out.Format("Create Event");
        case EVENT_DESTROY: return out.Format("Destroy Event");
        case EVENT_ALARM: return out.Format("Alarm Event for alarm %d", subtype);
        case EVENT_STEP: return out.Format(" Step Event%d", subtype);
        // Object_Name's result is formatted into the buffer at once, so its lifetime beyond this
        // call does not matter.
        case EVENT_COLLISION: return out.Format("Collision Event with %s", Object_Name(subtype));
        case EVENT_KEYBOARD: return out.Format("Keyboard Event for %s Key", KeyToStr(subtype));
        case EVENT_MOUSE: return out.Format("Mouse Event for %s", MouseName(subtype));
        case EVENT_OTHER:
            // The same split as OtherName: subtypes above 59 are labelled as asynchronous events.
            if (subtype > 59) return out.Format("Async Event: %s", OtherName(subtype));
            return out.Format("Other Event: %s", OtherName(subtype));
        case EVENT_DRAW: return out.Format("Draw Event");
        case EVENT_KEYPRESS: return out.Format("Key Press Event for %s Key", KeyToStr(subtype));
        case EVENT_KEYRELEASE: return out.Format("Key Release Event for %s Key", KeyToStr(subtype));
        case EVENT_PRE_CREATE: return out.Format("PreCreate Event");
        // Types without a case here, such as EVENT_CLEANUP and EVENT_GESTURE, are reported as
        // unknown.
        default: return out.Format("<Unknown Event>");
    }
}

const char* Get_Event_Name_Short(int type, int subtype) {
    // Shares the buffer with Get_Event_Name, so the two names cannot both be held at once without
    // copying one.
    NameBuffer& out = EventNameBuffer();
    switch (type) {
        case EVENT_CREATE: return out.Format("Create");
        case EVENT_DESTROY: return out.Format("Destroy");
        case EVENT_ALARM: return out.Format("Alarm %d", subtype);
        // Subtype 1 gives "BeginStep", 2 gives "EndStep", and any other subtype gives plain
        // "Step".
        case EVENT_STEP: return out.Format("%sStep", subtype == 1 ? "Begin" : subtype == 2 ? "End" : "");
        case EVENT_COLLISION: return out.Format("%s", Object_Name(subtype));
        case EVENT_KEYBOARD: return out.Format("%s", KeyToStr(subtype));
        case EVENT_MOUSE: return out.Format("%s", MouseName(subtype));
        case EVENT_OTHER: return out.Format("%s", OtherName(subtype));
        case EVENT_DRAW: return out.Format("Draw");
        case EVENT_KEYPRESS: return out.Format("press %s", KeyToStr(subtype));
        case EVENT_KEYRELEASE: return out.Format("release %s", KeyToStr(subtype));
        case EVENT_PRE_CREATE: return out.Format("PreCreate");
        default: return out.Format("<Unknown Event>");
    }
}
