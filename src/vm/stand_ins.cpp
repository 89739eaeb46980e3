// Stand-ins for the bytecode interpreter and the script object runtime, until
// the module is built: each accepts its call and does nothing, or answers
// "none" (or succeeds where the caller would otherwise stop). The module
// deletes each stand-in as it defines the real function; the build refuses a
// function defined both here and in the module (tools/check_duplicates.sh).
#include <span>
#include <string>

#include "core/registries/function_table.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/rvalue.h"
#include "library/builtin_family_hooks.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/handlers.h"
#include "vm/interpreter.h"
#include "vm/properties.h"
#include "vm/runtime_hooks.h"
#include "vm/standard_objects.h"

// ---- the machine's handlers of with-blocks and break words (vm/handlers.h):
// a with-block ends the frame with a machine error; a break word does nothing
// (no debugger exists to stop at it).

VM_HANDLER(DoPushEnv) {
    (void)word;
    (void)operand;
    VM_Error(exec, "DoPushEnv :: Execution Error - with-blocks are not run by this machine");
    return sp;
}

VM_HANDLER(DoPopEnv) {
    (void)word;
    (void)operand;
    VM_Error(exec, "DoPopEnv :: Execution Error - with-blocks are not run by this machine");
    return sp;
}

VM_HANDLER(DoBreak) {
    (void)word;
    (void)operand;
    (void)exec;
    return sp;
}

// ---- asked for by the object runtime (vm/calls.h, vm/exceptions.h): the
// accessor calls (through the real Call_ScriptRef) and the native throwers.

namespace {

// The function in slot `slot` of an accessor descriptor: null when the slot
// is unset or empty; `given` tells whether the slot was set at all.
CScriptRef* AccessorFunction(RValue* descriptor, int slot, bool* given) {
    *given = false;
    if (descriptor->Kind() != VALUE_OBJECT || descriptor->pObj == nullptr ||
        descriptor->pObj->m_kind != OBJECT_KIND_ACCESSOR)
        return nullptr;
    RValue* function = descriptor->pObj->GetSlotValue(slot);
    if (function == nullptr || function->Kind() == VALUE_UNSET) return nullptr;
    *given = true;
    if (function->pObj == nullptr || function->pObj->m_kind != OBJECT_KIND_SCRIPTREF) return nullptr;
    return static_cast<CScriptRef*>(function->pObj);
}

} // namespace

void Call_Accessor_Get(ZQObjectBase* self, RValue* out, RValue* descriptor) {
    bool given = false;
    CScriptRef* getter = AccessorFunction(descriptor, 0, &given);
    if (!given) {
        if (descriptor->Kind() == VALUE_OBJECT && descriptor->pObj != nullptr &&
            descriptor->pObj->m_kind == OBJECT_KIND_ACCESSOR) {
            FREE_RValue(out);
        }
        return;
    }
    if (getter != nullptr) Call_ScriptRef(self, out, getter, 0, nullptr);
}

void Call_Accessor_Set(ZQObjectBase* self, RValue* value, RValue* descriptor) {
    bool given = false;
    CScriptRef* setter = AccessorFunction(descriptor, 1, &given);
    if (setter == nullptr) return;
    RValue discarded = RValue_Undefined();
    Call_ScriptRef(self, &discarded, setter, 1, value);
    FREE_RValue(&discarded);
}

// ---- built-in rows the library registers (library/builtin_family_hooks.h)

// Placeholder until the bytecode interpreter lands: with no interpreter
// running there are no call-stack entries, so debug_get_callstack answers an
// empty array.
namespace {

BUILTIN(F_VMGetCallStack) {
    result.pRefArray = ARRAY_RefAlloc(&result);
    result.flags = 0;
    result.kind = result.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
}

const LibraryBuiltinRow kVM[] = {
    {"debug_get_callstack", F_VMGetCallStack},
};

} // namespace

void VM_InstallBuiltinFamilyHooks() {
    g_builtinFamilyHooks.vm = [] { return std::span<const LibraryBuiltinRow>(kVM); };
}

// ---- what the standard objects' own modules bring (vm/standard_objects.h):
// until each is built its object carries no methods.

std::span<const JS_MethodRow> JS_ArrayPrototypeMethods() {
    return {};
}
std::span<const JS_MethodRow> JS_ArrayConstructorMethods() {
    return {};
}
std::span<const JS_MethodRow> JS_StringPrototypeMethods() {
    return {};
}
std::span<const JS_MethodRow> JS_StringConstructorMethods() {
    return {};
}

// ---- asked for by the hook table (vm/runtime_hooks.h): "@@script_ref@@"
// comes with the function objects; until then the result stays as the
// caller made it.
BUILTIN(F_JSScriptRef) {}
