// Room and game control requested by scripts, and the other small game
// built-ins: saved-game requests, transition stubs and sleep. Every request
// only records the pending change (New_Room); the main loop acts on the last
// one after the step, so script code after the request still runs.
#include "world/builtins/room_control.h"

#include <cstdio>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/os/timing.h"
#include "core/settings/run_globals.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "room/room_table.h"
#include "world/builtins/saved_game_hooks.h"
#include "world/builtins/screenshot_hooks.h"

namespace {

// A room that does not exist ends the game after the report.
void RequestRoom(int room) {
    New_Room = room;
    Transition_Kind = 0;
    if (Room_Exists(room)) return;
    char message[96];
    std::snprintf(message, sizeof(message), "Unexisting room number: %d", room);
    Error_Show_Action(message, true);
    New_Room = ROOM_ABORTGAME;
}

} // namespace

void Command_GotoRoom(int room, int) {
    RequestRoom(room);
}

void Command_PreviousRoom(int) {
    if (Current_Room == Room_First()) {
        Error_Show_Action("Moving to previous room before the first room.", true);
        New_Room = ROOM_ABORTGAME;
        return;
    }
    RequestRoom(Room_Previous(Current_Room));
}

void Command_NextRoom(int) {
    if (Current_Room == Room_Last()) {
        Error_Show_Action("Moving to next room after the last room.", true);
        New_Room = ROOM_ABORTGAME;
        return;
    }
    RequestRoom(Room_Next(Current_Room));
}

void Command_CurrentRoom(int) {
    RequestRoom(Current_Room);
}

void Command_EndGame() {
    New_Room = ROOM_ENDGAME;
}

void Command_RestartGame() {
    New_Room = ROOM_RESTARTGAME;
}

void Command_ScreenShot(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        Error_Show_Action("Trying to save screen to empty image file name.", false);
        return;
    }
    if (g_screenshotHooks.save != nullptr) g_screenshotHooks.save(name);
}

void ZQVTL_room_goto_previous() {
    Command_PreviousRoom();
}
void ZQVTL_room_goto_next() {
    Command_NextRoom();
}
void ZQVTL_room_restart() {
    Command_CurrentRoom();
}
void ZQVTL_game_end() {
    Command_EndGame();
}
void ZQVTL_game_restart() {
    Command_RestartGame();
}

// ---------------------------------------------------------------------------
// Built-ins.

namespace {

BUILTIN(F_RoomGoto) {
    Command_GotoRoom(ZQGetInt32(args, 0));
}
BUILTIN(F_RoomGotoPrevious) {
    Command_PreviousRoom();
}
BUILTIN(F_RoomGotoNext) {
    Command_NextRoom();
}
BUILTIN(F_RoomRestart) {
    Command_CurrentRoom();
}

// Neighbours in the room order without any report; the order wraps round,
// so the first room's previous and the last room's next are asked for here.
BUILTIN(F_RoomPrevious) {
    const int room = ZQGetInt32(args, 0);
    ZQSetResultReal(result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}
BUILTIN(F_RoomNext) {
    const int room = ZQGetInt32(args, 0);
    ZQSetResultReal(result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

BUILTIN(F_GameEnd) {
    Command_EndGame();
}
BUILTIN(F_GameRestart) {
    Command_RestartGame();
}
BUILTIN(F_GameLoad) {
    Command_LoadGame(ZQGetString(args, 0));
}
BUILTIN(F_GameSave) {
    Command_SaveGame(ZQGetString(args, 0));
}
BUILTIN(F_GameSaveBuffer) {
    Command_SaveGame(ZQGetInt32(args, 0));
}
BUILTIN(F_GameLoadBuffer) {
    Command_LoadGame(ZQGetInt32(args, 0));
}

BUILTIN(F_TransitionStub) {
    ZQSetResultReal(result, -1.0);
}

// A negative time sleeps not at all.
BUILTIN(F_Sleep) {
    const int64_t ms = ZQGetInt32(args, 0);
    if (ms > 0) Timing_Sleep(ms * 1000);
}

const BuiltinRow kRoomControlBuiltins[] = {
    {"room_goto", 1, F_RoomGoto},
    {"room_goto_previous", 0, F_RoomGotoPrevious},
    {"room_goto_next", 0, F_RoomGotoNext},
    {"room_previous", 1, F_RoomPrevious},
    {"room_next", 1, F_RoomNext},
    {"room_restart", 0, F_RoomRestart},
    {"game_end", 0, F_GameEnd},
    {"game_restart", 0, F_GameRestart},
    {"game_load", 1, F_GameLoad},
    {"game_save", 1, F_GameSave},
    {"game_save_buffer", 1, F_GameSaveBuffer},
    {"game_load_buffer", 1, F_GameLoadBuffer},
    {"transition_define", 2, F_TransitionStub, true},
    {"transition_exists", 1, F_TransitionStub, true},
    {"sleep", 1, F_Sleep},
};

} // namespace

std::span<const BuiltinRow> RoomControl_Builtins() {
    return kRoomControlBuiltins;
}
