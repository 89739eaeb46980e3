// What the variables (core/values/variables.h) ask of the script object
// runtime above them.
#pragma once

class ZQObjectBase;
struct RValue;

// Property-descriptor access of the script object runtime (null until the
// runtime installs its hooks: no descriptor is then read or written).
struct VariableHooks {
    void (*accessorGet)(ZQObjectBase* object, RValue* out, RValue* descriptor);
    void (*accessorSet)(ZQObjectBase* object, RValue* in, RValue* descriptor);
};
extern VariableHooks g_VariableHooks;
