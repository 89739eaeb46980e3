// What a fuzz target that loaded a whole data file undoes before the next
// input: the rooms, the object types and timelines, and the code's binding
// to the file. A file with the collector flag starts the object runtime,
// whose objects belong to the collector; it never runs during an input, so
// they go with the rest (else every such input would keep thousands of them
// for good).
#pragma once

#include "core/values/collector.h"
#include "model/datafile/code_binding.h"
#include "model/objects/object_type.h"
#include "model/objects/timeline.h"
#include "room/room_table.h"
#include "vm/objects/garbage_collector.h"
#include "vm/objects/standard_objects.h"
#include "world/lifecycle/object_lists.h"

inline void UnloadGameData() {
    Room_Free();
    FINALIZE_Object_Lists();
    Object_Init();
    TimeLine_Init();
    Code_UnbindGameData();
    if (g_fJSGarbageCollection) {
        JS_ResetRuntime();
        Collector_FullCollect();
    }
}
