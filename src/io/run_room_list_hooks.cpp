// The run room list hooks (io/run_room_list_hooks.h), empty until their owner fills them.
#include "io/run_room_list_hooks.h"

RunRoomListHooks g_runRoomListHooks;
