// The one bound on what a single built-in may allocate for a script
// (core/base/script_allocation.h), built-in by built-in: a request beyond it
// is refused at once with the built-in's error naming the size, and leaves
// nothing behind; a request at the bound is still served.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "builtin_call.h"
#include "core/base/script_allocation.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"
#include "error_capture.h"
#include "library/motion_grid.h"

namespace {

namespace FDS = Function_Data_Structures;

// Checks, one built-in at a time, that a request beyond the script allocation bound is refused at
// once and that a request at it is still served. Each BoundCase makes its call through CallAny and
// returns what is left to check. The loop then matches the shown error against the expected
// message. Where AllocationWatch can see allocations, it also checks that no single allocation
// passed the bound. Both tables are emptied after each case, so indices start again for the next
// one. The expected messages put kBound at 268435456 bytes.
constexpr int64_t kBound = kScriptAllocationBytes;
// Sixteen bytes per value gives 268435456 / 16 = 16777216, so a length of kValues + 1 = 16777217
// is the first one refused in the array and list cases.
constexpr int64_t kValues = kBound / 16; // values the bound holds
constexpr int kWrap = eBuffer_Format_Wrap, kGrow = eBuffer_Format_Grow;

// A built-in by its script name: the library's general ones and the motion
// planners directly, the buffers' and data structures' through the function
// table, once registered.
ZQRValue CallAny(const char* name, std::vector<ZQRValue> args = {}) {
    // The three routes are tried in order: the library's own table, then the motion planning rows
    // matched by name, then the registered function table.
    if (LibraryBuiltin_Find(name) != nullptr) return CallBuiltin(name, std::move(args));
    for (const BuiltinRow& row : MotionPlanning_Rows()) {
        if (std::strcmp(row.name, name) != 0) continue;
        ZQRValue result;
        RFunction entry{};
        // The entry is zero-initialised and at most size - 1 bytes are copied, so the name stays
        // terminated; the ZQBuiltinCall made from it stays in scope while the routine writes into
        // result.
        std::strncpy(entry.f_name, name, sizeof entry.f_name - 1);
        const int argc = static_cast<int>(args.size());
        ZQBuiltinCall call(&entry, args.data(), argc);
        row.routine(result, nullptr, nullptr, argc, args.data());
        return result;
    }
    // Each group registers only when its first name is not yet found, so repeated calls do not
    // register it again.
    if (Function_Find("buffer_create") < 0) InitBufferFunctions();
    if (Function_Find("ds_list_create") < 0) InitDataStructuresFunctions();
    return CallRegistered(name, std::move(args));
}

int Buffer(int size, int type) {
    // Gives the new buffer's index, or -1 when buffer_create refuses the size, which is what the
    // buffer_create cases look for.
    return static_cast<int>(CallAny("buffer_create", {size, type, 1}).val);
}

// The length of an array value's first row, or -1 for any other kind.
double Length(const ZQRValue& v) {
    return v.Kind() == VALUE_ARRAY ? CallAny("array_length_1d", {v}).val : -1;
}

// A string of 64 KiB, to be held many times.
ZQRValue Shared() {
    return CallAny("string_repeat", {"t", 65536.0});
}

// What is left to check of a write built-in's result: "" when it holds no text.
std::string Written(const char* builtin, double index) {
    const ZQRValue text = CallAny(builtin, {index});
    // A refused write leaves its result without a string, so any string result is reported as
    // something left to check.
    return text.Kind() == VALUE_STRING ? std::string(builtin) + " gave a text" : "";
}

// One row of the table. The message is matched as a substring, so a prefix is enough where the
// exact length is not pinned.
struct BoundCase {
    const char* what;
    // Makes the call; answers what is left to check ("" when all is well).
    std::function<std::string()> call;
    std::string message; // the refusal, "" when none is expected
};

TEST(AllocationBound, EveryBuiltinRefusesARequestBeyondTheBound) {
    const BoundCase kCases[] = {
        {"array_create with a value, one past the bound",
         [] {
             // 16777217 values at 16 bytes each is 268435472 bytes, 16 past the bound; the refused
             // array comes back empty rather than missing.
             const ZQRValue a = CallAny("array_create", {static_cast<double>(kValues + 1), 0.0});
             return Length(a) == 0 ? "" : "the array is not empty";
         },
         "array_create : an array length of 16777217 is refused (268435472 bytes"},
        {"array_create of 2^31 - 1 with a value",
         [] {
             return Length(CallAny("array_create", {2147483647.0, 0.0})) == 0 ? "" : "not empty";
         },
         "array_create : an array length of 2147483647 is refused"},
        {"array_create of 1e8 without a value",
         [] { return Length(CallAny("array_create", {1e8})) == 0 ? "" : "not empty"; },
         "array_create : an array length of 100000000 is refused"},
        {"array_copy of a billion elements copies what the source holds",
         [] {
             const ZQRValue source = CallAny("array_create", {3.0, 7.0});
             const ZQRValue destination = CallAny("array_create", {0.0});
             // From index 1 the source holds only two elements, so the length of 1e9 is cut to 2
             // and no message is expected.
             CallAny("array_copy", {destination, 0.0, source, 1.0, 1e9});
             return Length(destination) == 2 ? "" : "copied " + std::to_string(Length(destination));
         },
         ""},
        {"string_repeat one byte past the bound",
         [] {
             // Two bytes repeated 134217729 times is 268435458 bytes, two past the bound.
             return Text(CallAny("string_repeat", {"ab", static_cast<double>(kBound / 2 + 1)}));
         },
         "string_repeat : a string length of 268435458 is refused"},
        {"string_repeat of 2^31 - 1",
         [] {
             // 3 × 2147483647 = 6442450941, a length beyond 32 bits that the message still reports
             // whole.
             return Text(CallAny("string_repeat", {"abc", 2147483647.0}));
         },
         "string_repeat : a string length of 6442450941 is refused"},
        {"string_replace_all that would grow past the bound",
         [] {
             const std::string big(1 << 18, 'y');
             // 1025 matches, each replaced by 262144 bytes, give 1025 × 262144 = 268697600.
             return Text(CallAny("string_replace_all", {std::string(1025, 'x').c_str(), "x", big.c_str()}));
         },
         "string_replace_all : a string length of 268697600 is refused"},
        {"buffer_create one byte past the bound",
         [] { return Buffer(static_cast<int>(kBound + 1), kGrow) == -1 ? "" : "a buffer was made"; },
         "buffer_create : a buffer size of 268435457 is refused"},
        {"buffer_create of a billion bytes",
         [] { return Buffer(1000000000, kGrow) == -1 ? "" : "a buffer was made"; },
         "buffer_create : a buffer size of 1000000000 is refused"},
        {"buffer_resize to 2^31 - 1",
         [] {
             const int b = Buffer(8, kGrow);
             CallAny("buffer_resize", {b, 2147483647.0});
             // A refused resize keeps the buffer at its 8 bytes.
             return GetIBuffer(b)->Size() == 8 ? "" : "resized";
         },
         "buffer_resize : a buffer size of 2147483647 is refused"},
        {"a write that would grow a buffer past the bound",
         [] {
             const int b = Buffer(8, kGrow);
             // Seeking to kBound and writing one byte would need kBound + 1 bytes; no message is
             // expected, and the size must stay 8.
             CallAny("buffer_seek", {b, eBuffer_Start, static_cast<double>(kBound)});
             CallAny("buffer_write", {b, eBuffer_U8, 1.0});
             return GetIBuffer(b)->Size() == 8 ? "" : "grew to " + std::to_string(GetIBuffer(b)->Size());
         },
         ""},
        {"buffer_sha1 over 2^31 - 1 bytes of a wrap buffer",
         [] {
             const int b = Buffer(8, kWrap);
             // A wrap range may run around the buffer's 8 bytes, so only the range length limits
             // the work; when refused, the result is undefined.
             return CallAny("buffer_sha1", {b, 0.0, 2147483647.0}).Kind() == VALUE_UNDEFINED ? "" : "hashed";
         },
         "buffer_sha1 : a range of 2147483647 is refused"},
        {"buffer_md5 over 2^31 - 1 bytes of a wrap buffer",
         [] {
             const int b = Buffer(8, kWrap);
             return CallAny("buffer_md5", {b, 0.0, 2147483647.0}).Kind() == VALUE_UNDEFINED ? "" : "hashed";
         },
         "buffer_md5 : a range of 2147483647 is refused"},
        {"ds_grid_create one row past the bound",
         [] {
             // 4096 × 4097 = 16781312 cells, one row past 4096 × 4096 = 16777216. The refused grid
             // still exists with width 0, at index 0, because the previous case's DeleteAll
             // emptied the table.
             CallAny("ds_grid_create", {4096.0, 4097.0});
             return FDS::thegrids.Get(0) != nullptr && FDS::thegrids.Get(0)->Width() == 0 ? "" : "cells made";
         },
         "a grid of 4096 x 4097 cells is refused"},
        {"ds_grid_resize to 8192 x 8192",
         [] {
             const double g = CallAny("ds_grid_create", {2.0, 2.0}).val;
             // 8192 × 8192 = 67108864 cells; the grid must keep its 2 × 2 shape.
             CallAny("ds_grid_resize", {g, 8192.0, 8192.0});
             return FDS::thegrids.Get(static_cast<int>(g))->Width() == 2 ? "" : "resized";
         },
         "a grid of 8192 x 8192 cells is refused"},
        {"ds_list_set one past the bound",
         [] {
             const double l = CallAny("ds_list_create").val;
             // Setting index kValues would make the list 16777217 values long.
             CallAny("ds_list_set", {l, static_cast<double>(kValues), 1.0});
             return CallAny("ds_list_size", {l}).val == 0 ? "" : "grew";
         },
         "a data structure of 16777217 values is refused"},
        // The write built-ins measure their text first: one that would pass
        // the bound is refused before it is built, the result left without
        // a text. Each structure holds one shared string many times, so
        // the values themselves take little.
        {"ds_grid_write of a million cells of a 256-byte string",
         [] {
             const double g = CallAny("ds_grid_create", {1024.0, 1024.0}).val;
             // A million cells of 256 bytes already come to 268435456 bytes of content, before the
             // text adds anything.
             CallAny("ds_grid_set_region", {g, 0.0, 0.0, 1023.0, 1023.0, std::string(256, 's').c_str()});
             return Written("ds_grid_write", g);
         },
         "ds_grid_write : a text length of 553648152 is refused"},
        {"ds_list_write of 4096 times a 64 KiB string",
         [] {
             const double l = CallAny("ds_list_create").val;
             const ZQRValue text = Shared();
             // 4096 references to one 65536-byte string make 268435456 bytes of content, the bound
             // itself, while the list holds only one copy.
             for (int i = 0; i < 4096; ++i) CallAny("ds_list_add", {l, text});
             return Written("ds_list_write", l);
         },
         "ds_list_write : a text length of 536936464 is refused"},
        {"ds_stack_write of 4096 times a 64 KiB string",
         [] {
             const double st = CallAny("ds_stack_create").val;
             const ZQRValue text = Shared();
             for (int i = 0; i < 4096; ++i) CallAny("ds_stack_push", {st, text});
             return Written("ds_stack_write", st);
         },
         "ds_stack_write : a text length of 536936464 is refused"},
        {"ds_queue_write of 4096 times a 64 KiB string",
         [] {
             const double q = CallAny("ds_queue_create").val;
             const ZQRValue text = Shared();
             // Only the message's prefix is checked here; the exact length is left open.
             for (int i = 0; i < 4096; ++i) CallAny("ds_queue_enqueue", {q, text});
             return Written("ds_queue_write", q);
         },
         "ds_queue_write : a text length of "},
        {"ds_map_write of 4096 keys to a 64 KiB string",
         [] {
             const double m = CallAny("ds_map_create").val;
             const ZQRValue text = Shared();
             for (int i = 0; i < 4096; ++i) CallAny("ds_map_add", {m, static_cast<double>(i), text});
             return Written("ds_map_write", m);
         },
         "ds_map_write : a text length of 537034768 is refused"},
        {"ds_priority_write of 4096 times a 64 KiB string",
         [] {
             const double p = CallAny("ds_priority_create").val;
             const ZQRValue text = Shared();
             for (int i = 0; i < 4096; ++i) CallAny("ds_priority_add", {p, text, static_cast<double>(i)});
             return Written("ds_priority_write", p);
         },
         "ds_priority_write : a text length of 537034768 is refused"},
        {"ds_list_write of an array holding a 64 KiB string 4096 times",
         [] {
             const double l = CallAny("ds_list_create").val;
             // The list holds a single value, an array of 4096 entries sharing one string, so the
             // size comes from nesting alone.
             CallAny("ds_list_add", {l, CallAny("array_create", {4096.0, Shared()})});
             return Written("ds_list_write", l);
         },
         "ds_list_write : a text length of "},
        {"mp_grid_create one row past the bound",
         [] {
             // 8192 × 8193 = 67117056 cells; a refused mp_grid_create gives -1.
             return CallAny("mp_grid_create", {0.0, 0.0, 8192.0, 8193.0, 1.0, 1.0}).val == -1 ? "" : "made";
         },
         "mp_grid_create : a cell count of 67117056 is refused"},
    };
    for (const BoundCase& c : kCases) {
        // Fresh captures for each case, so the messages and the largest allocation belong to this
        // call alone.
        ErrorCapture errors;
        AllocationWatch watch;
        EXPECT_EQ(c.call(), "") << c.what;
        if (c.message.empty()) {
            EXPECT_TRUE(errors.Shown().empty()) << c.what << ": " << errors.LastShown();
        } else {
            EXPECT_TRUE(errors.ShownContains(c.message)) << c.what << ": " << errors.LastShown();
        }
        // Without a way to watch allocations the size check is skipped, and only the result and
        // message are checked.
        if (AllocationWatch::Available()) {
            EXPECT_LE(watch.Largest(), static_cast<size_t>(kBound)) << c.what;
        }
        BufferTable_Reset();
        FDS::thegrids.DeleteAll();
    }
}

// Below the bound a wrap range still runs around the end as often as its
// length asks.
TEST(AllocationBound, AWrapRangeBelowTheBoundRunsAroundTheEnd) {
    ErrorCapture errors;
    const int wrap = Buffer(3, kWrap);
    // The three U8 writes fill the 3-byte wrap buffer with "abc".
    for (double c : {'a', 'b', 'c'}) CallAny("buffer_write", {wrap, eBuffer_U8, c});
    // Six bytes from offset 1 of "abc": "bcabca".
    EXPECT_EQ(Text(CallAny("buffer_md5", {wrap, 1.0, 6.0})), "d586d229f80205fa6a043968831ccd43");
    EXPECT_TRUE(errors.Shown().empty()) << errors.LastShown();
    BufferTable_Reset();
}

} // namespace
