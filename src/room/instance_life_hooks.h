// What rooms ask of the instances' life: destroying an instance and running
// one of its events. The lifecycle fills these at start-up
// (Lifecycle_InstallInstanceLifeHooks, src/world/lifecycle/instance_life.cpp);
// unset, nothing is destroyed and no event runs, as in a game without scripts.
#pragma once

class CInstance;

struct InstanceLifeHooks {
    void (*destroy)(CInstance* instance, bool runDestroyEvent) = nullptr;
    void (*performEvent)(CInstance* self, CInstance* other, int type, int subtype) = nullptr;
};
extern InstanceLifeHooks g_instanceLifeHooks;

// Destroys the instance (its Destroy event first when asked), marking it for
// removal (DoDestroy).
inline void Room_DestroyInstance(CInstance* instance, bool runDestroyEvent) {
    if (g_instanceLifeHooks.destroy) g_instanceLifeHooks.destroy(instance, runDestroyEvent);
}
// Runs the event of self's object with `other` as the other instance
// (Perform_Event).
inline void Room_PerformEvent(CInstance* self, CInstance* other, int type, int subtype) {
    if (g_instanceLifeHooks.performEvent) g_instanceLifeHooks.performEvent(self, other, type, subtype);
}
