// Sound records, the index lookup, the "SOND", "AGRP" and "AUDO" loaders and
// the asset queries. The loaders read every chunk whole into new tables
// before they replace anything, so bad data leaves the old state.
#include "audio/sound_assets.h"

#include <cstring>

#include "audio/audio_groups.h"
#include "audio/legacy_sound.h"
#include "audio/ogg_audio.h"
#include "audio/sound_images.h"
#include "audio/voices.h"
#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/settings/run_settings.h"
#include "mixer/mixer_api.h"
#include "model/datafile/options.h"

// Sound assets from the "SOND" chunk, indexed by asset number; slot i pairs with g_AudioNames[i].
SoundTable g_AudioSounds;
std::vector<std::optional<std::string>> g_AudioNames;
SoundTable g_BufferSounds;
SoundTable g_QueueSounds;
SoundTable g_StreamSounds;

namespace {

// A null C string becomes an empty optional, keeping a missing name apart from any text.
std::optional<std::string> Text(const char* s) {
    if (s == nullptr) return std::nullopt;
    return std::string(s);
}

// Record at index in table, or null when out of range or empty; with streams set, a destroyed
// record also reads as null.
cAudio_Sound* Slot(const SoundTable& table, int index, bool streams) {
    if (index < 0 || index >= static_cast<int>(table.size())) return nullptr;
    cAudio_Sound* s = table[index].get();
    if (streams && s != nullptr && s->destroyed) return nullptr;
    return s;
}

} // namespace

// alBuffer values 0 and -1 mean no buffer, so only a positive id the mixer still knows is deleted.
cAudio_Sound::~cAudio_Sound() {
    if (alBuffer > 0 && alIsBuffer(static_cast<unsigned>(alBuffer))) {
        const unsigned id = static_cast<unsigned>(alBuffer);
        alDeleteBuffers(1, &id);
    }
    alBuffer = -1;
    queueVoice = nullptr;
}

// alBuffer is reset only when a buffer was deleted; any other value is left as it is.
void cAudio_Sound::FreeALBuffer() {
    if (alBuffer > 0 && alIsBuffer(static_cast<unsigned>(alBuffer))) {
        const unsigned id = static_cast<unsigned>(alBuffer);
        alDeleteBuffers(1, &id);
        alBuffer = -1;
    }
}

// Only sounds whose data was found are prepared, and with groups present only those of
// prepareGroup; with none, the sound is moved to group 0 first.
void cAudio_Sound::Prepare(int prepareGroup) {
    if (g_fNoAudio || data == nullptr) return;
    if (g_AudioGroups.Count() == 0)
        group = 0;
    else if (group != prepareGroup)
        return;
    // Streamed sounds build no buffer here and drop any earlier bundle path.
    if (streamed) {
        bundlePath.reset();
    } else if (decodeOnLoad) {
        // The compressed bytes point into data itself; the decoder reads them through
        // compressedData and returns the mixer buffer.
        compressedData = data;
        compressedLength = static_cast<int32_t>(dataLength);
        alBuffer = COggAudio::DecompressOgg(this);
    } else if (compressed) {
        compressedData = data;
        compressedLength = static_cast<int32_t>(dataLength);
    } else {
        std::string error;
        // An uncompressed image becomes a mixer buffer now; 0 signals failure and is logged with
        // the reader's message.
        alBuffer = static_cast<int32_t>(SoundImage_CreateBuffer(data, static_cast<int>(dataLength), &error));
        if (alBuffer == 0)
            dbg_csol->Output("ALUT error on load %s : %s\n", fileName ? fileName->c_str() : "<undefined>",
                             error.c_str());
    }
}

// Kind 100 and kinds 1 to 99 give a streamed, compressed sound; 102 compressed only; 103 decoded
// on load; 0, 101, negatives and anything above 103 leave all three false, an uncompressed sound.
// For example kind 5 streams.
void Audio_SetKindFlags(cAudio_Sound& sound, int32_t kind) {
    sound.streamed = sound.compressed = sound.decodeOnLoad = false;
    if (kind == 100) {
        sound.streamed = sound.compressed = true;
    } else if (kind == 102) {
        sound.compressed = true;
    } else if (kind == 103) {
        sound.decodeOnLoad = true;
    } else if (kind > 0 && kind < 100) {
        sound.streamed = sound.compressed = true;
    }
}

// Each table entry is an offset to a record: name, kind, a skipped word, file name, a skipped
// word, gain, a skipped word, audio group and the index of its "AUDO" entry. An offset of 0 leaves
// an empty slot with no name.
void Audio_Load(ImageReader& chunk) {
    init_csol->Output("Audio_Load()\n");
    const uint32_t count = chunk.RecordTable();
    SoundTable items(count);
    std::vector<std::optional<std::string>> names(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = chunk.U32();
        if (offset == 0) continue;
        ImageReader r = chunk.At(offset);
        const char* name = r.StringAt();
        const int32_t kind = r.S32();
        r.Skip(4);
        const char* file = r.StringAt();
        r.Skip(4);
        const float gain = r.F32();
        r.Skip(4);
        const int32_t group = r.S32();
        const int32_t audioIndex = r.S32();

        auto s = std::make_unique<cAudio_Sound>();
        s->fileName = Text(file);
        // A gain below 0 (or not a number) is silence, as every gain request is.
        s->gain = gain > 0.0f ? gain : 0.0f;
        s->audioIndex = audioIndex;
        s->group = group;
        Audio_SetKindFlags(*s, kind);
        // 0 marks no buffer yet; Prepare builds one for uncompressed sounds.
        s->alBuffer = 0;
        items[i] = std::move(s);
        names[i] = Text(name);
    }
    g_AudioSounds = std::move(items);
    g_AudioNames = std::move(names);
}

// Names are read for every record first; with no records the group set is left as it was.
void AudioGroup_Load(ImageReader& chunk) {
    init_csol->Output("AudioGroup_Load()\n");
    const uint32_t count = chunk.RecordTable();
    std::vector<std::optional<std::string>> names(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = chunk.U32();
        if (offset != 0) names[i] = Text(chunk.At(offset).StringAt());
    }
    if (count == 0) return;
    g_AudioGroups.CreateGroups(static_cast<int>(count));
    // Groups whose record offset was 0 keep no name.
    for (uint32_t i = 0; i < count; ++i)
        if (names[i]) g_AudioGroups.GetGroup(static_cast<int>(i))->SetName(names[i]->c_str());
}

void Audio_WAVs(ImageReader& chunk) {
    Audio_WAVs(chunk, 0);
}

// Each sound of the group gets a pointer to its entry's bytes; a sound whose audio index has no
// entry gets null data and length 0, which Prepare then skips.
void Audio_WAVs(ImageReader& chunk, int group) {
    init_csol->Output("Audio_WAVs()\n");
    struct Entry {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
    };
    const uint32_t count = chunk.RecordTable();
    std::vector<Entry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = chunk.U32();
        if (offset == 0) continue;
        ImageReader e = chunk.At(offset);
        entries[i].length = e.U32();
        entries[i].bytes = e.Bytes(entries[i].length);
    }
    const bool noGroups = g_AudioGroups.Count() == 0;
    for (auto& s : g_AudioSounds) {
        if (!s) continue;
        // With no groups every sound counts as group 0, the same rule Prepare applies.
        if (noGroups) s->group = 0;
        if (s->group != group) continue;
        const bool known = s->audioIndex >= 0 && static_cast<uint32_t>(s->audioIndex) < count;
        const Entry entry = known ? entries[s->audioIndex] : Entry{};
        s->data = entry.bytes;
        s->dataLength = entry.length;
    }
}

// Group sound lists are built before the group-0 sounds are prepared.
void Audio_Prepare() {
    if (g_fNoAudio || !g_UseNewAudio) return;
    g_AudioGroups.InitSoundLists();
    for (auto& s : g_AudioSounds)
        if (s) s->Prepare(0);
}

// The id is the slot number, e.g. a table already holding 3 records gives the new one slot 3.
int Audio_AddRunTimeSound(SoundTable& table, std::unique_ptr<cAudio_Sound> sound) {
    if (table.size() >= static_cast<size_t>(RUN_TIME_SOUND_IDS)) return -1;
    table.push_back(std::move(sound));
    return static_cast<int>(table.size()) - 1;
}

void Audio_ClearSounds() {
    g_AudioSounds.clear();
    g_AudioNames.clear();
    g_BufferSounds.clear();
    g_QueueSounds.clear();
    g_StreamSounds.clear();
}

// Asset indices are tried first, then each run-time range by subtracting its base, e.g. 100004 is
// buffer slot 4; only stream slots hide a destroyed record.
cAudio_Sound* Audio_GetSound(int index) {
    const int count = static_cast<int>(g_AudioSounds.size());
    if (index >= 0 && index <= count) return index < count ? g_AudioSounds[index].get() : nullptr;
    if (index - BUFFER_SOUND_BASE >= 0 && index - BUFFER_SOUND_BASE < static_cast<int>(g_BufferSounds.size()))
        return Slot(g_BufferSounds, index - BUFFER_SOUND_BASE, false);
    if (index - QUEUE_SOUND_BASE >= 0 && index - QUEUE_SOUND_BASE < static_cast<int>(g_QueueSounds.size()))
        return Slot(g_QueueSounds, index - QUEUE_SOUND_BASE, false);
    if (index - STREAM_SOUND_BASE >= 0 && index - STREAM_SOUND_BASE < static_cast<int>(g_StreamSounds.size()))
        return Slot(g_StreamSounds, index - STREAM_SOUND_BASE, true);
    return nullptr;
}

int Audio_Number() {
    return static_cast<int>(g_AudioNames.size());
}

const char* Audio_Name(int index) {
    if (index < 0 || index >= Audio_Number() || !g_AudioNames[index]) return nullptr;
    return g_AudioNames[index]->c_str();
}

int Audio_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int i = Audio_Number() - 1; i >= 0; --i)
        if (g_AudioNames[i] && std::strcmp(g_AudioNames[i]->c_str(), name) == 0) return i;
    return -1;
}

// A playing instance's handle is resolved to its sound's asset index first; anything beyond the
// asset names, or with new audio off, reads <undefined>.
const char* Audio_GetName(int index) {
    if (!g_UseNewAudio) return "<undefined>";
    if (index >= BASE_SOUND_INDEX) {
        const CNoise* v = Audio_GetNoiseFromID(index);
        if (v == nullptr) return "<undefined>";
        index = v->sound;
    }
    if (index >= 0 && index < Audio_Number()) return Audio_Name(index);
    return "<undefined>";
}

bool Audio_Exists(int index) {
    if (g_fNoAudio) return false;
    // A handle exists only while its instance plays; lower indices are checked against the asset
    // slots only.
    if (index >= BASE_SOUND_INDEX) return Audio_NoiseIsPlaying(Audio_GetNoiseFromID(index));
    return index >= 0 && index < static_cast<int>(g_AudioSounds.size()) && g_AudioSounds[index] != nullptr;
}

int Audio_GetSoundType(int index) {
    if (g_fNoAudio) return -1;
    const cAudio_Sound* s = Audio_GetSound(index);
    if (s == nullptr) return -1;
    // 1 for a streamed sound, 0 for any other, -1 when no record exists.
    return s->streamed ? 1 : 0;
}

// alGetError also clears the pending error, so each error is reported by one call only.
void checkAL(const char* label) {
    const int code = alGetError();
    if (code == AL_NO_ERROR) return;
    if (label != nullptr)
        dbg_csol->Output("OpenAL error: %d (%s)\n", code, label);
    else
        dbg_csol->Output("OpenAL error: %d\n", code);
}
