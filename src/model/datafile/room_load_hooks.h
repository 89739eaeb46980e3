// What reading the data file hands on to the room module above it: the
// header's instance and tile id counters and room order, and the cameras'
// reset before a file of the newer generation is read. Filled by the room
// module (Room_InstallRoomLoadHooks); unset, nothing is handed on, as in a
// game without rooms.
#pragma once

class ImageReader;

struct RoomLoadHooks {
    void (*setMaxId)(int id) = nullptr;
    void (*setMaxTileId)(int id) = nullptr;
    void (*loadOrder)(ImageReader& header, int version) = nullptr;
    void (*resetCameras)() = nullptr;
};
extern RoomLoadHooks g_roomLoadHooks;

inline void GameLoad_SetMaxId(int id) {
    if (g_roomLoadHooks.setMaxId != nullptr) g_roomLoadHooks.setMaxId(id);
}
inline void GameLoad_SetMaxTileId(int id) {
    if (g_roomLoadHooks.setMaxTileId != nullptr) g_roomLoadHooks.setMaxTileId(id);
}
inline void GameLoad_RoomOrder(ImageReader& header, int version) {
    if (g_roomLoadHooks.loadOrder != nullptr) g_roomLoadHooks.loadOrder(header, version);
}
inline void GameLoad_ResetCameras() {
    if (g_roomLoadHooks.resetCameras != nullptr) g_roomLoadHooks.resetCameras();
}
