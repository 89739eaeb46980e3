// Audio groups and their files. A group file is checked whole before any
// sound points into it: its "AUDO" tag, a length that fits the file, and
// every entry of its table.
#include "audio/audio_groups.h"

#include <cstdio>
#include <cstring>

#include "audio/sound_assets.h"
#include "audio/voices.h"
#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "data/ds_map.h"
#include "world/step/async_events.h"

// Holds the process-wide set of audio groups.
CAudioGroupMan g_AudioGroups;

namespace {

// This is the asynchronous event subtype under which an "audiogroup_load" map is posted.
constexpr int ASYNC_AUDIO_GROUP_LOAD = 72;
constexpr size_t kGroupHeaderBytes = 16;

const char* StateName(CAudioGroup::eLoadState state) {
    static const char* const names[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};
    return names[state];
}

void* LoadThreadFunc(CThread* thread) {
    // The group index travels to the thread through its user-data pointer as an intptr_t.
    Audio_PrepareGroup(static_cast<int>(reinterpret_cast<intptr_t>(thread->GetUserData())));
    return nullptr;
}

void QueueGroupLoadedEvent(int group) {
    CreateAsynEventWithDSMap(
        CreateDsMap(2, "type", 0.0, "audiogroup_load", "group_id", static_cast<double>(group), nullptr),
        ASYNC_AUDIO_GROUP_LOAD);
}

} // namespace

// [SECTION] one group

CAudioGroup::~CAudioGroup() {
    JoinLoader();
}

void CAudioGroup::SetName(const char* text) {
    if (text == nullptr)
        name.reset();
    else
        name = text;
}

void CAudioGroup::SetLoadState(eLoadState state) {
    if (state == loadState) return;
    loadState = state;
    dbg_csol->Output("Audio group %d -> %s\n", index, StateName(state));
}

void CAudioGroup::AddSound(cAudio_Sound* sound) {
    // Adds nothing once listCount reaches soundCount, so the list never holds more entries than
    // were counted.
    if (listCount >= soundCount) return;
    sounds.push_back(sound);
    ++listCount;
}

void CAudioGroup::IncLoadCount() {
    MutexLock lock(progressMutex);
    ++loadedCount;
    // This is integer percent. With 3 sounds and 2 prepared it gives 200/3 = 66, and a group with
    // no sounds reads 100.
    progress = soundCount > 0 ? loadedCount * 100 / soundCount : 100;
}

double CAudioGroup::GetLoadProgress() {
    if (loadState == Loaded) return 100.0;
    // Any state other than Loading, or Loading with no loader thread, reports 0.
    if (loadState != Loading || !loader) return 0.0;
    MutexLock lock(progressMutex);
    return progress;
}

void CAudioGroup::FreeBuffers() {
    for (cAudio_Sound* s : sounds) s->FreeALBuffer();
}

void CAudioGroup::JoinLoader() {
    if (loader) loader->WaitForExit();
}

void CAudioGroup::AsyncDecode() {
    // A reload reuses nothing of the previous loader: it has finished (the
    // group went through Loaded), and joining it releases its thread.
    JoinLoader();
    loader = std::make_unique<CThread>();
    loader->SetMutex(&progressMutex);
    loader->Start(LoadThreadFunc, reinterpret_cast<void*>(static_cast<intptr_t>(index)),
                  CThread::ePriority_High);
}

// [SECTION] the groups

void CAudioGroupMan::CreateGroups(int n) {
    // Existing groups are destroyed first, so a repeat call replaces the set with indices 0 to
    // n-1.
    Finalise();
    for (int i = 0; i < n; ++i) m_groups.push_back(std::make_unique<CAudioGroup>(i));
}

CAudioGroup* CAudioGroupMan::GetGroup(int i) {
    if (i < 0 || i >= Count()) return nullptr;
    return m_groups[i].get();
}

const char* CAudioGroupMan::GetGroupName(int i) {
    CAudioGroup* g = GetGroup(i);
    if (g == nullptr || !g->name) return "<undefined>";
    return g->name->c_str();
}

void CAudioGroupMan::InitSoundLists() {
    // The lists are built in two passes: the first counts each group's sounds, and the second
    // fills the lists up to those counts. Sounds whose group index is out of range are skipped in
    // both passes.
    if (m_groups.empty()) return;
    for (auto& s : g_AudioSounds)
        if (s) IncSoundCount(s->group);
    for (auto& s : g_AudioSounds)
        if (s && GetGroup(s->group) != nullptr) GetGroup(s->group)->AddSound(s.get());
}

void CAudioGroupMan::IncSoundCount(int i) {
    if (CAudioGroup* g = GetGroup(i)) ++g->soundCount;
}

bool CAudioGroupMan::IsGroupLoaded(int i) {
    // Group 0 counts as loaded even before any group exists.
    if (i == 0) return true;
    CAudioGroup* g = GetGroup(i);
    return g != nullptr && g->loadState == CAudioGroup::Loaded;
}

bool CAudioGroupMan::LoadGroup(int i) {
    CAudioGroup* g = i > 0 ? GetGroup(i) : nullptr;
    // Loading applies only to groups above 0 that own sounds and are fully Unloaded.
    if (g == nullptr || g->soundCount <= 0 || g->loadState != CAudioGroup::Unloaded) return false;
    char fileName[128];
    std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", i);
    int length = 0;
    char* file = LoadSave::ReadBundleFile(fileName, &length);
    if (file == nullptr) {
        dbg_csol->Output("Failed to load %s\n", fileName);
        return false;
    }
    std::vector<uint8_t> bytes(file, file + length);
    MemoryManager::Free(file);

    // The "AUDO" payload starts at byte 16; its entries are offsets from the
    // file's first byte. The whole table is checked before it is used.
    bool valid = bytes.size() >= kGroupHeaderBytes && std::memcmp(bytes.data() + 8, "AUDO", 4) == 0;
    uint32_t payload = 0;
    if (valid) {
        std::memcpy(&payload, bytes.data() + 12, 4);
        valid = payload != 0 && payload <= bytes.size() - kGroupHeaderBytes;
    }
    if (!valid) {
        dbg_csol->Output("Format error loading %s\n", fileName);
        return false;
    }
    // Entries are read into a table first, so a bad file changes no sound.
    g->JoinLoader();
    g->fileData = std::move(bytes);
    try {
        ImageReader chunk(g->fileData.data(), g->fileData.size(), kGroupHeaderBytes,
                          kGroupHeaderBytes + payload, "AUDO");
        Audio_WAVs(chunk, i);
    } catch (const GameDataError& e) {
        dbg_csol->Output("Format error loading %s\n", fileName);
        dbg_csol->Output("%s\n", e.what());
        // The data is freed, and the state stays Unloaded, so the load can be tried again.
        g->fileData.clear();
        g->fileData.shrink_to_fit();
        return false;
    }
    g->SetLoadState(CAudioGroup::Loading);
    {
        MutexLock lock(g->progressMutex);
        // The counters are reset under the same mutex that the loader thread takes in
        // IncLoadCount.
        g->loadedCount = 0;
        g->progress = 0;
    }
    g->AsyncDecode();
    return true;
}

bool CAudioGroupMan::UnloadGroup(int i) {
    CAudioGroup* g = i != 0 ? GetGroup(i) : nullptr;
    if (g == nullptr || g->loadState != CAudioGroup::Loaded) return false;
    g->SetLoadState(CAudioGroup::Unloading);
    // Buffers are not freed here. Update frees them once every voice of the group has stopped.
    Audio_StopAllGroup(i);
    return true;
}

double CAudioGroupMan::GetLoadProgress(int i) {
    if (i == 0) return 100.0;
    CAudioGroup* g = GetGroup(i);
    return g != nullptr ? g->GetLoadProgress() : 0.0;
}

void CAudioGroupMan::Update() {
    // Group 0 is never loaded or unloaded, so with fewer than two groups there is nothing to
    // advance.
    if (Count() < 2) return;
    for (int i = 1; i < Count(); ++i) {
        CAudioGroup& g = *m_groups[i];
        // A loader is seen as finished only once its thread has stopped running. The event is then
        // queued on that tick.
        if (g.loadState == CAudioGroup::Loading && g.loader && !g.loader->IsRunning()) {
            g.JoinLoader();
            g.SetLoadState(CAudioGroup::Loaded);
            QueueGroupLoadedEvent(i);
        } else if (g.loadState == CAudioGroup::Unloading && Audio_AllGroupSoundsStopped(i)) {
            g.FreeBuffers();
            g.fileData.clear();
            g.fileData.shrink_to_fit();
            g.SetLoadState(CAudioGroup::Unloaded);
        }
    }
}

void CAudioGroupMan::Finalise() {
    // Each group joins its loader before it goes: the loader writes into it.
    m_groups.clear();
}

void Audio_SetGainGroup(int group, double gain, int timeMs) {
    // Sound indices run from 0 to Audio_Number() - 1 and are matched by group number.
    for (int i = 0; i < Audio_Number(); ++i) {
        const cAudio_Sound* s = g_AudioSounds[i].get();
        if (s != nullptr && s->group == group) Audio_SoundGain(i, gain, timeMs);
    }
}

void Audio_PrepareGroup(int i) {
    CAudioGroup* g = g_AudioGroups.GetGroup(i);
    // This runs on the loader thread. Each prepared sound bumps the progress count that
    // GetLoadProgress reads.
    for (auto& s : g_AudioSounds) {
        if (!s || s->group != i) continue;
        s->Prepare(i);
        if (g != nullptr) g->IncLoadCount();
    }
}
