// The joystick event pass of the step. Answered by the library's stand-ins
// (src/library/stand_ins.cpp) until gamepad events land.
#pragma once

void HandleJoystick();
