// What script objects (core/values/object_base.h) and the script object
// runtime ask of the variable-name registry: the slot a member's name has.
#pragma once

class ZQObjectBase;

// The variable-name registry (core/values/variable_names.h) fills these as
// the data file names the variables (Code_Variable_Init), not at start-up:
// until then no name has a slot, and the object runtime's paths that skip
// the lookup of a name no object can hold stand aside. While unset, no name
// has a slot.
struct VariableSlotHooks {
    // Slot of a variable name for this object, or -1 when the name is unknown.
    int (*findSlot)(ZQObjectBase* object, const char* name);
    // The same, registering an unknown name.
    int (*findAllocSlot)(ZQObjectBase* object, const char* name);
};
extern VariableSlotHooks g_variableSlotHooks;
