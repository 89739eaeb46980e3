// What saved games ask of the engine above them: the run-time room list, one
// slot per room index. Filled by the engine (Engine_InstallRunRoomListHooks);
// unset, there are no run-time rooms and a replacing list is simply deleted.
#pragma once

#include <vector>

class CRoom;

struct RunRoomListHooks {
    int (*count)() = nullptr;
    CRoom* (*at)(int index) = nullptr;
    // Deletes every room of the list and takes `rooms` (and their ownership)
    // as the new list; `rooms` is left empty.
    void (*replace)(std::vector<CRoom*>& rooms) = nullptr;
};
extern RunRoomListHooks g_runRoomListHooks;

inline int SavedGame_RoomCount() {
    return g_runRoomListHooks.count ? g_runRoomListHooks.count() : 0;
}
inline CRoom* SavedGame_RoomAt(int index) {
    return g_runRoomListHooks.at ? g_runRoomListHooks.at(index) : nullptr;
}
