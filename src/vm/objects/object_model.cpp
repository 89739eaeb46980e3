// The object runtime's hooks into the core and the library (see object_model.h).
#include "vm/objects/object_model.h"

#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/object_hooks.h"
#include "core/values/value_text.h"
#include "core/values/variable_hooks.h"
#include "core/values/variables.h"
#include "model/instances/instance.h"
#include "vm/calls.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/reentry_guard.h"

namespace {

// The printer's toString call: the result starts undefined and is left so
// when the object has no callable toString.
void ObjectToString(ZQObjectBase* object, RValue* result) {
    RValue method;
    method.v64 = 0;
    method.flags = 0;
    method.kind = VALUE_UNSET;
    if (F_JS_Object_Get(object, &method, "toString") == JS_CONVERT_DONE && method.Kind() == VALUE_OBJECT &&
        JS_IsCallable_Object(method.pObj)) {
        ReentryGuard guard;
        if (guard.Admitted())
            Call_ScriptRef(object, result, static_cast<CScriptRef*>(method.pObj), 0, nullptr);
    }
    FREE_RValue(&method);
}

// Chain lookup without a getter call; the caller owns (and frees) the copy.
void GetProperty(ZQObjectBase* object, RValue* out, const char* name) {
    RValue found;
    JS_GetProperty(object, &found, name);
    if (found.Kind() == VALUE_UNSET) {
        *out = found;
        return;
    }
    COPY_RValue(out, &found);
}

void AccessorGet(ZQObjectBase* object, RValue* out, RValue* descriptor) {
    ReentryGuard guard;
    if (guard.Admitted()) Call_Accessor_Get(object, out, descriptor);
}

void AccessorSet(ZQObjectBase* object, RValue* in, RValue* descriptor) {
    ReentryGuard guard;
    if (guard.Admitted()) Call_Accessor_Set(object, in, descriptor);
}

} // namespace

void VM_InstallObjectModelHooks() {
    g_ObjectHooks.toPrimitive = F_JS_Object_DefaultValue;
    g_ObjectHooks.toString = ObjectToString;
    g_ObjectHooks.getProperty = GetProperty;
    g_ObjectHooks.callValue = VM_CallValueHook;
    g_VariableHooks.accessorGet = AccessorGet;
    g_VariableHooks.accessorSet = AccessorSet;
}
