// The reserved-name built-ins' registration: one table, in the order their
// ids follow, each row flagged 1.
#include "vm/objects/reserved_builtins.h"

#include "vm/objects/function_objects.h"
#include "vm/objects/operators.h"
#include "vm/objects/property_iterator.h"
#include "vm/objects/standard_objects.h"

namespace {

struct HookRow {
    const char* name;
    TRoutine routine;
    int argc;
};

const HookRow kHooks[] = {
    {"$ERROR", F_JSError, 1},
    {"ERROR", F_JSError, 1},
    {"testFailed", F_JSError, 1},
    {"@@typeof@@", F_JSTypeof, 1},
    {"@@new@@", F_JSNew, 1},
    {"@@delete@@", F_JSDelete, 1},
    {"@@try_hook@@", F_JSTryHook, 2},
    {"@@try_unhook@@", F_JSTryUnHook, 0},
    {"@@throw@@", F_JSThrow, 1},
    {"@@finish_catch@@", F_JSFinishCatch, 0},
    {"@@finish_finally@@", F_JSFinishFinally, 0},
    {"@@script_ref@@", F_JSScriptRef, 0},
    {"@@instanceof@@", F_JSInstanceOf, 2},
    {"@@This@@", F_JSThis, 0},
    {"@@Null@@", F_JSNull, 0},
    {"@@Other@@", F_JSOther, 0},
    {"@@GlobalScope@@", F_JSGlobalScope, 0},
    {"@@NewVTLArray@@", F_NewVTLArray, 0},
    {"@@NewArray@@", F_JSNewArray, 0},
    {"@@NewObject@@", F_JSNewObject, 0},
    {"@@NewProperty@@", F_JSNewProperty, 0},
    {"@@ForInIterator@@", F_JSForInIterator, 0},
    {"@@ForInIteratorGetNext@@", F_JSForInIteratorGetNext, 0},
    {"@@ForInIteratorDelete@@", F_JSForInIteratorDelete, 0},
};

} // namespace

void InitJavaScriptFunctions() {
    for (const HookRow& row : kHooks) Function_Add(row.name, row.routine, row.argc, true);
}
