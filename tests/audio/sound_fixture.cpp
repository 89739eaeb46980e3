/*
 * Builds each sound test's audio state from a data file made by the writer and supplies helpers
 * that read mixer sources and render the mixer's output. SetUp switches on the newer audio path
 * with no room and points the debug console at a recording one. TearDown ends audio, empties
 * sounds, groups and playing voices, and restores the console. Load hands the image's sound, group
 * and audio-data chunks to their loaders, then calls SND_Init and then Audio_Prepare.
 * StarvingMixer renders from a decoder hook and from the test thread under one shared mutex,
 * collecting every block in the order rendered.
 */
#include "sound_fixture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "audio/audio_groups.h"
#include "audio/ogg_decode.h"
#include "audio/sound_system.h"
#include "core/base/game_image.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_settings.h"
#include "mixer/mixer_api.h"
#include "mixer/mixer_context.h"
#include "mixer/mixer_mix.h"
#include "model/datafile/options.h"
#include "room/room.h"

void RecordingConsole::Output(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer message to 1023 characters and still ends it with a terminator, so
    // each call appends at most that much to text.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
}

std::vector<uint8_t> ConstantWav(int frames, int16_t value) {
    // At 22050 Hz, 2205 frames last 0.1 s and 4410 frames 0.2 s.
    return wad::WavImage16(22050, std::vector<int16_t>(static_cast<size_t>(frames), value));
}

wad::SoundFields SoundRecord(const char* name, int32_t audioIndex, int32_t kind, int32_t group) {
    wad::SoundFields f;
    f.name = name;
    f.audioIndex = audioIndex;
    f.kind = kind;
    f.group = group;
    return f;
}

void SoundSystemTest::SetUp() {
    g_fNoAudio = false;
    g_UseNewAudio = true;
    g_isNimbar = false;
    Run_Room = nullptr;
    // Reset on every SetUp, so each test's handles are counted from the same start.
    g_NoiseHandleIndex = BASE_SOUND_INDEX + 1;
    // Kept so TearDown can put the previous console back.
    m_savedConsole = dbg_csol;
    dbg_csol = &m_console;
}

void SoundSystemTest::TearDown() {
    SND_End();
    Audio_ClearSounds();
    g_AudioGroups.Finalise();
    playingsounds.clear();
    g_UseNewAudio = false;
    g_fNoAudio = false;
    Run_Room = nullptr;
    dbg_csol = m_savedConsole;
}

void SoundSystemTest::LoadChunks(const wad::GameDataWriter& writer) {
    m_image = writer.Build();
    // Skips the image's first 8 bytes; each chunk after them is a 4-byte tag, a 4-byte size copied
    // in host byte order, then that many payload bytes.
    size_t at = 8;
    // The walk stops once fewer than 8 bytes are left for a chunk header.
    while (at + 8 <= m_image.size()) {
        // Five zeroed bytes leave the 4-byte tag terminated for strcmp.
        char tag[5] = {};
        std::memcpy(tag, m_image.data() + at, 4);
        uint32_t size = 0;
        std::memcpy(&size, m_image.data() + at + 4, 4);
        const size_t payload = at + 8;
        static const char* const kTags[] = {"SOND", "AGRP", "AUDO"};
        for (const char* known : kTags) {
            if (std::strcmp(tag, known) != 0) continue;
            ImageReader chunk(m_image.data(), m_image.size(), payload, payload + size, known);
            // Pointer comparison works because known walks the same kTags array.
            if (known == kTags[0]) Audio_Load(chunk);
            if (known == kTags[1]) AudioGroup_Load(chunk);
            if (known == kTags[2]) Audio_WAVs(chunk);
        }
        // The next chunk starts right after this payload, with no padding.
        at = payload + size;
    }
}

// The loaders run first, SND_Init starts audio, and only then does Audio_Prepare prepare the
// loaded sounds.
void SoundSystemTest::Load(const wad::GameDataWriter& writer) {
    LoadChunks(writer);
    SND_Init();
    Audio_Prepare();
}

// Sound 1 is left empty, and sound 2 reuses the name "blip" with audio entry 1 and the given
// group. Music points at audio entry 2, which is written empty, so it has no data in the file. The
// groups chunk is written only for a nonzero group.
void SoundSystemTest::WriteStandardSounds(wad::GameDataWriter& writer, int groupOfSound2) {
    wad::SoundFields blip = SoundRecord("blip", 0);
    blip.fileName = "blip.wav";
    wad::SoundFields music = SoundRecord("music", 2, 100);
    music.fileName = "music.ogg";
    const wad::SoundFields longer = SoundRecord("blip", 1, 101, groupOfSound2);
    wad::WriteSounds(writer, {blip, std::nullopt, longer, music});
    if (groupOfSound2 != 0) wad::WriteAudioGroups(writer, {"audiogroup_default", "level"});
    wad::WriteAudioData(writer, {ConstantWav(2205, 8000), ConstantWav(4410, 8000), std::nullopt});
}

// Gives 0 when the handle names no voice.
unsigned SoundSystemTest::SourceOf(int handle) {
    const CNoise* v = Audio_GetNoiseFromID(handle);
    return v != nullptr ? Audio_SourceOf(*v) : 0u;
}

float SoundSystemTest::SourceFloat(unsigned source, int param) {
    // Stays -1 if the query does not write a value.
    float value = -1.0f;
    alGetSourcef(source, param, &value);
    return value;
}

int SoundSystemTest::SourceState(unsigned source) {
    int state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

std::vector<int16_t> SoundSystemTest::Mix(int frames) {
    // The output is interleaved stereo, two samples per frame, with the right channel at the odd
    // indices.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    // Sources start at the block's first frame: their start times against
    // the mixer's clock are the mixer's own tests.
    g_mixerTimestamp.store(0);
    aluMixAndAdvance(device, out.data(), frames);
    return out;
}

void SoundSystemTest::Tick(int n) {
    for (int i = 0; i < n; ++i) Sound_Tick();
}

// [SECTION] a mixer that outruns the decoder threads

namespace {

// Guards the one live StarvingMixer and its output: the decoding thread's
// render and the test's never interleave, and the mixer is not destroyed
// while a decoding thread renders through it.
std::mutex s_starvingMutex;
// Only the most recently constructed mixer is reachable, and destroying any StarvingMixer clears
// the pointer.
StarvingMixer* s_starving = nullptr;

} // namespace

StarvingMixer::StarvingMixer(int framesPerDecode) : m_framesPerDecode(framesPerDecode) {
    std::lock_guard<std::mutex> lock(s_starvingMutex);
    s_starving = this;
    // The pointer is set before the hook, so the first decode already finds this mixer.
    OggDecode_SetHook(OnDecode);
}

StarvingMixer::~StarvingMixer() {
    // The hook is removed first; a decode already inside OnDecode then waits on the mutex and
    // finds the pointer null.
    OggDecode_SetHook(nullptr);
    std::lock_guard<std::mutex> lock(s_starvingMutex);
    s_starving = nullptr;
}

void StarvingMixer::OnDecode() {
    std::lock_guard<std::mutex> lock(s_starvingMutex);
    // Renders on the decoder thread with the mutex held, so it never overlaps Render or Right.
    if (s_starving != nullptr) s_starving->RenderLocked(s_starving->m_framesPerDecode);
}

void StarvingMixer::Render(int frames) {
    std::lock_guard<std::mutex> lock(s_starvingMutex);
    RenderLocked(frames);
}

void StarvingMixer::RenderLocked(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    // Reset as in Mix, so sources start at the block's first frame.
    g_mixerTimestamp.store(0);
    aluMixAndAdvance(alcGetContextsDevice(alcGetCurrentContext()), out.data(), frames);
    m_rendered.insert(m_rendered.end(), out.begin(), out.end());
}

std::vector<int16_t> StarvingMixer::Right() {
    std::lock_guard<std::mutex> lock(s_starvingMutex);
    std::vector<int16_t> right(m_rendered.size() / 2);
    // Takes every odd sample, the right half of each stereo frame.
    for (size_t i = 0; i < right.size(); ++i) right[i] = m_rendered[2 * i + 1];
    return right;
}

// The stream's frames are matched in order, each as early as it comes; any
// other frame must be silence. A frame of the stream that is itself 0 may
// be matched by the silence of a wait, which changes nothing: the next
// frame heard must still be the stream's next.
std::string StarvingMixer::HeardOnce(const std::vector<int16_t>& heard, const std::vector<int16_t>& stream) {
    // Counts the non-zero samples of a vector.
    const auto sounding = [](const std::vector<int16_t>& v) {
        return std::to_string(v.size() - static_cast<size_t>(std::count(v.begin(), v.end(), 0)));
    };
    const std::string counts = " (" + sounding(heard) + " frames heard not silent, the stream has " +
                               sounding(stream) + " of " + std::to_string(stream.size()) + ")";
    // next is the index of the stream frame still awaited. For example, with stream {5,0,7} and
    // heard {0,5,0,0,7}, the first 0 is skipped as silence and 5 sets next to 1. The next 0
    // matches stream[1] and sets next to 2, the second 0 is skipped, and 7 sets next to 3, giving
    // "".
    size_t next = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        if (next < stream.size() && heard[i] == stream[next])
            ++next;
        else if (heard[i] != 0)
            return "frame " + std::to_string(next) + " of the stream is heard as " +
                   std::to_string(heard[i]) +
                   (next < stream.size() ? " instead of " + std::to_string(stream[next]) : " past its end") +
                   counts;
    }
    // Every heard frame was matched or silent, but the stream was not heard to its end.
    if (next < stream.size())
        return "only " + std::to_string(next) + " frames of the stream are heard" + counts;
    return "";
}
