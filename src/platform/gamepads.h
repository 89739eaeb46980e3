// The gamepad table that scripts read through the gamepad_* built-ins, and
// the device layer that fills it from SDL's game-controller API: a pad per
// controller SDL reports, refreshed at every input latch, its connection
// changes raised as system events ("gamepad discovered", "gamepad lost").
#pragma once

#include <span>

#include <SDL2/SDL.h>

#include "platform/platform_builtins.h"

class VTGamePad {
public:
    VTGamePad() = default;
    VTGamePad(int buttons, int axes);
    ~VTGamePad();
    VTGamePad(const VTGamePad&) = delete;
    VTGamePad& operator=(const VTGamePad&) = delete;

    // Bits of a button code and an axis code.
    static constexpr int kAxisAsButton = 0x1000; // button code: an axis read as a button
    static constexpr int kNegativeHalf = 0x2000; // ... its negative half
    static constexpr int kButtonAsAxis = 0x1000; // axis code: a button read as an axis
    static constexpr int kInvert = 0x8000;       // axis code: the axis inverted

    static int msGamePadCount;
    static VTGamePad** ms_ppGamePads;
    // Resizes the table; a shrink deletes the pads it drops.
    static void SetGamePadCount(int n);
    // The pad at `device`, null when out of range or absent.
    static VTGamePad* Get(int device);

    void SetConnected(bool connected);
    bool Connected() const { return m_connected; }
    // Previous values = current ones, then current ones copied in.
    void Update(const float* buttons, const float* axes);
    void UpdateCounts(int buttons, int axes);
    void Clear();
    void SetDeviceId(const char* text);
    const char* Description() const { return m_description; }

    int ButtonCount() const { return m_connected ? m_buttonCount : 0; }
    int AxisCount() const { return m_connected ? m_axisCount : 0; }
    bool ButtonDown(int code) const;
    bool ButtonPressed(int code) const;
    bool ButtonReleased(int code) const;
    float ButtonValue(int code) const;
    float AxisValue(int code) const;
    void SetMotorSpeeds(float left, float right);
    void SetColour(int, unsigned) {}

    float m_threshold = 0.5f;
    float m_deadZone = 0.0f;
    float m_motorLeft = 0.0f;
    float m_motorRight = 0.0f;

    // The SDL device behind the pad (null for none) and its instance id.
    SDL_GameController* m_controller = nullptr;
    SDL_JoystickID m_instance = -1;
    // The motor speeds last sent to the device.
    float m_sentLeft = 0.0f;
    float m_sentRight = 0.0f;

private:
    // The value a code selects from the current or the previous arrays.
    float CodeValue(int code, bool previous) const;

    bool m_connected = false;
    int m_buttonCount = 0;
    int m_axisCount = 0;
    float* m_prevButtons = nullptr;
    float* m_buttons = nullptr;
    float* m_axes = nullptr;
    float* m_prevAxes = nullptr;
    char m_description[512] = {};
};

// Queues "gamepad discovered" for every connected pad, in index order.
void GamePadRestartM();
void ForgetAllGamePads();
// The device layer: opens the controllers SDL knows (start-up), refreshes the
// pads from SDL (every input latch), closes everything (end of input).
void GamepadInitM();
void GamepadUpdateDevicesM();
void GamepadQuitDevicesM();
// The script constants gp_* to the SDL buttons and axes the pads hold.
int TranslateGamepadButtonM(int device, int button);
int TranslateGamepadAxisM(int device, int axis);
// A controller added or removed (true when the event was one of those).
bool Gamepad_HandleEvent(const SDL_Event& e);

// Registers the 21 built-ins, loads the mapping database and opens the
// devices (the engine's start-up hook).
void Platform_InitGamepadFunctions();
std::span<const BuiltinRow> GamepadBuiltinRows();
// Pads and mappings gone, SDL's controller subsystem shut (tests).
void Gamepads_Reset();

// The built-ins.
#define ZQ_PLATFORM_GAMEPAD_ROUTINES(X)                                                                      \
    X(F_GamepadIsSupported)                                                                                  \
    X(F_GamepadGetDeviceCount)                                                                               \
    X(F_GamepadIsConnected)                                                                                  \
    X(F_GamepadGetDescription)                                                                               \
    X(F_GamepadGetButtonThreshold)                                                                           \
    X(F_GamepadSetButtonThreshold)                                                                           \
    X(F_GamepadGetAxisDeadzone)                                                                              \
    X(F_GamepadSetAxisDeadzone)                                                                              \
    X(F_GamepadButtonCount)                                                                                  \
    X(F_GamepadButtonCheck)                                                                                  \
    X(F_GamepadButtonCheckPressed)                                                                           \
    X(F_GamepadButtonCheckReleased)                                                                          \
    X(F_GamepadButtonValue)                                                                                  \
    X(F_GamepadAxisCount)                                                                                    \
    X(F_GamepadAxisValue)                                                                                    \
    X(F_GamepadSetVibration)                                                                                 \
    X(F_GamepadAddHardwareMappingFromString)                                                                 \
    X(F_GamepadAddHardwareMappingFromFile)                                                                   \
    X(F_GamepadGetHardwareMappings)                                                                          \
    X(F_GamepadSetColour)
#define ZQ_GAMEPAD_DECLARE(name) BUILTIN(name);
ZQ_PLATFORM_GAMEPAD_ROUTINES(ZQ_GAMEPAD_DECLARE)
#undef ZQ_GAMEPAD_DECLARE
