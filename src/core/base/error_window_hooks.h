// The platform's modal error window (blocking; skipped by headless runs),
// as the error path and the loaders' warnings reach it. Filled by the
// platform (Platform_InstallMessageHooks); unset, as without a window,
// showing counts as shown.
#pragma once

struct ErrorWindowHooks {
    void (*show)(const char* text);
};
extern ErrorWindowHooks g_errorWindowHooks;
