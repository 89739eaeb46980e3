// Saved games: the container of format 851 (run globals, global variables,
// cameras, every run-time room with its instances and layers, virtual keys),
// saving into a script's buffer or a save-area file, and loads queued for the
// start of the next step.
//
// What must stay true on loading: the bytes are untrusted and the running
// game is changed only once the whole save has been read and checked. The
// run globals and the rooms are read into temporaries; the global variables
// and the cameras are read once without being applied (into scratch state)
// before anything changes; the virtual keys, whose piece is last, are read
// first among the applied pieces, and their reader changes nothing when it
// refuses. A queued script buffer is named by its handle and the slot's
// serial, never by a pointer, so a script that deletes it in the meantime
// leaves nothing dangling.
#include "io/saved_games.h"

#include <cstdint>
#include <vector>

#include "core/base/console.h"
#include "core/base/debugger_hooks.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "core/values/ref_string.h"
#include "core/values/save_record.h"
#include "core/values/variables.h"
#include "frame/room_views.h"
#include "io/run_room_list_hooks.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "world/builtins/saved_game_hooks.h"
#include "world/input/device_hooks.h"

namespace {

constexpr int32_t kSaveGameVersion = 851;
constexpr int kSaveFileStartSize = 131072;

// The queue: a script's buffer by handle and serial (-1: none), and the
// buffer a file load made, which the load frees (-1: none). At most one of
// them is set.
int32_t g_loadGameStateBuffer = -1;
uint64_t g_loadGameStateSerial = 0;
int32_t g_loadGameStateBufferIndex = -1;
int32_t g_saveGameVersion = 0;

// Items 2 to 18, read before anything is applied. Captions are
// memory-manager texts owned here.
struct SRunGlobals {
    int32_t gameId = 0;
    int32_t currentRoom = 0;
    int32_t newRoom = 0;
    int32_t transition = 0;
    int32_t score = 0;
    bool scoreShow = false;
    bool scoreShowSet = false;
    char* scoreCaption = nullptr;
    int32_t lives = 0;
    bool livesShow = false;
    char* livesCaption = nullptr;
    double health = 0.0;
    bool healthShow = false;
    char* healthCaption = nullptr;
    int32_t cursorSprite = 0;
    int32_t cursorSubimage = 0;
    bool drawAutomatic = false;

    SRunGlobals() = default;
    SRunGlobals(const SRunGlobals&) = delete;
    SRunGlobals& operator=(const SRunGlobals&) = delete;
    ~SRunGlobals() {
        ZQ_Free(scoreCaption);
        ZQ_Free(livesCaption);
        ZQ_Free(healthCaption);
    }
};

template <typename V>
void Visit(V& v, SRunGlobals& g) {
    v.S32(g.gameId);
    v.S32(g.currentRoom);
    v.S32(g.newRoom);
    v.S32(g.transition);
    v.S32(g.score);
    v.Bool(g.scoreShow);
    v.Bool(g.scoreShowSet);
    v.Text(g.scoreCaption);
    v.S32(g.lives);
    v.Bool(g.livesShow);
    v.Text(g.livesCaption);
    v.F64(g.health);
    v.Bool(g.healthShow);
    v.Text(g.healthCaption);
    v.S32(g.cursorSprite);
    v.S32(g.cursorSubimage);
    v.Bool(g.drawAutomatic);
}

// A caption's text, "" when none.
char* CaptionCopy(const RefString* caption) {
    return ZQStrDup(caption != nullptr && caption->Get() != nullptr ? caption->Get() : "");
}

void TakeRunGlobals(SRunGlobals& g) {
    g.gameId = Game_Id;
    g.currentRoom = Current_Room;
    g.newRoom = New_Room;
    g.transition = Transition_Kind;
    g.score = Score;
    g.scoreShow = Score_ShowCaption;
    g.scoreShowSet = Score_ShowCaptionSet;
    g.scoreCaption = CaptionCopy(Score_Caption);
    g.lives = Lives;
    g.livesShow = Lives_ShowCaption;
    g.livesCaption = CaptionCopy(Lives_Caption);
    g.health = Health;
    g.healthShow = Health_ShowCaption;
    g.healthCaption = CaptionCopy(Health_Caption);
    g.cursorSprite = Cursor_Sprite;
    g.cursorSubimage = Cursor_Subimage;
    g.drawAutomatic = Draw_Automatic;
}

void ReplaceCaption(RefString*& slot, const char* text) {
    if (slot != nullptr) slot->Dec();
    slot = RefString::Create(text != nullptr ? text : "");
}

void ApplyRunGlobals(const SRunGlobals& g) {
    Game_Id = g.gameId;
    Current_Room = g.currentRoom;
    New_Room = g.newRoom;
    Transition_Kind = g.transition;
    Score = g.score;
    Score_ShowCaption = g.scoreShow;
    Score_ShowCaptionSet = g.scoreShowSet;
    ReplaceCaption(Score_Caption, g.scoreCaption);
    Lives = g.lives;
    Lives_ShowCaption = g.livesShow;
    ReplaceCaption(Lives_Caption, g.livesCaption);
    Health = g.health;
    Health_ShowCaption = g.healthShow;
    ReplaceCaption(Health_Caption, g.healthCaption);
    Cursor_Sprite = g.cursorSprite;
    Cursor_Subimage = g.cursorSubimage;
    Draw_Automatic = g.drawAutomatic;
}

void RecordTag(const char* tag) {
    if (g_isNimbar && !g_DebugWad) Debug_AddTag(tag, 2);
}

// A room being deleted frees its views' cameras; these rooms' ids name
// cameras that are not theirs (the running game's, or the loaded manager's).
void ForgetViewCameras(CRoom* room) {
    if (room != nullptr && g_isNimbar)
        for (CViewVT& view : room->m_views) view.camera = -1;
}

// Deletes rooms read from a save that is not applied. Their instances never
// ran and are in no table, so they go without any event.
void DiscardRooms(std::vector<CRoom*>& rooms) {
    for (CRoom*& room : rooms) {
        if (room == nullptr) continue;
        ForgetViewCameras(room);
        room->ClearInstances();
        room->ClearDeactiveInstances();
        delete room;
        room = nullptr;
    }
    rooms.clear();
}

// Items 21 to 24: the slot count, the two id counters and every room slot,
// read into new rooms that nothing else knows of yet.
struct SRoomsRead {
    int32_t maxId = 0;
    int32_t maxTileId = 0;
    std::vector<CRoom*> rooms;
};

bool ReadRooms(SaveRecordReader& in, SRoomsRead& read) {
    const int32_t count = in.Count(4); // each slot at least its flag
    read.maxId = in.S32();
    read.maxTileId = in.S32();
    if (!in.ok) return false;
    read.rooms.assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t flag = in.S32();
        if (!in.ok || (flag != 0 && flag != 1)) return false;
        if (flag == 0) continue;
        auto* room = new CRoom();
        read.rooms[static_cast<size_t>(i)] = room;
        if (!room->DeSerialise(in.Buffer(), false)) return false;
    }
    return true;
}

// Destroys the running game's instances and rooms and puts the loaded ones
// in their place. The running room's own instances go first without events,
// as do any left in the id table; other rooms are deleted as rooms are.
void ReplaceRooms(std::vector<CRoom*>& rooms) {
    if (Run_Room != nullptr) {
        Run_Room->ClearInstances();
        Run_Room->ClearDeactiveInstances();
    }
    Hash<CInstance>& table = CInstance::ID2Instance();
    std::vector<CInstance*> left;
    table.ForEach([&](uint32_t, CInstance* instance) {
        if (instance != nullptr) left.push_back(instance);
    });
    table.Clear(eDelete_Keep);
    for (CInstance* instance : left) delete instance;
    Object_ClearAllInstanceInfo();

    // Cameras now belong to the loaded manager; deleted rooms must not touch them.
    for (int i = 0; i < SavedGame_RoomCount(); ++i) ForgetViewCameras(SavedGame_RoomAt(i));
    Run_Room = nullptr;
    if (g_runRoomListHooks.replace != nullptr)
        g_runRoomListHooks.replace(rooms);
    else
        DiscardRooms(rooms);
}

// The running room's instances join the id table, their objects' lists, the
// layers and the collision tree.
void EnterRunningRoom(CRoom* room) {
    Hash<CInstance>& table = CInstance::ID2Instance();
    for (CInstance* list : {room->m_pFirstActive, room->m_pFirstDeactive}) {
        for (CInstance* i = list; i != nullptr; i = i->m_pNext) {
            if (table.Find(static_cast<uint32_t>(i->i_id)) != nullptr) continue;
            table.Insert(static_cast<uint32_t>(i->i_id), i);
            if (!i->i_deactivated && list == room->m_pFirstActive) i->JoinLists();
        }
    }
    CLayerManager::BuildRoomLayerRuntimeData(room);
    // Joining a layer gives an instance the layer's depth, which a save need
    // not agree with; re-filing now keeps the list sorted, so the room saves
    // in the order it loads.
    std::vector<CInstance*> moved;
    for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext)
        if (!(i->i_depth == i->m_listDepth)) moved.push_back(i);
    for (CInstance* i : moved) room->MoveToDepth(i);
    if (Room_CollisionTreeExists()) Room_RebuildCollisionTree(room);
}

// Reads the saved game at the buffer's position and applies it; false, with
// the running game untouched, for anything short of a whole valid save. The
// global variables and cameras are read twice: checked into scratch state
// first, applied once everything else has been read.
bool ApplySave(IBuffer* buffer) {
    SaveRecordReader in(buffer);
    const int32_t version = in.S32();
    if (!in.ok) return false;
    g_saveGameVersion = version;
    if (version != kSaveGameVersion) {
        dbg_csol->Output("Save game version %d is not %d: not loaded\n", version, kSaveGameVersion);
        return false;
    }
    SRunGlobals globals;
    Visit(in, globals);
    if (!in.ok) return false;
    const int globalsAt = buffer->Tell();
    if (!Variable_Global_DeSerialise(buffer, false)) return false;
    {
        CCameraManager scratch;
        if (!scratch.DeSerialize(buffer)) return false;
    }
    SRoomsRead read;
    const bool whole = ReadRooms(in, read) && globals.currentRoom >= 0 &&
                       globals.currentRoom < static_cast<int32_t>(read.rooms.size()) &&
                       read.rooms[static_cast<size_t>(globals.currentRoom)] != nullptr &&
                       VirtualKeys_DeSerialise(buffer);
    if (!whole) {
        DiscardRooms(read.rooms);
        return false;
    }
    const int endAt = buffer->Tell();

    buffer->Seek(eBuffer_Start, globalsAt);
    Variable_Global_DeSerialise(buffer, true);
    g_CM.DeSerialize(buffer);
    buffer->Seek(eBuffer_Start, endAt);
    ApplyRunGlobals(globals);
    ReplaceRooms(read.rooms);
    Room_Set_maxid(read.maxId);
    Room_Set_maxtileid(read.maxTileId);
    Run_Room = SavedGame_RoomAt(Current_Room);
    if (Run_Room != nullptr) EnterRunningRoom(Run_Room);
    Room_SizeDrawing();
    return true;
}

// ---------------------------------------------------------------------------
// Saving

void SaveGame_Write(IBuffer* buffer) {
    SaveRecordWriter out(buffer);
    int32_t version = kSaveGameVersion;
    out.S32(version);
    SRunGlobals globals;
    TakeRunGlobals(globals);
    Visit(out, globals);
    Variable_Global_Serialise(buffer);
    g_CM.Serialize(buffer);
    int32_t count = SavedGame_RoomCount();
    int32_t maxId = room_maxid;
    int32_t maxTileId = room_maxtileid;
    out.S32(count);
    out.S32(maxId);
    out.S32(maxTileId);
    for (int32_t i = 0; i < count; ++i) {
        CRoom* room = SavedGame_RoomAt(i);
        bool present = room != nullptr;
        out.Bool(present);
        if (present) room->Serialise(buffer);
    }
    VirtualKeys_Serialise(buffer);
}

bool SaveGame_SaveToBuffer(int buffer) {
    IBuffer* target = GetIBuffer(buffer);
    if (target == nullptr) return false;
    SaveGame_Write(target);
    RecordTag("Save game");
    return true;
}

// The file is written whole by the file service (atomically, in the save
// area), so a failed save never leaves a half-written game behind.
bool SaveGame_SaveToFile(const char* name) {
    if (name == nullptr) return false;
    Buffer_Standard buffer(kSaveFileStartSize, eBuffer_Format_Grow, 1);
    SaveGame_Write(&buffer);
    RecordTag("Save game");
    return LoadSave::WriteFile(name, buffer.Data(), buffer.Tell());
}

// ---------------------------------------------------------------------------
// Loading

// The whole file in a new buffer of its size, positioned at its start; the
// buffer's handle, or -1 (with the warning said) when there is none.
int ReadSaveIntoBuffer(const char* name) {
    if (name == nullptr) {
        dbg_csol->Output("WARNING: Game load failed, null filename passed\n");
        return -1;
    }
    char path[kFilePathBufferSize];
    constexpr int kPathSize = static_cast<int>(sizeof path);
    int length = 0;
    char* bytes = nullptr;
    if (LoadSave::SaveFileExists(name) && LoadSave::_GetSaveFileName(path, kPathSize, name)) {
        bytes = LoadSave::_ReadFile(path, &length);
    } else if (LoadSave::BundleFileExists(name) && LoadSave::_GetBundleFileName(path, kPathSize, name)) {
        bytes = LoadSave::_ReadFile(path, &length);
    } else if (!LoadSave::_GetSaveFileName(path, kPathSize, name)) {
        path[0] = '\0';
    }
    if (bytes == nullptr) {
        dbg_csol->Output("WARNING: Game load failed, %s not found\n", path);
        return -1;
    }
    const int handle = CreateBuffer(length, eBuffer_Format_Grow, 1);
    IBuffer* buffer = GetIBuffer(handle);
    if (buffer == nullptr) {
        ZQ_Free(bytes);
        dbg_csol->Output("WARNING: No buffer available for %d\n", handle);
        return -1;
    }
    if (length > 0) buffer->Write(bytes, 1, static_cast<size_t>(length));
    buffer->Seek(eBuffer_Start, 0);
    ZQ_Free(bytes);
    return handle;
}

bool SaveGame_QueueFile(const char* name) {
    const int handle = ReadSaveIntoBuffer(name);
    if (handle < 0) return false;
    if (g_loadGameStateBufferIndex != -1) {
        dbg_csol->Output("WARNING: Load game being ignored due to load game already queued\n");
        FreeIBuffer(handle);
        return false;
    }
    g_loadGameStateBuffer = -1;
    g_loadGameStateBufferIndex = handle;
    g_loadGameStateSerial = BufferTable_Serial(handle);
    RecordTag("Load game");
    return true;
}

// A later script buffer replaces an earlier one in the queue; a queued file
// load wins over both.
bool SaveGame_QueueBuffer(int buffer) {
    if (g_loadGameStateBufferIndex != -1) {
        dbg_csol->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (GetIBuffer(buffer) == nullptr) {
        dbg_csol->Output("WARNING: No buffer available for %d\n", buffer);
        return false;
    }
    g_loadGameStateBuffer = buffer;
    g_loadGameStateSerial = BufferTable_Serial(buffer);
    RecordTag("Load game");
    return true;
}

} // namespace

bool Check_LoadGameState() {
    const int handle = g_loadGameStateBufferIndex != -1 ? g_loadGameStateBufferIndex : g_loadGameStateBuffer;
    const uint64_t serial = g_loadGameStateSerial;
    const bool ownBuffer = g_loadGameStateBufferIndex != -1;
    g_loadGameStateBuffer = -1;
    g_loadGameStateBufferIndex = -1;
    g_loadGameStateSerial = 0;
    if (handle < 0) return false;
    // A script that freed its buffer (or made another in the slot) since
    // queueing it has cancelled the load.
    IBuffer* buffer = BufferTable_Serial(handle) == serial ? GetIBuffer(handle) : nullptr;
    const bool loaded = buffer != nullptr && ApplySave(buffer);
    if (ownBuffer) FreeIBuffer(handle);
    return loaded;
}

// The main loop's load of a named game: applied at once, whatever a script
// may have queued.
bool SaveGame_Load(const char* name) {
    const int handle = ReadSaveIntoBuffer(name);
    if (handle < 0) return false;
    const bool loaded = ApplySave(GetIBuffer(handle));
    FreeIBuffer(handle);
    return loaded;
}

int Get_SaveGameVersion() {
    return g_saveGameVersion;
}

void SavedGames_Reset() {
    if (g_loadGameStateBufferIndex != -1) FreeIBuffer(g_loadGameStateBufferIndex);
    g_loadGameStateBuffer = -1;
    g_loadGameStateBufferIndex = -1;
    g_loadGameStateSerial = 0;
    g_saveGameVersion = 0;
}

void Io_InstallSavedGameHooks() {
    g_savedGameHooks.saveToFile = SaveGame_SaveToFile;
    g_savedGameHooks.saveToBuffer = SaveGame_SaveToBuffer;
    g_savedGameHooks.loadFromFile = SaveGame_QueueFile;
    g_savedGameHooks.loadFromBuffer = SaveGame_QueueBuffer;
}
