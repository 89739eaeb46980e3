// The room load hooks (model/datafile/room_load_hooks.h), empty until the owner fills them.
#include "model/datafile/room_load_hooks.h"

RoomLoadHooks g_roomLoadHooks;
