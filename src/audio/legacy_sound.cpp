// The legacy sound assets and their table (see legacy_sound.h).
//
// What must stay true: an asset's audio entry always lies inside the "AUDO"
// chunk it came from (Sound_WAVs checks the entry's offset, its byte count
// and the record's audio index before any asset points at it); the loaders
// build a whole new table before they replace the old one, so a refused
// chunk leaves the table as it was; and the table's indices never move
// (deleting leaves an empty entry, adding appends).
#include "audio/legacy_sound.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "audio/sound_assets.h"
#include "audio/sound_system.h"
#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/values/stream.h"

namespace {

// The table: a sound and a name per index (either may be absent).
struct LegacySoundTable {
    std::vector<std::unique_ptr<CSound>> sounds;
    std::vector<std::optional<std::string>> names;
};

LegacySoundTable s_table;

std::optional<std::string> Copy(const char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

// A memory-manager text from the path helpers, taken over as a string.
std::string Take(char* text) {
    std::string s = text != nullptr ? text : "";
    ZQ_Free(text);
    return s;
}

bool InTable(int index) {
    return index >= 0 && static_cast<size_t>(index) < s_table.sounds.size();
}

} // namespace

// [SECTION] CSound

CSound::CSound() {
    Clear();
}

CSound::~CSound() {
    Clear();
}

void CSound::Clear() {
    kind = -1;
    extension.reset();
    fileName.reset();
    effects = 0;
    volume = 1.0;
    pan = 0.0;
    preload = true;
    stream.reset();
    if (slot >= 0) SND_Delete(slot);
    slot = -1;
}

bool CSound::LoadFromChunk(ImageReader& record) {
    Clear();
    record.Skip(4); // the name, which the table keeps
    kind = record.S32();
    extension = Copy(record.StringAt());
    fileName = Copy(record.StringAt());
    effects = record.S32();
    volume = record.F32();
    pan = record.F32();
    preload = record.U32() != 0;
    audioIndex = record.S32();
    return true;
}

bool CSound::LoadFromFile(const char* path, int newKind, bool newPreload) {
    Clear();
    if (path == nullptr || !FileExists(path)) return false;
    extension = Take(ExtractFileExt(path));
    fileName = Take(ExtractFileName(path));
    stream = std::make_unique<CStream>(0);
    stream->LoadFromFile(path, 0);
    kind = newKind;
    preload = newPreload;
    if (preload) Restore();
    return true;
}

void CSound::Prepare() {
    if (preload) Restore();
}

// Music kinds (1 and 3) get a slot without a sound: they are played by file
// name. A kind-2 sound whose extension is ".mp3" is music too: its data is
// MP3, which the sound loader cannot read, and its file name plays it.
void CSound::Restore() {
    g_pSoundLoadName = fileName ? fileName->c_str() : "";
    if (kind != 0 && extension && extension->compare(0, 4, ".mp3") == 0) {
        slot = SND_AddEmpty(kind);
        return;
    }
    if (kind == 0 || kind == 1 || kind == 2) {
        if (audio.bytes == nullptr && stream == nullptr) return;
        slot =
            audio.bytes != nullptr ? SND_AddFromMemory(audio, kind) : SND_AddFromMemory(stream.get(), kind);
    } else if (kind == 3) {
        slot = SND_AddEmpty(3);
    }
    if (slot < 0) return;
    if (effects > 0) SND_Set_Effect(slot, effects);
    SND_Set_Volume(slot, volume, 0);
    SND_Set_Panning(slot, pan);
}

void CSound::Discard() {
    if (slot >= 0) SND_Delete(slot);
    slot = -1;
}

int CSound::GetSoundId() {
    if (slot < 0) Restore();
    return slot;
}

// [SECTION] the table

void Sound_Init() {
    s_table = LegacySoundTable{};
}

void Sound_Load(ImageReader& chunk) {
    dbg_csol->Output("Sound_Init()\n");
    const uint32_t count = chunk.RecordTable();
    LegacySoundTable table;
    table.sounds.resize(count);
    table.names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = chunk.U32();
        if (offset == 0) continue;
        ImageReader record = chunk.At(offset);
        table.names[i] = Copy(chunk.At(offset).StringAt());
        auto sound = std::make_unique<CSound>();
        sound->LoadFromChunk(record);
        table.sounds[i] = std::move(sound);
    }
    s_table = std::move(table);
}

void Sound_WAVs(ImageReader& chunk) {
    dbg_csol->Output("Wave_Init()\n");
    const uint32_t count = chunk.RecordTable();
    std::vector<LegacyAudioEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = chunk.U32();
        if (offset == 0) continue;
        ImageReader entry = chunk.At(offset);
        entries[i].length = entry.U32();
        entries[i].bytes = entry.Bytes(entries[i].length);
    }
    // Every index is checked before any sound points at its entry.
    for (size_t i = 0; i < s_table.sounds.size(); ++i) {
        const CSound* s = s_table.sounds[i].get();
        if (s != nullptr && (s->audioIndex < 0 || static_cast<uint32_t>(s->audioIndex) >= count))
            GameData_Fail(chunk.Chunk(), "sound %zu names audio entry %d of %u", i, s->audioIndex, count);
    }
    for (auto& s : s_table.sounds)
        if (s) s->audio = entries[static_cast<size_t>(s->audioIndex)];
}

bool Sound_Prepare() {
    for (auto& s : s_table.sounds)
        if (s) s->Prepare();
    return true;
}

int Sound_Number() {
    return static_cast<int>(s_table.sounds.size());
}

bool Sound_Exists(int index) {
    return InTable(index) && s_table.sounds[static_cast<size_t>(index)] != nullptr;
}

CSound* Sound_Data(int index) {
    return InTable(index) ? s_table.sounds[static_cast<size_t>(index)].get() : nullptr;
}

const char* Sound_Name(int index) {
    if (!Sound_Exists(index)) return "<undefined>";
    const auto& name = s_table.names[static_cast<size_t>(index)];
    return name ? name->c_str() : "<undefined>";
}

int Sound_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_table.sounds.size(); ++i)
        if (s_table.sounds[i] && s_table.names[i] && *s_table.names[i] == name) return static_cast<int>(i);
    return -1;
}

int Sound_Add(const char* path, int kind, bool preload) {
    const int index = Sound_Number();
    s_table.names.push_back(Copy(path));
    s_table.sounds.push_back(std::make_unique<CSound>());
    return s_table.sounds.back()->LoadFromFile(path, kind, preload) ? index : -1;
}

bool Sound_Replace(int index, const char* path, int kind, bool preload) {
    if (!InTable(index)) return false;
    auto& entry = s_table.sounds[static_cast<size_t>(index)];
    entry = std::make_unique<CSound>();
    return entry->LoadFromFile(path, kind, preload);
}

bool Sound_Delete(int index) {
    if (!Sound_Exists(index)) return false;
    s_table.sounds[static_cast<size_t>(index)].reset();
    s_table.names[static_cast<size_t>(index)].reset();
    return true;
}

void FINALIZE_Sound() {
    for (auto& s : s_table.sounds) s.reset();
}
