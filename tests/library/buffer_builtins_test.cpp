// The buffer built-ins through the function table: slots and their reuse,
// create and delete and their refusals, every built-in's answer to an index
// that names no buffer, the quiet lookups, typed access with the reads that
// fail, the file, text and digest rows, copies, surfaces, the vertex-buffer
// rows and compiled code's direct write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "console_capture.h"
#include "core/values/buffer_table.h"
#include "core/values/result_builders.h"
#include "error_capture.h"
#include "function_call.h"
#include "gl_device_fixture.h"
#include "library/buffer_builtins.h"
#include "library/library_builtins.h"
#include "render/surface.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format.h"
#include "temp_save_area.h"

namespace {

// Short names for the buffer format values that buffer_create takes as its type argument.
constexpr int kFixed = eBuffer_Format_Fixed, kGrow = eBuffer_Format_Grow, kFast = eBuffer_Format_Fast;

// Returns the index that buffer_create gives, or -1 when it refuses; the defaults make a fixed
// buffer with alignment 1.
int Create(int size, int type = kFixed, int alignment = 1) {
    return static_cast<int>(Num(Call("buffer_create", {size, type, alignment})));
}
// A fixed buffer holding `bytes`, alignment 1, its position back at 0.
int Holding(const std::string& bytes) {
    // Each U8 write moves the position on by one, so the seek back to the start is needed for
    // later reads to begin at the first byte.
    const int b = Create(static_cast<int>(bytes.size()));
    for (unsigned char c : bytes) Call("buffer_write", {b, eBuffer_U8, static_cast<int>(c)});
    Call("buffer_seek", {b, eBuffer_Start, 0});
    return b;
}
// Any number's value, whatever kind a read gave it.
double Number(const ZQRValue& v) {
    // Reads return an INT32 or INT64 kind depending on the type read, so this converts whichever
    // kind came back.
    return REAL_RValue(&v);
}
std::string Bytes(int b) {
    const IBuffer* buffer = GetIBuffer(b);
    // Bytes covers the full Size(), embedded zeros included, so results such as "\0\0bcd" compare
    // byte for byte.
    if (buffer == nullptr) return "<no buffer>";
    return std::string(reinterpret_cast<const char*>(buffer->Data()), static_cast<size_t>(buffer->Size()));
}

class BufferBuiltins : public QuietTest {
protected:
    // The tests below expect the table to start empty, so that the first create takes slot 0 and
    // BufferTable_Count() starts at 0.
    void SetUp() override { InitBufferFunctions(); }
};

// BufferTable_Count() reports the table's capacity, not the live buffers: 32 creates fill it at
// 32, and the 33rd doubles it to 64.
TEST_F(BufferBuiltins, SlotsAreTakenLowestFirstAndTheTableDoublesWhenFull) {
    EXPECT_EQ(Create(4), 0);
    for (int i = 1; i < 32; ++i) ASSERT_EQ(Create(4), i);
    EXPECT_EQ(BufferTable_Count(), 32);
    EXPECT_EQ(Create(4), 32) << "the 33rd live buffer";
    EXPECT_EQ(BufferTable_Count(), 64);
    // Deleting slot 3 frees it, and the next create takes 3, the lowest free slot, before 33.
    Call("buffer_delete", {3});
    EXPECT_FALSE(Call("buffer_exists", {3}).val);
    EXPECT_EQ(Create(4), 3) << "a freed slot is taken again";
    EXPECT_EQ(Create(4), 33);
}

TEST_F(BufferBuiltins, CreateRefusesBadSizesAlignmentsAndTypes) {
    struct Case {
        int size, type, alignment;
        const char* message;
    };
    // Sizes of 0 or below and alignments outside 1..1024 are each shown as a message but are not
    // fatal; errors.Count() counts only fatal errors.
    const Case cases[] = {
        {0, kFixed, 1, "buffer_create: Illegal size"},
        {-8, kGrow, 1, "buffer_create: Illegal size"},
        {16, kFixed, 0, "buffer_create: Illegal alignment size"},
        {16, kFixed, 1025, "buffer_create: Illegal alignment size"},
    };
    for (const Case& c : cases) {
        ErrorCapture errors;
        EXPECT_EQ(Create(c.size, c.type, c.alignment), -1) << c.message;
        EXPECT_TRUE(errors.ShownContains(c.message)) << errors.LastShown();
        EXPECT_EQ(errors.Count(), 0) << "not fatal: " << c.message;
    }
    // Capacity is still 0, so no refused create grew the table.
    EXPECT_EQ(BufferTable_Count(), 0) << "no slot was taken";
    EXPECT_EQ(Create(16, kFixed, 1024), 0) << "1024 is the largest alignment accepted";

    ErrorCapture errors;
    // An unknown type is the only fatal refusal here, and it still answers -1.
    EXPECT_EQ(Create(16, 5, 1), -1);
    ASSERT_EQ(errors.Count(), 1) << "an unknown type is fatal";
    EXPECT_NE(errors.LastMessage().find("Unknown buffer type"), std::string::npos);
    // Slot 0 is now taken, so slot 1 is where a buffer from the refused create would have gone.
    EXPECT_FALSE(Call("buffer_exists", {1}).val);
}

TEST_F(BufferBuiltins, DeleteSaysNothingForAFreeSlotAndKeepsABufferInUse) {
    ErrorCapture errors;
    // A free slot and a negative index are both ignored with no message.
    Call("buffer_delete", {7});
    Call("buffer_delete", {-1});
    EXPECT_TRUE(errors.Shown().empty());

    const int b = Create(8);
    // While AddUse holds the buffer, delete refuses it; after ReleaseUse the same delete frees the
    // slot.
    GetIBuffer(b)->AddUse();
    Call("buffer_delete", {b});
    EXPECT_TRUE(errors.ShownContains("Cannot delete buffer, it's in use"));
    EXPECT_NE(GetIBuffer(b), nullptr);
    GetIBuffer(b)->ReleaseUse();
    Call("buffer_delete", {b});
    EXPECT_EQ(GetIBuffer(b), nullptr);
}

// Every built-in that takes a buffer first, given index 5 of an empty table:
// its message, and the result the table gives it (undefined where it gives
// none).
TEST_F(BufferBuiltins, AnIndexThatNamesNoBufferIsReportedAndChangesNothing) {
    // A value that no case below expects as a real result, used to mean that the result must be
    // undefined.
    const int kUndefined = -99;
    struct Case {
        const char* name;
        std::vector<ZQRValue> args;
        const char* message;
        int result; // a real, or kUndefined
    };
    const Case cases[] = {
        {"buffer_write", {5, eBuffer_U8, 1}, "Illegal Buffer Index", -1},
        {"buffer_read", {5, eBuffer_U8}, "Illegal Buffer Index", 0},
        {"buffer_poke", {5, 0, eBuffer_U8, 1}, "Illegal Buffer Index", kUndefined},
        {"buffer_peek", {5, 0, eBuffer_U8}, "Illegal Buffer Index", kUndefined},
        {"buffer_seek", {5, eBuffer_Start, 0}, "Illegal Buffer Index", -1},
        {"buffer_save", {5, "x.bin"}, "Illegal Buffer Index", 0},
        {"buffer_save_ext", {5, "x.bin", 0, 1}, "Illegal Buffer Index", kUndefined},
        {"buffer_load_ext", {5, "x.bin", 0}, "Illegal Buffer Index", kUndefined},
        {"buffer_load_partial", {5, "x.bin", 0, 1, 0}, "Illegal Buffer Index", kUndefined},
        {"buffer_fill", {5, 0, eBuffer_U8, 1, 4}, "Illegal Buffer Index", kUndefined},
        {"buffer_get_size", {5}, "Illegal Buffer Index", -1},
        {"buffer_tell", {5}, "Illegal Buffer Index", -1},
        {"buffer_resize", {5, 8}, "Illegal Buffer Index", kUndefined},
        {"buffer_md5", {5, 0, -1}, "Illegal Buffer Index", kUndefined},
        {"buffer_sha1", {5, 0, -1}, "Illegal Buffer Index", kUndefined},
        {"buffer_base64_encode", {5, 0, -1}, "Illegal Buffer Index", kUndefined},
        {"buffer_base64_decode_ext", {5, "AAAA", 0}, "Illegal Buffer Index", kUndefined},
        {"buffer_copy", {5, 0, 1, 0, 0}, "Illegal Source Buffer Index", 0},
        {"buffer_get_surface",
         {5, 0, 0, 0, 0},
         "Error in buffer_get_surface(): Illegal Buffer Index",
         kUndefined},
        {"buffer_set_surface",
         {5, 0, 0, 0, 0},
         "Error in buffer_set_surface(): Illegal Buffer Index",
         kUndefined},
    };
    // Each call gets its own ErrorCapture, so each message is matched to the built-in that showed
    // it.
    for (const Case& c : cases) {
        ErrorCapture errors;
        const ZQRValue r = Call(c.name, c.args);
        EXPECT_TRUE(errors.ShownContains(c.message)) << c.name << ": " << errors.LastShown();
        EXPECT_EQ(errors.Count(), 0) << c.name << " is not fatal";
        // The results differ from one built-in to another: undefined for some, a real -1 or 0 for
        // others.
        if (c.result == kUndefined) {
            EXPECT_EQ(r.Kind(), VALUE_UNDEFINED) << c.name;
        } else {
            EXPECT_EQ(r.Kind(), VALUE_REAL) << c.name;
            EXPECT_EQ(r.val, c.result) << c.name;
        }
    }
    // Capacity stays 0, so none of the refused calls grew the table.
    EXPECT_EQ(BufferTable_Count(), 0) << "no built-in made a buffer";

    ErrorCapture errors;
    // buffer_get_address still answers with a pointer kind, holding null.
    const ZQRValue address = Call("buffer_get_address", {5});
    EXPECT_TRUE(errors.ShownContains("buffer_get_address: Illegal Buffer Index"));
    EXPECT_EQ(address.Kind(), VALUE_PTR);
    EXPECT_EQ(address.ptr, nullptr);
}

TEST_F(BufferBuiltins, LookupsAnswerQuietlyAndOnlyForIndexKinds) {
    // The table is empty, so b is slot 0; a false bool and the string "0" therefore name it as
    // well.
    const int b = Create(8, kGrow, 4);
    ZQRValue array;
    CreateArray(&array, 1, static_cast<double>(b));
    ErrorCapture errors;
    struct Case {
        const char* what;
        ZQRValue index;
        bool exists;
    };
    const Case cases[] = {
        {"a real", b, true},
        {"an int32", ZQRValue::FromInt32(b), true},
        {"an int64", ZQRValue::FromInt64(b), true},
        {"a bool", ZQRValue::FromBool(false), true},
        {"a string", "0", true},
        {"an array holding the index", array, false},
        {"undefined", ZQRValue(), false},
        {"a free slot", 1, false},
        {"a negative index", -1, false},
    };
    // For each index kind, exists, type and alignment must agree: grow and 4 when the index names
    // b, -1 from both otherwise.
    for (const Case& c : cases) {
        const ZQRValue exists = Call("buffer_exists", {c.index});
        EXPECT_EQ(exists.Kind(), VALUE_BOOL);
        EXPECT_EQ(exists.val, c.exists ? 1.0 : 0.0) << c.what;
        EXPECT_EQ(Num(Call("buffer_get_type", {c.index})), c.exists ? kGrow : -1) << c.what;
        EXPECT_EQ(Num(Call("buffer_get_alignment", {c.index})), c.exists ? 4 : -1) << c.what;
    }
    // None of these lookups shows a message, not even for an array, undefined, a free slot or a
    // negative index.
    EXPECT_TRUE(errors.Shown().empty());
}

TEST_F(BufferBuiltins, TypedWritesReadsAndSeeksFollowAlignmentAndReportReadsOutside) {
    // With alignment 4, the U8 goes to offset 0 and the U32 is placed at offset 4, so the position
    // ends at 8 and the buffer is full.
    const int b = Create(8, kFixed, 4);
    EXPECT_EQ(Num(Call("buffer_write", {b, eBuffer_U8, 7})), 0);
    EXPECT_EQ(Num(Call("buffer_write", {b, eBuffer_U32, 70000})), 0);
    EXPECT_EQ(Num(Call("buffer_tell", {b})), 8) << "the u32 went to offset 4";
    // A write that does not fit in a full fixed buffer answers -2.
    EXPECT_EQ(Num(Call("buffer_write", {b, eBuffer_U8, 1})), -2) << "full";
    EXPECT_EQ(Num(Call("buffer_get_size", {b})), 8);
    EXPECT_EQ(Num(Call("buffer_seek", {b, eBuffer_Start, 0})), 0);
    const ZQRValue narrow = Call("buffer_read", {b, eBuffer_U8});
    // Narrow types read back as INT32, while a U32 reads back as INT64.
    EXPECT_EQ(narrow.Kind(), VALUE_INT32);
    EXPECT_EQ(narrow.v32, 7);
    const ZQRValue wide = Call("buffer_read", {b, eBuffer_U32});
    EXPECT_EQ(wide.Kind(), VALUE_INT64);
    EXPECT_EQ(wide.v64, 70000);
    // The U16 at offset 4 holds the low half of 70000, that is 70000 & 0xFFFF = 4464, which is
    // little-endian order.
    EXPECT_EQ(Number(Call("buffer_peek", {b, 4, eBuffer_U16})), 70000 & 0xFFFF);
    Call("buffer_poke", {b, 1, eBuffer_U8, 9});
    EXPECT_EQ(Number(Call("buffer_peek", {b, 1, eBuffer_U8})), 9);
    EXPECT_EQ(Num(Call("buffer_tell", {b})), 8) << "peeks and pokes leave the position";

    // A u32 from the last two bytes of a fixed buffer.
    const int small = Holding("abcdef");
    // Per the comment above, the position is two bytes from the end, so a 4-byte read runs past
    // the buffer; it shows the message and answers 0.
    Call("buffer_seek", {small, eBuffer_End, 2});
    ErrorCapture errors;
    const ZQRValue outside = Call("buffer_read", {small, eBuffer_U32});
    EXPECT_TRUE(errors.ShownContains("Attempting to read from outside the buffer, returning 0"));
    EXPECT_EQ(Num(outside), 0);

    errors.Clear();
    // Against this 4-byte fast buffer, the U16 read answers 0 and the U16 write answers -4, with
    // no message shown.
    const int fast = Create(4, kFast);
    EXPECT_EQ(Num(Call("buffer_read", {fast, eBuffer_U16})), 0);
    EXPECT_EQ(Num(Call("buffer_write", {fast, eBuffer_U16, 1})), -4);
    EXPECT_TRUE(errors.Shown().empty()) << "a fast buffer refuses quietly";

    EXPECT_EQ(Num(Call("buffer_sizeof", {eBuffer_F64})), 8);
    // A string has no fixed width, so its size is 0.
    EXPECT_EQ(Num(Call("buffer_sizeof", {eBuffer_String})), 0);
}

TEST_F(BufferBuiltins, CopyFillAndResizeWorkOnTheBytes) {
    const int source = Holding("abcdef");
    const int dest = Create(4, kGrow);
    // This copies 3 bytes from source offset 1 ("bcd") to dest offset 2; the 4-byte grow buffer
    // needs 5 bytes and grows to take them.
    EXPECT_EQ(Num(Call("buffer_copy", {source, 1, 3, dest, 2})), 0);
    EXPECT_EQ(Bytes(dest), std::string("\0\0bcd", 5)) << "a grow destination grows to take the run";

    struct Case {
        int source, dest;
        const char* message;
    };
    // Each refusal answers 0, shows its message and leaves both buffers unchanged.
    const Case refusals[] = {
        {9, dest, "Illegal Source Buffer Index"},
        {source, 9, "Illegal Destination Buffer Index"},
        {source, source, "Source and Destination buffers can't be the same"},
    };
    for (const Case& c : refusals) {
        ErrorCapture errors;
        EXPECT_EQ(Num(Call("buffer_copy", {c.source, 0, 2, c.dest, 0})), 0);
        EXPECT_TRUE(errors.ShownContains(c.message)) << errors.LastShown();
    }
    EXPECT_EQ(Bytes(dest), std::string("\0\0bcd", 5)) << "a refused copy copies nothing";
    EXPECT_EQ(Bytes(source), "abcdef");

    // Filling 5 bytes with U16 0x4141 writes two whole elements ("AAAA"); the one byte left over
    // is zeroed, and 'f' past the fill is untouched.
    Call("buffer_fill", {source, 0, eBuffer_U16, 0x4141, 5});
    EXPECT_EQ(Bytes(source), std::string("AAAA\0f", 6)) << "whole elements, the short tail zeroed";
    // Resizing to 3 keeps the first three bytes.
    Call("buffer_resize", {source, 3});
    EXPECT_EQ(Bytes(source), "AAA");
}

TEST_F(BufferBuiltins, TextAndDigestRowsGiveTheirStrings) {
    const int b = Holding("abc");
    // An offset of 0 with a size of -1 covers the whole buffer; the expected strings are the
    // digests of the three bytes.
    EXPECT_EQ(Text(Call("buffer_md5", {b, 0, -1})), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text(Call("buffer_sha1", {b, 0, -1})), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Text(Call("buffer_base64_encode", {b, 0, -1})), "YWJj");
    // Offset 1 with size 1 encodes just 'b'.
    EXPECT_EQ(Text(Call("buffer_base64_encode", {b, 1, 1})), "Yg==");

    // buffer_decode makes a new grow buffer; only its first three bytes are checked.
    const int decoded = static_cast<int>(Num(Call("buffer_base64_decode", {"YWJj"})));
    ASSERT_NE(GetIBuffer(decoded), nullptr);
    EXPECT_EQ(Bytes(decoded).substr(0, 3), "abc");
    EXPECT_EQ(GetIBuffer(decoded)->Type(), eBuffer_Format_Grow);

    const int into = Create(8);
    // Decoding at offset 2 of the 8-byte fixed buffer leaves offsets 0 and 1 as zero.
    Call("buffer_base64_decode_ext", {into, "YWJj", 2});
    EXPECT_EQ(Bytes(into).substr(0, 5), std::string("\0\0abc", 5));
}

TEST_F(BufferBuiltins, SavedBuffersLoadBackAndAMissingFileLeavesNoBuffer) {
    TempSaveArea area;
    const int b = Holding("hello");
    // TempSaveArea gives saves a directory that SavedFile reads back from; save_ext with offset 1
    // and size 3 saves "ell".
    EXPECT_EQ(Num(Call("buffer_save", {b, "hello.bin"})), 0);
    EXPECT_EQ(area.SavedFile("hello.bin"), "hello");
    Call("buffer_save_ext", {b, "part.bin", 1, 3});
    EXPECT_EQ(area.SavedFile("part.bin"), "ell");

    // A loaded buffer is of the grow type, so load_ext at offset 5 grows it from 5 to 8 bytes.
    const int loaded = static_cast<int>(Num(Call("buffer_load", {"hello.bin"})));
    EXPECT_EQ(Bytes(loaded), "hello");
    EXPECT_EQ(Num(Call("buffer_get_type", {loaded})), kGrow);
    Call("buffer_load_ext", {loaded, "part.bin", 5});
    EXPECT_EQ(Bytes(loaded), "helloell");
    // This reads 2 bytes from file offset 3 ("lo") into buffer offset 0, turning "helloell" into
    // "lolloell".
    Call("buffer_load_partial", {loaded, "hello.bin", 3, 2, 0});
    EXPECT_EQ(Bytes(loaded), "lolloell");

    ErrorCapture errors;
    EXPECT_EQ(Num(Call("buffer_load", {"missing.bin"})), -1);
    EXPECT_TRUE(errors.ShownContains("Cannot load buffer file"));
    // b is slot 0 and loaded is slot 1, so the next create taking slot 2 shows the failed load
    // held no slot.
    EXPECT_EQ(Create(1), loaded + 1) << "the failed load kept no slot";
}

TEST_F(BufferBuiltins, GetAddressGivesTheWholeAddressOfTheData) {
    // With alignment 64, the address is exactly Data() and a multiple of 64.
    const int b = Create(16, kFixed, 64);
    const ZQRValue address = Call("buffer_get_address", {b});
    ASSERT_EQ(address.Kind(), VALUE_PTR);
    EXPECT_EQ(address.ptr, static_cast<void*>(GetIBuffer(b)->Data()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(address.ptr) % 64, 0u);
}

TEST_F(BufferBuiltins, VertexBufferRowsAnswerAsForAMissingVertexBuffer) {
    // b takes slot 0; no vertex buffer has been made in this test, so vertex buffer 0 names none.
    const int b = Create(8);
    struct Case {
        const char* name;
        std::vector<ZQRValue> args;
        const char* message;
        bool resultMinusOne;
    };
    const Case cases[] = {
        {"buffer_create_from_vertex_buffer",
         {0, kFixed, 1},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.",
         true},
        {"buffer_create_from_vertex_buffer_ext",
         {0, kFixed, 1, 0, 1},
         "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.",
         true},
        {"buffer_copy_from_vertex_buffer",
         {0, 0, 1, b, 0},
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index",
         false},
    };
    for (const Case& c : cases) {
        ErrorCapture errors;
        const ZQRValue r = Call(c.name, c.args);
        EXPECT_TRUE(errors.ShownContains(c.message)) << c.name;
        // Only the two create rows are checked for -1; the copy row is checked by its message
        // alone.
        if (c.resultMinusOne) {
            EXPECT_EQ(Num(r), -1) << c.name;
        }
    }
    // Capacity is still 32 and slot 1 is empty, so neither create row took a slot.
    EXPECT_EQ(BufferTable_Count(), 32);
    EXPECT_EQ(GetIBuffer(1), nullptr) << "no buffer was made";
}

// A vertex buffer of three vertices of a one-float2 format, (0, 1), (2, 3), (4, 5).
int ThreeVertices() {
    // Registers a format of one float2 position, then passes its id to vertex_begin; each vertex
    // is 8 bytes, so there are 24 bytes for three vertices.
    auto* f = new VertexFormat();
    f->Add(eVT_Float2, eVU_Position, 1);
    AddVertexFormat(f);
    const int vb = AllocBufferVertex(256);
    ZQVTL_vertex_begin(vb, f->id);
    for (int i = 0; i < 3; ++i) ZQVTL_vertex_position(vb, 2.0f * i, 2.0f * i + 1);
    ZQVTL_vertex_end(vb);
    return vb;
}
std::vector<float> Floats(int b) {
    const std::string bytes = Bytes(b);
    // Trailing bytes that do not fill a whole float are dropped; memcpy copies the bytes into
    // properly aligned floats.
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

TEST_F(BufferBuiltins, VertexBufferRowsCopyWholeVertices) {
    const int vb = ThreeVertices();
    const int whole = static_cast<int>(Num(Call("buffer_create_from_vertex_buffer", {vb, kFixed, 1})));
    EXPECT_EQ(Floats(whole), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    // Starting at vertex 1 and asking for 99 is cut to the 2 vertices that remain, giving 4
    // floats.
    const int run =
        static_cast<int>(Num(Call("buffer_create_from_vertex_buffer_ext", {vb, kFixed, 1, 1, 99})));
    EXPECT_EQ(Floats(run), (std::vector<float>{2, 3, 4, 5})) << "the count is cut to the vertices there are";
    const int dest = Create(12);
    // One vertex from vertex 2, (4, 5), goes to byte offset 4 of the 12-byte buffer, so float 0
    // stays 0.
    Call("buffer_copy_from_vertex_buffer", {vb, 2, 1, dest, 4});
    EXPECT_EQ(Floats(dest), (std::vector<float>{0, 4, 5}));

    struct Case {
        const char* name;
        std::vector<ZQRValue> args;
        const char* message;
    };
    // A vertex buffer with no vertices written to it, for the empty-buffer refusal.
    const int empty = AllocBufferVertex(256);
    // Start 3 equals the vertex count and is out of range, as is -1; a count of 0 is invalid; 999
    // names no buffer.
    const Case cases[] = {
        {"buffer_create_from_vertex_buffer",
         {empty, kFixed, 1},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer",
         {vb, kFixed, 0},
         "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext",
         {vb, kFixed, 1, 3, 1},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_create_from_vertex_buffer_ext",
         {vb, kFixed, 1, 0, 0},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_copy_from_vertex_buffer",
         {vb, -1, 1, dest, 0},
         "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer",
         {vb, 0, 1, 999, 0},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    for (const Case& c : cases) {
        ErrorCapture errors;
        Call(c.name, c.args);
        EXPECT_TRUE(errors.ShownContains(c.message)) << c.message;
    }
    EXPECT_EQ(Floats(dest), (std::vector<float>{0, 4, 5})) << "refusals copy nothing";

    // A frozen buffer has handed its bytes to the GPU (frozen by hand here).
    GetBufferVertex(vb)->frozen = true;
    ErrorCapture errors;
    EXPECT_EQ(Num(Call("buffer_create_from_vertex_buffer", {vb, kFixed, 1})), -1);
    EXPECT_TRUE(errors.ShownContains(
        "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer."));
    GetBufferVertex(vb)->frozen = false;
}

TEST_F(BufferBuiltins, CompiledCodesWriteIsTheBuiltinsWrite) {
    const int b = Create(2);
    // 513 is 0x0201, written as the bytes 01 02; the 2-byte buffer is then full, so the next write
    // answers -2, as the built-in does.
    EXPECT_EQ(ZQVTL_BUFFER_Write(b, eBuffer_U16, ZQRValue(513)), 0);
    EXPECT_EQ(Bytes(b), "\x01\x02");
    EXPECT_EQ(ZQVTL_BUFFER_Write(b, eBuffer_U8, ZQRValue(1)), -2);
    ErrorCapture errors;
    // Slot 4 was never created, so the write answers -1 with the built-in's message.
    EXPECT_EQ(ZQVTL_BUFFER_Write(4, eBuffer_U8, ZQRValue(1)), -1);
    EXPECT_TRUE(errors.ShownContains("Illegal Buffer Index"));
}

// ---------------------------------------------------------------------------
// Surfaces on the headless context.

class BufferSurfaces : public GLDeviceTest {
protected:
    void SetUp() override {
        // The base sets up the device first; the buffer functions are initialised after it.
        GLDeviceTest::SetUp();
        InitBufferFunctions();
    }
    void TearDown() override {
        // Surfaces are freed before the base tears the device down.
        GR_Surface_FreeAll();
        GLDeviceTest::TearDown();
    }
};

TEST_F(BufferSurfaces, PixelsGoToASurfaceAndComeBack) {
    // A 2x2 surface takes 16 bytes of pixels, 4 per pixel, in two rows of 8.
    const int surface = GR_Surface_Create(2, 2, -1);
    ASSERT_GE(surface, 0);
    const std::string pixels("\x10\x20\x30\xff\x40\x50\x60\xff\x70\x80\x90\xff\xa0\xb0\xc0\xff", 16);
    const int source = Create(16);
    for (unsigned char c : pixels) Call("buffer_write", {source, eBuffer_U8, static_cast<int>(c)});
    Call("buffer_set_surface", {source, surface, 0, 0, 0});

    // Rows of 8 bytes with a gap of 2 between them, from offset 1.
    const int dest = Create(1 + 8 + 2 + 8);
    // As the comment above says, the last two arguments are the start offset (1) and the gap
    // between rows (2), which is why dest is 19 bytes.
    Call("buffer_get_surface", {dest, surface, 0, 1, 2});
    const std::string back(reinterpret_cast<const char*>(GetIBuffer(dest)->Data()), 19);
    // The first row is read from offset 1 and the second from 1 + 8 + 2 = 11.
    EXPECT_EQ(back.substr(1, 8) + back.substr(11, 8), pixels);
    EXPECT_EQ(back.substr(9, 2), std::string(2, '\0')) << "the gap is left as it was";

    ErrorCapture errors;
    // Surface 99 does not exist, and both directions report it.
    Call("buffer_get_surface", {dest, 99, 0, 0, 0});
    EXPECT_TRUE(errors.ShownContains("Error in buffer_get_surface(): surface does not exist"));
    Call("buffer_set_surface", {dest, 99, 0, 0, 0});
    EXPECT_TRUE(errors.ShownContains("Error in buffer_set_surface(): surface does not exist"));
}

} // namespace
