// The per-event object lists and the collision pairs the step's passes walk.
// Their tables are declared with the object types the lists are built from:
// model/objects/object_type.h.
#pragma once

// Builds the per-event lists and the collision pairs (game start, and after
// object types change at run time).
void Create_Object_Lists();
// Frees the lists and the pairs.
void FINALIZE_Object_Lists();
