// The debugger link as the engine uses it: started once, serviced once per
// frame, and asked whether the run waits for it before the first room.
// Answered by io's stand-ins (src/io/stand_ins.cpp) until the link lands.
#pragma once

void Debug_InitRemoteInterface();
// Services the debugger link once per frame.
void TickDebugger();
// True when the run waits for the debugger before entering its first room.
bool Debugger_WaitsForConnection();
// Whether a remote debugger is connected; while it is, a modal dialog runs
// between starting and stopping the background loop that keeps serving the
// link while the main thread waits.
bool DebuggerIsConnected();
void DebuggerRunBackgroundMessageLoop();
void DebuggerStopBackgroundMessageLoop();
