// The GL driver stays loaded for the whole of a test program that opens SDL
// GL windows. Closing SDL's video unloads the driver when nothing else in the
// process holds it, and the driver's own once-only set-up blocks are then
// reported as leaks by LeakSanitizer at exit; a program that keeps the driver
// mapped, as the running game does, never sees that.
#pragma once

// Registers, once per program whatever the number of calls, a test
// environment that opens one hidden SDL GL window before the first test and
// pins every library that opening loaded, so that no later close unloads
// them. Returns true; call it from a namespace-scope initialiser of a test
// file of each program that opens SDL GL windows.
bool KeepGLDriverLoaded();
