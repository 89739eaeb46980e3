// The script objects' garbage collector as the engine drives it: one
// increment per step, a full collection at a room change. Answered by the
// vm's stand-ins (src/vm/stand_ins.cpp) until the collector lands.
#pragma once

// One increment of the generational collector.
void DoGenerationalGC();
void Collector_FullCollect();
