// The script-object collector as the engine drives it: one generational
// collection per step, a full collection at game end, and the thread that
// releases the variables of swept objects. With the collector off (the
// header's flag) every entry point returns at once.
#pragma once

#include <cstdint>

class ZQObjectBase;

// One step's collection: collects g_GenToCollect, then chooses the next.
void DoGenerationalGC();
// Collects one generation (0 to 3; anything else does nothing). `frame` is
// the step counter.
void MarkAndSweepGen(int generation, int64_t frame);
// A full collection from every root. With an object given it only marks and
// answers whether that object is unreachable; without, it releases every
// unreachable object (false).
bool MarkAndSweep(ZQObjectBase* object);
// The game end's full collection.
void Collector_FullCollect();

// Objects a native holder keeps by a plain pointer (a property-name
// iterator's object, which may be a wrapper nothing else holds): every
// collection keeps a pinned object and what it reaches, as it keeps what
// the running frames hold. Pins are counted. Only while the collector is on
// does Pin pin (true); an Unpin without its Pin does nothing.
bool Collector_Pin(ZQObjectBase* object);
void Collector_Unpin(ZQObjectBase* object);

// Waits for the release thread to finish what it was given and takes back the
// objects and variable cells it released (and releases, on this thread, the
// strings and arrays they held). Collections do this first; tests call it to
// see a collection's result.
void Collector_TakeBackReleased();
// Whether the release thread runs.
bool Collector_ThreadRunning();

// The end of a run: every script object is released, whether the collector
// ran or not (the standard objects, the global object, function objects,
// locals), without running dispose functions: no script runs any more.
// Instances are left to their rooms' finalisers, which run first.
void FINALIZE_Script_Objects();

// Fills core's collector hooks (the thread and the hand-over's reset).
void VM_InstallCollectorHooks();
