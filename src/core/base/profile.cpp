// The profiler's switch and hooks (see profile.h).
#include "core/base/profile.h"

bool g_bProfile = false;
int64_t g_ProfileCodeTime = 0;

void Profile_Reset() {
    g_bProfile = false;
    g_ProfileCodeTime = 0;
    g_ProfileHooks = ProfileHooks{};
}
