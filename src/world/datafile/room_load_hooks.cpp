// The room load hooks (world/datafile/room_load_hooks.h), empty until the owner fills them.
#include "world/datafile/room_load_hooks.h"

RoomLoadHooks g_roomLoadHooks;
