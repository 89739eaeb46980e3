// Stand-ins for the bytecode interpreter and the script object runtime, until
// the module is built: each accepts its call and does nothing, or answers
// "none" (or succeeds where the caller would otherwise stop). The module
// deletes each stand-in as it defines the real function; the build refuses a
// function defined both here and in the module (tools/check_duplicates.sh).
#include "core/function_table.h"
#include "core/rvalue.h"
#include "library/library_builtins.h"
#include "vm/garbage_collector.h"
#include "vm/interpreter.h"
#include "vm/runtime_hooks.h"

// ---- asked for through vm/runtime_hooks.h

void InitJavaScriptFunctions() {}

// ---- asked for by the engine (vm/interpreter.h, vm/garbage_collector.h)

void VM_Init() {}

void VM_Quit() {}

void Collector_FullCollect() {}

void DoGenerationalGC() {}

// ---- built-in rows the library registers (library/library_builtins.h)

// Placeholder until the bytecode interpreter lands: with no interpreter
// running there are no call-stack entries, so debug_get_callstack answers an
// empty array.
namespace {

void F_VMGetCallStack(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.pRefArray = ARRAY_RefAlloc(&r);
    r.flags = 0;
    r.kind = r.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
}

const LibraryBuiltinRow kVM[] = {
    {"debug_get_callstack", F_VMGetCallStack},
};

} // namespace

std::span<const LibraryBuiltinRow> VMBuiltins() {
    return kVM;
}
