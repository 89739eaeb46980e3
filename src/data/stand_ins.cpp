// Answers for the data-structure services that other modules provide and
// that do not exist yet: the secure map files (their built-ins do nothing).
// A module that is built removes its own definitions here.
#include "data/ds_map.h"

void F_DsMapSecureSave(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_DsMapSecureLoad(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_DsMapSecureLoadBuffer(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_DsMapSecureSaveBuffer(RValue&, CInstance*, CInstance*, int, RValue*) {}
