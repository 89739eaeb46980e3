// What the profile regions (core/base/profile.h) ask of the profiler in the
// debugger link (io/profiler.h), which fills it; unset, a region
// records nothing.
#pragma once

struct ProfileHooks {
    void (*push)(int kind, int id) = nullptr;
    void (*pop)() = nullptr;
};
extern ProfileHooks g_ProfileHooks;
