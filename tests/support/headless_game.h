// The smallest game a headless run plays to its end: a header whose room
// order names one room, and that room with creation code 0. A headless run
// ends with status 0 once the first room's creation code has run, which in
// a file without code is at once.
#pragma once

#include <cstdint>

#include "game_data_writer.h"
#include "header_chunk.h"
#include "room_chunk.h"

// `firstRoom` may name a room that is not there; chunks the test adds go
// after the room's.
inline wad::GameDataWriter HeadlessGame(int32_t firstRoom = 0) {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.roomOrder = {firstRoom};
    wad::WriteHeader(w, header);
    wad::RoomFields room;
    room.code = 0;
    wad::WriteRooms(w, {room});
    return w;
}
