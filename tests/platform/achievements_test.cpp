// The achievement cache and its file, the sending machine, the achievement
// and cloud built-ins of a platform without an online service, and the
// cloud completion's map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console_capture.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_map.h"
#include "engine/platform_hooks.h"
#include "error_capture.h"
#include "function_call.h"
#include "platform/achievements.h"
#include "temp_save_area.h"
#include "test_values.h"
#include "world/step/async_events.h"

namespace {

// Checks the achievement cache: a list of posts kept in memory and mirrored to a save file as
// back-to-back records of a 4-byte type, a zero-terminated name and a 4-byte value, each number
// laid out as Int32Bytes builds it. Posting appends a record and writes the whole file again,
// while loading reads the file back without writing. The sending machine is stepped by
// UpdateAchievementCache, takes posts from the front and learns the outcome through
// Threaded_UpdateComsState. The built-in tests call script functions by name and check their
// answers and errors. The last test reads the map the cloud completion builds from a request's
// status and data.
constexpr const char* kCacheFile = "playerachievementcache.dat";

// Lays the value out low byte first: byte i holds bits 8i to 8i+7, so 100 gives 0x64 then three
// zero bytes. The cast to unsigned keeps the shift defined for negative values, where -1 gives
// four 0xFF bytes.
std::string Int32Bytes(int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

// One cache record as the file holds it: type, name, a zero byte ending the name, then value. A
// two-letter name makes 4 + 2 + 1 + 4 = 11 bytes.
std::string Record(int32_t type, const std::string& name, int32_t value) {
    return Int32Bytes(type) + name + std::string(1, '\0') + Int32Bytes(value);
}

// Builds count score records (type 1) named lb0, lb1 and so on, each with its index as the value;
// Records(3) is lb0, lb1, lb2.
std::string Records(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += Record(1, "lb" + std::to_string(i), i);
    return bytes;
}

// The names in the list, front to back.
std::string ListNames() {
    // Walks the list from m_pFirst along m_pNext. An empty list gives an empty text, and no comma
    // precedes the first name.
    std::string names;
    for (SAchivementCache* r = g_AchievementCache.m_pFirst; r != nullptr; r = r->m_pNext)
        names += (names.empty() ? "" : ",") + std::string(r->Name());
    return names;
}

class AchievementCache : public QuietTest {
protected:
    // Each test's save files live here, so a test sees only the cache file it writes or puts;
    // SavedFile answers std::nullopt when there is no file.
    TempSaveArea area;
};

TEST_F(AchievementCache, ARecordIsTypeNameAndValueInElevenBytesForLb) {
    InitTarvoFunctions();
    const int32_t score = 100;
    // Each post is appended and the whole list written out again, so after two posts the file
    // holds both records in order.
    CacheAchievement(eCacheType_Score, "lb", &score);
    const std::string expected("\x01\x00\x00\x00\x6C\x62\x00\x64\x00\x00\x00", 11);
    EXPECT_EQ(area.SavedFile(kCacheFile), expected);

    // A float's bits are kept as they are and read back unchanged.
    const float progress = 62.5f;
    CacheAchievement(eCacheType_Achievement, "half", &progress);
    int32_t bits = 0;
    std::memcpy(&bits, &progress, sizeof bits);
    EXPECT_EQ(area.SavedFile(kCacheFile), expected + Record(2, "half", bits));

    // Shut-down writes the same image; the next start reads it back.
    QuitTarvoFunctions();
    // Empties the list in memory only, so the names seen next can only come from the file that
    // QuitTarvoFunctions wrote.
    AchievementCache_Reset();
    UpdateCache();
    EXPECT_EQ(ListNames(), "lb,half");
    EXPECT_EQ(g_AchievementCache.m_pLast->value, bits);
}

TEST_F(AchievementCache, LoadingKeepsTheFirst2049RecordsAndLeavesTheFileAlone) {
    const std::string file = Records(2100);
    area.PutSaveFile(kCacheFile, file);
    InitTarvoFunctions();
    // The file holds 2100 records, but the list stops at 2049: lb0 through lb2048.
    EXPECT_EQ(g_AchievementCache.m_Count, 2049);
    EXPECT_STREQ(g_AchievementCache.m_pFirst->Name(), "lb0");
    EXPECT_STREQ(g_AchievementCache.m_pLast->Name(), "lb2048");
    EXPECT_EQ(area.SavedFile(kCacheFile), file) << "loading writes nothing";

    // A full list drops further posts without writing.
    const int32_t score = 1;
    AddAchievementCacheBlock(eCacheType_Score, "late", &score);
    EXPECT_EQ(g_AchievementCache.m_Count, 2049);
    EXPECT_EQ(area.SavedFile(kCacheFile), file);
}

TEST_F(AchievementCache, ATruncatedLastRecordIsDropped) {
    const std::string whole = Record(1, "a", 7) + Record(2, "b", 8);
    const struct {
        const char* what;
        std::string tail;
    } cases[] = {
        {"a name without its zero byte", Int32Bytes(1) + "unterminated"},
        {"fewer than 4 value bytes", Int32Bytes(1) + "c" + std::string(1, '\0') + "\x05\x00"},
        {"a type cut short", "\x01\x00"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty list, so the names seen can only come from this file.
        AchievementCache_Reset();
        area.PutSaveFile(kCacheFile, whole + c.tail);
        UpdateCache();
        EXPECT_EQ(ListNames(), "a,b") << c.what;
        EXPECT_EQ(area.SavedFile(kCacheFile), whole + c.tail) << c.what << ": the file stays as it was";
    }
}

TEST_F(AchievementCache, AnEmptyListWritesNothing) {
    area.PutSaveFile(kCacheFile, "old");
    // The file is not a cache a loaded list came from: shut-down with an
    // empty list leaves it as it was.
    FlushAchievementCache();
    EXPECT_EQ(area.SavedFile(kCacheFile), "old");
    AchievementCache_Reset();
    area.PutSaveFile(kCacheFile, "");
    // An empty file loads as zero records, with no error.
    UpdateCache();
    EXPECT_EQ(g_AchievementCache.m_Count, 0);
}

TEST_F(AchievementCache, WithoutAServiceAStepTouchesNothing) {
    area.PutSaveFile(kCacheFile, Records(3));
    InitTarvoFunctions();
    ASSERT_EQ(g_AchievementCache.m_Count, 3);
    // With the file gone, any write a step made would bring it back, and the check below would see
    // it.
    ASSERT_TRUE(LoadSave::RemoveSaveFile(kCacheFile));
    for (int i = 0; i < 10; ++i) UpdateTarvoFunctions();
    EXPECT_EQ(area.SavedFile(kCacheFile), std::nullopt) << "no file written";
    EXPECT_EQ(g_AchievementCache.m_Count, 3);
    EXPECT_EQ(Get_ComsState(), eComsState_Idle);
}

// With a service (none on this platform: the test raises the flag), posts
// leave from the front, a refused one goes to the back after 600 steps, and
// a record of an unknown type is dropped.
TEST_F(AchievementCache, TheSendingMachineSendsFromTheFrontAndRetriesAtTheBack) {
    InitTarvoFunctions();
    Set_AchievementSystem(true);
    const float progress = 50;
    const int32_t score = 100;
    CacheAchievement(eCacheType_Achievement, "a", &progress);
    CacheAchievement(eCacheType_Score, "lb", &score);

    // The first step takes the front post, "a", and starts sending it.
    UpdateAchievementCache();
    EXPECT_EQ(Get_ComsState(), eComsState_Sending);
    UpdateAchievementCache();
    EXPECT_EQ(Get_ComsState(), eComsState_Sending) << "waits for the answer";
    // Sets the answer the sending thread would give: a refusal.
    Threaded_UpdateComsState(eComsState_Failed);
    UpdateAchievementCache();
    // The refused post moves behind lb and the file is written again in the new order; 0x42480000
    // is the bit pattern of the float 50 posted as "a".
    EXPECT_EQ(ListNames(), "lb,a");
    EXPECT_EQ(area.SavedFile(kCacheFile), Record(1, "lb", 100) + Record(2, "a", 0x42480000));
    // After kAchievementRetrySteps steps the state is still Waiting; only the step after that
    // returns to Idle.
    for (int i = 0; i < kAchievementRetrySteps; ++i) UpdateAchievementCache();
    EXPECT_EQ(Get_ComsState(), eComsState_Waiting);
    UpdateAchievementCache();
    EXPECT_EQ(Get_ComsState(), eComsState_Idle);

    // From Idle the next step sends the new front, lb. A Sent answer removes it and writes the
    // file again with what is left.
    UpdateAchievementCache();
    Threaded_UpdateComsState(eComsState_Sent);
    UpdateAchievementCache();
    EXPECT_EQ(ListNames(), "a");
    EXPECT_EQ(area.SavedFile(kCacheFile), Record(2, "a", 0x42480000));
    UpdateAchievementCache();
    Threaded_UpdateComsState(eComsState_Sent);
    UpdateAchievementCache();
    EXPECT_EQ(g_AchievementCache.m_Count, 0);
    EXPECT_EQ(area.SavedFile(kCacheFile), std::nullopt) << "every post sent: nothing to load again";

    // Type 7 is neither a score nor an achievement. The step drops it from the list and goes to
    // Waiting instead of Sending.
    CacheAchievement(7, "odd", &score);
    UpdateAchievementCache();
    EXPECT_EQ(g_AchievementCache.m_Count, 0);
    EXPECT_EQ(Get_ComsState(), eComsState_Waiting);
}

class AchievementBuiltins : public QuietTest {
protected:
    // Each test starts with the cache and its built-ins initialised.
    void SetUp() override { InitTarvoFunctions(); }
    TempSaveArea area;
    ErrorCapture errors;
    // The message of the last error shown.
    std::string LastError() const { return ErrorReportMessage(errors.LastShown()); }
};

TEST_F(AchievementBuiltins, PostingChecksItsArgumentsAndSendsNothing) {
    const char* const posts[] = {"achievement_post", "achievement_increment", "achievement_post_score"};
    for (const char* name : posts) {
        errors.Clear();
        // A post needs a string name followed by a double. I32(100) is a number of another kind
        // and is refused just like a swapped pair, and a single argument is a count error. Each
        // refusal answers 0.
        EXPECT_EQ(Num(Call(name, {"lb", 100.0})), 0) << name;
        EXPECT_TRUE(errors.Shown().empty()) << name;
        EXPECT_EQ(Num(Call(name, {"lb", I32(100)})), 0) << name;
        EXPECT_EQ(LastError(), "Illegal argument type") << name;
        EXPECT_EQ(Num(Call(name, {100.0, "lb"})), 0) << name;
        EXPECT_EQ(LastError(), "Illegal argument type") << name;
        EXPECT_EQ(Num(Call(name, {"lb"})), 0) << name;
        EXPECT_EQ(LastError(), "Illegal argument count") << name;
    }
    // Even the accepted posts leave nothing queued and no file on this platform.
    EXPECT_EQ(g_AchievementCache.m_Count, 0);
    EXPECT_EQ(area.SavedFile(kCacheFile), std::nullopt);
    EXPECT_EQ(errors.Count(), 0) << "none of them fatal";

    // Without a service the remaining achievement built-ins answer 0.
    EXPECT_EQ(Num(Call("achievement_available")), 0);
    EXPECT_EQ(Num(Call("achievement_login_status")), 0);
    EXPECT_EQ(Num(Call("achievement_event", {"boss"})), 0);
    EXPECT_EQ(Call("achievement_login").Kind(), VALUE_UNDEFINED) << "left as the call gate prepared it";
    const ZQRValue challenge = Call("openfeint_accept_challenge");
    EXPECT_EQ(Describe(challenge), "string:");
}

TEST_F(AchievementBuiltins, CloudSavesAnswerTheRequestCounterAndNoEventFollows) {
    // An arbitrary counter value, used to show that the saves answer it and do not advance it.
    g_HTTP_ID = 41;
    EXPECT_EQ(Num(Call("cloud_string_save", {"data", "slot"})), 41);
    EXPECT_EQ(Num(Call("cloud_synchronise")), 41);
    area.PutSaveFile("save.txt", "saved text");
    // cloud_file_save finds its file in the save area here and in the bundle next; both answer the
    // counter.
    EXPECT_EQ(Num(Call("cloud_file_save", {"save.txt", "slot"})), 41);
    area.PutBundleFile("bundled.txt", "from the bundle");
    EXPECT_EQ(Num(Call("cloud_file_save", {"bundled.txt", "slot"})), 41);
    EXPECT_EQ(g_HTTP_ID, 41) << "no request taken";
    EXPECT_EQ(g_pHttpHead, nullptr) << "no event queued";
    EXPECT_TRUE(errors.Shown().empty());

    // A file in neither place answers 0 and prints the failure to the console rather than raising
    // an error.
    EXPECT_EQ(Num(Call("cloud_file_save", {"missing.txt", "slot"})), 0);
    EXPECT_NE(std::string(console.Text()).find("ERROR!!! :: Failed to open file: missing.txt\n"),
              std::string::npos);
    EXPECT_EQ(Num(Call("cloud_string_save", {"data"})), 0);
    EXPECT_EQ(LastError(), "Illegal argument count");
    EXPECT_EQ(Num(Call("cloud_file_save", {1.0, 2.0})), 0);
    EXPECT_EQ(LastError(), "Illegal argument type");
    EXPECT_EQ(Num(Call("cloud_string_save", {"data", 2.0})), 41) << "one string is enough";
}

std::string MapText(int map, const char* key) {
    // Describe gives the kind and the text, such as "number:9" or "string:desc"; an absent key
    // shows as "(missing)".
    const DsMapEntry* e = GetDsMap(map)->Find(ZQRValue(key));
    if (e == nullptr) return "(missing)";
    return Describe(e->value);
}

TEST(CloudCompletion, TheMapFollowsTheStatus) {
    HTTP_REQ_CONTEXT request;
    request.m_id = 9;
    // Twelve bytes: a first text ended by a zero byte, then the rest after it.
    const std::string data("desc\0payload", 12);
    request.m_data.Assign(data.data(), data.size());
    // The status decides where the first text goes: resultString for 1, description for 0 (with
    // the rest as resultString), and errorString for a negative status. Every unused key holds the
    // number 0.
    const struct {
        int status;
        const char* error;
        const char* result;
        const char* description;
    } cases[] = {
        {1, "number:0", "string:desc", "number:0"},
        {0, "number:0", "string:payload", "string:desc"},
        {-1, "string:desc", "number:0", "number:0"},
    };
    for (const auto& c : cases) {
        request.m_status = c.status;
        int map = -1;
        // Every call returns 67 and creates a new map, which is freed at the end of each pass.
        EXPECT_EQ(CloudFuncAsync(&request, nullptr, &map), 67);
        ASSERT_GE(map, 0);
        EXPECT_EQ(MapText(map, "id"), "number:9");
        EXPECT_EQ(MapText(map, "errorString"), c.error) << c.status;
        EXPECT_EQ(MapText(map, "resultString"), c.result) << c.status;
        EXPECT_EQ(MapText(map, "status"), "number:" + std::to_string(c.status)) << c.status;
        EXPECT_EQ(MapText(map, "description"), c.description) << c.status;
        DestroyDsMap(map);
    }
    // Data without a zero byte: the text after it is empty, never past the data.
    request.m_status = 0;
    // Two bytes and no zero byte: the whole data becomes the first text.
    request.m_data.Assign("ab", 2);
    int map = -1;
    CloudFuncAsync(&request, nullptr, &map);
    EXPECT_EQ(MapText(map, "resultString"), "string:");
    EXPECT_EQ(MapText(map, "description"), "string:ab");
    DestroyDsMap(map);
}

} // namespace
