// What instances ask of the script object runtime (src/vm/objects): when the data
// file asks for the runtime, every new instance carries an accessor property
// for each built-in variable that belongs to instances rather than to the
// engine object. The runtime fills this at start-up
// (VM_InstallInstanceObjectHooks); unset, instances carry none, as in a game
// without the runtime.
#pragma once

class CInstance;

struct InstanceObjectHooks {
    void (*addBuiltinAccessors)(CInstance* instance) = nullptr;
};
extern InstanceObjectHooks g_instanceObjectHooks;
