// The refusal of a request beyond the allocation bound of built-ins.
#include "core/base/script_allocation.h"

#include <cstdio>

#include "core/base/error.h"

void ScriptAllocation_Refuse(const char* builtin, const char* what, int64_t count, int64_t itemBytes) {
    char message[256];
    // The product may pass 64 bits only for counts no caller can form; it is
    // shown as the request's size, so a wide type keeps it exact.
    const long double bytes = static_cast<long double>(count) * static_cast<long double>(itemBytes);
    std::snprintf(message, sizeof message,
                  "%s : %s of %lld is refused (%.0Lf bytes; a built-in may allocate at most %lld)", builtin,
                  what, static_cast<long long>(count), bytes, static_cast<long long>(kScriptAllocationBytes));
    Error_Show_Action(message, false);
}
