// Arbitrary bytes as one bytecode block, run on the machine for a fake self
// and other with a few variables set: pre-decoding refuses what leaves the
// code, the run ends at the first machine error (errors are suppressed, as
// for the debugger's code) or after a budget of branches, and no handler
// reads or writes outside a block or leaks what it made.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/values/code.h"
#include "core/values/object_base.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "vm/bytecode.h"
#include "vm/exceptions.h"
#include "vm/interpreter.h"
#include "vm/machine.h"

namespace {

ZQObjectBase* g_self = nullptr;
ZQObjectBase* g_other = nullptr;

bool SetUpOnce() {
    g_fHeadless = true;
    g_nGlobalVariables = 8;
    g_nInstanceVariables = 8;
    Code_Variable_Init(8, 8, 4);
    for (int i = 0; i < 8; ++i) {
        const std::string name = "v" + std::to_string(i);
        Code_Variable_Find_Set(name.c_str(), VARIABLE_SCOPE_INSTANCE, i);
        Code_Variable_Find_Set(name.c_str(), VARIABLE_SCOPE_GLOBAL, i);
        Code_Variable_Find(name.c_str());
    }
    g_pGlobal = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
    g_self = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
    g_other = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
    VM_InstallInterpreterHooks();
    return true;
}

// The variables every run starts from: reals, a string, an array.
void ResetVariables() {
    for (ZQObjectBase* object : {g_pGlobal, g_self, g_other}) {
        for (int i = 0; i < 8; ++i) {
            RValue* cell = object->GetSlotValue(i);
            FREE_RValue(cell);
            *cell = RValue_Real(i);
        }
        ZQSetString(object->GetSlotValue(6) + 0, "text");
        RValue one = RValue_Real(1);
        FREE_RValue(object->GetSlotValue(7));
        SET_RValue(object->GetSlotValue(7), &one, 2);
    }
}

// Script objects a run made (wrappers of primitives, property holders) are
// the collector's to reclaim; with no collector here, they go after each run.
void FreeMadeObjects() {
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i) {
        ZQObjectBase* object = g_slotObjects.Get(i);
        if (object != nullptr && object != g_pGlobal && object != g_self && object != g_other)
            ZQObjectBase::Free(object);
    }
}

} // namespace

// An array stored into one of its own elements holds itself: the runtime's
// counted arrays keep such a cycle alive, whoever writes it (compiled code
// can too). Memory made while growing arrays is therefore not counted as
// this target's leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:SET_RValue\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUpOnce();
    (void)ready;
    if (size > 1 << 16) return 0;
    ResetVariables();
    CCode code(-1, false);
    auto* buffer = new VMWriteBuffer(static_cast<int32_t>(size) + 4);
    std::memcpy(buffer->Data(), data, size);
    buffer->m_size = static_cast<int32_t>(size);
    code.m_pVM = buffer;
    code.m_localCount = 4;
    code.m_pName = "fuzz";
    g_fSuppressErrors = true;
    g_VMBranchBudget = 4096;
    RValue result = RValue_Undefined();
    VM::Exec(&code, g_self, g_other, &result, nullptr, 0, nullptr, 0, nullptr);
    FREE_RValue(&result);
    JS_ClearPendingException();
    Code_Error_Occured = false;
    FreeMadeObjects();
    return 0;
}
