// Asynchronous buffer saves and loads through the built-ins and the step's
// asynchronous pass: grouped and single requests and the folders they use,
// the bytes a save takes when it is asked for, loads that grow their buffer
// and fall back to the name alone, a load whose buffer was deleted, the
// refusals (fatal and not) and the group options. Each delivered event's map
// is read as the pass hands it over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_call.h"
#include "console_capture.h"
#include "core/os/load_save.h"
#include "core/values/buffer_table.h"
#include "core/values/ref_string.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "error_capture.h"
#include "function_call.h"
#include "library/buffer_async.h"
#include "library/library_builtins.h"
#include "temp_save_area.h"

namespace {

// Runs buffer_save_async, buffer_load_async and the group built-ins end to end. Requests are
// queued on the global request list. Pass first swaps each save-and-load request's result callback
// for Noting, then runs the step's asynchronous pass; Noting lets the original build the event map
// and records its subtype, id, status and error as a Delivered in Seen. Each test makes buffers
// with Holding, stages files in a TempSaveArea, calls the built-ins and runs Pass. It then checks
// Seen, the saved files and the buffers' bytes. ErrorCapture separates fatal errors, counted by
// Count, from shown messages, found by ShownContains.
struct Delivered {
    int subtype;
    double id, status, error;
};

class BufferAsync : public QuietTest {
protected:
    // Registers the buffer built-ins and empties the record list, which is static and so outlives
    // each test.
    void SetUp() override {
        InitBufferFunctions();
        Seen().clear();
    }

    // Static so that Noting, a plain function stored in a request's result pointer, can reach it
    // without an object.
    static std::vector<Delivered>& Seen() {
        static std::vector<Delivered> seen;
        return seen;
    }

    // -99 stands for a missing map or a missing key.
    static double MapNumber(int map, const char* key) {
        CDS_Map* found = GetDsMap(map);
        if (found == nullptr) return -99;
        const ZQRValue k(key);
        const DsMapEntry* entry = found->Find(k);
        return entry != nullptr ? entry->value.val : -99;
    }
    // The result callback as the pass calls it, noting the map it made.
    static int Noting(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId) {
        // The original callback still builds the map and picks the subtype; Noting only reads the
        // map afterwards.
        const int subtype = AsyncSaveLoadCreateUpdateMap(entry, userData, mapId);
        Seen().push_back(
            {subtype, MapNumber(*mapId, "id"), MapNumber(*mapId, "status"), MapNumber(*mapId, "error")});
        return subtype;
    }
    // One asynchronous pass of the step, with every save-and-load request's
    // map noted.
    static void Pass() {
        {
            DS_AutoMutex lock;
            // The list is walked under the lock, and only requests still using
            // AsyncSaveLoadCreateUpdateMap are redirected, so other requests keep their callbacks.
            for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext)
                if (e->m_pResult == &AsyncSaveLoadCreateUpdateMap) e->m_pResult = &Noting;
        }
        // The lock was released at the end of the block, before the pass runs.
        HandleAsyncEvents();
    }
    // Counts every queued request, of any kind, under the same lock.
    static int Pending() {
        DS_AutoMutex lock;
        int n = 0;
        for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext) ++n;
        return n;
    }

    static int Holding(const std::string& bytes, int type = eBuffer_Format_Fixed) {
        // The buffer is exactly as long as the string, so the U8 writes fill it byte by byte from
        // offset 0.
        const int b = Int(Call("buffer_create", {static_cast<int>(bytes.size()), type, 1}));
        for (unsigned char c : bytes) Call("buffer_write", {b, eBuffer_U8, static_cast<int>(c)});
        return b;
    }
    static std::string Bytes(int b) {
        const IBuffer* buffer = GetIBuffer(b);
        if (buffer == nullptr) return "<no buffer>";
        // Gives the whole buffer, Size bytes from Data, including any bytes a load left untouched.
        return std::string(reinterpret_cast<const char*>(buffer->Data()),
                           static_cast<size_t>(buffer->Size()));
    }
    static int Int(const ZQRValue& v) { return static_cast<int>(Num(v)); }

    TempSaveArea area;
};

TEST_F(BufferAsync, AGroupOfSavesThenAGroupOfLoadsEachDeliverOneEvent) {
    const int a = Holding("abcd");
    const int b = Holding("wxyz");
    Call("buffer_async_group_begin", {"slot1"});
    // Inside a group each call answers -1; the id comes from buffer_async_group_end.
    EXPECT_EQ(Int(Call("buffer_save_async", {a, "one.bin", 0, 4})), -1) << "inside a group";
    EXPECT_EQ(Int(Call("buffer_save_async", {b, "two.bin", 1, 2})), -1);
    EXPECT_EQ(Pending(), 0) << "nothing starts before the group ends";
    const int saveId = Int(Call("buffer_async_group_end"));
    EXPECT_GE(saveId, 0);
    // Byte 0 changes after the group ended but before the pass, which shows whether the save took
    // its bytes when it was asked for.
    Call("buffer_poke", {a, 0, eBuffer_U8, 'Z'});
    EXPECT_FALSE(area.SavedFile("slot1/one.bin").has_value()) << "the pass does the file work";

    Pass();
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].subtype, ASYNC_SAVE_LOAD);
    EXPECT_EQ(Seen()[0].id, saveId);
    EXPECT_EQ(Seen()[0].status, 1);
    EXPECT_EQ(Seen()[0].error, 0);
    EXPECT_EQ(area.SavedFile("slot1/one.bin"), "abcd")
        << "the bytes as they were when the save was asked for";
    // Offset 1, size 2 of "wxyz".
    EXPECT_EQ(area.SavedFile("slot1/two.bin"), "xy");
    EXPECT_EQ(Pending(), 0);

    const int c = Holding("....");
    const int d = Holding("......");
    Call("buffer_async_group_begin", {"slot1"});
    Call("buffer_load_async", {c, "one.bin", 0, -1});
    // Offset 2 is where in buffer d the data lands, and size 1 is how many bytes of the file; so
    // the file's first byte, 'x', lands at buffer offset 2.
    Call("buffer_load_async", {d, "two.bin", 2, 1});
    const int loadId = Int(Call("buffer_async_group_end"));
    EXPECT_NE(loadId, saveId);
    Pass();
    // Seen still holds the save's record, so the load is the second entry.
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[1].id, loadId);
    EXPECT_EQ(Seen()[1].status, 1);
    EXPECT_EQ(Bytes(c), "abcd");
    EXPECT_EQ(Bytes(d), "..x...") << "one byte of the file at offset 2";
}

TEST_F(BufferAsync, SingleFilesGoToTheDefaultFolderAndStartAtOnce) {
    const int a = Holding("hello");
    const int id = Int(Call("buffer_save_async", {a, "single.bin", 1, -1}));
    EXPECT_GE(id, 0);
    // Outside a group the request is queued at once.
    EXPECT_EQ(Pending(), 1);
    Pass();
    EXPECT_EQ(area.SavedFile("default/single.bin"), "ello") << "a negative size runs to the end";

    // A fixed buffer of 4 bytes takes a 10-byte file whole.
    const int small = Holding("....");
    area.PutSaveFile("default/ten.bin", "0123456789");
    // The 4-byte fixed buffer grows to the file's 10 bytes but keeps its type, as checked below.
    Call("buffer_load_async", {small, "ten.bin", 0, -1});
    // Found under its own name only, outside the folder "default".
    area.PutSaveFile("loose.bin", "LOOSE");
    const int loose = Holding(".");
    Call("buffer_load_async", {loose, "loose.bin", 0, -1});
    Pass();
    // Three records in all: the save and the two loads.
    ASSERT_EQ(Seen().size(), 3u);
    EXPECT_EQ(Seen()[1].status, 1);
    EXPECT_EQ(Seen()[2].status, 1);
    EXPECT_EQ(Bytes(small), "0123456789");
    EXPECT_EQ(GetIBuffer(small)->Type(), eBuffer_Format_Fixed);
    EXPECT_EQ(Bytes(loose), "LOOSE");
}

TEST_F(BufferAsync, ALoadWhoseBufferWasDeletedWritesNothingAndFails) {
    // Deleted by the script, and freed by another subsystem of the runtime.
    for (const bool byScript : {true, false}) {
        SCOPED_TRACE(byScript ? "buffer_delete" : "FreeIBuffer");
        area.PutSaveFile("default/data.bin", "DATA");
        const int doomed = Holding("....");
        // The load is queued before the buffer goes, so the pass finds its slot reused.
        const int id = Int(Call("buffer_load_async", {doomed, "data.bin", 0, -1}));
        if (byScript)
            Call("buffer_delete", {doomed});
        else
            FreeIBuffer(doomed);
        const int successor = Holding("----");
        ASSERT_EQ(successor, doomed) << "the new buffer takes the freed slot";
        Pass();
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].id, id);
        EXPECT_EQ(Seen()[0].status, 0);
        EXPECT_EQ(Bytes(successor), "----") << "the slot's new buffer is not the one the load named";
        FreeIBuffer(successor);
        Seen().clear();
    }
}

TEST_F(BufferAsync, ALoadIntoAnIndexThatNamesNoBufferFails) {
    area.PutSaveFile("default/data.bin", "DATA");
    // No buffer 17 was ever created in this test.
    Call("buffer_load_async", {17, "data.bin", 0, -1});
    Pass();
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].status, 0);
}

TEST_F(BufferAsync, AFileThatFailsClearsTheStatusButTheOthersAreWritten) {
    const int a = Holding("ok");
    Call("buffer_async_group_begin", {"g"});
    Call("buffer_save_async", {a, "good.bin", 0, 2});
    // A name that climbs out of the group's folder fails, which clears the group's status, yet
    // good.bin is still written.
    Call("buffer_save_async", {a, "../../../outside.bin", 0, 2});
    Call("buffer_async_group_end");
    Pass();
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].status, 0);
    EXPECT_EQ(area.SavedFile("g/good.bin"), "ok");

    const int b = Holding("..");
    Call("buffer_load_async", {b, "nowhere.bin", 0, -1});
    Pass();
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[1].status, 0) << "a missing file";
}

// An index or range the buffer does not have is refused before any byte is
// read, and nothing is queued.
TEST_F(BufferAsync, SaveRefusesIndicesAndRangesOutsideTheBuffer) {
    const int a = Holding("abcd");
    struct Case {
        int buffer, offset, size;
        const char* message;
    };
    // Index 9 names no buffer. 5 lies past the 4-byte end, and 2 + 3 = 5 runs one byte past it. 1
    // + 0x7FFFFFFF goes beyond 32 bits. Each is shown rather than fatal, so Count stays 0.
    const Case cases[] = {
        {9, 0, 1, "Illegal Buffer Index"},
        {a, -1, 2, "buffer_save_async: offset and size lie outside the buffer"},
        {a, 5, -1, "buffer_save_async: offset and size lie outside the buffer"},
        {a, 2, 3, "buffer_save_async: offset and size lie outside the buffer"},
        {a, 1, 0x7FFFFFFF, "buffer_save_async: offset and size lie outside the buffer"},
    };
    for (const Case& c : cases) {
        ErrorCapture errors;
        EXPECT_EQ(Int(Call("buffer_save_async", {c.buffer, "x.bin", c.offset, c.size})), -1);
        EXPECT_TRUE(errors.ShownContains(c.message))
            << c.offset << "+" << c.size << ": " << errors.LastShown();
        EXPECT_EQ(errors.Count(), 0);
        EXPECT_EQ(Pending(), 0);
    }
    Call("buffer_async_group_begin", {"g"});
    {
        ErrorCapture errors;
        // The refused save leaves the group empty, so ending it gives the empty-group error.
        Call("buffer_save_async", {9, "x.bin", 0, 1});
        Call("buffer_async_group_end");
        EXPECT_EQ(errors.LastMessage(), "no content in group to save") << "the refused save was not queued";
    }
    EXPECT_GE(Int(Call("buffer_save_async", {a, "x.bin", 4, 0})), 0) << "an empty range at the end is a file";
}

TEST_F(BufferAsync, GroupMisuseIsFatal) {
    const int a = Holding("ab");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<ZQRValue>>> calls;
        const char* message;
    };
    const Case cases[] = {
        {"a blank in the name",
         {{"buffer_async_group_begin", {"my group"}}},
         "Group name should not contain whitespace or slash characters."},
        {"a slash",
         {{"buffer_async_group_begin", {"a/b"}}},
         "Group name should not contain whitespace or slash characters."},
        {"a backslash",
         {{"buffer_async_group_begin", {"a\\b"}}},
         "Group name should not contain whitespace or slash characters."},
        {"a tab",
         {{"buffer_async_group_begin", {"a\tb"}}},
         "Group name should not contain whitespace or slash characters."},
        {"two groups",
         {{"buffer_async_group_begin", {"g"}}, {"buffer_async_group_begin", {"h"}}},
         "only one buffer group at a time"},
        {"an end without a begin", {{"buffer_async_group_end", {}}}, "no matching buffer_group_begin"},
        {"an empty group",
         {{"buffer_async_group_begin", {"g"}}, {"buffer_async_group_end", {}}},
         "no content in group to save"},
        {"a load after a save",
         {{"buffer_async_group_begin", {"g"}},
          {"buffer_save_async", {a, "s.bin", 0, 2}},
          {"buffer_load_async", {a, "l.bin", 0, -1}}},
         "mixing async save and loads in the same group"},
        {"a save after a load",
         {{"buffer_async_group_begin", {"g"}},
          {"buffer_load_async", {a, "l.bin", 0, -1}},
          {"buffer_save_async", {a, "s.bin", 0, 2}}},
         "mixing async save and loads in the same group"},
    };
    for (const Case& c : cases) {
        // Resets before each case so that no group a previous case left open carries over.
        BufferAsync_Reset();
        ErrorCapture errors;
        // The calls must raise exactly one fatal error between them, the expected one.
        for (const auto& [name, args] : c.calls) Call(name, args);
        ASSERT_EQ(errors.Count(), 1) << c.what;
        EXPECT_EQ(errors.LastMessage(), c.message) << c.what;
    }
    // The group the mixed calls left open still holds only its first kind.
    ErrorCapture errors;
    // The last case left group g open holding one save; ending it succeeds and clears the save,
    // load and group state.
    EXPECT_GE(Int(Call("buffer_async_group_end")), 0);
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_FALSE(g_pAsyncSaveBuffers || g_pAsyncLoadBuffers || g_pAsyncGroup);

    BufferAsync_Reset();
    Call("buffer_async_group_begin", {"g"});
    Call("buffer_async_group_end");
    Call("buffer_async_group_begin", {"g2"});
    EXPECT_TRUE(g_pAsyncGroup && *g_pAsyncGroup == "g2") << "an empty group's end closed it";
}

// Only the newest file of a load group may come from the bundle.
TEST_F(BufferAsync, ALoadGroupMayTakeOnlyItsNewestFileFromTheBundle) {
    area.PutBundleFile("bundled.bin", "BUN");
    area.PutSaveFile("g/saved.bin", "SAV");
    const int a = Holding("...");
    const int b = Holding("...");

    Call("buffer_async_group_begin", {"g"});
    Call("buffer_load_async", {a, "saved.bin", 0, -1});
    Call("buffer_load_async", {b, "bundled.bin", 0, -1});
    EXPECT_GE(Int(Call("buffer_async_group_end")), 0);
    // The log shows bundled.bin, the newest file, counted as the group's one bundle file.
    EXPECT_NE(std::string(console.Text())
                  .find("LOAD: checking file bundled.bin\nLOAD: numFiles 1, numBundleFiles 1\n"),
              std::string::npos)
        << console.Text();
    Pass();
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].status, 1);
    EXPECT_EQ(Bytes(a), "SAV");
    EXPECT_EQ(Bytes(b), "BUN") << "from the bundle when the save area has neither path";

    ErrorCapture errors;
    Call("buffer_async_group_begin", {"g"});
    // Now the bundle file comes first and the saved one after, so the group is refused at its end
    // with -1.
    Call("buffer_load_async", {a, "bundled.bin", 0, -1});
    Call("buffer_load_async", {b, "saved.bin", 0, -1});
    EXPECT_EQ(Int(Call("buffer_async_group_end")), -1);
    EXPECT_EQ(errors.LastMessage(), "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_EQ(Pending(), 0) << "nothing started";
    EXPECT_FALSE(g_pAsyncGroup || g_pAsyncLoadBuffers);
}

TEST_F(BufferAsync, GroupOptionsAreStored) {
    struct Case {
        const char* option;
        ZQRValue value;
        int result;
    };
    const Case cases[] = {
        {"showdialog", ZQRValue::FromBool(false), 1},
        {"subtitle", "Sub", 1},
        {"slottitle", "Slot", 1},
        {"savepadindex", 3, 0},
        {"saveslotsize", 512, 0},
        {"vita_outofspace_msg", 7, 0},
        {"temprloc", "/tmp/elsewhere/", 0},
        {"nonsense", 1, 0},
    };
    // The first three options answer 1 and the rest 0, yet each known option's value is still
    // stored, as the globals below show.
    for (const Case& c : cases)
        EXPECT_EQ(Int(Call("buffer_async_group_option", {c.option, c.value})), c.result) << c.option;
    EXPECT_FALSE(g_ShowSaveDialogs);
    EXPECT_EQ(g_SaveSubTitle, "Sub");
    EXPECT_EQ(g_SaveSlotTitle, "Slot");
    EXPECT_EQ(g_PadSaveIndex, 3);
    EXPECT_EQ(g_SaveSlotSize, 512);
    EXPECT_EQ(g_PSNOutofspaceMessage, 7);
    // temprloc stores its path as a whitelist entry marked as a directory.
    ASSERT_NE(g_pSaveWhitelist, nullptr);
    EXPECT_STREQ(g_pSaveWhitelist->text, "/tmp/elsewhere/");
    EXPECT_TRUE(g_pSaveWhitelist->directory);
    // An unknown option is only logged to the console.
    EXPECT_NE(
        std::string(console.Text()).find("unknown option nonsense passed to F_BUFFER_Async_Group_Option\n"),
        std::string::npos);
}

} // namespace
