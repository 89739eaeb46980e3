// The object runtime's answers to the core: ToPrimitive of objects, the
// toString call of the value printer, property lookup for the "dispose"
// member, and the getter and setter calls of property descriptors found in
// scopes.
#pragma once

// Fills g_ObjectHooks (core/values/object_hooks.h; its call of callable
// values is Call_RValue) and g_VariableHooks.accessorGet/accessorSet.
void VM_InstallObjectModelHooks();
