// What script objects (core/values/object_base.h) ask of the script object
// runtime; the slots of their members' names come from the variable-name
// registry (core/values/variable_slot_hooks.h).
#pragma once

class ZQObjectBase;
struct RValue;

// Seams to the script object runtime, which fills them at start-up
// (VM_InstallObjectModelHooks). Each may be null: then no object has a
// "dispose" member.
struct ObjectHooks {
    // Property lookup through the prototype chain; `out` stays unset when the
    // object has no such property.
    void (*getProperty)(ZQObjectBase* object, RValue* out, const char* name);
    // Calls a callable value with the object as self and other: a
    // "dispose" member, and script_execute on a method or function object.
    // Unset, nothing is called and the result stays as it was.
    void (*callValue)(ZQObjectBase* self, RValue* result, RValue* function, int argc, RValue* args);
    // ToPrimitive of an object with a hint (0 number, 1 string), calling
    // valueOf and toString. Returns a conversion status; while unset,
    // objects cannot be converted (status 1).
    int (*toPrimitive)(ZQObjectBase* object, RValue& out, int hint);
    // Fetches the object's "toString" member (walking the prototype chain)
    // and, when it is callable, calls it with the object as self and no
    // arguments, leaving the call's result in *result (which starts
    // undefined; the printer appends a string result and releases it).
    // While unset, objects other than null print nothing.
    void (*toString)(ZQObjectBase* object, RValue* result);
};
extern ObjectHooks g_ObjectHooks;
