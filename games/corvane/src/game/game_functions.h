// The game's compiled scripts and events, declared from the code list of
// game_tables.h. Each is defined in a file of its own named after it
// (scripts take a result and arguments, events only self and other).
#pragma once

#include "core/values/zq_rvalue.h"
#include "game/game_tables.h"

class CInstance;

#define GAME_DECLARE_SCRIPT(name)                                                                            \
    ZQRValue& vtl_Script_##name(CInstance* self, CInstance* other, ZQRValue& result, int argc,               \
                                ZQRValue** args);
#define GAME_DECLARE_EVENT(name) void vtl_Object_##name(CInstance* self, CInstance* other);
GAME_CODE(GAME_DECLARE_SCRIPT, GAME_DECLARE_EVENT)
#undef GAME_DECLARE_SCRIPT
#undef GAME_DECLARE_EVENT
