// What the collector's shared part asks of the collection in src/vm/objects: the
// thread that releases the variables of swept objects, and the reset of the
// hand-over state. The vm fills these at start-up (VM_InstallCollectorHooks);
// unset, there is no thread and swept objects are released on the main
// thread.
#pragma once

struct CollectorHooks {
    void (*startThread)() = nullptr;
    void (*endThread)() = nullptr;
    void (*reset)() = nullptr;
};
extern CollectorHooks g_collectorHooks;

// Starts the release thread once (the data file's header asked for the collector).
inline void StartGCThread() {
    if (g_collectorHooks.startThread != nullptr) g_collectorHooks.startThread();
}
// Stops the release thread and joins it, after it has finished the objects it
// was given; does nothing when none runs.
inline void EndGCThread() {
    if (g_collectorHooks.endThread != nullptr) g_collectorHooks.endThread();
}
