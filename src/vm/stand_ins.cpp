// Stand-ins for the bytecode interpreter and the script object runtime, until
// the module is built: each accepts its call and does nothing, or answers
// "none" (or succeeds where the caller would otherwise stop). The module
// deletes each stand-in as it defines the real function; the build refuses a
// function defined both here and in the module (tools/check_duplicates.sh).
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
#include "vm/runtime_hooks.h"

// ---- the machine's break words: nothing stops at one (no debugger exists).

VM_HANDLER(DoBreak) {
    (void)word;
    (void)operand;
    (void)exec;
    return sp;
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
