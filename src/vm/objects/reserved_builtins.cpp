// The reserved-name built-ins' registration: one table, in the order their
// ids follow, each row flagged 1.
#include "vm/objects/reserved_builtins.h"

#include "vm/objects/function_objects.h"
#include "vm/objects/operators.h"
#include "vm/objects/property_iterator.h"
#include "vm/objects/standard_objects.h"

namespace {

// Each name here is a reserved hook that compiled code calls through the built-in table. Its id
// comes from its place in this array, so inserting or moving a row changes the ids of every row
// after it. "$ERROR", "ERROR" and "testFailed" are three names for the one routine F_JSError.
const BuiltinRow kHooks[] = {
    {"$ERROR", 1, F_JSError, true},
    {"ERROR", 1, F_JSError, true},
    {"testFailed", 1, F_JSError, true},
    {"@@typeof@@", 1, F_JSTypeof, true},
    {"@@new@@", 1, F_JSNew, true},
    {"@@delete@@", 1, F_JSDelete, true},
    {"@@try_hook@@", 2, F_JSTryHook, true},
    {"@@try_unhook@@", 0, F_JSTryUnHook, true},
    {"@@throw@@", 1, F_JSThrow, true},
    {"@@finish_catch@@", 0, F_JSFinishCatch, true},
    {"@@finish_finally@@", 0, F_JSFinishFinally, true},
    {"@@script_ref@@", 0, F_JSScriptRef, true},
    {"@@instanceof@@", 2, F_JSInstanceOf, true},
    {"@@This@@", 0, F_JSThis, true},
    {"@@Null@@", 0, F_JSNull, true},
    {"@@Other@@", 0, F_JSOther, true},
    {"@@GlobalScope@@", 0, F_JSGlobalScope, true},
    {"@@NewVTLArray@@", 0, F_NewVTLArray, true},
    {"@@NewArray@@", 0, F_JSNewArray, true},
    {"@@NewObject@@", 0, F_JSNewObject, true},
    {"@@NewProperty@@", 0, F_JSNewProperty, true},
    {"@@ForInIterator@@", 0, F_JSForInIterator, true},
    {"@@ForInIteratorGetNext@@", 0, F_JSForInIteratorGetNext, true},
    {"@@ForInIteratorDelete@@", 0, F_JSForInIteratorDelete, true},
};

} // namespace

void InitJavaScriptFunctions() {
    // The whole array is handed over at once, so the rows are registered together and keep the
    // array's order.
    Function_AddRows(kHooks);
}
