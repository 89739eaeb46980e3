// The scripts' side of the virtual keys (platform/virtual_keys.h): adding a
// rectangle that acts as a key, deleting it, showing and hiding it. Scripts
// know a slot by its index plus 1.
#include "core/base/error.h"
#include "core/values/arguments.h"
#include "platform/platform_builtins.h"
#include "platform/virtual_keys.h"

namespace {

// The slot a handle names, or null (reported) for a handle outside 1 to 128
// or a table not made yet.
SVirtualKeyDef* SlotOfHandle(const RValue* args) {
    const int handle = ZQGetInt32(args, 0);
    if (handle < 1 || handle > kVirtualKeySlots || g_pVirtualKeys == nullptr || handle > g_NumSoftwareKeys) {
        Error_Show_Action("Illegal virtual key handle", false);
        return nullptr;
    }
    return &g_pVirtualKeys[handle - 1];
}

} // namespace

// -1 when every slot is taken; the arguments are read only for a free slot.
BUILTIN(F_IO_AddVirtualKey) {
    ZQSetResultReal(result, -1);
    SVirtualKeyDef* slot = AllocateVirtualKey();
    if (slot == nullptr) return;
    slot->x = ZQGetInt32(args, 0);
    slot->y = ZQGetInt32(args, 1);
    slot->w = ZQGetInt32(args, 2);
    slot->h = ZQGetInt32(args, 3);
    slot->key = ZQGetInt32(args, 4);
    // Wrapping sums, as 32-bit edges: a huge width must not be undefined.
    slot->right = static_cast<int32_t>(static_cast<uint32_t>(slot->x) + static_cast<uint32_t>(slot->w));
    slot->bottom = static_cast<int32_t>(static_cast<uint32_t>(slot->y) + static_cast<uint32_t>(slot->h));
    slot->u = 0;
    slot->v = 0;
    slot->button = 0;
    slot->flags = kVirtualKeyActive;
    ZQSetResultReal(result, slot->index + 1);
}

BUILTIN(F_IO_DeleteVirtualKey) {
    if (SVirtualKeyDef* slot = SlotOfHandle(args)) FreeVirtualKey(slot);
}

BUILTIN(F_IO_ShowVirtualKey) {
    if (SVirtualKeyDef* slot = SlotOfHandle(args)) slot->flags |= kVirtualKeyVisible;
}

BUILTIN(F_IO_HideVirtualKey) {
    if (SVirtualKeyDef* slot = SlotOfHandle(args)) slot->flags &= static_cast<uint16_t>(~kVirtualKeyVisible);
}
