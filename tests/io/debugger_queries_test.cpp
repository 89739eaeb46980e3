// The debugger's queries answered byte for byte: data-structure pages and
// their header rule, entry changes, buffer pages, and the hostile requests
// that must send nothing. Packets go straight to the command switch with a
// reply buffer of the test's own (no socket), so each reply is read whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bytecode_asm.h"
#include "console_capture.h"
#include "core/base/error.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/base/stack_trace.h"
#include "core/settings/run_globals.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "core/values/code.h"
#include "core/values/ref_string.h"
#include "core/values/script.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "io/debugger.h"
#include "io/debugger/debugger_expression.h"
#include "io/network/socket.h"
#include "lined_code.h"
#include "model/instances/instance.h"
#include "network_loopback.h"
#include "test_values.h"
#include "vm/breakpoints.h"
#include "vm/bytecode.h"
#include "vm/debug/debug_state.h"
#include "vm/debug_hooks.h"
#include "vm/interpreter.h"
#include "vm/machine.h"
#include "world/run/debug_info.h"

// Declared here so the update test can plant an error message and then check that the stopped
// reply hands it over and clears it.
extern char* g_pszDebuggerErrorMsg;

namespace {

using Function_Data_Structures::thegrids;
using Function_Data_Structures::theprio;
using Function_Data_Structures::thequeues;
using Function_Data_Structures::thestacks;

// The length word counts the four header words (magic, header size, length, command) as 16 bytes
// plus the arguments. For example, a command-13 request with one 16-byte entry announces 32.
std::string Request(uint32_t command, const std::string& args = "") {
    return Word(kDebugMagic) + Word(kDebugHeaderSize) + Word(static_cast<uint32_t>(16 + args.size())) +
           Word(command) + args;
}

// The double's eight bytes in host order, with no kind word. The priority page uses this form for
// its priorities.
std::string F64(double d) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &d, 8);
    return s;
}

// Value records of the kinds the fixtures hold.
std::string RealRecord(double d) {
    // A real as the replies carry it: the kind word, then the eight bytes of the double.
    return Word(VALUE_REAL) + F64(d);
}
// The length counts the closing zero. For example, "ab" is sent as length 3, then 'a', 'b', '\0'.
std::string TextRecord(const std::string& text) {
    return Word(VALUE_STRING) + Word(static_cast<uint32_t>(text.size() + 1)) + text + std::string(1, '\0');
}

// A reply frame around `data`.
std::string Frame(uint32_t command, const std::string& data) {
    // The length word covers the 12 bytes of magic, length and command as well as the data, so an
    // empty reply announces 12.
    return Word(kDebugMagic) + Word(static_cast<uint32_t>(12 + data.size())) + Word(command) + data;
}

// Every structure and buffer the tests make goes into the global tables. TearDown empties those
// tables so no test sees another's handles.
class DebuggerQueriesTest : public QuietTest {
protected:
    void TearDown() override {
        DS_DestroyAll();
        BufferTable_Reset();
    }

    // The reply to one packet: the bytes its length word announces, or ""
    // when nothing was written.
    std::string Ask(const std::string& packet) {
        // A growable buffer with alignment 1 starts empty. Whatever the switch writes into it is
        // the whole reply.
        Buffer_Standard reply(0, eBuffer_Format_Grow, 1);
        // The null socket keeps the reply in `reply`, so nothing leaves the process.
        ProcessDebugPacket(nullptr, &reply, reinterpret_cast<const uint8_t*>(packet.data()),
                           static_cast<int>(packet.size()));
        // Fewer than eight bytes cannot hold the magic and the length word. That is treated as
        // "nothing was sent", which the hostile-request test relies on.
        if (reply.Size() < 8) return "";
        uint32_t length = 0;
        // The length sits right after the four-byte magic.
        std::memcpy(&length, reply.Data() + 4, 4);
        // A length larger than what was written comes back as a marker string. A bad frame then
        // fails its comparison instead of being read past the written bytes.
        if (length > static_cast<uint32_t>(reply.Size())) return "bad length";
        // Only the announced bytes are returned, so anything written after the frame is not
        // compared.
        return std::string(reinterpret_cast<const char*>(reply.Data()), length);
    }

    // Builds a list of reals, registers it in the list table and returns its handle for use in
    // requests.
    static int NewList(std::initializer_list<double> values) {
        auto* list = new CDS_List();
        for (double d : values) {
            RValue v = Real(d);
            list->Add(&v);
        }
        // The handle returned by the table is what the requests name as the list's id.
        return thelists.Add(list);
    }
};

// One structure's page as command 13 answers it.
std::string DsRequest(uint32_t kind, uint32_t id, int32_t first) {
    // One entry: the count 1, then kind, id and first row. The signed first is sent as its bit
    // pattern, so -1 goes out as 0xFFFFFFFF.
    return Request(13, Word(1) + Word(kind) + Word(id) + Word(static_cast<uint32_t>(first)));
}

// The table shows the rule. With -1 a structure is sent whole only if it has at most 50 entries
// (30 gives 30, 60 gives 0). From a start the count is the rest capped at 50: 60 from 20 gives 40,
// and 60 from 5 gives 50. A start at or past the size gives 0.
TEST(DebuggerPageHeader, CountsAtMostFiftyAndNoneFromPastTheEnd) {
    struct Case {
        int64_t size, first;
        uint32_t count;
    } cases[] = {
        {30, -1, 30}, {50, -1, 50}, {60, -1, 0}, {60, 20, 40}, {60, 5, 50},
        {60, 0, 50},  {60, 59, 1},  {60, 60, 0}, {10, 12, 0}, // past the end: none, not a negative count
        {0, -1, 0},   {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " from " + std::to_string(c.first));
        // The trace names the size and start, so a failing row can be identified among the cases.
        EXPECT_EQ(VM::DSPageCount(c.size, c.first), c.count);
    }
}

// The page is laid out as count, kind, id, echoed start, size, entry count, then one value record
// per entry.
TEST_F(DebuggerQueriesTest, ListPageIsGoldenAndAnInvalidHandleAnswersAllOnes) {
    auto* list = new CDS_List();
    RValue one = Real(1.5);
    RValue text = Str("ab");
    list->Add(&one);
    list->Add(&text);
    // The test lets go of its own string once the list has been given it. The page still shows
    // "ab", so the list holds the text itself.
    FREE_RValue(&text);
    const int id = thelists.Add(list);

    // A start of -1 is echoed as 0 in the reply.
    EXPECT_EQ(Ask(DsRequest(0, static_cast<uint32_t>(id), -1)),
              Frame(13, Word(1) + Word(0) + Word(static_cast<uint32_t>(id)) + Word(0) + Word(2) + Word(2) +
                            RealRecord(1.5) + TextRecord("ab")));
    // From entry 1: the start is echoed and one entry follows.
    EXPECT_EQ(Ask(DsRequest(0, static_cast<uint32_t>(id), 1)),
              Frame(13, Word(1) + Word(0) + Word(static_cast<uint32_t>(id)) + Word(1) + Word(2) + Word(1) +
                            TextRecord("ab")));
    // From past the end: size, count 0, nothing more.
    EXPECT_EQ(Ask(DsRequest(0, static_cast<uint32_t>(id), 7)),
              Frame(13, Word(1) + Word(0) + Word(static_cast<uint32_t>(id)) + Word(7) + Word(2) + Word(0)));
    // No list 9, no grid 0, and an unknown kind adds nothing after its start.
    EXPECT_EQ(Ask(DsRequest(0, 9, 0)), Frame(13, Word(1) + Word(0) + Word(9) + Word(0) + Word(0xFFFFFFFF)));
    // For an absent structure, 0xFFFFFFFF takes the place of the size and nothing follows it. Grid
    // 0 is absent because this test made no grid.
    EXPECT_EQ(Ask(DsRequest(5, 0, 0)), Frame(13, Word(1) + Word(5) + Word(0) + Word(0) + Word(0xFFFFFFFF)));
    // The negative start -5 is echoed as 0 here too.
    EXPECT_EQ(Ask(DsRequest(9, 0, -5)), Frame(13, Word(1) + Word(9) + Word(0) + Word(0)));
}

// Each kind lists its entries in its own order: the stack from the top, the queue from its head,
// the priority queue as value and priority pairs, the map as key and value pairs.
TEST_F(DebuggerQueriesTest, StackQueuePriorityAndMapPagesInTheirOrders) {
    auto* stack = new CDS_Stack();
    auto* queue = new CDS_Queue();
    auto* priority = new CDS_Priority();
    // The same values go into all three structures. The priority queue gets ten times each value
    // as its priority.
    for (double d : {1.0, 2.0, 3.0}) {
        RValue v = Real(d);
        RValue p = Real(d * 10);
        stack->Push(&v);
        queue->Enqueue(&v);
        priority->Add(&v, &p);
    }
    // After the dequeue, 1 is gone, so the queue's size is 2 and its page starts at 2.
    queue->Dequeue(); // the head moves on: the page starts at 2
    const uint32_t s = static_cast<uint32_t>(thestacks.Add(stack));
    const uint32_t q = static_cast<uint32_t>(thequeues.Add(queue));
    const uint32_t p = static_cast<uint32_t>(theprio.Add(priority));
    auto* map = new CDS_Map();
    RValue key = Str("k");
    RValue value = Real(4);
    map->Add(key, value);
    FREE_RValue(&key);
    const uint32_t m = static_cast<uint32_t>(themaps.Add(map));

    struct Case {
        const char* name;
        uint32_t kind, id;
        int32_t first;
        std::string page;
    } cases[] = {
        {"stack from the top", 2, s, 0, Word(3) + Word(3) + RealRecord(3) + RealRecord(2) + RealRecord(1)},
        {"stack one below the top", 2, s, 1, Word(3) + Word(2) + RealRecord(2) + RealRecord(1)},
        {"queue from the head", 3, q, -1, Word(2) + Word(2) + RealRecord(2) + RealRecord(3)},
        {"priority pairs", 4, p, 1, Word(3) + Word(2) + RealRecord(2) + F64(20) + RealRecord(3) + F64(30)},
        {"map pairs", 1, m, 0, Word(1) + Word(1) + TextRecord("k") + RealRecord(4)},
        {"map past the end", 1, m, 3, Word(1) + Word(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Negative starts are echoed as 0, matching the header rule above.
        const uint32_t start = c.first < 0 ? 0 : static_cast<uint32_t>(c.first);
        EXPECT_EQ(Ask(DsRequest(c.kind, c.id, c.first)),
                  Frame(13, Word(1) + Word(c.kind) + Word(c.id) + Word(start) + c.page));
    }
}

// A grid page counts columns, not cells. The whole grid is sent only when asked with -1 and the
// grid is small enough. A start names one column, which is sent with all its rows.
TEST_F(DebuggerQueriesTest, GridPagesSendAllColumnsOnlyWhenSmall) {
    const uint32_t small = static_cast<uint32_t>(thegrids.Add(new CDS_Grid(10, 10)));
    const uint32_t big = static_cast<uint32_t>(thegrids.Add(new CDS_Grid(30, 20)));
    RValue seven = Real(7);
    // Writing (3, 9) marks a single cell. Its place in the page shows that x picks the column and
    // y the row.
    thegrids.Get(small)->Set(3, 9, &seven);

    std::string column3;
    // Column 3 has ten rows and only the last one is 7.
    for (int y = 0; y < 10; ++y) column3 += RealRecord(y == 9 ? 7 : 0);
    std::string all;
    // With x outer, the whole-grid page runs column by column, each column top to bottom.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) all += RealRecord(x == 3 && y == 9 ? 7 : 0);

    struct Case {
        const char* name;
        uint32_t id;
        int32_t first;
        std::string page;
    } cases[] = {
        {"10 x 10 whole", small, -1, Word(10) + Word(10) + Word(10) + all},
        {"30 x 20 too big", big, -1, Word(30) + Word(20) + Word(0)},
        {"column 3", small, 3, Word(10) + Word(10) + Word(1) + column3},
        {"column past the width", small, 10, Word(10) + Word(10) + Word(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t start = c.first < 0 ? 0 : static_cast<uint32_t>(c.first);
        EXPECT_EQ(Ask(DsRequest(5, c.id, c.first)),
                  Frame(13, Word(1) + Word(5) + Word(c.id) + Word(start) + c.page));
    }
}

// A change carries kind, id, an index, a second index (the row for grids), then a typed value. The
// reply is 1 when the value was written and 0 when it was refused.
TEST_F(DebuggerQueriesTest, ChangeEntryPokesInsideAndRefusesOutside) {
    const uint32_t list = static_cast<uint32_t>(NewList({1, 2}));
    const uint32_t grid = static_cast<uint32_t>(thegrids.Add(new CDS_Grid(2, 3)));
    auto change = [](uint32_t kind, uint32_t id, uint32_t index, uint32_t second, const std::string& value) {
        return Request(17, Word(kind) + Word(id) + Word(index) + Word(second) + value);
    };
    // Type 1 is a string with its length counting the zero, so "hi" is sent as length 3.
    const std::string text = Word(1) + Word(3) + std::string("hi\0", 3);
    // Type 0 is a real followed by its eight bytes.
    const std::string number = Word(0) + F64(9);
    struct Case {
        const char* name;
        std::string request;
        uint32_t result;
    } cases[] = {
        {"list entry 1 to a string", change(0, list, 1, 0, text), 1},
        {"list at its size", change(0, list, 2, 0, number), 0},
        {"list that does not exist", change(0, 77, 0, 0, number), 0},
        {"grid cell (1, 2)", change(5, grid, 1, 2, number), 1},
        {"grid row past the height", change(5, grid, 1, 3, number), 0},
        {"unknown kind", change(8, list, 0, 0, number), 0},
    };
    // Each case gets a one-word reply under command 17.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ask(c.request), Frame(17, Word(c.result)));
    }
    // The checks after the loop show that the two accepted changes took effect, while the refused
    // list write at index 2 (the size) left entry 0 as it was.
    EXPECT_EQ(TextOf(*thelists.Get(list)->GetValue(1)), "hi");
    EXPECT_EQ(thegrids.Get(grid)->Cell(1, 2)->val, 9.0);
    EXPECT_EQ(thelists.Get(list)->GetValue(0)->val, 1.0);
}

// Buffers are paged 1024 bytes at a time, and a page past the end is clamped to the last one. With
// 3000 bytes, the last page is page 2, which starts at 2048 and holds 3000 - 2048 = 952 bytes.
TEST_F(DebuggerQueriesTest, BufferPagesClampToTheLastPage) {
    const int big = CreateBuffer(3000, eBuffer_Format_Grow, 1);
    // i * 7 wrapped to a byte makes neighbouring bytes differ, so a page sent from the wrong
    // offset would not compare equal.
    for (int i = 0; i < 3000; ++i) GetIBuffer(big)->Data()[i] = static_cast<unsigned char>(i * 7);
    // The read position 5 comes back as the last word of each page's head.
    GetIBuffer(big)->Seek(eBuffer_Start, 5);
    const int empty = CreateBuffer(0, eBuffer_Format_Fixed, 4);
    auto bytes = [&](int from, int n) {
        return std::string(reinterpret_cast<const char*>(GetIBuffer(big)->Data()) + from,
                           static_cast<size_t>(n));
    };
    // Each page head is size, format, alignment and position, followed by the page's offset,
    // length and bytes.
    const std::string head = Word(3000) + Word(eBuffer_Format_Grow) + Word(1) + Word(5);
    struct Case {
        const char* name;
        uint32_t id, page;
        std::string entry;
    } cases[] = {
        {"page 1", static_cast<uint32_t>(big), 1, head + Word(1024) + Word(1024) + bytes(1024, 1024)},
        {"page 5 is the last", static_cast<uint32_t>(big), 5,
         head + Word(2048) + Word(952) + bytes(2048, 952)},
        {"a huge page is the last", static_cast<uint32_t>(big), 0xFFFFFFFF,
         head + Word(2048) + Word(952) + bytes(2048, 952)},
        {"empty buffer", static_cast<uint32_t>(empty), 3,
         Word(0) + Word(eBuffer_Format_Fixed) + Word(4) + Word(0) + Word(0) + Word(0)},
        {"no such buffer", 31, 0, Word(0xFFFFFFFF)},
        {"negative id", 0xFFFFFFFF, 0, Word(0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request asks for one buffer by id and page number. The reply echoes both before the
        // entry.
        EXPECT_EQ(Ask(Request(16, Word(1) + Word(c.id) + Word(c.page))),
                  Frame(16, Word(1) + Word(c.id) + c.entry));
    }
}

// Two textures are asked for here, and with no graphics each one's answer is 0xFFFFFFFF.
TEST_F(DebuggerQueriesTest, TexturesWithoutGraphicsAnswerMinusOneEach) {
    EXPECT_EQ(Ask(Request(18, Word(2) + Word(0) + Word(1) + Word(3) + Word(0))),
              Frame(18, Word(2) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF)));
}

// A request that is malformed or claims more than the packet holds gets no reply at all. In the
// fifth case a string of 0x7FFFFFFF bytes is claimed while one byte follows. The last case is a
// batch of two whose second command word has no arguments after it.
TEST_F(DebuggerQueriesTest, HostileRequestsSendNothingAndChangeNothing) {
    const uint32_t list = static_cast<uint32_t>(NewList({1}));
    const std::string cases[] = {
        Request(13, Word(0x10000000)),                         // more entries than the packet holds
        Request(13, Word(2) + Word(0) + Word(list) + Word(0)), // ends inside the first entry's pair
        Request(16, Word(0xFFFFFFFF)),                         // a negative count
        Request(17, Word(0) + Word(list) + Word(0) + Word(0)), // no value type
        Request(17, Word(0) + Word(list) + Word(0) + Word(0) + Word(1) + Word(0x7FFFFFFF) + "x"),
        Request(19,
                Word(2) + Word(17) + Word(0) + Word(list) + Word(0) + Word(0) + Word(0) + F64(5) + Word(13)),
    };
    // An empty string from Ask means no bytes were written at all.
    for (const std::string& packet : cases) EXPECT_EQ(Ask(packet), "");
    // The first change in the batch was complete on its own, yet entry 0 still reads 1.0.
    EXPECT_EQ(thelists.Get(list)->GetValue(0)->val, 1.0); // the batch's change was not applied
}

// A float's four bytes in host order. The instance record holds most of its coordinates in this
// form.
std::string F32(float f) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &f, 4);
    return s;
}

// The record is rebuilt field by field. It starts with the id and object index 3, then eleven
// floats running from x 10 and y 20 to the previous position 9 and 19.
TEST_F(DebuggerQueriesTest, InstanceRecordIsGoldenWithItsVariables) {
    auto* inst = new CInstance(10, 20, 0, 3, false);
    inst->SetID(100007, true);
    inst->i_xprevious = 9;
    inst->i_yprevious = 19;
    inst->i_visible = true;
    inst->i_depth = -5;
    inst->SetTimer(2, 30);
    // Given as {1, 2, 3, 4}, the box comes out as 2, 4, 1, 3 in the record.
    inst->i_bbox = SBoundingBox{1, 2, 3, 4};
    inst->m_bboxDirty = false;
    RValue text = Str("hp");
    // A variable is listed under 100000 plus its slot number, so slot 4 appears as 100004 and slot
    // 1 as 100001.
    COPY_RValue(inst->GetSlotValue(4), &text);
    FREE_RValue(&text);
    *inst->GetSlotValue(1) = Real(2.5);

    std::string record = Word(100007) + Word(3);
    for (float f : {10.f, 20.f, 0.f, 0.f, 0.f, 270.f, 0.f, 0.f, 0.f, 9.f, 19.f}) record += F32(f);
    record += Word(0xFFFFFFFF) + F32(1) + F32(0) + Word(0xFFFFFF) + F32(0) + Word(inst->GetImageNumber()) +
              F32(1) + F32(1) + F32(1);
    // Only alarm 2 was set, to 30. The other eleven alarms read 0xFFFFFFFF.
    for (int alarm = 0; alarm < 12; ++alarm) record += Word(alarm == 2 ? 30 : 0xFFFFFFFF);
    record += Word(0xFFFFFFFF) + F32(0) + F32(0) + Word(0) + F32(1) + F32(0) + F32(0); // path
    record += F32(10) + F32(20) + Word(0) + F32(-5) + Word(1) + Word(0xFFFFFFFF) + Word(0);
    record += Word(2) + Word(4) + Word(1) + Word(3);                  // top, bottom, left, right
    record += F32(0) + F32(0) + F32(0) + F32(0);                      // no sprite
    // Fields 57 to 74 are eighteen zero words.
    for (int field = 57; field <= 74; ++field) record += Word(0);     // no body
    record += Word(0xFFFFFFFF) + Word(0) + F32(1) + F32(0) + Word(0); // timeline
    // The variable list is a count followed by id and value-record pairs.
    record += Word(2) + Word(100001) + RealRecord(2.5) + Word(100004) + TextRecord("hp");

    // The request asks for three ids. Instance 100007 is answered with 1 and its record; ids 5 and
    // 0xFFFFFFFF are not found and are answered with 0 alone.
    EXPECT_EQ(
        Ask(Request(7, Word(3) + Word(100007) + Word(5) + Word(0xFFFFFFFF))),
        Frame(7, Word(3) + Word(100007) + Word(1) + record + Word(5) + Word(0) + Word(0xFFFFFFFF) + Word(0)));
    // The test made the instance with new and deletes it itself.
    delete inst;
}

TEST_F(DebuggerQueriesTest, DebugFileIsSentAsLoadedOrAsTwelveBytes) {
    // With no file loaded, the reply is magic, length 12 and a zero word.
    EXPECT_EQ(Ask(Request(21)), Word(kDebugMagic) + Word(12) + Word(0));
    uint8_t file[] = {'Z', 'Q', 'D', 1, 2, 3};
    // Once a file is loaded, its bytes follow the magic directly with no command word, so six
    // bytes give a length of 8 + 6 = 14.
    g_pDebugFile = file;
    g_DebugFileSize = sizeof file;
    EXPECT_EQ(Ask(Request(21)), Word(kDebugMagic) + Word(14) + std::string("ZQD\1\2\3", 6));
    // The file lives on this test's stack, so the globals are cleared before the test returns.
    g_pDebugFile = nullptr;
    g_DebugFileSize = 0;
}

// With two lists alive, the counts block starts with 2. The running reply carries a zero word, a
// second zero word, the counts and a zero instance word.
TEST_F(DebuggerQueriesTest, UpdateSendsTheRealTimeStateOrTheStoppedRecord) {
    Debugger_InstallHooks();
    NewList({1});
    NewList({2});
    // The five zero words after 2 are the counts of the other structure kinds, none of which this
    // test made.
    const std::string counts = Word(2) + Word(0) + Word(0) + Word(0) + Word(0) + Word(0);
    // Running: globals (none here), the counts, the instance ids (no room).
    EXPECT_EQ(Ask(Request(11, Word(0xFF))), Frame(11, Word(0) + Word(0) + counts + Word(0)));

    // Stopped outside any bytecode: no frame, then the link's blocks in place.
    Run_Paused = true;
    // The message is set before the stopped update that is expected to send it.
    g_pszDebuggerErrorMsg = ZQStrDup("it broke");
    const std::string reply = Ask(Request(11, Word(0)));
    Run_Paused = false;
    // This guarantees that bytes 16 to 19 exist before they are read below.
    ASSERT_GE(reply.size(), 20u);
    const std::string tail = Word(0) + Word(0) + std::string(8, '\xFF') + Word(0) + Word(1) +
                             std::string(1, '\0') + counts + Word(0) + Word(0) + Word(0) + Word(9) +
                             std::string("it broke\0", 9);
    // The word at bytes 16 to 19 is not fixed by this test, so the expected frame takes it from
    // the reply itself. The message's length 9 counts its closing zero.
    EXPECT_EQ(reply, Frame(11, Word(1) + reply.substr(16, 4) + tail));
    // After one stopped reply the message pointer is null, so a second reply would not repeat the
    // message.
    EXPECT_EQ(g_pszDebuggerErrorMsg, nullptr); // sent once
    Debugger_Reset();
}

// A string as the link writes and reads it.
std::string WireText(const std::string& text) {
    // The same layout as TextRecord without the kind word: length with the zero, the text, then
    // the zero.
    return Word(static_cast<uint32_t>(text.size() + 1)) + text + std::string(1, '\0');
}

// The code chain and script table are emptied so that the reply lists only the test's two blocks
// and one script. Both are restored after the inner block.
TEST_F(DebuggerQueriesTest, GameStructureListsCodeScriptsAndSectionsInOrder) {
    CCode* savedFirst = g_pFirstCode;
    const int32_t savedTotal = g_TotalCodeBlocks;
    g_pFirstCode = nullptr;
    g_TotalCodeBlocks = 0;
    {
        CCode whole(0, false);
        CCode shared(1, false);
        auto* buffer = new VMWriteBuffer(16);
        // Three words make up main's twelve bytes of code, which appear in the reply after its
        // name and length.
        buffer->Add(3, 0x11111111u, 0x22222222u, 0x33333333u);
        whole.m_pVM = buffer;
        whole.m_pName = "main";
        shared.m_pVM = nullptr;
        shared.m_pName = "part";
        // The shared block has no bytes of its own, and its two zero words come right after its
        // name.
        shared.m_offsetInParent = 8;
        CScript script("scr_part");
        script.m_pCode = &whole;
        CScript* scripts[] = {&script};
        CScript** savedScripts = Script_Main_items;
        const int32_t savedScriptCount = Script_Main_number;
        Script_Main_items = scripts;
        Script_Main_number = 1;

        const std::string reply = Ask(Request(2));
        script.m_pCode = nullptr; // a script owns its code; this one is the test's
        Script_Main_items = savedScripts;
        Script_Main_number = savedScriptCount;

        // The script section names its code by the address of main's bytes, sent low word first.
        const uint64_t handle = reinterpret_cast<uintptr_t>(buffer->m_pBuffer);
        const std::string handleBytes =
            Word(static_cast<uint32_t>(handle)) + Word(static_cast<uint32_t>(handle >> 32));
        // Newest first: the shared block (no bytes of its own), then main.
        const std::string head = Word(kDebugMagic) + Word(static_cast<uint32_t>(reply.size())) + Word(2) +
                                 "_REV" + Word(6) + Word(1) + "EDOC" + Word(2) + Word(1) + WireText("part") +
                                 Word(0) + Word(0) + WireText("main") + Word(12) + Word(0x11111111) +
                                 Word(0x22222222) + Word(0x33333333) + "_JBO";
        EXPECT_EQ(reply.substr(0, head.size()), head);
        const size_t scrt = reply.find("TRCS");
        ASSERT_NE(scrt, std::string::npos);
        // After the tag come the count 1, a zero word and the address twice.
        EXPECT_EQ(reply.substr(scrt, 4 + 4 + 4 + 16), "TRCS" + Word(1) + Word(0) + handleBytes + handleBytes);
        // Each tag is searched for from where the previous one was found, so a section out of
        // order fails the check.
        size_t last = 0;
        for (const char* tag : {"EDOC", "_JBO", "TRCS", "CNUF", "DOCC", "NLMT"}) {
            const size_t at = reply.find(tag, last);
            EXPECT_NE(at, std::string::npos) << tag;
            last = at;
        }
        // The console log must report the same packet size that the reply's length word carries.
        EXPECT_NE(std::string(console.Text())
                      .find("Debug_SendGameStructure: packet size " + std::to_string(reply.size())),
                  std::string::npos);
    }
    // The chain is restored only after the block closes, so the test's two code objects are
    // destroyed while the emptied chain is still in place.
    g_pFirstCode = savedFirst;
    g_TotalCodeBlocks = savedTotal;
}

std::string U64(uint64_t v) {
    // Low word first, as the replies write addresses.
    return Word(static_cast<uint32_t>(v)) + Word(static_cast<uint32_t>(v >> 32));
}

TEST_F(DebuggerQueriesTest, ArraysAndObjectsAreFoundOnlyAmongLiveOnes) {
    // A plain object: its variables live in its map, as the iterator lists them.
    ZQObjectBase* holder = ZQObjectBase::Alloc(0, VALUE_UNSET, false);
    ASSERT_NE(holder, nullptr);
    RValue array = OfKind(VALUE_UNDEFINED);
    for (int row = 0; row < 25; ++row) {
        RValue v = Real(row);
        // Each of the 25 rows starts one row stride apart, so every row holds a single value,
        // equal to its row number.
        SET_RValue_Array(&array, &v, row * ARRAY_ROW_STRIDE);
    }
    ASSERT_EQ(array.kind, VALUE_ARRAY);
    // The copy held in the object's variable keeps the array alive once the local value is freed.
    // That is why the handle still names a live array below.
    COPY_RValue(holder->InternalGetZQVar(3), &array);
    const uint64_t handle = reinterpret_cast<uintptr_t>(array.pRefArray);
    FREE_RValue(&array);
    auto rows = [](int from, int n) {
        std::string out;
        // One row is its length 1 followed by that one value.
        for (int r = from; r < from + n; ++r) out += Word(1) + RealRecord(r);
        return out;
    };
    struct Case {
        const char* name;
        uint64_t handle;
        int32_t first;
        std::string entry;
    } cases[] = {
        {"from row 20", handle, 20, Word(25) + Word(20) + Word(5) + rows(20, 5)},
        {"from row -3", handle, -3, Word(25) + Word(0) + Word(10) + rows(0, 10)},
        {"from row 25", handle, 25, Word(25) + Word(25) + Word(0)},
        {"not an array the runtime holds", handle + 8, 0, Word(0) + Word(0) + Word(0)},
        {"the holder is no array", reinterpret_cast<uintptr_t>(holder), 0, Word(0) + Word(0) + Word(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ask(Request(12, Word(1) + U64(c.handle) + Word(static_cast<uint32_t>(c.first)))),
                  Frame(12, Word(1) + U64(c.handle) + c.entry));
    }

    const std::string objects =
        Ask(Request(8, Word(2) + U64(reinterpret_cast<uintptr_t>(holder)) + U64(handle)));
    // The live object is found (its properties follow, as the iterator lists them).
    EXPECT_EQ(objects.substr(12, 16), Word(2) + U64(reinterpret_cast<uintptr_t>(holder)) + Word(1));
    // The reply ends with the array's address and 0, because an array is not looked up as an
    // object.
    EXPECT_EQ(objects.substr(objects.size() - 12), U64(handle) + Word(0)); // an array is no object
    ZQObjectBase::Free(holder);
    // A freed object is no longer found.
    EXPECT_EQ(Ask(Request(8, Word(1) + U64(reinterpret_cast<uintptr_t>(holder)))),
              Frame(8, Word(1) + U64(reinterpret_cast<uintptr_t>(holder)) + Word(0)));
}

// A call stack three script calls deep, read where a breakpoint stops the
// innermost script: one level per call-frame record, innermost first, each
// naming its caller's code and the position after its call.
TEST_F(DebuggerQueriesTest, CallStackThreeCallsDeepListsEachCaller) {
    // A call.i whose operand is 100000 plus n calls script n, so main calls s0, s0 calls s1, and
    // s1 calls s2.
    const std::string mainText = "call.i 100000 0\nret.v\n";
    const std::string s0Text = "call.i 100001 0\nret.v\n";
    const std::string s1Text = "call.i 100002 0\nret.v\n";
    const std::string s2Text = "push.d 7\nconv.d.v\nret.v\n";
    std::unique_ptr<CCode> code = LinedCode("main", mainText);
    std::unique_ptr<CCode> c0 = LinedCode("s0", s0Text);
    std::unique_ptr<CCode> c1 = LinedCode("s1", s1Text);
    std::unique_ptr<CCode> c2 = LinedCode("s2", s2Text);
    CScript s0("s0"), s1("s1"), s2("s2");
    s0.m_pCode = c0.get();
    s1.m_pCode = c1.get();
    s2.m_pCode = c2.get();
    CScript* scripts[] = {&s0, &s1, &s2};
    Script_Main_items = scripts;
    Script_Main_number = 3;
    CCode* entries[] = {code.get(), c0.get(), c1.get(), c2.get()};
    g_ppCodeEntries = entries;
    g_nCodeCurrEntry = 4;

    // It is static so that the capture-free hook can write to it.
    static std::string stack;
    stack.clear();
    g_VMDebugHooks.serverExists = [] { return true; };
    // The hook runs when execution stops at the breakpoint, and it copies the call stack exactly
    // as it stands there.
    g_VMDebugHooks.messageLoop = [] {
        Buffer_Standard out(0, eBuffer_Format_Grow, 1);
        VM::WriteCallStack(&out, g_pCurrentExec, true);
        stack.assign(reinterpret_cast<const char*>(out.Data()), static_cast<size_t>(out.Tell()));
        return 0;
    };
    // The breakpoint is set on byte 0 of s2's code, so execution stops before s2 pushes anything.
    ASSERT_TRUE(VM::SetBreakpoint(reinterpret_cast<uintptr_t>(c2->m_pVM->m_pBuffer), 0, nullptr));
    VM::WriteBreakpointsToMemory();

    RValue result = RValue_Undefined();
    VM::Exec(code.get(), nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
    FREE_RValue(&result);

    // Each level names the caller's code bytes and the position 8, which is just past the caller's
    // two-word call.i, followed by four zero words.
    auto level = [](const CCode& caller) {
        return U64(reinterpret_cast<uintptr_t>(caller.m_pVM->m_pBuffer)) + Word(8) + Word(0) + Word(0) +
               Word(0) + Word(0);
    };
    EXPECT_EQ(stack, Word(0) + Word(3) + level(*c1) + level(*c0) + level(*code));

    // These steps undo the breakpoint and the global script and code tables, so later tests start
    // without them.
    VM_DebugReset();
    s0.m_pCode = s1.m_pCode = s2.m_pCode = nullptr;
    Script_Main_items = nullptr;
    Script_Main_number = 0;
    g_ppCodeEntries = nullptr;
    g_nCodeCurrEntry = 0;
}

// A compiled expression as the tools send it.
std::string Expression(const std::string& assembly, const std::vector<std::string>& strings = {},
                       const std::vector<uint32_t>& stringPlaces = {},
                       const std::string& patches = Word(0) + Word(0)) {
    // The wire form is source text, code length in bytes, the code words, the patches, then the
    // strings and the places where strings go. The default patches are two zero counts.
    std::string code;
    for (uint32_t w : bc::AssembleWords(assembly)) code += Word(w);
    std::string e = WireText(assembly) + Word(static_cast<uint32_t>(code.size())) + code + patches;
    e += Word(static_cast<uint32_t>(strings.size()));
    for (const std::string& s : strings) e += WireText(s);
    e += Word(static_cast<uint32_t>(stringPlaces.size()));
    for (uint32_t at : stringPlaces) e += Word(at);
    return e;
}

TEST_F(DebuggerQueriesTest, WatchesEvaluateOrAnswerUnableToEvaluate) {
    Debugger_InstallHooks();
    const std::string seven = Expression("push.d 7\nconv.d.v\nret.v\n");
    // Debug string 0 is empty: a string without text, sent as "<null>".
    const std::string text = Expression("push.s 0\nconv.s.v\nret.v\n", {"", "hi"}, {4});
    // The word after the push names debug string 1 once patched.
    const std::string textPatched = Expression("push.s 1\nconv.s.v\nret.v\n", {"", "hi"}, {4});
    // The expression asks for string 5, but no strings are sent, so it cannot be built.
    const std::string missingString = Expression("push.s 5\nconv.s.v\nret.v\n", {}, {4});
    // Place 4000 lies far past the twelve bytes of code, so the expression is refused.
    const std::string placeOutside = Expression("push.d 7\nconv.d.v\nret.v\n", {"x"}, {4000});
    const std::string unable = TextRecord("Unable to evaluate");
    // Five watches are each sent as an id and an expression. Each is answered with its id and
    // either a value record or the "Unable to evaluate" text.
    EXPECT_EQ(Ask(Request(10, Word(5) + Word(1) + seven + Word(2) + textPatched + Word(3) + missingString +
                                  Word(4) + placeOutside + Word(5) + text)),
              Frame(10, Word(5) + Word(1) + RealRecord(7) + Word(2) + TextRecord("hi") + Word(3) + unable +
                            Word(4) + unable + Word(5) + TextRecord("<null>")));
    // The failed watches leave no error flag set, and the patch strings are gone once the batch is
    // done.
    EXPECT_FALSE(Code_Error_Occured);
    EXPECT_EQ(g_pDebugPatchStrings, nullptr);

    // A breakpoint condition reads the same form.
    double value = 0;
    EXPECT_TRUE(Debug_ExecuteBreakCondition(reinterpret_cast<const uint8_t*>(seven.data()),
                                            static_cast<int>(seven.size()), &value));
    EXPECT_EQ(value, 7.0);
    // Cutting three bytes off the end leaves a truncated expression, which is refused rather than
    // run.
    EXPECT_FALSE(Debug_ExecuteBreakCondition(reinterpret_cast<const uint8_t*>(seven.data()),
                                             static_cast<int>(seven.size()) - 3, &value));
    EXPECT_FALSE(Debug_ExecuteBreakCondition(reinterpret_cast<const uint8_t*>(missingString.data()),
                                             static_cast<int>(missingString.size()), &value));
    Debugger_Reset();
}

// A watch or condition that never ends on its own is ended by its budget:
// the watch answers as a failed one does, the condition counts as failed
// (the break is taken), and the next expression and the game run as before.
TEST_F(DebuggerQueriesTest, ExpressionsThatLoopEndWithinTheirBudget) {
    Debugger_InstallHooks();
    // The loop pushes a real, drops it and branches back to the top forever. Only the branch
    // budget ends it.
    const std::string loop = Expression("top: push.d 1\nconv.d.v\npopz.v\nb top\n");
    const std::string seven = Expression("push.d 7\nconv.d.v\nret.v\n");
    // The looping watch fails alone. The watch after it in the same packet still evaluates to 7.
    EXPECT_EQ(Ask(Request(10, Word(2) + Word(1) + loop + Word(2) + seven)),
              Frame(10, Word(2) + Word(1) + TextRecord("Unable to evaluate") + Word(2) + RealRecord(7)));
    double value = 0;
    EXPECT_FALSE(Debug_ExecuteBreakCondition(reinterpret_cast<const uint8_t*>(loop.data()),
                                             static_cast<int>(loop.size()), &value));
    EXPECT_TRUE(Debug_ExecuteBreakCondition(reinterpret_cast<const uint8_t*>(seven.data()),
                                            static_cast<int>(seven.size()), &value));
    EXPECT_EQ(value, 7.0);
    EXPECT_FALSE(Code_Error_Occured);
    // These checks show that the budget is lifted after the expressions, so game code runs
    // unbounded again.
    EXPECT_EQ(g_VMBranchBudget, -1) << "the game runs without a budget again";
    EXPECT_FALSE(g_VMBranchBudgetSpent);
    Debugger_Reset();
}

TEST(DebuggerExpression, PatchesKeepTopBitsAndRefusePlacesOutsideTheCode) {
    // Four code words are given, with a variable patch, a function patch and a string patch each
    // aimed at one of them.
    std::string bytes =
        WireText("x") + Word(16) + Word(0x11111111) + Word(0xA0000005) + Word(0x22222222) + Word(0x33333333);
    bytes += Word(1) + WireText("no_such_variable") + Word(1) + Word(0); // variable: word 1
    bytes += Word(1) + WireText("no_such_function") + Word(1) + Word(4); // function: word 2
    bytes += Word(0) + Word(1) + Word(16);                               // string: word 3
    ImageReader r(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0, bytes.size(), "test");
    DebugExpression e = Debug_ReadExpression(r);
    // A copy of the unpatched expression is taken, so each refused case below starts from the
    // original code.
    DebugExpression outside = e;
    ASSERT_TRUE(Debug_PatchExpression(e));
    std::vector<uint32_t> words(4);
    std::memcpy(words.data(), e.code.data(), 16);
    // Word 1 keeps its top bits 0xA while the rest becomes all ones. The unknown function's word
    // becomes 0xFFFFFFFF. Word 0 is untouched.
    EXPECT_EQ(words, (std::vector<uint32_t>{0x11111111, 0xAFFFFFFF, 0xFFFFFFFF, 0xC0070000}));

    // An offset of 13 or 0xFFFFFFFC is refused, and the code is left exactly as it was before the
    // call.
    for (uint32_t bad : {13u, 0xFFFFFFFCu}) {
        DebugExpression copy = outside;
        copy.variables[0].offsets[0] = bad;
        EXPECT_FALSE(Debug_PatchExpression(copy));
        EXPECT_EQ(copy.code, outside.code); // nothing patched
    }
    DebugExpression before = outside;
    // A string place of 0 names the word before the code, and that too is refused.
    before.stringPlaces[0] = 0; // the word before the code
    EXPECT_FALSE(Debug_PatchExpression(before));
}

// debug_get_callstack lists the nodes beyond the innermost, then the real 0.
TEST(DebugGetCallstack, ListsTheCallersWithLinesAndEndsWithZero) {
    const auto rows = VM_CallStackBuiltins();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_STREQ(rows[0].name, "debug_get_callstack");
    // Runs the builtin and returns a description of each element in the single row of its result
    // array.
    auto call = [&] {
        RValue result = Real(0);
        rows[0].routine(result, nullptr, nullptr, 0, nullptr);
        std::vector<std::string> out;
        const RefDynamicArrayOfRValue* array = result.kind == VALUE_ARRAY ? result.pRefArray : nullptr;
        EXPECT_NE(array, nullptr);
        if (array != nullptr && array->m_length == 1)
            for (int i = 0; i < array->m_Array[0].length; ++i)
                out.push_back(Describe(array->m_Array[0].arr[i]));
        FREE_RValue(&result);
        return out;
    };
    // With no trace nodes, the result is just the closing 0.
    EXPECT_EQ(call(), std::vector<std::string>{Describe(Real(0))});
    {
        // Lines are shown one higher than given, so 4 is listed as 5. The innermost node,
        // scr_move, is left out.
        SZQStackTrace event("player_step", 4);
        SZQStackTrace script("scr_move", 11);
        EXPECT_EQ(call(), (std::vector<std::string>{"string:player_step:5", Describe(Real(0))}));
        SZQStackTrace builtin("debug_get_callstack", -1);
        EXPECT_EQ(call(), (std::vector<std::string>{"string:scr_move:12", "string:player_step:5",
                                                    Describe(Real(0))}));
    }
}

} // namespace
