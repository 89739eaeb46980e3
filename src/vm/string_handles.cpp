// The string handles: a 4-byte string item on the value stack holds an index
// into this table, never a cut pointer, and is believed only where its cell
// is marked as a string (machine_stack.h). Index 0 is the missing string;
// freed indices are reused.
#include <vector>

#include "core/values/ref_string.h"
#include "vm/machine_stack.h"

namespace {

struct StringHandles {
    std::vector<RefString*> records{nullptr}; // entry 0: the missing string
    std::vector<uint32_t> free;
};
StringHandles g_strings;

} // namespace

uint32_t VMString_New(RefString* record) {
    if (record == nullptr) return 0;
    if (!g_strings.free.empty()) {
        uint32_t handle = g_strings.free.back();
        g_strings.free.pop_back();
        g_strings.records[handle] = record;
        return handle;
    }
    g_strings.records.push_back(record);
    return static_cast<uint32_t>(g_strings.records.size() - 1);
}

RefString* VMString_Peek(uint32_t handle) {
    return handle < g_strings.records.size() ? g_strings.records[handle] : nullptr;
}

RefString* VMString_Take(uint32_t handle) {
    if (handle == 0 || handle >= g_strings.records.size()) return nullptr;
    RefString* record = g_strings.records[handle];
    if (record == nullptr) return nullptr;
    g_strings.records[handle] = nullptr;
    g_strings.free.push_back(handle);
    return record;
}

void VMString_Release(uint32_t handle) {
    if (RefString* record = VMString_Take(handle)) record->Dec();
}

// With no frame running no stack holds a handle: any left is released.
void VM_ReleaseStrayStrings() {
    for (size_t h = 1; h < g_strings.records.size(); ++h)
        if (g_strings.records[h] != nullptr) g_strings.records[h]->Dec();
    g_strings.records.assign(1, nullptr);
    g_strings.free.clear();
}
