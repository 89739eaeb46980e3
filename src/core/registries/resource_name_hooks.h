// What the named constants ask of the resource tables above the core: the
// index of a name in each table. Scripts resolve a name through the tables in
// the order of the fields below (the first table that has it answers), before
// the constants. The tables' modules sit at many heights above the core; the
// engine, which names them all, fills the table at start-up
// (Engine_InstallResourceNameHooks); an unset hook is a table with no names
// (-1), as in a program without that table's module.
#pragma once

#include "core/values/script.h"

struct ResourceNameHooks {
    int (*sprite)(const char* name) = nullptr;     // sprites
    int (*sound)(const char* name) = nullptr;      // audio (legacy sounds)
    int (*object)(const char* name) = nullptr;     // model/objects
    int (*audio)(const char* name) = nullptr;      // audio
    int (*background)(const char* name) = nullptr; // sprites
    int (*path)(const char* name) = nullptr;       // world/motion
    int (*font)(const char* name) = nullptr;       // sprites
    int (*timeline)(const char* name) = nullptr;   // model/objects
    int (*script)(const char* name) = Script_Find; // core's own
    int (*room)(const char* name) = nullptr;       // room
    int (*shader)(const char* name) = nullptr;     // render
};
extern ResourceNameHooks g_resourceNameHooks;
