// Achievements, scores and cloud saves: the offline cache of posts not yet
// sent (a list in memory and its file in the save area), the per-step
// sending machine, the answers of this platform, which has no online game
// service, and the cloud request's completion.
#pragma once

#include <cstdint>
#include <vector>

#include "room/linked_list.h"

class ImageReader;
class Mutex;
struct HTTP_REQ_CONTEXT;

// Record types; the platform's posting call tells the progress kinds apart.
enum eCacheType : int32_t {
    eCacheType_Score = 1,
    eCacheType_Achievement = 2,
    eCacheType_AchievementIncrement = 3,
};

// One unsent post, a memory-manager block with its name right after it. The
// value is the score as an integer (type 1) or the bits of a float.
struct SAchivementCache {
    SAchivementCache* m_pNext;
    SAchivementCache* m_pPrev;
    int32_t type;
    int32_t value;
    char* Name() { return reinterpret_cast<char*>(this + 1); }
};

enum eComsState : int32_t {
    eComsState_Idle = 0,
    eComsState_Sending = 1,
    eComsState_Sent = 2,
    eComsState_Failed = 3,
    eComsState_Waiting = 4,
};

// Records kept at most: one is added while the count is at most this.
inline constexpr int kAchievementCacheLimit = 2048;
// Steps to wait after a refused post before the next attempt.
inline constexpr int kAchievementRetrySteps = 600;

// The unsent posts, sent from the front (its records are manager blocks).
extern LinkedList<SAchivementCache> g_AchievementCache;
// Guards the sending state; made by Platform_InitTarvoFunctions, never freed.
extern Mutex* g_pAchievementCacheMutex;

// ---- the cache
// Loads the file when the list is empty, then appends and writes the file.
void CacheAchievement(int type, const char* name, const void* value);
// Appends and writes the file, without loading it first.
void AddAchievementCacheBlock(int type, const char* name, const void* value);
// With the list empty and a player id: reads the cache file, keeping at most
// the limit and dropping a truncated last record. Returns 0.
int UpdateCache();
// Writes the whole list when it holds records; an empty list writes nothing.
void FlushAchievementCache();
void UnLinkCacheAchievement(SAchivementCache* record);
void LinkCacheAchievementToEnd(SAchivementCache* record);
// Unlinks and frees the record, then writes the file.
void DeleteCachedAchievement(SAchivementCache* record);

// ---- the file's fields: 32-bit little-endian values and zero-terminated texts
void WriteInt32(int32_t value, std::vector<uint8_t>& buffer);
void WriteString(const char* text, std::vector<uint8_t>& buffer);
// Checked reads; a read past the file's end throws GameDataError.
int32_t Cache_ReadInt32(ImageReader& reader);
const char* Cache_ReadString(ImageReader& reader);

// ---- the sending machine
void UpdateAchievementCache();
// The platform's completion (any thread): 2 sent, 3 failed.
void Threaded_UpdateComsState(int state);
void Set_AchievementSystem(bool available);
bool Get_AchievementSystem();
int Get_ComsState();

// ---- this platform's answers (no online service)
const char* Achievement_PlayerID();
int AreOnlineAchievementsAvailable();
int Achievement_LoginStatus();
int Achievement_PostHiScore(int type, const char* name, int score);
int Achievement_PostAchievement(int type, const char* name, float value);

// The cloud calls' completion: the finished request as a map (id,
// errorString, resultString, status, description); returns subtype 67.
int CloudFuncAsync(HTTP_REQ_CONTEXT* request, void* userData, int* mapId);

// Frees the list and puts the machine back to idle, the service unavailable.
void AchievementCache_Reset();
