// The gamepad table, its built-ins and the device layer over SDL's
// game-controller API (see gamepads.h).
#include "platform/gamepads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "data/ds_map.h"
#include "platform/gamepad_mappings.h"
#include "world/step/async_events.h"

// The pad table: msGamePadCount slots, each a pad pointer that may be null until a device fills
// it; SetGamePadCount resizes it and the functions here index it directly.
int VTGamePad::msGamePadCount = 0;
VTGamePad** VTGamePad::ms_ppGamePads = nullptr;

namespace {

// The pads' layout: SDL's standard buttons and axes, by SDL's numbers.
constexpr int kPadButtons = SDL_CONTROLLER_BUTTON_MAX;
// OpenDevice creates every pad with these counts, and ReadDevice fills arrays of the same sizes
// for Update.
constexpr int kPadAxes = SDL_CONTROLLER_AXIS_MAX;
// The longest rumble SDL takes; renewed at every latch while a motor runs.
constexpr Uint32 kRumbleMs = 1000;

// Whether this module opened SDL's game-controller subsystem.
bool s_sdlOpened = false;

// Zero-filled; null for a count of zero or less, so callers test the count before touching the
// array.
float* NewValues(int count) {
    if (count <= 0) return nullptr;
    float* values = new float[static_cast<size_t>(count)];
    std::fill(values, values + count, 0.0f);
    return values;
}

// Keeps the values that still fit, zeroes the rest.
void ResizeValues(float*& values, int oldCount, int newCount) {
    // Shrinking 4 values to 2 keeps the first two; growing keeps all and zeroes the new tail; a
    // new count of 0 frees the old array and leaves null.
    float* fresh = NewValues(newCount);
    if (fresh != nullptr && values != nullptr)
        std::copy(values, values + std::min(oldCount, newCount), fresh);
    delete[] values;
    values = fresh;
}

void QueueConnectionEvent(bool connected, int index) {
    // The map holds event_type as "gamepad discovered" or "gamepad lost" and pad_index as the
    // slot, and is queued as a system event.
    CreateAsynEventWithDSMap(CreateDsMap(2, "event_type", 0.0,
                                         connected ? "gamepad discovered" : "gamepad lost", "pad_index",
                                         static_cast<double>(index), nullptr),
                             ASYNC_SYSTEM_EVENT);
}

// -1 when the pad is not in the table, which is why OpenDevice places a pad in its slot before
// marking it connected.
int IndexOf(const VTGamePad* pad) {
    for (int i = 0; i < VTGamePad::msGamePadCount; ++i)
        if (VTGamePad::ms_ppGamePads[i] == pad) return i;
    return -1;
}

// An axis read as a button: the positive half above the dead zone, or the
// negative half's size below minus the dead zone.
float AxisAsButton(const float* axes, int count, int index, bool negative, float deadZone) {
    if (index < 0 || index >= count || axes == nullptr) return 0.0f;
    const float v = axes[index];
    // No rescaling past the dead zone here: with a dead zone of 0.2, -0.5 read as the negative
    // half gives 0.5, -0.1 gives 0, and any positive value gives 0.
    if (negative) return v < -deadZone ? std::fabs(v) : 0.0f;
    return v > deadZone ? v : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the pad

VTGamePad::VTGamePad(int buttons, int axes)
    : m_buttonCount(std::max(buttons, 0)), m_axisCount(std::max(axes, 0)) {
    m_prevButtons = NewValues(m_buttonCount);
    m_buttons = NewValues(m_buttonCount);
    m_axes = NewValues(m_axisCount);
    m_prevAxes = NewValues(m_axisCount);
    init_csol->Output("GAMEPAD: %d axis values (last) at 0x%x\n", m_axisCount,
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_prevAxes)));
}

VTGamePad::~VTGamePad() {
    // Closing the controller here means every path that deletes a pad (a shrink, a reset,
    // quitting) also releases its SDL device.
    if (m_controller != nullptr) SDL_GameControllerClose(m_controller);
    delete[] m_prevButtons;
    delete[] m_buttons;
    delete[] m_axes;
    delete[] m_prevAxes;
}

void VTGamePad::SetGamePadCount(int n) {
    rel_csol->Output("Attempting to set gamepadcount to %d\n", n);
    // Negative counts become 0; the same count returns at once, so pads and their state survive.
    if (n < 0) n = 0;
    if (n == msGamePadCount) return;
    // The pads a shrink drops are deleted, not leaked.
    for (int i = n; i < msGamePadCount; ++i) delete ms_ppGamePads[i];
    VTGamePad** table = n > 0 ? new VTGamePad*[static_cast<size_t>(n)] : nullptr;
    // Surviving pads keep their slots and pointers; new slots start null, so every reader checks
    // for null.
    for (int i = 0; i < n; ++i) table[i] = i < msGamePadCount ? ms_ppGamePads[i] : nullptr;
    delete[] ms_ppGamePads;
    ms_ppGamePads = table;
    msGamePadCount = n;
}

VTGamePad* VTGamePad::Get(int device) {
    // Null for an out-of-range device and for a slot no device has filled.
    return device >= 0 && device < msGamePadCount ? ms_ppGamePads[device] : nullptr;
}

void VTGamePad::SetConnected(bool connected) {
    const bool changed = connected != m_connected;
    m_connected = connected;
    // The event fires only on a change, so repeated calls queue one event; a disconnect also
    // zeroes current and previous values, so no button stays held or reports a release.
    if (changed) QueueConnectionEvent(connected, IndexOf(this));
    if (!connected) Clear();
}

// Both arrays must hold at least the pad's counts; the current values become the previous ones
// first, which is what the pressed and released checks compare.
void VTGamePad::Update(const float* buttons, const float* axes) {
    if (m_buttonCount > 0) {
        std::copy(m_buttons, m_buttons + m_buttonCount, m_prevButtons);
        std::copy(buttons, buttons + m_buttonCount, m_buttons);
    }
    if (m_axisCount > 0) {
        std::copy(m_axes, m_axes + m_axisCount, m_prevAxes);
        std::copy(axes, axes + m_axisCount, m_axes);
    }
}

void VTGamePad::UpdateCounts(int buttons, int axes) {
    buttons = std::max(buttons, 0);
    axes = std::max(axes, 0);
    if (buttons != m_buttonCount) {
        ResizeValues(m_prevButtons, m_buttonCount, buttons);
        ResizeValues(m_buttons, m_buttonCount, buttons);
        m_buttonCount = buttons;
    }
    if (axes != m_axisCount) {
        ResizeValues(m_axes, m_axisCount, axes);
        ResizeValues(m_prevAxes, m_axisCount, axes);
        m_axisCount = axes;
    }
}

void VTGamePad::Clear() {
    if (m_buttonCount > 0) {
        std::fill(m_prevButtons, m_prevButtons + m_buttonCount, 0.0f);
        std::fill(m_buttons, m_buttons + m_buttonCount, 0.0f);
    }
    if (m_axisCount > 0) {
        std::fill(m_axes, m_axes + m_axisCount, 0.0f);
        std::fill(m_prevAxes, m_prevAxes + m_axisCount, 0.0f);
    }
}

void VTGamePad::SetDeviceId(const char* text) {
    // Null is ignored; a longer name is cut to the buffer and stays null-terminated through
    // snprintf.
    if (text == nullptr || std::strcmp(text, m_description) == 0) return;
    std::snprintf(m_description, sizeof m_description, "%s", text);
}

float VTGamePad::CodeValue(int code, bool previous) const {
    if (code < 0) return 0.0f;
    if ((code & kAxisAsButton) != 0) {
        // The flag bits are masked off to leave the axis index, and the negative-half flag picks
        // which half is read.
        const int index = code & ~(kAxisAsButton | kNegativeHalf | 0x4000);
        return AxisAsButton(previous ? m_prevAxes : m_axes, m_axisCount, index, (code & kNegativeHalf) != 0,
                            m_deadZone);
    }
    // A plain code is a button index; at or past the count it reads 0.
    if (code >= m_buttonCount) return 0.0f;
    return previous ? m_prevButtons[code] : m_buttons[code];
}

bool VTGamePad::ButtonDown(int code) const {
    // A plain code out of range is false before any read; an axis code is bounded inside
    // AxisAsButton.
    if (code < 0 || ((code & kAxisAsButton) == 0 && code >= m_buttonCount)) return false;
    return CodeValue(code, false) >= m_threshold;
}

bool VTGamePad::ButtonPressed(int code) const {
    if (code < 0 || ((code & kAxisAsButton) == 0 && code >= m_buttonCount)) return false;
    // A press is an edge: with threshold 0.5, previous 0.3 and current 0.8 give true, while 0.8 on
    // both frames gives false; a release is the mirror.
    return CodeValue(code, false) >= m_threshold && CodeValue(code, true) < m_threshold;
}

bool VTGamePad::ButtonReleased(int code) const {
    if (code < 0 || ((code & kAxisAsButton) == 0 && code >= m_buttonCount)) return false;
    return CodeValue(code, false) < m_threshold && CodeValue(code, true) >= m_threshold;
}

float VTGamePad::ButtonValue(int code) const {
    return CodeValue(code, false);
}

float VTGamePad::AxisValue(int code) const {
    if (code < 0) return 0.0f;
    // A button read as an axis returns its raw value, with no dead zone and no inversion.
    if ((code & kButtonAsAxis) != 0) {
        const int index = code & ~(kButtonAsAxis | kInvert);
        return index < m_buttonCount ? m_buttons[index] : 0.0f;
    }
    const float m = (code & kInvert) != 0 ? -1.0f : 1.0f;
    const int index = code & ~kInvert;
    if (index >= m_axisCount) return 0.0f;
    const float v = m_axes[index];
    const float d = m_deadZone;
    if (d <= 0.0f) return v * m;
    if (std::fabs(v) < d) return 0.0f;
    const float s = v >= 0.0f ? 1.0f : -1.0f;
    if (d >= 1.0f) return s * m;
    // Values inside the dead zone read 0 and the rest is rescaled to reach ±1: with a dead zone of
    // 0.2, 0.6 gives (0.6-0.2)/0.8 = 0.5 and -1 gives -1; a dead zone of 1 leaves only 0 or ±1.
    return s * (std::fabs(v) - d) / (1.0f - d) * m;
}

void VTGamePad::SetMotorSpeeds(float left, float right) {
    // Only stored here; ReadDevice sends the speeds to the device on its next read.
    m_motorLeft = std::clamp(left, 0.0f, 1.0f);
    m_motorRight = std::clamp(right, 0.0f, 1.0f);
}

// Marks each pad disconnected, queueing a lost event for those that were connected and zeroing
// their values; pads and their controllers are kept.
void ForgetAllGamePads() {
    for (int i = 0; i < VTGamePad::msGamePadCount; ++i)
        if (VTGamePad* pad = VTGamePad::ms_ppGamePads[i]) pad->SetConnected(false);
}

// Queues a discovered event for each connected pad without changing any state, so a restarted game
// hears of pads that stayed plugged in.
void GamePadRestartM() {
    for (int i = 0; i < VTGamePad::msGamePadCount; ++i) {
        const VTGamePad* pad = VTGamePad::ms_ppGamePads[i];
        if (pad != nullptr && pad->Connected()) QueueConnectionEvent(true, i);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] the device layer over SDL

namespace {

// A pad for the controller at SDL's device index: the slot of a pad that
// held the same device before (so a pad keeps its number across a brief
// drop), else the first slot with no connected pad, else a new slot.
void OpenDevice(int deviceIndex) {
    // Devices without a game-controller mapping are left alone.
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A device already held by a pad is not opened twice, since the start-up scan and an added
    // event can both name it.
    for (int i = 0; i < VTGamePad::msGamePadCount; ++i) {
        const VTGamePad* pad = VTGamePad::ms_ppGamePads[i];
        if (pad != nullptr && pad->m_controller != nullptr && pad->m_instance == instance) return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        rel_csol->Output("Unable to open gamepad %d: %s\n", deviceIndex, SDL_GetError());
        return;
    }
    int slot = -1;
    for (int i = 0; i < VTGamePad::msGamePadCount && slot < 0; ++i) {
        const VTGamePad* pad = VTGamePad::ms_ppGamePads[i];
        // A slot is reused only if empty, or if its pad is neither connected nor holding a
        // controller; a reused pad keeps its threshold, dead zone and stored motor speeds.
        if (pad == nullptr || (!pad->Connected() && pad->m_controller == nullptr)) slot = i;
    }
    if (slot < 0) {
        slot = VTGamePad::msGamePadCount;
        // The table is grown before the reference below is taken, since growing replaces the
        // table.
        VTGamePad::SetGamePadCount(slot + 1);
    }
    VTGamePad*& pad = VTGamePad::ms_ppGamePads[slot];
    if (pad == nullptr) pad = new VTGamePad(kPadButtons, kPadAxes);
    pad->m_controller = controller;
    pad->m_instance = instance;
    // The sent speeds are reset so any nonzero stored speed reaches the new controller on the next
    // read.
    pad->m_sentLeft = pad->m_sentRight = 0.0f;
    const char* name = SDL_GameControllerName(controller);
    pad->SetDeviceId(name != nullptr ? name : "");
    // Connected last, once the pad is in its slot, so the discovered event carries the right
    // pad_index.
    pad->SetConnected(true);
}

// SDL's removed event names the joystick instance rather than the device index the added event
// uses, hence the match on m_instance; the pad stays in its slot, disconnected, for reuse.
void CloseDevice(SDL_JoystickID instance) {
    for (int i = 0; i < VTGamePad::msGamePadCount; ++i) {
        VTGamePad* pad = VTGamePad::ms_ppGamePads[i];
        if (pad == nullptr || pad->m_controller == nullptr || pad->m_instance != instance) continue;
        SDL_GameControllerClose(pad->m_controller);
        pad->m_controller = nullptr;
        pad->m_instance = -1;
        pad->SetConnected(false);
    }
}

void ReadDevice(VTGamePad& pad) {
    SDL_GameController* c = pad.m_controller;
    float buttons[kPadButtons];
    float axes[kPadAxes];
    for (int b = 0; b < kPadButtons; ++b)
        buttons[b] =
            SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(b)) != 0 ? 1.0f : 0.0f;
    for (int a = 0; a < kPadAxes; ++a) {
        const Sint16 raw = SDL_GameControllerGetAxis(c, static_cast<SDL_GameControllerAxis>(a));
        // Raw values run from -32768 to 32767; dividing by 32767 and clamping maps them into -1 to
        // 1, with -32768 giving -1; triggers, 0 to 32767, read 0 to 1.
        axes[a] = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    }
    pad.Update(buttons, axes);
    // Rumble is sent when a speed changed and on every read while either motor runs, renewing the
    // 1000 ms duration; setting both to 0 sends one stop and then nothing.
    if (pad.m_motorLeft != pad.m_sentLeft || pad.m_motorRight != pad.m_sentRight || pad.m_motorLeft > 0.0f ||
        pad.m_motorRight > 0.0f) {
        // A speed of 0.5 becomes 32767 of SDL's 0 to 65535 range.
        SDL_GameControllerRumble(c, static_cast<Uint16>(pad.m_motorLeft * 65535.0f),
                                 static_cast<Uint16>(pad.m_motorRight * 65535.0f), kRumbleMs);
        pad.m_sentLeft = pad.m_motorLeft;
        pad.m_sentRight = pad.m_motorRight;
    }
}

} // namespace

void GamepadInitM() {
    if (!s_sdlOpened) {
        // On failure the table is emptied and no device is opened; a later call tries to open the
        // subsystem again.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            rel_csol->Output("Unable to open the game controllers: %s\n", SDL_GetError());
            VTGamePad::SetGamePadCount(0);
            return;
        }
        s_sdlOpened = true;
    }
    // Controller events are turned on so added and removed devices reach Gamepad_HandleEvent.
    SDL_GameControllerEventState(SDL_ENABLE);
    // Every device present now is offered to OpenDevice, which skips those already held.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenDevice(i);
}

bool Gamepad_HandleEvent(const SDL_Event& e) {
    // True only for the two events it consumes, and never before the subsystem is open.
    if (!s_sdlOpened) return false;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: OpenDevice(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: CloseDevice(e.cdevice.which); return true;
        default: return false;
    }
}

void GamepadUpdateDevicesM() {
    if (!s_sdlOpened) return;
    SDL_GameControllerUpdate();
    for (int i = 0; i < VTGamePad::msGamePadCount; ++i) {
        VTGamePad* pad = VTGamePad::ms_ppGamePads[i];
        if (pad != nullptr && pad->m_controller != nullptr && pad->Connected()) ReadDevice(*pad);
    }
}

void GamepadQuitDevicesM() {
    // Deleting each pad closes its controller; the subsystem and the mapping database stay as they
    // are, unlike Gamepads_Reset.
    for (int i = 0; i < VTGamePad::msGamePadCount; ++i) delete VTGamePad::ms_ppGamePads[i];
    delete[] VTGamePad::ms_ppGamePads;
    VTGamePad::ms_ppGamePads = nullptr;
    VTGamePad::msGamePadCount = 0;
    rel_csol->Output("GamepadQuitM\n");
}

// gp_face1 (0x8001) to gp_padr (0x8010) are the standard buttons in this
// order, the two lower shoulders being the triggers (axes read as buttons);
// gp_axislh (0x8011) to gp_axisrv (0x8014) the two sticks. Other values reach
// the pad unchanged.
namespace {
constexpr int kGpFirst = 0x8001;
constexpr int kGpButtonCodes[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    VTGamePad::kAxisAsButton | SDL_CONTROLLER_AXIS_TRIGGERLEFT,
    VTGamePad::kAxisAsButton | SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
constexpr int kGpButtonCount = static_cast<int>(sizeof kGpButtonCodes / sizeof kGpButtonCodes[0]);
constexpr int kGpAxisCodes[] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
} // namespace

int TranslateGamepadButtonM(int, int button) {
    // The device number is not used; for 0x8003, i is 2 and the result is SDL's X button, while a
    // value outside 0x8001 to 0x8010 passes through as a raw code.
    const int i = button - kGpFirst;
    return i >= 0 && i < kGpButtonCount ? kGpButtonCodes[i] : button;
}

int TranslateGamepadAxisM(int, int axis) {
    const int i = axis - kGpFirst;
    if (i >= 0 && i < kGpButtonCount) {
        // A button constant read as an axis: the triggers are axes already.
        const int code = kGpButtonCodes[i];
        // 0x8007 read as an axis yields the left trigger's axis index; 0x8001 yields kButtonAsAxis
        // with SDL's A button.
        return (code & VTGamePad::kAxisAsButton) != 0 ? code & ~VTGamePad::kAxisAsButton
                                                      : VTGamePad::kButtonAsAxis | code;
    }
    // The stick constants follow the 16 buttons: 0x8012 gives i = 17 and a = 1, the left stick's
    // vertical axis.
    const int a = i - kGpButtonCount;
    return a >= 0 && a < 4 ? kGpAxisCodes[a] : axis;
}

// ---------------------------------------------------------------------------
// [SECTION] the built-ins

namespace {

VTGamePad* PadArg(RValue* args) {
    // Argument 0 is the device; null when it names no pad.
    return VTGamePad::Get(ZQGetInt32(args, 0));
}

} // namespace

BUILTIN(F_GamepadIsSupported) {
    ZQSetResultReal(result, 1);
}
BUILTIN(F_GamepadGetDeviceCount) {
    ZQSetResultReal(result, VTGamePad::msGamePadCount);
}
BUILTIN(F_GamepadIsConnected) {
    const VTGamePad* pad = PadArg(args);
    ZQSetResultReal(result, pad != nullptr && pad->Connected() ? 1 : 0);
}
BUILTIN(F_GamepadGetDescription) {
    const VTGamePad* pad = PadArg(args);
    ZQCreateString(&result, pad != nullptr ? pad->Description() : "");
}
BUILTIN(F_GamepadGetButtonThreshold) {
    const VTGamePad* pad = PadArg(args);
    ZQSetResultReal(result, pad != nullptr ? pad->m_threshold : 0);
}
BUILTIN(F_GamepadSetButtonThreshold) {
    VTGamePad* pad = PadArg(args);
    // The value is read before the pad check, so a wrong argument kind is reported even for an
    // unknown device.
    const float value = ZQGetFloat(args, 1);
    ZQSetResultReal(result, 0);
    if (pad == nullptr) return;
    // 0 and 1 are accepted; a value outside is reported and the old threshold stays.
    if (value >= 0.0f && value <= 1.0f)
        pad->m_threshold = value;
    else
        Error_Show("Button threshold is outside the accepted range", false);
}
BUILTIN(F_GamepadGetAxisDeadzone) {
    const VTGamePad* pad = PadArg(args);
    ZQSetResultReal(result, pad != nullptr ? pad->m_deadZone : 0);
}
BUILTIN(F_GamepadSetAxisDeadzone) {
    VTGamePad* pad = PadArg(args);
    const float value = ZQGetFloat(args, 1);
    ZQSetResultReal(result, 0);
    if (pad == nullptr) return;
    if (value >= 0.0f && value <= 1.0f)
        pad->m_deadZone = value;
    else
        Error_Show("Axis dead zone is outside the accepted range", false);
}
BUILTIN(F_GamepadButtonCount) {
    const VTGamePad* pad = PadArg(args);
    ZQSetResultReal(result, pad != nullptr ? pad->ButtonCount() : 0);
}
namespace {

// 1 when the device's pad answers the query true for the translated button.
double ButtonQuery(RValue* args, bool (VTGamePad::*query)(int) const) {
    const int device = ZQGetInt32(args, 0);
    const VTGamePad* pad = VTGamePad::Get(device);
    // The button argument is read only when the device names a pad, because && stops at a null
    // pad.
    return pad != nullptr && (pad->*query)(TranslateGamepadButtonM(device, ZQGetInt32(args, 1))) ? 1 : 0;
}

} // namespace

BUILTIN(F_GamepadButtonCheck) {
    ZQSetResultReal(result, ButtonQuery(args, &VTGamePad::ButtonDown));
}
BUILTIN(F_GamepadButtonCheckPressed) {
    ZQSetResultReal(result, ButtonQuery(args, &VTGamePad::ButtonPressed));
}
BUILTIN(F_GamepadButtonCheckReleased) {
    ZQSetResultReal(result, ButtonQuery(args, &VTGamePad::ButtonReleased));
}
BUILTIN(F_GamepadButtonValue) {
    const int device = ZQGetInt32(args, 0);
    const VTGamePad* pad = VTGamePad::Get(device);
    ZQSetResultReal(
        result, pad != nullptr ? pad->ButtonValue(TranslateGamepadButtonM(device, ZQGetInt32(args, 1))) : 0);
}
BUILTIN(F_GamepadAxisCount) {
    const VTGamePad* pad = PadArg(args);
    ZQSetResultReal(result, pad != nullptr ? pad->AxisCount() : 0);
}
BUILTIN(F_GamepadAxisValue) {
    const int device = ZQGetInt32(args, 0);
    const VTGamePad* pad = VTGamePad::Get(device);
    ZQSetResultReal(result,
                    pad != nullptr ? pad->AxisValue(TranslateGamepadAxisM(device, ZQGetInt32(args, 1))) : 0);
}
BUILTIN(F_GamepadSetVibration) {
    // The speeds are read only for an existing pad, and SetMotorSpeeds clamps them to 0 to 1.
    if (VTGamePad* pad = PadArg(args)) pad->SetMotorSpeeds(ZQGetFloat(args, 1), ZQGetFloat(args, 2));
    ZQSetResultReal(result, 0);
}
// The line also goes to SDL, so the device layer applies it.
BUILTIN(F_GamepadAddHardwareMappingFromString) {
    const char* line = ZQGetString(args, 0);
    // A null string returns without setting a result.
    if (line == nullptr) return;
    // Only a line the database accepts is handed to SDL, so the two stay in step.
    if (SGamepadMapping::CreateFromString(line) == nullptr)
        rel_csol->Output("Unable to parse mapping string - %s\n", line);
    else
        SDL_GameControllerAddMapping(line);
}
BUILTIN(F_GamepadAddHardwareMappingFromFile) {
    // Each line added to the database also goes to SDL through the capture-free lambda; the result
    // is the number added, 0 for a missing file.
    const int added = SGamepadMapping::CreateFromFile(
        ZQGetString(args, 0), [](const char* line) { SDL_GameControllerAddMapping(line); });
    ZQSetResultReal(result, added);
}
BUILTIN(F_GamepadGetHardwareMappings) {
    ZQCreateString(&result, SGamepadMapping::Export().c_str());
}
BUILTIN(F_GamepadSetColour) {
    if (VTGamePad* pad = PadArg(args)) {
        const unsigned colour = ZQGetUint32(args, 1);
        dbg_csol->Output("setting pad color to 0x%x\n", (colour & 0xFFFFFFu) | 0x1000000u);
        // SetColour receives the device number read again and the full colour value, not the
        // masked one logged above.
        pad->SetColour(ZQGetInt32(args, 0), colour);
    }
    ZQSetResultReal(result, 0);
}

// ---------------------------------------------------------------------------
// [SECTION] registration and reset

namespace {

// Both spellings of the colour function map to the same built-in; each row's number matches how
// many arguments that built-in reads.
const BuiltinRow kGamepadRows[] = {
    {"gamepad_is_supported", 0, F_GamepadIsSupported, true},
    {"gamepad_get_device_count", 0, F_GamepadGetDeviceCount, true},
    {"gamepad_is_connected", 1, F_GamepadIsConnected, true},
    {"gamepad_get_description", 1, F_GamepadGetDescription, true},
    {"gamepad_get_button_threshold", 1, F_GamepadGetButtonThreshold, true},
    {"gamepad_set_button_threshold", 2, F_GamepadSetButtonThreshold, true},
    {"gamepad_get_axis_deadzone", 1, F_GamepadGetAxisDeadzone, true},
    {"gamepad_set_axis_deadzone", 2, F_GamepadSetAxisDeadzone, true},
    {"gamepad_button_count", 1, F_GamepadButtonCount, true},
    {"gamepad_button_check", 2, F_GamepadButtonCheck, true},
    {"gamepad_button_check_pressed", 2, F_GamepadButtonCheckPressed, true},
    {"gamepad_button_check_released", 2, F_GamepadButtonCheckReleased, true},
    {"gamepad_button_value", 2, F_GamepadButtonValue, true},
    {"gamepad_axis_count", 1, F_GamepadAxisCount, true},
    {"gamepad_axis_value", 2, F_GamepadAxisValue, true},
    {"gamepad_set_vibration", 3, F_GamepadSetVibration, true},
    {"gamepad_add_hardware_mapping_from_string", 1, F_GamepadAddHardwareMappingFromString, true},
    {"gamepad_add_hardware_mapping_from_file", 1, F_GamepadAddHardwareMappingFromFile, true},
    {"gamepad_get_hardware_mappings", 0, F_GamepadGetHardwareMappings, true},
    {"gamepad_set_color", 2, F_GamepadSetColour, true},
    {"gamepad_set_colour", 2, F_GamepadSetColour, true},
};

} // namespace

std::span<const BuiltinRow> GamepadBuiltinRows() {
    return kGamepadRows;
}

// The order matters: rows are registered, the subsystem is opened so SDL's database can be read,
// the mappings are loaded, and only then are devices opened, so they see every added line; if the
// open fails here, GamepadInitM tries again and reports once more.
void Platform_InitGamepadFunctions() {
    Function_AddRows(kGamepadRows);
    // SDL's database is read once its controller subsystem is open.
    if (!s_sdlOpened) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
            s_sdlOpened = true;
        else
            rel_csol->Output("Unable to open the game controllers: %s\n", SDL_GetError());
    }
    GamepadMappings_LoadAtStart();
    GamepadInitM();
}

void Gamepads_Reset() {
    // Pads are deleted while the subsystem is still open, so their controllers close first; the
    // mapping list is freed and the subsystem shut so the next Platform_InitGamepadFunctions
    // starts from nothing.
    for (int i = 0; i < VTGamePad::msGamePadCount; ++i) delete VTGamePad::ms_ppGamePads[i];
    delete[] VTGamePad::ms_ppGamePads;
    VTGamePad::ms_ppGamePads = nullptr;
    VTGamePad::msGamePadCount = 0;
    SGamepadMapping::FreeAll();
    if (s_sdlOpened) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        s_sdlOpened = false;
    }
}
