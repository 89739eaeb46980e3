// The structures' text forms through the write and read built-ins: exact
// texts of each kind, every kind read back as written, the previous versions
// and the legacy switch, the older map text, texts of the wrong kind, values
// without a record, and hostile texts (counts beyond the text, sizes that
// overflow, positions outside the slots, deep nesting) read within what the
// text holds.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "ds_fixture.h"
#include "stream_text.h"

namespace FDS = Function_Data_Structures;

namespace {

enum Kind { kStack, kQueue, kList, kMap, kPriority, kGrid };
const char* const kNames[] = {"stack", "queue", "list", "map", "priority", "grid"};

class DsText : public DsTest {
protected:
    static std::string Builtin(Kind kind, const char* what) {
        return std::string("ds_") + kNames[kind] + "_" + what;
    }
    // A new structure; a grid is 1 x 1 unless sized.
    static int Create(Kind kind, int width = 1, int height = 1) {
        ZQRValue index =
            kind == kGrid ? Call("ds_grid_create", {width, height}) : Call(Builtin(kind, "create").c_str());
        return static_cast<int>(index.val);
    }
    static std::string Write(Kind kind, int index) {
        ZQRValue text = Call(Builtin(kind, "write").c_str(), {index});
        EXPECT_EQ(text.Kind(), VALUE_STRING);
        return TextOf(text);
    }
    // ds_<kind>_read, with the legacy switch as a third argument when asked.
    static void Read(Kind kind, int index, const std::string& text, bool legacy = false) {
        if (legacy)
            Call(Builtin(kind, "read").c_str(), {index, text.c_str(), 1});
        else
            Call(Builtin(kind, "read").c_str(), {index, text.c_str()});
    }
    // The class's own answer for a text.
    static bool ReadFromString(Kind kind, int index, const char* text) {
        switch (kind) {
            case kStack: return FDS::thestacks.Get(index)->ReadFromString(text, false);
            case kQueue: return FDS::thequeues.Get(index)->ReadFromString(text, false);
            case kList: return thelists.Get(index)->ReadFromString(text, false);
            case kMap: return themaps.Get(index)->ReadFromString(text, false);
            case kPriority: return FDS::theprio.Get(index)->ReadFromString(text, false);
            case kGrid: return FDS::thegrids.Get(index)->ReadFromString(text, false);
        }
        return false;
    }
    // Every value held, described, in the text's order: stack bottom first,
    // every queue slot, list positions, map key then value in iteration
    // order, priorities then values, grid cells column by column.
    static std::vector<std::string> Contents(Kind kind, int index) {
        std::vector<std::string> out;
        auto add = [&out](const RValue& v) { out.push_back(Describe(v)); };
        switch (kind) {
            case kStack: FDS::thestacks.Get(index)->VisitValues(add); break;
            case kQueue: FDS::thequeues.Get(index)->VisitValues(add); break;
            case kList: thelists.Get(index)->VisitValues(add); break;
            case kMap: themaps.Get(index)->VisitValues(add); break;
            case kPriority: {
                // The walk visits every value slot, then every priority slot.
                CDS_Priority* queue = FDS::theprio.Get(index);
                std::vector<std::string> slots;
                queue->VisitValues([&slots](const RValue& v) { slots.push_back(Describe(v)); });
                const size_t capacity = slots.size() / 2;
                const auto count = static_cast<long>(queue->Size());
                out.assign(slots.begin() + static_cast<long>(capacity),
                           slots.begin() + static_cast<long>(capacity) + count);
                out.insert(out.end(), slots.begin(), slots.begin() + count);
                break;
            }
            case kGrid: {
                CDS_Grid* grid = FDS::thegrids.Get(index);
                for (int x = 0; x < grid->Width(); ++x)
                    for (int y = 0; y < grid->Height(); ++y) add(*grid->Cell(x, y));
                break;
            }
        }
        return out;
    }
    // Puts the values in: pushed, enqueued, added, as map pairs, as
    // (value, priority) pairs, or into a 1 x n grid's cells.
    static int Filled(Kind kind, const std::vector<ZQRValue>& values) {
        const int n = static_cast<int>(values.size());
        const int index = Create(kind, 1, kind == kGrid ? n : 1);
        for (int i = 0; i < n; ++i) {
            switch (kind) {
                case kStack: Call("ds_stack_push", {index, values[i]}); break;
                case kQueue: Call("ds_queue_enqueue", {index, values[i]}); break;
                case kList: Call("ds_list_add", {index, values[i]}); break;
                case kMap:
                    if (i % 2 == 1) Call("ds_map_add", {index, values[i - 1], values[i]});
                    break;
                case kPriority:
                    if (i % 2 == 1) Call("ds_priority_add", {index, values[i - 1], values[i]});
                    break;
                case kGrid: Call("ds_grid_set", {index, 0, i, values[i]}); break;
            }
        }
        return index;
    }
};

std::string Repeated(const std::string& hex, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += hex;
    return out;
}

} // namespace

TEST_F(DsText, ExactTextsOfEachKind) {
    int list = Filled(kList, {1.5, "hi"});
    int grid = Create(kGrid, 2, 2);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) Call("ds_grid_set", {grid, x, y, x * 10 + y});
    int queue = Filled(kQueue, {1.0, 2.0});
    Call("ds_queue_dequeue", {queue}); // the taken slot is still written
    const struct {
        Kind kind;
        int index;
        std::string text;
    } cases[] = {
        {kList, list, "2E0100000200000000000000000000000000F83F01000000020000006869"},
        {kStack, Create(kStack), "6600000000000000"},
        {kMap, Create(kMap), "9201000000000000"},
        {kQueue, Create(kQueue), "CA000000000000000000000000000000"},
        // 202, tail 2, head 1, 16 slots (the queue grows by 16): 1, 2, then reals of 0.
        {kQueue, queue,
         "CA00000002000000010000001000000000000000000000000000F03F000000000000000000000040" +
             Repeated("000000000000000000000000", 14)},
        // Column by column: (0,0) 0, (0,1) 1, (1,0) 10, (1,1) 11.
        {kGrid, grid,
         "5A020000020000000200000000000000000000000000000000000000000000000000F03F00000000000000000000244000"
         "0000000000000000002640"},
        // Priorities 2 and 1 first, then the values "a" and int32 7.
        {kPriority, Filled(kPriority, {"a", 2.0, I32(7), 1.0}),
         "F60100000200000000000000000000000000004000000000000000000000F03F010000000100000061070000000700000"
         "0"},
        {kMap, Filled(kMap, {"k", I64(5)}), "920100000100000001000000010000006B0A0000000500000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write(c.kind, c.index), c.text) << kNames[c.kind];
        // Read into a new structure, the text gives the same contents and writes the same again.
        int copy = Create(c.kind);
        Read(c.kind, copy, c.text);
        EXPECT_EQ(Contents(c.kind, copy), Contents(c.kind, c.index)) << kNames[c.kind];
        EXPECT_EQ(Write(c.kind, copy), c.text) << kNames[c.kind];
    }
    // The list's text read back is exactly 1.5 and "hi".
    EXPECT_EQ(Contents(kList, list), (std::vector<std::string>{"number:1.50", "string:hi"}));
}

TEST_F(DsText, EveryKindReadsBackWhatItWrote) {
    RValue row = RValue_Undefined();
    ZQRValue one(1), name("n");
    SET_RValue(&row, &one, 0);
    SET_RValue(&row, &name, ARRAY_ROW_STRIDE + 2);
    const std::vector<ZQRValue> values = {-0.25,
                                          "text",
                                          I32(-3),
                                          I64(int64_t{1} << 40),
                                          ZQRValue(Bool(true)),
                                          ZQRValue(row),
                                          "",
                                          ZQRValue(RValue_Undefined())};
    FREE_RValue(&row);
    for (Kind kind : {kStack, kQueue, kList, kMap, kPriority, kGrid}) {
        int original = Filled(kind, values);
        const std::string text = Write(kind, original);
        int copy = Create(kind);
        Read(kind, copy, text);
        EXPECT_EQ(Contents(kind, copy), Contents(kind, original)) << kNames[kind];
        EXPECT_EQ(Write(kind, copy), text) << kNames[kind];
        EXPECT_EQ(Contents(kind, copy).size(), kind == kQueue ? 16u : values.size()) << kNames[kind];
    }
}

TEST_F(DsText, PreviousVersionsAndTheLegacySwitch) {
    auto ints = [](std::initializer_list<int32_t> words) {
        StreamText text;
        for (int32_t w : words) text.Int(w);
        return text.Hex();
    };
    // Four values in the previous layout: only reals, strings and arrays
    // carry a payload there; an object's word alone is no value.
    StreamText previous;
    previous.Int(VALUE_REAL).Real(1).Int(VALUE_INT32).Int(VALUE_STRING).Str("ab").Int(VALUE_OBJECT);
    const std::vector<std::string> previousContents = {"number:1", "int32:0", "string:ab",
                                                       "undefined:undefined"};
    // Four values in the legacy layout: kind word, real, string; only the string is kept.
    StreamText legacy;
    for (const char* s : {"a", "b", "", "d"}) legacy.Int(VALUE_REAL).Real(5).Str(s);
    const std::vector<std::string> legacyContents = {"string:a", "string:b", "string:", "string:d"};
    const struct {
        Kind kind;
        std::string previousHeader, currentHeader;
    } cases[] = {
        {kStack, ints({101, 4}), ints({102, 4})},      {kQueue, ints({201, 4, 0, 4}), ints({202, 4, 0, 4})},
        {kList, ints({301, 4}), ints({302, 4})},       {kPriority, ints({501, 2}), ints({502, 2})},
        {kGrid, ints({601, 2, 2}), ints({602, 2, 2})},
    };
    for (const auto& c : cases) {
        int index = Create(c.kind);
        Read(c.kind, index, c.previousHeader + previous.Hex());
        EXPECT_EQ(Contents(c.kind, index), previousContents) << kNames[c.kind];
        Read(c.kind, index, c.currentHeader + legacy.Hex(), true);
        EXPECT_EQ(Contents(c.kind, index), legacyContents) << kNames[c.kind];
    }

    // The list's previous version of the edge list: one real in the previous layout.
    int list = Create(kList);
    Read(kList, list, "2D0100000100000000000000000000000000F03F");
    EXPECT_EQ(Contents(kList, list), (std::vector<std::string>{"number:1"}));

    // Maps read the current layout whatever the version and the switch.
    StreamText entry;
    entry.Int(1).Int(VALUE_STRING).Str("k").Int(VALUE_INT64).Int64(5);
    const std::vector<std::string> pair = {"string:k", "int64:5"};
    for (int version : {401, 402}) {
        for (bool legacySwitch : {false, true}) {
            int map = Create(kMap);
            Read(kMap, map, ints({version}) + entry.Hex(), legacySwitch);
            EXPECT_EQ(Contents(kMap, map), pair) << version << " " << legacySwitch;
        }
    }
}

TEST_F(DsText, OlderMapText) {
    auto real = [](uint64_t bits) {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return Describe(RValue_Real(d));
    };
    const struct {
        const char* text;
        std::vector<std::string> entries; // key then value, in iteration order
    } cases[] = {
        {"0:3FF0000000000000:4000000000000000", {"number:1", "number:2"}},
        {"1:6B:3FF0000000000000", {"string:k", "number:1"}},
        {"3:6869:6F6B", {"string:hi", "string:ok"}},
        {"2:3FF0000000000000:6869", {"number:1", "string:hi"}},
        // A repeated key is a second entry, not a replaced value.
        {"0:4000000000000000:00,0:4000000000000000:3FF0000000000000",
         {"number:2", "number:0", "number:2", "number:1"}},
        // Missing low bytes are 0; a lone last digit and digits past the 16th are not read.
        {"1:6B6:3F", {"string:k", real(0x3F00000000000000)}},
        {"0:3FF0000000000000FFFF:3F0", {"number:1", real(0x3F00000000000000)}},
        // Texts that end early read their missing fields as empty.
        {"0:", {"number:0", "number:0"}},
        {"3:6B", {"string:k", "string:"}},
        {"0:3FF0000000000000:4000000000000000,", {"number:1", "number:2"}},
        {"0:3FF0000000000000:4000000000000000,3", {"number:1", "number:2", "string:", "string:"}},
    };
    for (const auto& c : cases) {
        int map = Create(kMap);
        EXPECT_TRUE(themaps.Get(map)->ReadFromString(c.text, false)) << c.text;
        EXPECT_EQ(Contents(kMap, map), c.entries) << c.text;
    }

    // Many entries of one key each join the key's chain at its end; deleting
    // takes them one by one from the front.
    int map = Create(kMap);
    Read(kMap, map, Repeated("0:3FF0000000000000:,", 20000));
    EXPECT_EQ(themaps.Get(map)->Size(), 20000);
    for (int i = 0; i < 3; ++i) Call("ds_map_delete", {map, 1.0});
    EXPECT_EQ(themaps.Get(map)->Size(), 19997);
}

TEST_F(DsText, TextsOfTheWrongKindChangeNothingButEmptyAMap) {
    const std::string listText = "2E0100000100000000000000000000000000F03F"; // [1]
    const std::string stackText = "660000000100000000000000000000000000F03F";
    for (Kind kind : {kStack, kQueue, kList, kPriority, kGrid}) {
        int index = Filled(kind, {7.0, "x"});
        const std::vector<std::string> before = Contents(kind, index);
        for (const char* text : {"hello", "", "0", kind == kList ? stackText.c_str() : listText.c_str()}) {
            EXPECT_FALSE(ReadFromString(kind, index, text)) << kNames[kind] << " " << text;
            EXPECT_EQ(Contents(kind, index), before) << kNames[kind] << " " << text;
        }
    }
    for (const char* text : {"0", "", "hello", listText.c_str()}) {
        int map = Filled(kMap, {7.0, "x"});
        EXPECT_FALSE(ReadFromString(kMap, map, text)) << text;
        EXPECT_EQ(themaps.Get(map)->Size(), 0) << text;
    }

    // Through the built-ins, a string without text empties a map too and
    // changes no list.
    RValue noText = RValue_Undefined();
    ZQSetString(&noText, static_cast<const char*>(nullptr));
    int map = Filled(kMap, {7.0, "x"});
    Call("ds_map_read", {map, ZQRValue(noText)});
    EXPECT_EQ(themaps.Get(map)->Size(), 0);
    int list = Filled(kList, {7.0, "x"});
    Call("ds_list_read", {list, ZQRValue(noText)});
    EXPECT_EQ(thelists.Get(list)->Size(), 2);
    FREE_RValue(&noText);
}

TEST_F(DsText, AMarkedValueIsWrittenAsItsWordAloneAndReadBackUndefined) {
    ConsoleCapture console;
    int list = Create(kList);
    int nested = Create(kMap);
    Call("ds_list_add", {list, nested, 2.0});
    Call("ds_list_mark_as_map", {list, 0});
    const std::string text = Write(kList, list);
    EXPECT_EQ(text, "2E0100000200000000000080000000000000000000000040");
    EXPECT_STREQ(console.Text(), "Attempting to WriteValue for unsupported type -2147483648\n");

    int copy = Create(kList);
    Read(kList, copy, text);
    EXPECT_EQ(Contents(kList, copy), (std::vector<std::string>{"undefined:undefined", "number:2"}));
    EXPECT_STREQ(console.Text(), "Attempting to WriteValue for unsupported type -2147483648\n"
                                 "Attempting to ReadValue for unsupported type -2147483648\n");
    EXPECT_NE(themaps.Get(nested), nullptr) << "reading names no nested map";
}

TEST_F(DsText, HostileTextsAreReadWithinWhatTheyHold) {
    auto text = [](std::initializer_list<int32_t> words, const std::string& rest = "") {
        StreamText t;
        for (int32_t w : words) t.Int(w);
        return t.Hex() + rest;
    };
    const std::string twoReals = "00000000000000000000F03F000000000000000000000040"; // 1, 2: 24 bytes
    // Counts past the text hold only as many records as its bytes could
    // (4 bytes each at least, 8 for a pair); negative counts are 0.
    const struct {
        Kind kind;
        std::string text;
        size_t size; // values held afterwards
    } cases[] = {
        {kStack, text({102, INT32_MAX}), 0},
        {kStack, text({102, INT32_MAX}, twoReals), 6}, // 1, 2 and four reals of 0
        {kStack, text({102, -5}, twoReals), 0},
        {kList, text({302, INT32_MAX}, twoReals), 6},
        {kList, text({302, INT32_MIN}), 0},
        {kQueue, text({202, 0, 0, INT32_MAX}, twoReals), 6},
        {kPriority, text({502, INT32_MAX}, twoReals), 6}, // three pairs
        {kMap, text({402, INT32_MAX}, twoReals), 4},      // 1 -> 2, then 0 -> 0 twice: two keys
        {kGrid, text({602, -3, 2}), 0},                   // a 0 x 2 grid
        {kGrid, text({602, INT32_MAX, 0}), 0},            // no cells, however wide: nothing to walk
        {kGrid, text({602, 2, 3}, twoReals), 6},
    };
    for (const auto& c : cases) {
        int index = Create(c.kind);
        EXPECT_TRUE(ReadFromString(c.kind, index, c.text.c_str())) << kNames[c.kind] << " " << c.text;
        EXPECT_EQ(Contents(c.kind, index).size(), c.size) << kNames[c.kind] << " " << c.text;
    }

    // A grid whose cells the text cannot hold is refused before anything is
    // allocated (8000 x 8000 would be a gigabyte of cells), sides whose
    // product overflows 32 bits included; the grid is unchanged.
    int grid = Create(kGrid, 2, 1);
    for (const std::string& t : {text({602, 8000, 8000}), text({602, INT32_MAX, INT32_MAX}, twoReals),
                                 text({602, 2, 4}, twoReals)}) {
        EXPECT_FALSE(ReadFromString(kGrid, grid, t.c_str())) << t;
        EXPECT_EQ(FDS::thegrids.Get(grid)->Width(), 2);
        EXPECT_EQ(FDS::thegrids.Get(grid)->Height(), 1);
    }

    // Head and tail name slots that exist, head not past tail.
    const struct {
        int32_t tail, head;
        int size, headIndex;
    } positions[] = {{1000, -5, 2, 0}, {1, 5, 0, 1}, {-4, 0, 0, 0}, {2, 1, 1, 1}};
    for (const auto& p : positions) {
        int queue = Create(kQueue);
        ReadFromString(kQueue, queue, text({202, p.tail, p.head, 2}, twoReals).c_str());
        EXPECT_EQ(FDS::thequeues.Get(queue)->Size(), p.size) << p.tail << " " << p.head;
        EXPECT_EQ(FDS::thequeues.Get(queue)->HeadIndex(), p.headIndex) << p.tail << " " << p.head;
        Call("ds_queue_enqueue", {queue, 3.0}); // and the queue goes on working
        EXPECT_EQ(FDS::thequeues.Get(queue)->Size(), p.size + 1);
    }

    // Arrays nested far past the limit end the reading; a pointer is a number.
    StreamText deep;
    deep.Int(302).Int(2);
    for (int i = 0; i < 5000; ++i) deep.Int(VALUE_ARRAY).Int(1).Int(1);
    deep.Int(VALUE_PTR).Int64(0x1234);
    int list = Create(kList);
    Read(kList, list, deep.Hex());
    ASSERT_EQ(thelists.Get(list)->Size(), 2);
    EXPECT_EQ(Contents(kList, list)[1], "number:0") << "nothing is read past the cut";
    Read(kList, list, text({302, 1, VALUE_PTR}, "3412000000000000"));
    EXPECT_EQ(Contents(kList, list), (std::vector<std::string>{"int64:4660"}));
}
