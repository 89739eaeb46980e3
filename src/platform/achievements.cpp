// The achievement cache, its sending machine, this platform's answers and
// the achievement, cloud and social-network built-ins.
//
// What must stay true:
//  - The list holds at most kAchievementCacheLimit + 1 records; a record is
//    appended only while the count is at most the limit, else dropped.
//  - The file is the list's records in order, each a 32-bit type, the name
//    and its zero byte, and a 32-bit value, all little-endian; there is no
//    header. Loading reads through the checked reader and drops a last
//    record the file cut short, and writes nothing; a change of the list
//    rewrites the file (atomically), and a change that empties the list
//    removes it, so sent posts are not loaded again at the next start.
//  - The sending state and the record being sent change only under
//    "comsachievementcache"; the list itself only on the main thread.
//  - Without an online service (always here) the per-step machine returns
//    at once: no lock, no file access, no allocation.
//
// [SECTION] the cache list and its file
// [SECTION] the sending machine
// [SECTION] this platform's answers
// [SECTION] built-ins
// [SECTION] cloud completion
#include "platform/achievements.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/os/mutex.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "data/ds_map.h"
#include "platform/platform_builtins.h"
#include "world/step/async_events.h"

LinkedList<SAchivementCache> g_AchievementCache{nullptr, nullptr, 0, eDelete_Free};

namespace {

eComsState g_ComsState = eComsState_Idle;
SAchivementCache* g_pComsAchievement = nullptr;
int g_SleepCount = 0;
bool g_OnlineSystemAvailable = false;
bool g_GameCenterAuthenticated = false;

constexpr int kAsyncCloud = 67;

// ---------------------------------------------------------------------------
// [SECTION] the cache list and its file

std::string CacheFileName() {
    const char* player = Achievement_PlayerID();
    if (player == nullptr) return {};
    return std::string(player) + "achievementcache.dat";
}

// Appends a record unless the list is full; false when dropped.
bool AppendRecord(int type, const char* name, int32_t value) {
    if (g_AchievementCache.m_Count > kAchievementCacheLimit) return false;
    const size_t length = std::strlen(name);
    auto* record = static_cast<SAchivementCache*>(ZQ_Alloc(sizeof(SAchivementCache) + length + 1));
    record->type = type;
    record->value = value;
    std::memcpy(record->Name(), name, length + 1);
    LinkCacheAchievementToEnd(record);
    return true;
}

int32_t ValueAt(const void* value) {
    int32_t bits = 0;
    std::memcpy(&bits, value, sizeof bits);
    return bits;
}

std::vector<uint8_t> FileImage() {
    std::vector<uint8_t> image;
    for (SAchivementCache* r = g_AchievementCache.m_pFirst; r != nullptr; r = r->m_pNext) {
        WriteInt32(r->type, image);
        WriteString(r->Name(), image);
        WriteInt32(r->value, image);
    }
    return image;
}

// After a change of the list: the list's records, or no file once it is
// empty.
void WriteCacheFile() {
    const std::string name = CacheFileName();
    if (name.empty()) return;
    if (g_AchievementCache.m_pFirst == nullptr) {
        LoadSave::RemoveSaveFile(name.c_str());
        return;
    }
    const std::vector<uint8_t> image = FileImage();
    LoadSave::WriteFile(name.c_str(), image.data(), static_cast<int>(image.size()));
}

void FreeRecord(SAchivementCache* record) {
    if (g_pComsAchievement == record) g_pComsAchievement = nullptr;
    ZQ_Free(record);
}

} // namespace

void WriteInt32(int32_t value, std::vector<uint8_t>& buffer) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) buffer.push_back(static_cast<uint8_t>(bits >> shift));
}

void WriteString(const char* text, std::vector<uint8_t>& buffer) {
    const size_t length = std::strlen(text);
    buffer.insert(buffer.end(), text, text + length + 1);
}

int32_t Cache_ReadInt32(ImageReader& reader) {
    return reader.S32();
}

// The text must end inside the file: a name without its zero byte is cut short.
const char* Cache_ReadString(ImageReader& reader) {
    const size_t remaining = reader.Remaining();
    const uint8_t* rest = reader.Span(reader.Position(), remaining);
    const void* end = std::memchr(rest, 0, remaining);
    if (end == nullptr) reader.Fail("a name runs past the end of the file");
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - rest);
    reader.Skip(length + 1);
    return reinterpret_cast<const char*>(rest);
}

void UnLinkCacheAchievement(SAchivementCache* record) {
    g_AchievementCache.Unlink(record);
}

void LinkCacheAchievementToEnd(SAchivementCache* record) {
    g_AchievementCache.PushBack(record);
}

void DeleteCachedAchievement(SAchivementCache* record) {
    UnLinkCacheAchievement(record);
    FreeRecord(record);
    WriteCacheFile();
}

int UpdateCache() {
    if (g_AchievementCache.m_pFirst != nullptr) return 0;
    const std::string name = CacheFileName();
    if (name.empty() || !LoadSave::SaveFileExists(name.c_str())) return 0;
    int length = 0;
    char* data = LoadSave::ReadSaveFile(name.c_str(), &length);
    if (data == nullptr) return 0;
    ImageReader reader(reinterpret_cast<uint8_t*>(data), static_cast<size_t>(length), 0,
                       static_cast<size_t>(length), name.c_str());
    try {
        while (reader.Remaining() > 0) {
            const int32_t type = Cache_ReadInt32(reader);
            const char* text = Cache_ReadString(reader);
            const int32_t value = Cache_ReadInt32(reader);
            AppendRecord(type, text, value);
        }
    } catch (const GameDataError& error) {
        dbg_csol->Output("Achievement cache: last record dropped (%s)\n", error.what());
    }
    ZQ_Free(data);
    return 0;
}

void CacheAchievement(int type, const char* name, const void* value) {
    UpdateCache();
    AddAchievementCacheBlock(type, name, value);
}

void AddAchievementCacheBlock(int type, const char* name, const void* value) {
    if (AppendRecord(type, name, ValueAt(value))) WriteCacheFile();
}

void FlushAchievementCache() {
    const std::string name = CacheFileName();
    if (name.empty() || g_AchievementCache.m_pFirst == nullptr) return;
    const std::vector<uint8_t> image = FileImage();
    LoadSave::WriteFile(name.c_str(), image.data(), static_cast<int>(image.size()));
}

// ---------------------------------------------------------------------------
// [SECTION] the sending machine

void UpdateAchievementCache() {
    if (!g_OnlineSystemAvailable || g_AchievementCache.m_Count < 1) return;
    MutexLock lock(*g_pAchievementCacheMutex);
    switch (g_ComsState) {
        case eComsState_Idle: {
            SAchivementCache* record = g_AchievementCache.m_pFirst;
            if (record == nullptr) break;
            g_pComsAchievement = record;
            g_ComsState = eComsState_Sending;
            if (record->type == eCacheType_Achievement || record->type == eCacheType_AchievementIncrement) {
                float value = 0;
                std::memcpy(&value, &record->value, sizeof value);
                Achievement_PostAchievement(record->type, record->Name(), value);
            } else if (record->type == eCacheType_Score) {
                Achievement_PostHiScore(eCacheType_Score, record->Name(), record->value);
            } else {
                DeleteCachedAchievement(record);
                g_SleepCount = kAchievementRetrySteps;
                g_ComsState = eComsState_Waiting;
            }
            break;
        }
        case eComsState_Sending: break;
        case eComsState_Sent:
            if (g_pComsAchievement != nullptr) DeleteCachedAchievement(g_pComsAchievement);
            g_ComsState = eComsState_Idle;
            break;
        case eComsState_Failed:
            g_SleepCount = kAchievementRetrySteps;
            g_ComsState = eComsState_Waiting;
            if (g_pComsAchievement != nullptr) {
                UnLinkCacheAchievement(g_pComsAchievement);
                LinkCacheAchievementToEnd(g_pComsAchievement);
                WriteCacheFile();
            }
            g_pComsAchievement = nullptr;
            break;
        case eComsState_Waiting:
            if (g_SleepCount > 0)
                --g_SleepCount;
            else
                g_ComsState = eComsState_Idle;
            break;
    }
}

void Threaded_UpdateComsState(int state) {
    MutexLock lock(*g_pAchievementCacheMutex);
    g_ComsState = static_cast<eComsState>(state);
}

void Set_AchievementSystem(bool available) {
    g_OnlineSystemAvailable = available;
}

bool Get_AchievementSystem() {
    return g_OnlineSystemAvailable;
}

int Get_ComsState() {
    return g_ComsState;
}

void AchievementCache_Reset() {
    g_AchievementCache.Clear();
    g_pComsAchievement = nullptr;
    g_ComsState = eComsState_Idle;
    g_SleepCount = 0;
    g_OnlineSystemAvailable = false;
    g_GameCenterAuthenticated = false;
}

// ---------------------------------------------------------------------------
// [SECTION] this platform's answers: no online service, so nothing is sent,
// shown or loaded, and no completion is ever called.

const char* Achievement_PlayerID() {
    return "player";
}
int AreOnlineAchievementsAvailable() {
    return 0;
}
int Achievement_LoginStatus() {
    return 0;
}
int Achievement_PostHiScore(int, const char*, int) {
    return 0;
}
int Achievement_PostAchievement(int, const char*, float) {
    return 0;
}

namespace {

void Achievement_Login() {}
void Achievement_Logout() {
    g_GameCenterAuthenticated = false;
}
void Tarvo_CacheAchievement(const char*, const float*) {}
void Tarvo_IncrementAchievement(const char*, const float*) {}
void Tarvo_ScoreAchievement(const char*, const int*) {}
using CloudCompletion = int (*)(HTTP_REQ_CONTEXT*, void*, int*);
void Cloud_String_Save(const char*, const char*, CloudCompletion) {}
void Cloud_Synchronise(CloudCompletion) {}

// ---------------------------------------------------------------------------
// [SECTION] built-ins

// Exactly two arguments, a string then a real; reported otherwise.
bool PostArguments(int argc, const RValue* args) {
    if (argc != 2) {
        Error_Show_Action("Illegal argument count", false);
        return false;
    }
    if (args[0].Kind() != VALUE_STRING || args[1].Kind() != VALUE_REAL) {
        Error_Show_Action("Illegal argument type", false);
        return false;
    }
    return true;
}

// The cloud saves' check: two arguments, at least one of them a string.
bool CloudArguments(int argc, const RValue* args) {
    if (argc != 2) {
        Error_Show_Action("Illegal argument count", false);
        return false;
    }
    if (args[0].Kind() != VALUE_STRING && args[1].Kind() != VALUE_STRING) {
        Error_Show_Action("Illegal argument type", false);
        return false;
    }
    return true;
}

void ReadStrings(const RValue* args, int count) {
    for (int i = 0; i < count; ++i) ZQGetString(args, i);
}

// A whole file of the save area, else of the bundle; null (reported) when
// neither holds it or it cannot be read.
char* ReadCloudFile(const char* name, int* length) {
    char path[kFilePathBufferSize];
    const bool inSaveArea = LoadSave::_GetSaveFileName(path, sizeof path, name) && RegularFileExists(path);
    if (!inSaveArea && !(LoadSave::_GetBundleFileName(path, sizeof path, name) && RegularFileExists(path))) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return nullptr;
    }
    char* data = LoadSave::_ReadFile(path, length);
    if (data == nullptr) dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path);
    return data;
}

} // namespace

BUILTIN(F_Tarvo_LoginAchievements) {
    Achievement_Login();
}
BUILTIN(F_Tarvo_LogoutAchievements) {
    Achievement_Logout();
}
BUILTIN(F_Tarvo_AchievementsAvailable) {
    ZQSetResultReal(result, g_OnlineSystemAvailable ? 1 : 0);
}
BUILTIN(F_Tarvo_Achievement_IsOnline) {
    ZQSetResultReal(result, Achievement_LoginStatus());
}
BUILTIN(F_Tarvo_PostAchievement) {
    ZQSetResultReal(result, 0);
    if (!PostArguments(argc, args) || !g_OnlineSystemAvailable) return;
    const float value = ZQGetFloat(args, 1);
    Tarvo_CacheAchievement(ZQGetString(args, 0), &value);
}
BUILTIN(F_Tarvo_IncrementAchievement) {
    ZQSetResultReal(result, 0);
    if (!PostArguments(argc, args) || !g_OnlineSystemAvailable) return;
    const float value = ZQGetFloat(args, 1);
    Tarvo_IncrementAchievement(ZQGetString(args, 0), &value);
}
BUILTIN(F_Tarvo_PostScore) {
    ZQSetResultReal(result, 0);
    if (!PostArguments(argc, args) || !g_OnlineSystemAvailable) return;
    const int score = ZQGetInt32(args, 1);
    Tarvo_ScoreAchievement(ZQGetString(args, 0), &score);
}
BUILTIN(F_Tarvo_AchievementEvent) {
    ZQGetString(args, 0);
    rel_csol->Output("Calling F_Tarvo_AchievementEvent\n");
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_AchievementReset) {}
BUILTIN(F_Tarvo_AchievementsShowAchievements) {}
BUILTIN(F_Tarvo_AchievementsShowLeaderboards) {}
// Registered with two arguments but the service takes a third, a number; a
// call with two passes 0.
BUILTIN(F_Tarvo_AchievementsShow) {
    ZQGetInt32(args, 0);
    ZQGetString(args, 1);
    if (argc > 2) ZQGetInt32(args, 2);
}
BUILTIN(F_Tarvo_AchievementsLoadFriends) {}
BUILTIN(F_Tarvo_AchievementLoadLeaderboard) {
    ZQGetString(args, 0);
    for (int i = 1; i < 4; ++i) ZQGetInt32(args, i);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_Achievement_GetPic) {
    ZQGetString(args, 0);
}
BUILTIN(F_Tarvo_Achievement_GetInfo) {
    ZQGetString(args, 0);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_AchievementLoadProgress) {
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_AchievementSendChallenge) {
    ReadStrings(args, 2);
    ZQGetInt32(args, 2);
    ZQGetInt32(args, 3);
    ZQGetString(args, 4);
    ZQSetResultReal(result, 0);
}
BUILTIN(F_Tarvo_AchievementGetChallenges) {}
BUILTIN(F_Tarvo_AchievementShowChallengeNotifications) {
    for (int i = 0; i < 3; ++i) ZQGetInt32(args, i);
}

BUILTIN(F_Tarvo_CloudFileSave) {
    ZQSetResultReal(result, 0);
    if (!CloudArguments(argc, args)) return;
    int length = 0;
    char* data = ReadCloudFile(ZQGetString(args, 0), &length);
    if (data == nullptr) return;
    const int id = g_HTTP_ID;
    Cloud_String_Save(data, ZQGetString(args, 1), CloudFuncAsync);
    ZQSetResultReal(result, id);
    ZQ_Free(data);
}
BUILTIN(F_Tarvo_CloudStringSave) {
    ZQSetResultReal(result, 0);
    if (!CloudArguments(argc, args)) return;
    const int id = g_HTTP_ID;
    Cloud_String_Save(ZQGetString(args, 0), ZQGetString(args, 1), CloudFuncAsync);
    ZQSetResultReal(result, id);
}
BUILTIN(F_Tarvo_CloudSynchronise) {
    const int id = g_HTTP_ID;
    Cloud_Synchronise(CloudFuncAsync);
    ZQSetResultReal(result, id);
}

// The social game network's calls: nothing to reach here.
BUILTIN(F_Tarvo_OF_StartDashboard) {}
BUILTIN(F_Tarvo_OF_AddAchievement) {
    ReadStrings(args, 2);
}
BUILTIN(F_Tarvo_OF_AddLeaderboard) {
    ReadStrings(args, 2);
    if (argc == 3) ZQGetInt32(args, 2);
}
BUILTIN(F_Tarvo_OF_SendChallenge) {
    ReadStrings(args, 3);
}
BUILTIN(F_Tarvo_OF_SendInvite) {
    ReadStrings(args, 1);
}
BUILTIN(F_Tarvo_OF_SendSocial) {
    ReadStrings(args, 3);
}
BUILTIN(F_Tarvo_OF_SetURL) {
    ReadStrings(args, 1);
}
BUILTIN(F_Tarvo_OF_AcceptChallenge) {
    ZQCreateString(&result, "");
}
BUILTIN(F_Tarvo_OF_SendChallengeResult) {
    ZQGetInt32(args, 0);
    ZQGetString(args, 1);
}

// ---------------------------------------------------------------------------
// [SECTION] cloud completion

int CloudFuncAsync(HTTP_REQ_CONTEXT* request, void*, int* mapId) {
    // Two zero bytes after the data, so that the text after the first zero
    // byte exists even when the data holds none.
    std::string data(reinterpret_cast<const char*>(request->m_data.data()), request->m_data.size());
    data.push_back('\0');
    data.push_back('\0');
    const int status = request->m_status;
    const char* none = nullptr;
    const char* text = data.c_str();
    const char* error = status < 0 ? text : none;
    const char* resultText = status > 0 ? text : status == 0 ? text + std::strlen(text) + 1 : none;
    const char* description = status == 0 ? text : none;
    *mapId = CreateDsMap(5, "id", static_cast<double>(request->m_id), none, "errorString", 0.0, error,
                         "resultString", 0.0, resultText, "status", static_cast<double>(status), none,
                         "description", 0.0, description);
    return kAsyncCloud;
}
