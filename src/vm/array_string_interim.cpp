// Array.prototype's record and the unimplemented-function thrower until the
// object runtime's set-up, which makes the standard objects, defines them
// with the others.
#include "core/registries/function_table.h"
#include "vm/array_object.h"
#include "vm/exceptions.h"

ZQObjectBase* JS_Standard_Builtin_Array_Prototype = nullptr;

// Script functions the runtime does not offer (match, search, the locale
// case forms) throw this.
BUILTIN(JS_Global_unimplemented) {
    (void)result;
    (void)self;
    (void)other;
    (void)argc;
    (void)args;
    JSThrowReferenceError("unimplemented function");
}
